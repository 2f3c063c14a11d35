// The dynamic font texture: every character a dynamic font draws, at the size
// and style it is drawn in, is rasterised once and packed into the font's
// single Alpha8 texture.
//
// Packing. The texture is divided into square cells of one side, filled one
// after the other (cell k at x (k x side) mod width, row (k x side) div
// width). Inside the current cell a glyph goes to the first candidate corner
// (ordered by x + y, then x) where it fits, slides left and up as far as it
// still fits, and leaves two new candidates at its right and lower corners.
// The search resumes after the last corner used and wraps around once
// before a new cell is started.
//
// Full texture. A request that does not fit first rebuilds the texture at the
// same size with only what the current frame uses; when that does not fit
// either, the texture grows (256 x 256, 256 x 512, 512 x 512, ...) until the
// device's limit (at most 4096), where the request gives up with the
// engine's message. Every rebuild drops the text-mesh cache (their uv
// coordinates are stale), rebuilds every TextMesh and tells the scripts
// ("InvokeFontTextureRebuildCallback_Internal").
//
// Stored spacing and padding below 0 are taken as 0, so that a glyph's
// pixels never leave its rectangle (and the texture); padding is at most
// the limit's side, past which no glyph fits anyway.

#include <algorithm>
#include <climits>
#include <cstring>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/ColorSpace.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextFormatting.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// The colour space the texture's pixels are uploaded in: its stored one when
// the player renders in linear space, else gamma (0).
int ActiveColorSpaceOf(const Texture& texture)
{
    return GetActiveColorSpace() == kLinearColorSpace ? texture.GetStoredColorSpace() : 0;
}
} // namespace

namespace
{
constexpr int kTextureSizeCeiling = 4096;
constexpr int kCommonInvokeFontTextureRebuildCallback = 40;
const char* const kTextureLimitMessage =
    "Failed to generate dynamic font texture, because all the needed characters do not fit onto a single texture. "
    "Try using less text or a smaller font size.";

int s_RebuildNesting = 0;
void ResetRebuildNesting()
{
    s_RebuildNesting = 0;
}
const bool s_RebuildNestingResetRegistered = RegisterStateReset(ResetRebuildNesting, kStateResetSubsystems + 2);

// The smallest power of two not below v, at least 1, at most 2^30.
int NextPowerOfTwoAtLeastOne(int64_t v)
{
    int result = 1;
    while (result < v && result < (1 << 30))
        result <<= 1;
    return result;
}

int TextureSizeLimit()
{
    const int device = GetGraphicsCaps().maxTextureSize;
    return device > 0 ? std::min(device, kTextureSizeCeiling) : kTextureSizeCeiling;
}

bool UsesPixelCopy()
{
    return GetGraphicsCaps().updatesFontTexturesThroughPixelCopy;
}

void InvokeRebuildCallback(Font& font)
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoMethod* method = manager ? manager->GetCommonClasses().GetMethod(kCommonInvokeFontTextureRebuildCallback) : nullptr;
    if (!method)
        return;
    MonoObject* wrapper = Scripting::ScriptingWrapperFor(&font);
    if (!wrapper)
        return;
    void* arguments[1] = {wrapper};
    Scripting::CallStaticMethod(method, arguments);
}
} // namespace

// ---- Packing ---------------------------------------------------------------------------

void Font::ResetPacking()
{
    m_Placed.clear();
    m_Candidates.clear();
    m_Candidates.push_back(Candidate {0, 0});
    m_SearchStart = 0;
}

bool Font::FitsInCell(int x, int y, int w, int h) const
{
    if (x < 0 || y < 0 || int64_t(x) + w > m_CellSize || int64_t(y) + h > m_CellSize)
        return false;
    for (const PlacedRect& r : m_Placed)
        if (x < r.x + r.w && r.x < x + w && y < r.y + r.h && r.y < y + h)
            return false;
    return true;
}

bool Font::PlaceRectangle(int w, int h, int& outX, int& outY)
{
    bool fromFirst = m_SearchStart == 0;
    for (;;)
    {
        for (size_t c = m_SearchStart; c < m_Candidates.size(); ++c)
        {
            int x = m_Candidates[c].x, y = m_Candidates[c].y;
            if (!FitsInCell(x, y, w, h))
                continue;
            while (x >= 1 && FitsInCell(x - 1, y, w, h))
                --x;
            while (y >= 1 && FitsInCell(x, y - 1, w, h))
                --y;
            m_Placed.push_back(PlacedRect {x, y, w, h});
            // The search resumes at the candidate after the used one, found
            // again by value once the new corners are in.
            const bool hasNext = c + 1 < m_Candidates.size();
            const Candidate next = hasNext ? m_Candidates[c + 1] : Candidate {0, 0};
            m_Candidates.erase(m_Candidates.begin() + std::ptrdiff_t(c));
            for (const Candidate corner : {Candidate {x + w, y}, Candidate {x, y + h}})
            {
                auto at = std::lower_bound(m_Candidates.begin(), m_Candidates.end(), corner);
                if (at == m_Candidates.end() || corner < *at)
                    m_Candidates.insert(at, corner);
            }
            m_SearchStart = hasNext ? size_t(std::lower_bound(m_Candidates.begin(), m_Candidates.end(), next) -
                                             m_Candidates.begin())
                                    : m_Candidates.size();
            outX = x;
            outY = y;
            return true;
        }
        if (fromFirst)
        {
            const int64_t cells = int64_t(m_TexHeight / m_CellSize) * int64_t(m_TexWidth / m_CellSize);
            if (m_CellIndex + 1 >= cells)
                return false;
            ++m_CellIndex;
            ResetPacking();
        }
        m_SearchStart = 0;
        fromFirst = true;
    }
}

// ---- The texture ---------------------------------------------------------------------------

bool Font::ResetCachedTexture()
{
    if (!IsDynamic())
        return true;
    m_CharacterRects.clear();
    CacheRects();

    const int limit = TextureSizeLimit();
    if (m_TexWidth > limit || m_TexHeight > limit)
    {
        ErrorString(kTextureLimitMessage);
        m_TexWidth = m_TexHeight = limit;
        return false;
    }
    Texture2D* texture = GetTexture2D();
    if (!texture)
        return false;
    const bool pixelCopy = UsesPixelCopy();
    // Without a pixel copy the texture keeps none: every change goes to the
    // device directly, and the data is dropped after the first upload.
    texture->SetIsReadable(pixelCopy);

    if (texture->GetDataWidth() != m_TexWidth || texture->GetDataHeight() != m_TexHeight ||
        texture->GetTextureFormat() != kTexFormatAlpha8 || texture->GetImageCount() != 1 || texture->HasMipMap() ||
        !texture->IsTextureUploaded())
    {
        if (!texture->InitTexture(m_TexWidth, m_TexHeight, kTexFormatAlpha8, 0, 1))
            return false;
        texture->Apply(false, !pixelCopy);
    }

    const size_t bytes = size_t(m_TexWidth) * size_t(m_TexHeight);
    if (pixelCopy && texture->GetRawImageData())
    {
        std::memset(texture->GetRawImageData(), 0, bytes);
        texture->UploadTexture(false);
    }
    else if (IsGfxDevice())
    {
        uint8_t* zeros = static_cast<uint8_t*>(KAVIO_MALLOC(kMemTempAlloc, bytes));
        std::memset(zeros, 0, bytes);
        GetGfxDevice().UploadTextureSubData2D(texture->GetTextureID(), zeros, int(bytes), 0, 0, 0, m_TexWidth,
                                              m_TexHeight, kTexFormatAlpha8, ActiveColorSpaceOf(*texture));
        KAVIO_FREE(kMemTempAlloc, zeros);
    }

    ResetPacking();
    m_CellIndex = 0;
    m_CellSize = std::min(m_TexWidth, std::max(m_CellSize, NextPowerOfTwoAtLeastOne(int64_t(m_FontSize) * 8)));
    return true;
}

void Font::GrowTexture(int largestSize)
{
    if (m_TexWidth < m_TexHeight)
        m_TexWidth *= 2;
    else
        m_TexHeight *= 2;
    m_CellSize = std::min(m_TexWidth, std::max(m_CellSize, NextPowerOfTwoAtLeastOne(int64_t(largestSize) * 4)));
}

bool Font::AddCharacterToTexture(unsigned character, int size, int style)
{
    RenderedGlyph glyph;
    RenderGlyph(character, size, style | int(m_DefaultStyle), glyph);
    if (glyph.sizeTooLarge)
        return false;
    int w = glyph.width, h = glyph.rows;
    float advance = glyph.advance;
    if (!glyph.buffer && w * int64_t(h) != 0)
    {
        advance = 0;
        w = h = 0;
    }
    if (!glyph.buffer)
        w = h = 0;

    // The glyph's pixels, tight and (for a wide glyph) rotated.
    dynamic_array<uint8_t> pixels(kMemFont);
    bool flipped = false;
    if (glyph.buffer)
    {
        pixels.resize_uninitialized(size_t(w) * size_t(h));
        if (w > h)
        {
            dynamic_array<uint8_t> tight(size_t(w) * size_t(h), kMemFont);
            CopyBitmapRowsTopDown(glyph.buffer, w, h, glyph.pitch, tight.data());
            for (int j = 0; j < h; ++j)
                for (int i = 0; i < w; ++i)
                    pixels[size_t(w - 1 - i) * size_t(h) + size_t(h - 1 - j)] = tight[size_t(j) * size_t(w) + size_t(i)];
            std::swap(w, h);
            flipped = true;
        }
        else
            CopyBitmapRowsTopDown(glyph.buffer, w, h, glyph.pitch, pixels.data());
    }

    const int limit = TextureSizeLimit();
    const int padding = std::clamp(m_CharacterPadding, 0, limit);
    const int spacing = std::clamp(m_CharacterSpacing, 0, limit);
    Rectf vert(glyph.vertX - float(padding), glyph.vertY + float(padding), glyph.vertWidth + float(2 * padding),
               glyph.vertHeight - float(2 * padding));
    const int64_t extra = int64_t(spacing) + 2 * int64_t(padding);
    const int64_t placeW = w + extra, placeH = h + extra;
    // Larger than a cell: no cell can take it. (The search would try every
    // remaining cell in vain and end the same way.)
    if (placeW > m_CellSize || placeH > m_CellSize)
        return false;
    int x = 0, y = 0;
    if (!PlaceRectangle(int(placeW), int(placeH), x, y))
        return false;

    const int64_t cellStart = int64_t(m_CellIndex) * m_CellSize;
    const int x0 = int(cellStart % m_TexWidth);
    const int y0 = m_CellSize * int(cellStart / m_TexWidth);
    const int pixelX = x0 + x + padding, pixelY = y0 + y + padding;
    if (w > 0 && h > 0)
    {
        Texture2D* texture = GetTexture2D();
        if (UsesPixelCopy())
        {
            if (texture && texture->GetRawImageData() && texture->GetDataWidth() == m_TexWidth &&
                texture->GetDataHeight() == m_TexHeight)
            {
                uint8_t* target = texture->GetRawImageData();
                for (int row = 0; row < h; ++row)
                    std::memcpy(target + size_t(pixelY + row) * size_t(m_TexWidth) + size_t(pixelX),
                                pixels.data() + size_t(row) * size_t(w), size_t(w));
                m_PixelCopyDirty = true;
            }
        }
        else if (texture && IsGfxDevice())
            GetGfxDevice().UploadTextureSubData2D(texture->GetTextureID(), pixels.data(), int(pixels.size()), 0, pixelX,
                                                  pixelY, w, h, kTexFormatAlpha8, ActiveColorSpaceOf(*texture));
    }

    const float width = float(m_TexWidth), height = float(m_TexHeight);
    const Rectf uv(float(x0 + x) / width, float(y0 + y + 2 * padding + h) / height, float(w + 2 * padding) / width,
                   -float(2 * padding + h) / height);
    AddCharacterInfoEntry(uv, vert, advance, int(character), flipped, size == m_FontSize ? 0 : size, style);
    return true;
}

void Font::AddCharacterInfoEntry(const Rectf& uv, const Rectf& vert, float advance, int character, bool flipped,
                                 int size, int style)
{
    CharacterInfo entry;
    entry.index = int(int64_t(character) - m_AsciiStartOffset);
    entry.uv = uv;
    entry.vert = vert;
    entry.width = advance;
    entry.size = size;
    entry.style = style;
    entry.lastUsedFrame = GetFontFrameCounter();
    entry.flipped = flipped;
    m_CharacterRects.push_back(entry);
    const int added = int(m_CharacterRects.size() - 1);
    if (entry.index >= 0 && entry.index <= 255 && size == 0 && style == 0)
    {
        m_AsciiIndex[entry.index] = added;
        return;
    }
    auto less = [this](int a, int b)
    {
        const CharacterInfo& l = m_CharacterRects[a];
        const CharacterInfo& r = m_CharacterRects[b];
        return l.index != r.index ? l.index < r.index : l.size != r.size ? l.size < r.size : l.style < r.style;
    };
    auto at = std::lower_bound(m_SortedIndices.begin(), m_SortedIndices.end(), added, less);
    if (at == m_SortedIndices.end() || less(added, *at))
        m_SortedIndices.insert(at, added);
}

// ---- Requests ---------------------------------------------------------------------------

void Font::CollectCharactersInUse(const UInt16* text, int count, dynamic_array<UInt16>& characters,
                                  dynamic_array<int>& sizes, dynamic_array<int>& styles)
{
    characters.assign(text, text + count);
    sizes.resize_initialized(size_t(count), -1);
    styles.resize_initialized(size_t(count), -1);
    const int frame = GetFontFrameCounter();
    for (const CharacterInfo& entry : m_CharacterRects)
    {
        if (entry.lastUsedFrame != frame)
            continue;
        characters.push_back(UInt16(entry.index + m_AsciiStartOffset));
        sizes.push_back(entry.size);
        styles.push_back(entry.style);
    }
}

bool Font::RequestPass(const UInt16* text, int count, int size, int style,
                       const std::vector<TextFormatChange>& formatChanges, const int* passSizes,
                       const int* passStyles, int& largestSize, bool& added)
{
    TextFormat base;
    base.style = style;
    base.size = size;
    TextFormatStack stack(base);
    size_t next = 0;
    for (int64_t i = 0; i < count; ++i)
    {
        while (next < formatChanges.size() && formatChanges[next].startPosition <= i)
        {
            stack.Apply(formatChanges[next]);
            i += formatChanges[next].length;
            ++next;
        }
        if (i >= count)
            break;
        int characterSize = stack.Top().size;
        int characterStyle = stack.Top().style;
        if (passSizes && passSizes[i] != -1)
            characterSize = passSizes[i];
        if (passStyles && passStyles[i] != -1)
            characterStyle = passStyles[i];
        if (characterSize == 0)
            characterSize = m_FontSize;
        largestSize = std::max(largestSize, characterSize);
        const unsigned character = text[i];
        if (HasCharacter(character, characterSize, characterStyle) &&
            !HasCharacterInTexture(character, characterSize, characterStyle))
        {
            if (!AddCharacterToTexture(character, characterSize, characterStyle))
                return false;
            added = true;
        }
    }
    return true;
}

void Font::UploadPixelCopy()
{
    if (!m_PixelCopyDirty)
        return;
    m_PixelCopyDirty = false;
    if (Texture2D* texture = GetTexture2D())
        texture->UploadTexture(false);
}

bool Font::RequestCharacters(const UInt16* text, int count, int size, int style,
                             const std::vector<TextFormatChange>& formatChanges)
{
    if (!IsDynamic())
        return true;
    if (!GetTexture2D() && !ResetCachedTexture())
        return false;

    dynamic_array<UInt16> characters(kMemFont);
    dynamic_array<int> sizes(kMemFont), styles(kMemFont);
    bool rebuilt = false;
    bool added = false;
    for (;;)
    {
        int largestSize = 0;
        const bool complete =
            rebuilt ? RequestPass(characters.data(), int(characters.size()), size, style, formatChanges, sizes.data(),
                                  styles.data(), largestSize, added)
                    : RequestPass(text, count, size, style, formatChanges, nullptr, nullptr, largestSize, added);
        if (complete)
            break;
        if (!rebuilt)
        {
            CollectCharactersInUse(text, count, characters, sizes, styles);
            rebuilt = true;
        }
        else
            GrowTexture(largestSize);
        m_PixelCopyDirty = false;
        if (!ResetCachedTexture())
            return false;
    }
    if (added && UsesPixelCopy())
        UploadPixelCopy();
    if (rebuilt)
    {
        ++s_RebuildNesting;
        FlushTextMeshCache();
        UpdateAllTextMeshesIfInstalled();
        --s_RebuildNesting;
        if (s_RebuildNesting == 0)
            InvokeRebuildCallback(*this);
    }
    return true;
}
