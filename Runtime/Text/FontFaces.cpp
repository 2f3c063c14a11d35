// The faces of a Font: its face cache, the embedded faces of m_FontData, the
// search for the face that draws a character (font names, their " Bold" and
// " Italic" forms, fallback fonts, the system catalogue, the fallback
// families) and the rasterising of one glyph.
//
// A face cache entry may be null: a face that failed to open is not tried
// again. Faces belong to the library of the font engine that opened them; a
// cache whose library is gone (m_FaceGeneration behind the engine's) holds
// only dangling handles, which FreeType closed with its library, and is
// forgotten without closing them.

#include "Runtime/Text/Font.h"

#include "Runtime/Core/Utilities/LogAssert.h"

namespace
{
const char* const kUnreadableFontName = "Unreadeable font name.";

// Removes the first occurrence of `word`; false when there is none.
bool RemoveFirst(std::string& name, const char* word)
{
    const size_t found = name.find(word);
    if (found == std::string::npos)
        return false;
    name.erase(found, std::char_traits<char>::length(word));
    return true;
}
} // namespace

void Font::CloseFaceCache()
{
    if (m_FaceGeneration == GetFontEngineGeneration() && IsFontEngineInitialized())
        for (auto& entry : m_FaceCache)
            CloseFontFace(entry.second);
    m_FaceCache.clear();
    m_FaceGeneration = GetFontEngineGeneration();
}

FontFace Font::GetCachedFace(const FaceKey& key, bool& found)
{
    if (m_FaceGeneration != GetFontEngineGeneration())
    {
        m_FaceCache.clear();
        m_FaceGeneration = GetFontEngineGeneration();
    }
    auto entry = m_FaceCache.find(key);
    found = entry != m_FaceCache.end();
    return found ? entry->second : nullptr;
}

namespace
{
void StoreFace(std::map<FaceKey, FontFace>& cache, const FaceKey& key, FontFace face)
{
    auto entry = cache.find(key);
    if (entry != cache.end())
    {
        if (entry->second != face)
            CloseFontFace(entry->second);
        entry->second = face;
    }
    else
        cache.emplace(key, face);
}
} // namespace

void Font::LoadFontDataFaces()
{
    if (m_FontData.empty())
        return;
    bool unused = false;
    GetCachedFace(FaceKey(), unused); // drops a cache of a library that is gone
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(m_FontData.data());
    FontFace face = OpenFontMemoryFace(bytes, m_FontData.size(), 0);
    if (!face)
    {
        ErrorString("Failed to load font from memory");
        return;
    }
    std::string family = GetFaceFamilyName(face);
    if (family.empty())
        family = kUnreadableFontName;
    if (m_FontNames.empty() || m_FontNames.front() != family)
        m_FontNames.insert(m_FontNames.begin(), family);
    const int style = GetFaceStyle(face);
    StoreFace(m_FaceCache, FaceKey {family, style}, face);
    if (style != 0)
    {
        // Requests for the family's regular style get the styled face.
        if (FontFace regular = OpenFontMemoryFace(bytes, m_FontData.size(), 0))
            StoreFace(m_FaceCache, FaceKey {family, 0}, regular);
    }
}

FontFace Font::FindFace(const FaceKey& key)
{
    bool found = false;
    FontFace face = GetCachedFace(key, found);
    if (found)
        return face;
    for (const PPtr<Font>& reference : m_FallbackFonts)
    {
        Font* fallback = reference.Resolve();
        if (!fallback || fallback == this)
            continue;
        face = fallback->GetCachedFace(key, found);
        if (found)
            return face;
    }
    const FontCatalogue& catalogue = GetSystemFontCatalogue();
    auto entry = catalogue.find(key);
    if (entry == catalogue.end())
        return nullptr;
    face = OpenFontFileFace(entry->second.path, entry->second.faceIndex);
    m_FaceCache.emplace(key, face);
    return face;
}

FontFace Font::FindFaceWithCharacter(const FaceKey& key, unsigned character)
{
    FontFace face = FindFace(key);
    if (face && FaceHasGlyph(face, character))
        return face;
    if (key.style != 0)
        return FindFaceWithCharacter(FaceKey {key.family, 0}, character);
    return nullptr;
}

FontFace Font::ResolveFace(const std::vector<std::string>& names, int style, unsigned character)
{
    for (const std::string& name : names)
    {
        if (FontFace face = FindFaceWithCharacter(FaceKey {name, style}, character))
            return face;
        std::string reduced = name;
        int reducedStyle = style;
        bool changed = false;
        if (RemoveFirst(reduced, " Bold"))
        {
            reducedStyle |= kStyleBold;
            changed = true;
        }
        if (RemoveFirst(reduced, " Italic"))
        {
            reducedStyle |= kStyleItalic;
            changed = true;
        }
        if (changed)
            if (FontFace face = FindFaceWithCharacter(FaceKey {reduced, reducedStyle}, character))
                return face;
    }
    for (const std::string& family : GetFallbackFontFamilies())
        if (FontFace face = FindFaceWithCharacter(FaceKey {family, style}, character))
            return face;
    return nullptr;
}

bool Font::RenderGlyph(unsigned character, int size, int style, RenderedGlyph& out)
{
    out = RenderedGlyph();
    if (size == 0)
        size = m_FontSize;
    FontFace face = ResolveFace(m_FontNames, style, character);
    if (!face)
    {
        Font* builtin = GetBuiltinFont();
        if (builtin && builtin != this)
        {
            face = builtin->ResolveFace(m_FontNames, style, character);
            // The built-in font's embedded family is not "Arial" here (its
            // data is DejaVu Sans), so the fallback family does not reach its
            // face as it would where "Arial" is the face's own family: its own
            // names do.
            if (!face)
                face = builtin->ResolveFace(builtin->GetFontNames(), style, character);
        }
    }
    if (!face)
        return false;
    return RenderFaceGlyph(face, character, size, style, m_FontRenderingMode, m_Ascent, out);
}
