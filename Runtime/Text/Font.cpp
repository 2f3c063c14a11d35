/*
 * Turns stored font data into character entries that text code can query by character, size and
 * style. Transfer fills the fields, then AwakeAfterLoad converts old grid measures to pixels and
 * has CacheRects index the entries. Queries for an entry first pass through NormalizeRequest,
 * which brings character, size and style into the form the entries are keyed by, and then through
 * FindEntryIndex. Because the lookups store positions, a change to the order or number of entries
 * makes them stale until they are brought up to date. A frame counter and a text mesh callback are
 * shared by all fonts of the process.
 */
#include "Runtime/Text/Font.h"

// The Font's data: construction, the stored form with the conversions of
// older versions, the character lookups and the loading step. The faces are
// in FontFaces.cpp, the dynamic texture in DynamicFontTexture.cpp.
//
// The lookups hold indices into m_CharacterRects, not copies, so that a
// lookup's stamp of the current frame lands on the entry itself: a texture
// rebuild keeps exactly the entries stamped in the frame.
//
// Stored numbers that become sizes and counts are checked before use: the
// font size saturates into the int range, and a grid font of an impossible
// number of cells (none, or more than the 16-bit character codes) appends no
// cells.

#include <algorithm>
#include <climits>
#include <cmath>

#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Interfaces/BuiltinResourcesInterface.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
struct FontState
{
    int frameCounter = 0;
    UpdateAllTextMeshesFunction updateAllTextMeshes = nullptr;
};
FontState s_FontState;

// Clears the callback along with the counter, so after a reset no text mesh is rebuilt until
// SetUpdateAllTextMeshesFunction is called again.
void ResetFontState()
{
    s_FontState = FontState();
}
// The value exists only so that its initialiser runs the registration during static
// initialisation.
const bool s_FontStateResetRegistered = RegisterStateReset(ResetFontState, kStateResetSubsystems + 2);

const char* const kOverridesOnlyForDynamic = "Font size and style overrides are only supported for dynamic fonts.";

constexpr int kMaxGridCells = 65536;

// Converting a float outside the int range, or a NaN, to int is undefined behaviour, so those
// cases return before the cast. In range the fraction is dropped towards zero: 12.9 gives 12 and
// -3.7 gives -3.
int TruncateStoredSize(float size)
{
    if (!(size == size))
        return 0;
    // The bound is 2 to the power 31 because INT_MAX itself has no exact float; the largest float
    // below the bound still fits an int.
    if (size >= 2147483648.0f)
        return INT_MAX;
    if (size <= -2147483648.0f)
        return INT_MIN;
    return int(size);
}

// The one ordering of the sorted vector. Sorting, duplicate removal and binary search all use it,
// so a new key field must be added here for all three to agree.
bool KeyLess(const CharacterInfo& a, const CharacterInfo& b)
{
    if (a.index != b.index)
        return a.index < b.index;
    if (a.size != b.size)
        return a.size < b.size;
    return a.style < b.style;
}
} // namespace

// Size, style and the last used frame are not stored, so an entry created for reading keeps their
// defaults of 0 and counts as the font's own size and style.
template <class TransferFunction>
void CharacterInfo::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    UInt32 storedIndex = UInt32(index);
    transfer.Transfer(storedIndex, "index");
    transfer.Transfer(uv, "uv");
    transfer.Transfer(vert, "vert");
    transfer.Transfer(width, "width");
    transfer.Transfer(flipped, "flipped");
    transfer.Align();
    if (transfer.IsReading())
    {
        index = int(storedIndex);
        // Version 1 entries take the width of their glyph rectangle as the advance, whatever was
        // in the width field.
        if (transfer.IsOldVersion(1))
            width = vert.width;
    }
}

Font::Font(MemoryLabel label, ObjectCreationMode creationMode)
    : NamedObject(label, creationMode), m_FontData(kMemFont)
{
    m_Kerning = 1.0f;
    m_LineSpacing = 0.1f;
    m_CharacterSpacing = 1;
    m_CharacterPadding = 0;
    m_AsciiStartOffset = 0;
    m_FontSize = 0;
    m_ConvertCase = kConvertCaseNone;
    m_PixelScale = 0.1f;
    m_DefaultStyle = 0;
    m_Ascent = 0;
    m_FontRenderingMode = 0;
    m_FaceGeneration = GetFontEngineGeneration();
    // The table has no initialiser of its own; this fills it with -1 so that lookups work on a
    // font that has loaded nothing.
    CacheRects();
}

Font::~Font()
{
    CloseFaceCache();
}

void Font::Reset()
{
    NamedObject::Reset();
    m_Kerning = 1.0f;
    m_LineSpacing = 0.1f;
    m_AsciiStartOffset = 0;
    m_ConvertCase = kConvertCaseNone;
}

// ---- Stored form -------------------------------------------------------------------

template <class TransferFunction>
void Font::TransferOldGridFont(TransferFunction& transfer)
{
    bool gridFont = false;
    transfer.Transfer(gridFont, "m_GridFont");
    if (!gridFont)
        return;
    // The fields are read before the size check, so a refused grid has still consumed them.
    // m_PixelScale then keeps the value read earlier.
    int columns = 0, rows = 0;
    transfer.Transfer(columns, "m_FontCountX");
    transfer.Transfer(rows, "m_FontCountY");
    std::vector<std::pair<int, float>> widths;
    transfer.Transfer(widths, "m_PerCharacterKerning");
    // The product is taken in 64 bits because two large stored ints could overflow an int. 256 by
    // 256 gives 65536 and passes, 257 by 256 is refused; after this check the int product below
    // cannot overflow.
    if (columns <= 0 || rows <= 0 || int64_t(columns) * rows > kMaxGridCells)
        return;
    // The negative sign marks the font as unconverted; ConvertPixelScaleAfterLoad tests for it.
    m_PixelScale = -float(columns);
    const int cells = columns * rows;
    m_CharacterRects.reserve(m_CharacterRects.size() + size_t(cells));
    for (int i = 0; i < cells; ++i)
    {
        CharacterInfo info;
        info.index = i;
        // Cells run left to right from the top row, while v grows upwards. In a 16 by 16 grid,
        // cell 65 is column 1 of row 4, so u is 1/16 = 0.0625 and v is 1 - 5/16 = 0.6875, the
        // cell's lower edge.
        info.uv = Rectf(float(i % columns) / float(columns), 1.0f - float(i / columns + 1) / float(rows),
                        1.0f / float(columns), 1.0f / float(rows));
        info.vert = Rectf(0, 0, 1, -1);
        info.width = 1;
        // Stored widths are keyed by character code, cells by code minus the start offset: with an
        // offset of 32, the width for code 65 goes to cell 33. If a code is listed twice, the last
        // width wins. The 64-bit subtraction cannot overflow.
        for (const std::pair<int, float>& pair : widths)
            if (int64_t(pair.first) - m_AsciiStartOffset == i)
                info.width = pair.second;
        m_CharacterRects.push_back(info);
    }
}

// The sequence of calls is the stored layout, for reading and writing alike, so moving a field or
// an Align changes the format.
template <class TransferFunction>
void Font::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(4);
    NamedObject::Transfer(transfer);
    if (transfer.IsReading())
    {
        // The embedded faces read the old bytes: they go before the bytes do.
        CloseFaceCache();
    }
    transfer.Transfer(m_AsciiStartOffset, "m_AsciiStartOffset");
    transfer.Transfer(m_Kerning, "m_Kerning");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_CharacterSpacing, "m_CharacterSpacing");
    transfer.Transfer(m_CharacterPadding, "m_CharacterPadding");
    transfer.Transfer(m_ConvertCase, "m_ConvertCase");
    transfer.TransferWithTypeString(m_DefaultMaterial, "m_DefaultMaterial", "PPtr<Material>");

    // IsDynamic depends on m_ConvertCase, which is why that field must be transferred before this
    // point. Writing a dynamic font passes the empty list and leaves its live entries untouched.
    std::vector<CharacterInfo> none;
    transfer.Transfer(IsDynamic() && !transfer.IsReading() ? none : m_CharacterRects, "m_CharacterRects");
    if (transfer.IsReading() && IsDynamic())
        m_CharacterRects.clear();

    transfer.Transfer(m_Texture, "m_Texture");
    // Going through a map sorts the pairs by first and then second character, the order
    // GetKerning's binary search relies on. When writing, a repeated pair keeps its last value.
    std::map<std::pair<UInt16, UInt16>, float> kerning;
    if (!transfer.IsReading())
        for (const KerningPair& pair : m_KerningValues)
            kerning[std::make_pair(pair.first, pair.second)] = pair.value;
    transfer.Transfer(kerning, "m_KerningValues");
    if (transfer.IsReading())
    {
        m_KerningValues.clear();
        m_KerningValues.reserve(kerning.size());
        for (const auto& entry : kerning)
            m_KerningValues.push_back(KerningPair {entry.first.first, entry.first.second, entry.second});
    }
    transfer.Transfer(m_PixelScale, "m_PixelScale");
    transfer.Align();

    transfer.Transfer(m_FontData, "m_FontData");
    transfer.Align();

    float fontSize = float(m_FontSize);
    transfer.Transfer(fontSize, "m_FontSize");
    if (transfer.IsReading())
        m_FontSize = TruncateStoredSize(fontSize);
    transfer.Transfer(m_Ascent, "m_Ascent");
    transfer.Transfer(m_DefaultStyle, "m_DefaultStyle");

    transfer.Transfer(m_FontNames, "m_FontNames");
    transfer.Transfer(m_FallbackFonts, "m_FallbackFonts");
    transfer.Align();
    transfer.Transfer(m_FontRenderingMode, "m_FontRenderingMode");

    if (transfer.IsReading())
    {
        if (transfer.IsOldVersion(1))
            m_LineSpacing += 1.0f;
        // After every other field, so that the grid's pixel scale stands.
        if (transfer.IsVersionSmallerOrEqual(3))
            TransferOldGridFont(transfer);
    }
}

KAVIO_INSTANTIATE_TRANSFER(Font)
KAVIO_DEFINE_TRANSFER_REDIRECTS(Font)

// ---- Lookups -------------------------------------------------------------------------

void Font::CacheRects()
{
    std::fill(std::begin(m_AsciiIndex), std::end(m_AsciiIndex), -1);
    m_SortedIndices.clear();
    // Entries the table can hold go there and nowhere else. If two share an index, the later one
    // overwrites the earlier.
    for (size_t i = 0; i < m_CharacterRects.size(); ++i)
    {
        const CharacterInfo& entry = m_CharacterRects[i];
        if (entry.index >= 0 && entry.index <= 255 && entry.size == 0 && entry.style == 0)
            m_AsciiIndex[entry.index] = int(i);
        else
            m_SortedIndices.push_back(int(i));
    }
    std::stable_sort(m_SortedIndices.begin(), m_SortedIndices.end(),
                     [this](int a, int b) { return KeyLess(m_CharacterRects[a], m_CharacterRects[b]); });
    // After the sort equal keys are neighbours, and neither being less than the other means equal.
    // The stable sort keeps them in entry order, so the earliest entry survives, the reverse of
    // the table's rule.
    m_SortedIndices.erase(std::unique(m_SortedIndices.begin(), m_SortedIndices.end(),
                                      [this](int a, int b)
                                      {
                                          return !KeyLess(m_CharacterRects[a], m_CharacterRects[b]) &&
                                                 !KeyLess(m_CharacterRects[b], m_CharacterRects[a]);
                                      }),
                          m_SortedIndices.end());
}

// Must run before FindEntryIndex, since entries at the font's own size are keyed by 0: a request
// for 16 in a font of size 16 becomes 0. Case conversion covers ASCII letters only and never
// applies to a dynamic font, whose marker takes the place of the case setting.
void Font::NormalizeRequest(unsigned& character, int& size, int& style) const
{
    if (m_ConvertCase == kConvertCaseUpper && character >= 'a' && character <= 'z')
        character = character - 'a' + 'A';
    else if (m_ConvertCase == kConvertCaseLower && character >= 'A' && character <= 'Z')
        character = character - 'A' + 'a';
    if (size == m_FontSize)
        size = 0;
    // An override on a static font is reported and then dropped, so the caller still gets the
    // character at the font's own size and style.
    if (!IsDynamic() && (size != 0 || style != 0))
    {
        ErrorString(kOverridesOnlyForDynamic);
        size = 0;
        style = 0;
    }
}

int Font::FindEntryIndex(unsigned character, int size, int style, bool tableEntryMustHaveWidth) const
{
    // Signed 64-bit arithmetic keeps a code below the offset negative instead of wrapping, and
    // holds every unsigned code. With an offset of 32, code 65 is index 33 and code 10 is index
    // -22, which skips the table.
    const int64_t index = int64_t(character) - m_AsciiStartOffset;
    if (index >= 0 && index <= 255 && size == 0 && style == 0)
    {
        const int found = m_AsciiIndex[index];
        if (!tableEntryMustHaveWidth || (found >= 0 && m_CharacterRects[found].width != 0))
            return found;
    }
    if (index < INT_MIN || index > INT_MAX)
        return -1;
    CharacterInfo key;
    key.index = int(index);
    key.size = size;
    key.style = style;
    auto found = std::lower_bound(m_SortedIndices.begin(), m_SortedIndices.end(), key,
                                  [this](int a, const CharacterInfo& k) { return KeyLess(m_CharacterRects[a], k); });
    // The search gives the first entry not less than the key, which may be a larger one; the
    // second test accepts only an equal key.
    if (found == m_SortedIndices.end() || KeyLess(key, m_CharacterRects[*found]))
        return -1;
    return *found;
}

bool Font::GetCharacterInfo(unsigned character, int size, int style, Rectf& vert, Rectf& uv, bool& flipped) const
{
    NormalizeRequest(character, size, style);
    const int found = FindEntryIndex(character, size, style, false);
    if (found < 0)
    {
        vert = Rectf();
        uv = Rectf();
        flipped = false;
        return false;
    }
    const CharacterInfo& entry = m_CharacterRects[found];
    vert = entry.vert;
    uv = entry.uv;
    flipped = entry.flipped;
    return true;
}

bool Font::HasCharacter(unsigned character, int size, int style)
{
    // A dynamic font answers from the code alone: size and style are ignored, no entry is stamped,
    // and a true result does not mean the glyph is in the texture yet.
    if (IsDynamic())
        return character >= 32;
    return HasCharacterInTexture(character, size, style);
}

bool Font::HasCharacterInTexture(unsigned character, int size, int style)
{
    NormalizeRequest(character, size, style);
    const int found = FindEntryIndex(character, size, style, true);
    if (found < 0)
        return false;
    // This write is why the method is not const: asking for a character also marks it as used in
    // the current frame.
    m_CharacterRects[found].lastUsedFrame = GetFontFrameCounter();
    return true;
}

float Font::GetCharacterWidth(unsigned character, int size, int style) const
{
    NormalizeRequest(character, size, style);
    const int found = FindEntryIndex(character, size, style, false);
    return found < 0 ? 0.0f : m_CharacterRects[found].width * m_Kerning;
}

float Font::GetLineSpacing(int size) const
{
    if (size == 0 || m_FontSize == 0)
        return m_LineSpacing;
    // With a line spacing of 20 at font size 16, size 32 gives 40. GetSizeForLineHeight is the
    // inverse: a height of 40 gives 32.
    return m_LineSpacing * float(size) / float(m_FontSize);
}

float Font::GetSizeForLineHeight(float height) const
{
    // A font without line spacing has no size for a height: its own size.
    if (m_LineSpacing == 0)
        return float(m_FontSize);
    return float(m_FontSize) * height / m_LineSpacing;
}

// Needs m_KerningValues sorted by first and then second character. Loading ensures that; code that
// edits the list through GetKerningValues must keep the order. On failure the value is left
// unchanged.
bool Font::GetKerning(unsigned previous, unsigned character, float& value) const
{
    auto found = std::lower_bound(m_KerningValues.begin(), m_KerningValues.end(), std::make_pair(previous, character),
                                  [](const KerningPair& pair, const std::pair<unsigned, unsigned>& key)
                                  {
                                      return pair.first != key.first ? pair.first < key.first
                                                                     : pair.second < key.second;
                                  });
    if (found == m_KerningValues.end() || found->first != previous || found->second != character)
        return false;
    value = found->value;
    return true;
}

void Font::SetFontNames(const std::vector<std::string>& names)
{
    if (!IsDynamic())
    {
        ErrorString("Font.names can only be set for dynamic fonts.");
        return;
    }
    // An unchanged list returns early, so setting the same names again does not throw away the
    // texture.
    if (names == m_FontNames)
        return;
    m_FontNames = names;
    ResetCachedTexture();
}

// ---- Loading --------------------------------------------------------------------------

Texture2D* Font::GetTexture2D() const
{
    Texture* texture = m_Texture.Resolve();
    // The field may refer to any kind of texture, so the class is checked before the cast; another
    // kind gives null, as does an unresolved reference.
    return texture && texture->IsDerivedFrom(ClassID::Texture2D) ? static_cast<Texture2D*>(texture) : nullptr;
}

// Runs once per loaded grid, because the scale is positive afterwards. With 16 columns and a
// texture 256 wide, -16 becomes 16/256 = 0.0625, so each glyph is 16 by -16 pixels, an advance of
// 1 becomes 16 and a line spacing of 1 becomes 16. Without a usable width the scale is 1 and the
// measures keep their values.
void Font::ConvertPixelScaleAfterLoad()
{
    if (!(m_PixelScale < 0))
        return;
    // A grid font's pixel scale is minus its columns until the texture's
    // width is known.
    Texture* texture = m_Texture.Resolve();
    const int width = texture ? texture->GetDataWidth() : 0;
    m_PixelScale = width > 0 ? -m_PixelScale / float(width) : 1.0f;
    for (CharacterInfo& entry : m_CharacterRects)
    {
        entry.vert = Rectf(0, 0, 1.0f / m_PixelScale, -1.0f / m_PixelScale);
        entry.width = entry.width / m_PixelScale;
    }
    m_LineSpacing = m_LineSpacing / m_PixelScale;
}

void Font::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    NamedObject::AwakeAfterLoad(mode);
    ConvertPixelScaleAfterLoad();
    // Loading may have replaced the entries, so the old positions no longer apply and the lookups
    // are rebuilt before the steps that follow.
    CacheRects();
    if (IsDynamic())
    {
        if (m_FontNames.empty())
        {
            ErrorString("Font does not contain font names!");
            m_FontNames.push_back("Arial");
        }
        LoadFontDataFaces();
        ResetCachedTexture();
    }
    if (!HasAwakeBits(mode, AwakeFromLoadMode::kDidLoadFromDisk))
        UpdateAllTextMeshesIfInstalled();
}

// ---- Process-wide ---------------------------------------------------------------------

int GetFontFrameCounter()
{
    return s_FontState.frameCounter;
}

void AdvanceFontFrameCounter()
{
    // Entries stamped before this call no longer count as used in the current frame: a stamp of 7
    // is out of date once the counter reaches 8.
    ++s_FontState.frameCounter;
}

Font* GetBuiltinFont()
{
    Object* found = GetBuiltinResourcesInterface().Find(int(ClassID::Font), "Arial.ttf");
    return found && found->IsDerivedFrom(ClassID::Font) ? static_cast<Font*>(found) : nullptr;
}

void SetUpdateAllTextMeshesFunction(UpdateAllTextMeshesFunction function)
{
    s_FontState.updateAllTextMeshes = function;
}

void UpdateAllTextMeshesIfInstalled()
{
    if (s_FontState.updateAllTextMeshes)
        s_FontState.updateAllTextMeshes();
}

namespace
{
void RegisterClass_Font()
{
    // The base class goes first because the registration below names it as the parent.
    EnsureClassRegistered(int(ClassID::NamedObject));
    Object::RegisterClass(int(ClassID::Font), int(ClassID::NamedObject), "Font", int(sizeof(Font)),
                          ProduceObjectOfClass<Font>, false);
}
} // namespace

// Hands over the font engine's initialise and cleanup functions together with the class, tying the
// engine's lifetime to the class registration.
void RegisterFontClass()
{
    RegisterClassImplementation(int(ClassID::Font),
                                ClassCallbacks {RegisterClass_Font, InitializeFontEngine, nullptr, CleanupFontEngine});
}
