#pragma once

// The font engine: the layer between the Font asset and FreeType.
//
// One FreeType library serves the whole process. It is made on a memory
// record whose callbacks allocate through the engine allocator under the
// Font label, by the Font class's initialise callback (InitializeFontEngine),
// and destroyed by its clean-up callback (CleanupFontEngine), which FreeType
// answers by closing every face still open. Faces are opened from the files
// of the system font folder (the catalogue below) or from the font data a
// Font embeds; each Font keeps the faces it opened in its own face cache
// (Font.h) and closes them when it is destroyed, unless the library they
// belong to is gone already (GetFontEngineGeneration tells).
//
// The system font catalogue maps (family name, style) to a file and face
// index. It is built once, on the first look-up that reaches it, from the
// files of the Windows fonts folder (the Windows directory of the Windows
// layer joined with "Fonts"), and never rebuilt while the process runs.
//
// FreeType types do not appear here: a face is an opaque FontFace.
//
// Main thread only; nothing here locks. Failures are reported through the
// engine's log with the engine's messages and answered with null.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct FT_FaceRec_;
typedef FT_FaceRec_* FontFace;
struct FT_LibraryRec_;

// Style bits: 1 bold, 2 italic.
enum FontStyle : int
{
    kStyleDefault = 0,
    kStyleBold = 1,
    kStyleItalic = 2,
    kStyleBoldAndItalic = 3
};

// A family name and a style. Ordered by name (byte-wise, a proper prefix
// first), then by style; names are case-sensitive.
struct FaceKey
{
    std::string family;
    int style = 0;

    bool operator<(const FaceKey& other) const
    {
        const int order = family.compare(other.family);
        return order != 0 ? order < 0 : style < other.style;
    }
    bool operator==(const FaceKey& other) const { return family == other.family && style == other.style; }
};

// Where the catalogue found a face.
struct FontFileFace
{
    std::string path;
    int faceIndex = 0;
};
typedef std::map<FaceKey, FontFileFace> FontCatalogue;

// ---- Life of the library ------------------------------------------------------

// The Font class's initialise callback: the process-wide lists and the
// library ("Could not initialize FreeType" when it cannot be made).
void InitializeFontEngine();
// The clean-up callback: the conversion bitmap, the library and its memory
// record, the catalogue and the lists.
void CleanupFontEngine();
bool IsFontEngineInitialized();
// Changes every time a library is made, so that a Font can tell whether the
// faces it holds belong to the library that exists now.
int GetFontEngineGeneration();

// Makes a library on a memory record that allocates through the engine
// allocator (Font label) and adds FreeType's default modules. Answers
// FreeType's error code (0: made). "FT_Init_FreeType: cannot allocate memory
// manager" and the out-of-memory error when the record cannot be allocated.
int InitFreeTypeWithEngineAllocator(FT_LibraryRec_** library);
void DoneFreeTypeWithEngineAllocator(FT_LibraryRec_* library);

// ---- Faces ---------------------------------------------------------------------

// Null when the file or the bytes cannot be opened (or the engine has no
// library). Memory faces read `data` for as long as they live.
FontFace OpenFontFileFace(const std::string& path, int faceIndex);
FontFace OpenFontMemoryFace(const uint8_t* data, size_t size, int faceIndex);
void CloseFontFace(FontFace face);
// The face's family name ("" for none), style bits from its style flags, and
// whether it maps the character to a glyph.
std::string GetFaceFamilyName(FontFace face);
int GetFaceStyle(FontFace face);
bool FaceHasGlyph(FontFace face, unsigned character);

// ---- The system fonts ----------------------------------------------------------

// The folder list: the Windows directory joined with "Fonts" by a backslash,
// "C:\Windows\Fonts" when the directory cannot be asked for. Refilled at each
// call.
const std::vector<std::string>& GetFontFolders();
// Every file of the folders whose extension (lower-cased) is "ttf", "ttc",
// "otf" or "dfont", in listing order.
void GetSystemFontFiles(std::vector<std::string>& out);
// "Arial", "Arial Unicode MS", "Microsoft Sans Serif", "Microsoft YaHei",
// "Gulim", "MS Gothic", "LastResort".
const std::vector<std::string>& GetFallbackFontFamilies();
// The catalogue, built on the first call.
const FontCatalogue& GetSystemFontCatalogue();
// The catalogue's insertion rule: a new key is stored; a key present with
// another file or index is replaced only when the face's style name is the
// canonical name of the style ("Regular", "Bold", "Italic", "Bold Italic").
void AddFaceToCatalogue(FontCatalogue& catalogue, const FaceKey& key, const std::string& path, int faceIndex,
                        const std::string& styleName);

// ---- Rasterising ---------------------------------------------------------------

// FreeType load flags of a rendering mode (0-3; others report "Unknown font
// rendering mode." and answer no hinting). Mode 3 reads "FontSmoothing" once
// per process.
int GetLoadFlagsForRenderingMode(int size, int mode);

// One glyph rendered by Font::RenderGlyph. The buffer is 8-bit coverage,
// `rows` rows of `pitch` bytes (pitch >= width, rows top down), owned by the
// font engine and valid until the next glyph is rendered; null for an empty
// glyph (a space) and for a character no face draws.
struct RenderedGlyph
{
    const uint8_t* buffer = nullptr;
    int width = 0;
    int rows = 0;
    int pitch = 0;
    // Relative to the pen, y up: x = left bearing, y = top bearing - ascent,
    // width = bitmap width, height = -rows.
    float vertX = 0, vertY = 0, vertWidth = 0, vertHeight = 0;
    float advance = 0;
    // The size's 26.6 value does not fit: no glyph of this size can be made,
    // and so none can be placed in a texture.
    bool sizeTooLarge = false;
};

// Sizes whose 26.6 fixed-point value (size x 64) fits in 32 bits.
constexpr int kMaxGlyphSize = 0x7FFFFFFF / 64;

// Copies `rows` rows of `width` bytes of a bitmap with any pitch into `out`
// (width x rows bytes, top row first). A negative pitch means rows stored
// bottom up from `buffer` (FreeType's upward flow): the top row is then the
// last one in memory, and nothing before `buffer` is read.
void CopyBitmapRowsTopDown(const uint8_t* buffer, int width, int rows, int pitch, uint8_t* out);

// Renders the glyph of `character` of `face` at `size` pixels with the
// transform for the synthetic styles, the load flags of the rendering mode
// and the ascent subtracted from the top bearing (the body of
// Font::RenderGlyph once the face is found).
bool RenderFaceGlyph(FontFace face, unsigned character, int size, int style, int renderingMode, float ascent,
                     RenderedGlyph& out);

// The 16.16 transform of the synthetic styles: xx 1.25 for bold asked of a
// face that is not bold, xy 0.25 for italic asked of one that is not italic.
struct SyntheticStyleMatrix
{
    long xx, xy, yx, yy;
};
SyntheticStyleMatrix GetSyntheticStyleMatrix(int askedStyle, int faceStyle);
