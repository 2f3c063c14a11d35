#pragma once

// Font (class 128, base NamedObject): the asset every text path draws with.
//
// A static font has a fixed table of character entries into its own texture,
// made when the asset was built. A dynamic font (m_ConvertCase -2) renders
// its characters on demand from outline data (its own m_FontData, or system
// fonts found by m_FontNames through the font engine, FontEngine.h) into its
// single Alpha8 texture m_Texture: the dynamic font texture of
// DynamicFontTexture.cpp packs each glyph, at the size and style it is drawn
// in, and records a character entry for it.
//
// Character entries are looked up through two caches rebuilt by CacheRects
// from m_CharacterRects: a 256-entry table for indices 0-255 at the font's own
// size and style 0, and a vector sorted by (index, size, style) for the rest.
//
// Stored form (type version 4): NamedObject's, then m_AsciiStartOffset,
// m_Kerning, m_LineSpacing, m_CharacterSpacing, m_CharacterPadding,
// m_ConvertCase, m_DefaultMaterial, m_CharacterRects (a dynamic font writes
// none and drops what it reads), m_Texture, m_KerningValues (a map of
// character pairs), m_PixelScale, align, m_FontData, align, m_FontSize (a
// float; read into the int by truncation), m_Ascent, m_DefaultStyle,
// m_FontNames, m_FallbackFonts, align, m_FontRenderingMode. Versions 1 to 3
// are converted on reading (Font.cpp).
//
// Main thread only (the transfer may run on the loading thread).

#include <map>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Memory/dynamic_array.h"
#include "Runtime/Core/Objects/NamedObject.h"
#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/Serialize/SerializationTypes.h"
#include "Runtime/Text/FontEngine.h"

class Texture;
class Texture2D;
struct TextFormatChange;

// One character entry.
struct CharacterInfo
{
    // The character code minus m_AsciiStartOffset.
    int index = -1;
    Rectf uv;   // texture coordinates
    Rectf vert; // pixels relative to the pen, y up (height normally negative)
    float width = 0; // advance
    int size = 0;    // 0: the font's own size
    int style = 0;
    int lastUsedFrame = 0;
    bool flipped = false; // stored rotated in the texture

    static const char* GetTypeString() { return "CharacterInfo"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The extra advance between two characters.
struct KerningPair
{
    UInt16 first = 0;
    UInt16 second = 0;
    float value = 0;
};

// Dynamic font marker of m_ConvertCase.
enum
{
    kDynamicFont = -2,
    kConvertCaseNone = 0,
    kConvertCaseUpper = 1,
    kConvertCaseLower = 2
};

class Font : public NamedObject
{
public:
    static constexpr ClassID kClassID = ClassID::Font;
    static const char* GetClassStringStatic() { return "Font"; }
    static const char* GetTypeString() { return "Font"; }

    Font(MemoryLabel label, ObjectCreationMode creationMode);
    ~Font() override;

    int GetClassID() const override { return kClassID; }
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Sets m_Kerning, m_LineSpacing, m_AsciiStartOffset and m_ConvertCase.
    void Reset() override;
    // Converted data turned into pixels, the lookups, and for a dynamic font
    // its names, embedded faces and texture; then (unless just read from a
    // file) every TextMesh rebuilds.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;

    bool IsDynamic() const { return m_ConvertCase == kDynamicFont; }

    // ---- Character lookups ---------------------------------------------------
    // Rebuilds the 256-entry table and the sorted vector from m_CharacterRects.
    void CacheRects();
    // False (zero rectangles, not flipped) when absent.
    bool GetCharacterInfo(unsigned character, int size, int style, Rectf& vert, Rectf& uv, bool& flipped) const;
    // Dynamic fonts: every code of 32 and above; static ones: in the texture.
    bool HasCharacter(unsigned character, int size = 0, int style = 0);
    // Stamps the found entry with the current font frame.
    bool HasCharacterInTexture(unsigned character, int size, int style);
    // The entry's advance times m_Kerning; 0 when absent.
    float GetCharacterWidth(unsigned character, int size = 0, int style = 0) const;
    // m_LineSpacing x size / m_FontSize (m_LineSpacing for size 0 or a font
    // size of 0).
    float GetLineSpacing(int size = 0) const;
    float GetSizeForLineHeight(float height) const;
    // The pair's value; false when the pair is not stored.
    bool GetKerning(unsigned previous, unsigned character, float& value) const;
    bool HasKerningPairs() const { return !m_KerningValues.empty(); }

    // ---- Dynamic font texture (DynamicFontTexture.cpp) -----------------------
    // True when every character of the text is in the texture (always for a
    // static font). Format changes are the rich-text tags' (TextFormatting.h).
    bool RequestCharacters(const UInt16* text, int count, int size, int style,
                           const std::vector<TextFormatChange>& formatChanges);
    bool ResetCachedTexture();
    bool AddCharacterToTexture(unsigned character, int size, int style);
    void GrowTexture(int largestSize);
    void AddCharacterInfoEntry(const Rectf& uv, const Rectf& vert, float advance, int character, bool flipped,
                               int size, int style);
    int GetTextureWidth() const { return m_TexWidth; }
    int GetTextureHeight() const { return m_TexHeight; }
    int GetCellSize() const { return m_CellSize; }
    int GetCellIndex() const { return m_CellIndex; }

    // ---- Faces (FontFaces.cpp) --------------------------------------------------
    // Opens the faces of m_FontData (dynamic fonts, after loading).
    void LoadFontDataFaces();
    // The face that draws the character for `names` (the font's own or a
    // requesting font's), searching this font's cache, fallback fonts and the
    // system catalogue, then the fallback families; null when none does.
    FontFace ResolveFace(const std::vector<std::string>& names, int style, unsigned character);
    FontFace FindFace(const FaceKey& key);
    FontFace FindFaceWithCharacter(const FaceKey& key, unsigned character);
    // One glyph (size 0: m_FontSize), through the built-in font when no face
    // of this font draws it.
    bool RenderGlyph(unsigned character, int size, int style, RenderedGlyph& out);
    // Closes every face of the cache.
    void CloseFaceCache();
    // The cached face of the key, or null; `found` tells a stored null entry
    // from a missing one.
    FontFace GetCachedFace(const FaceKey& key, bool& found);

    // ---- Fields ------------------------------------------------------------------
    // Dynamic fonts only ("Font.names can only be set for dynamic fonts.");
    // a changed list resets the texture.
    void SetFontNames(const std::vector<std::string>& names);
    const std::vector<std::string>& GetFontNames() const { return m_FontNames; }
    std::vector<CharacterInfo>& GetCharacterRects() { return m_CharacterRects; }
    const std::vector<CharacterInfo>& GetCharacterRects() const { return m_CharacterRects; }
    std::vector<KerningPair>& GetKerningValues() { return m_KerningValues; }
    std::vector<PPtr<Font>>& GetFallbackFonts() { return m_FallbackFonts; }
    dynamic_array<char>& GetFontData() { return m_FontData; }

    int GetAsciiStartOffset() const { return m_AsciiStartOffset; }
    void SetAsciiStartOffset(int offset) { m_AsciiStartOffset = offset; }
    float GetKerningScale() const { return m_Kerning; }
    void SetKerningScale(float kerning) { m_Kerning = kerning; }
    float GetRawLineSpacing() const { return m_LineSpacing; }
    void SetRawLineSpacing(float spacing) { m_LineSpacing = spacing; }
    int GetCharacterSpacing() const { return m_CharacterSpacing; }
    void SetCharacterSpacing(int spacing) { m_CharacterSpacing = spacing; }
    int GetCharacterPadding() const { return m_CharacterPadding; }
    void SetCharacterPadding(int padding) { m_CharacterPadding = padding; }
    int GetConvertCase() const { return m_ConvertCase; }
    void SetConvertCase(int convertCase) { m_ConvertCase = convertCase; }
    int GetFontSize() const { return m_FontSize; }
    void SetFontSize(int size) { m_FontSize = size; }
    float GetAscent() const { return m_Ascent; }
    void SetAscent(float ascent) { m_Ascent = ascent; }
    float GetPixelScale() const { return m_PixelScale; }
    void SetPixelScale(float scale) { m_PixelScale = scale; }
    unsigned GetDefaultStyle() const { return m_DefaultStyle; }
    void SetDefaultStyle(unsigned style) { m_DefaultStyle = style; }
    int GetFontRenderingMode() const { return m_FontRenderingMode; }
    void SetFontRenderingMode(int mode) { m_FontRenderingMode = mode; }
    PPtr<Texture> GetTexture() const { return m_Texture; }
    void SetTexture(PPtr<Texture> texture) { m_Texture = texture; }
    PPtr<Object> GetDefaultMaterial() const { return m_DefaultMaterial; }
    void SetDefaultMaterial(PPtr<Object> material) { m_DefaultMaterial = material; }

private:
    // Normalises a request: case conversion, the font's own size as 0, and
    // for a static font sizes and styles other than 0 refused. False (the
    // message reported) for a static font asked for an override.
    void NormalizeRequest(unsigned& character, int& size, int& style) const;
    // The index in m_CharacterRects of a normalised request, or -1.
    // `tableEntryMustHaveWidth`: a table entry of width 0 counts as absent
    // and the sorted vector is searched instead.
    int FindEntryIndex(unsigned character, int size, int style, bool tableEntryMustHaveWidth) const;
    template <class TransferFunction>
    void TransferOldGridFont(TransferFunction& transfer);
    void ConvertPixelScaleAfterLoad();
    // The texture this font fills, or null.
    Texture2D* GetTexture2D() const;

    // Packing (DynamicFontTexture.cpp).
    struct PlacedRect
    {
        int x, y, w, h;
    };
    struct Candidate
    {
        int x, y;
        bool operator<(const Candidate& o) const { return x + y != o.x + o.y ? x + y < o.x + o.y : x < o.x; }
    };
    void ResetPacking();
    bool FitsInCell(int x, int y, int w, int h) const;
    // Places a w x h rectangle in the current cell (moving to further cells);
    // false when the texture is full.
    bool PlaceRectangle(int w, int h, int& outX, int& outY);
    void CollectCharactersInUse(const UInt16* text, int count, dynamic_array<UInt16>& characters,
                                dynamic_array<int>& sizes, dynamic_array<int>& styles);
    // One pass over the text; false when a character did not fit.
    bool RequestPass(const UInt16* text, int count, int size, int style,
                     const std::vector<TextFormatChange>& formatChanges, const int* passSizes, const int* passStyles,
                     int& largestSize, bool& added);
    void UploadPixelCopy();

    // Serialized.
    std::vector<KerningPair> m_KerningValues;
    float m_Kerning;
    float m_LineSpacing;
    int m_CharacterSpacing;
    int m_CharacterPadding;
    int m_AsciiStartOffset;
    int m_FontSize;
    int m_ConvertCase;
    PPtr<Object> m_DefaultMaterial; // a Material
    PPtr<Texture> m_Texture;
    float m_PixelScale;
    std::vector<CharacterInfo> m_CharacterRects;
    dynamic_array<char> m_FontData;
    std::vector<std::string> m_FontNames;
    std::vector<PPtr<Font>> m_FallbackFonts;
    unsigned m_DefaultStyle;
    float m_Ascent;
    int m_FontRenderingMode;

    // Lookups: indices into m_CharacterRects (-1: none).
    int m_AsciiIndex[256];
    std::vector<int> m_SortedIndices; // by (index, size, style), no duplicate keys

    // Faces: owned, closed when the font goes (unless their library went
    // first: m_FaceGeneration is the library generation they belong to).
    std::map<FaceKey, FontFace> m_FaceCache;
    int m_FaceGeneration = 0;

    // Packing state of the dynamic texture.
    int m_TexWidth = 256;
    int m_TexHeight = 256;
    int m_CellSize = 1;
    int m_CellIndex = 0;
    std::vector<Candidate> m_Candidates; // sorted, no duplicates
    size_t m_SearchStart = 0;
    std::vector<PlacedRect> m_Placed;
    bool m_PixelCopyDirty = false;
};

// ---- Process-wide ---------------------------------------------------------------------

// The font frame counter: advanced by one at the end of every frame.
int GetFontFrameCounter();
void AdvanceFontFrameCounter();

// The built-in font asset "Arial.ttf" (null without built-in resources).
Font* GetBuiltinFont();

// Called after a dynamic font texture rebuild and when a font finishes
// loading other than from a file: every TextMesh rebuilds (installed by the
// TextMesh class; nothing before).
typedef void (*UpdateAllTextMeshesFunction)();
void SetUpdateAllTextMeshesFunction(UpdateAllTextMeshesFunction function);
void UpdateAllTextMeshesIfInstalled();

// Registers the Font class (and its font engine start-up) with the class
// table. Call from a ClassStartup's RegisterClassOwners.
void RegisterFontClass();
