/*
 * Opens font faces through one shared FreeType library, indexes the installed system fonts and
 * turns single characters into 8-bit grey bitmaps with placement metrics. InitializeFontEngine has
 * to succeed first, because opening faces, building the catalogue and drawing all depend on
 * s_Engine.library. A system font look-up runs from the folder list to the file list to
 * BuildCatalogue, which opens a face just long enough to read its names and style. Drawing takes
 * an open face, applies the synthetic style and rendering mode, then normalises whatever bitmap
 * FreeType produced. CleanupFontEngine ends the life of the lists, the catalogue and the engine's
 * glyph buffers, so references to them must not be kept across it.
 */
#include "Runtime/Text/FontEngine.h"

// Notes on the FreeType library.
//
// The library is made with FT_New_Library on our own memory record rather
// than FT_Init_FreeType, so that every byte FreeType takes is counted under
// the Font label. The record holds four pointers: 16 bytes in the 32-bit
// design, 32 here. FreeType stores pointers and 64-bit integers in what it
// allocates, so the callbacks align to 16 bytes (the design's 4 was its
// pointer size; 4 would misalign FreeType's own records here).
//
// One conversion bitmap is kept for every glyph whose rendered bitmap is not
// 8-bit grey (monochrome rendering), and one scratch buffer for bitmaps that
// come bottom up (negative pitch): Font::RenderGlyph hands out pointers into
// them that stay valid until the next glyph.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_MODULE_H

#include "PlatformLayers/Linux/FileSystem.h"
#include "PlatformLayers/Windows/WinApi.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Memory/dynamic_array.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Platform/Windows/RegistryAccess.h"

static_assert(sizeof(FT_MemoryRec_) == 4 * sizeof(void*), "the memory record is four pointers (16 bytes in 32 bits)");

namespace
{
constexpr int kFreeTypeAlignment = 16;

// The process-wide state behind the functions below. The lists and the catalogue are made on
// demand, so their getters also work before InitializeFontEngine; CleanupFontEngine deletes them
// and nulls the pointers so that they can be made again.
struct FontEngineState
{
    FT_Library library = nullptr;
    bool initialized = false;
    // Counts the libraries made so far and is not reset by clean-up. A face remembered with an
    // older number was closed together with its library.
    int generation = 0;
    // Holds no meaningful data until FT_Bitmap_Init has run on it, which
    // conversionBitmapInitialized records.
    FT_Bitmap conversionBitmap;
    bool conversionBitmapInitialized = false;
    dynamic_array<uint8_t> flippedRows = dynamic_array<uint8_t>(kMemFont);
    std::vector<std::string>* fontFolders = nullptr;
    FontCatalogue* catalogue = nullptr;
    bool catalogueBuilt = false;
    std::vector<std::string>* fallbackFamilies = nullptr;
    // -1: the setting was not read yet.
    int fontSmoothing = -1;
};
FontEngineState s_Engine;
// The memory record of every library made on the engine allocator.
std::vector<std::pair<FT_Library, FT_Memory>> s_LibraryRecords;

void* FreeTypeAllocate(FT_Memory, long size)
{
    return AllocateWithLabel(size_t(size), kFreeTypeAlignment, kMemFont, kAllocateOptionNone, __FILE__, __LINE__);
}

void FreeTypeFree(FT_Memory, void* block)
{
    FreeWithLabel(block, kMemFont);
}

// FreeType passes the old size as well, but the engine's reallocation takes only the block and the
// new size. The alignment must match the one used in FreeTypeAllocate.
void* FreeTypeReallocate(FT_Memory, long, long newSize, void* block)
{
    return ReallocateWithLabel(block, size_t(newSize), kFreeTypeAlignment, kMemFont, kAllocateOptionNone, __FILE__,
                               __LINE__);
}

// After every object (and so every face cache) is gone and the classes'
// clean-up callbacks ran (the Font class's is CleanupFontEngine itself):
// whatever a test made without the class start-up goes too.
void ResetFontEngineState()
{
    CleanupFontEngine();
    // CleanupFontEngine leaves this setting alone, so it is cleared here to make the next use of
    // rendering mode 3 read the registry again.
    s_Engine.fontSmoothing = -1;
}
const bool s_FontEngineResetRegistered = RegisterStateReset(ResetFontEngineState, kStateResetObjects + 6);

// "C:\Windows" and "Fonts" give "C:\Windows\Fonts"; a folder that already ends in a backslash,
// such as "C:\", gets no second one.
std::string JoinPathWithBackslash(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    if (folder.back() == '\\')
        return folder + name;
    return folder + "\\" + name;
}

// The folder names the Windows way; the folder listing takes engine paths.
std::string ToEnginePath(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// Changes only the bytes A to Z, whatever the locale, so the bytes of multi-byte characters pass
// through untouched.
std::string LowerCaseASCII(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

// The array is indexed by the style bits: 1 is bold, 2 is italic and 3 is both. The mask keeps the
// index within the four names.
const char* CanonicalStyleName(int style)
{
    static const char* const kNames[4] = {"Regular", "Bold", "Italic", "Bold Italic"};
    return kNames[style & 3];
}

void BuildCatalogue(FontCatalogue& catalogue)
{
    std::vector<std::string> files;
    GetSystemFontFiles(files);
    for (const std::string& path : files)
    {
        // The number of faces is known only once a face is open, so the loop starts with a count
        // of 1 and takes the real one from the file. A collection reporting 3 faces is then read
        // at indices 0, 1 and 2, while a file that cannot be opened ends after index 0.
        for (int index = 0, count = 1; index < count; ++index)
        {
            FT_Face face = OpenFontFileFace(path, index);
            if (!face)
                continue;
            if (!face->family_name)
            {
                CloseFontFace(face);
                continue;
            }
            count = int(face->num_faces);
            // The names belong to the face, so they are copied before CloseFontFace releases them.
            const std::string family = face->family_name;
            const std::string styleName = face->style_name ? face->style_name : "";
            const bool scalable = (face->face_flags & FT_FACE_FLAG_SCALABLE) != 0;
            const int style = GetFaceStyle(face);
            CloseFontFace(face);
            if (scalable)
                AddFaceToCatalogue(catalogue, FaceKey {family, style}, path, index, styleName);
        }
    }
}

// Stretches the grey values in place to the full 0-255 range. With 2 levels, 0 and 1 become 0 and
// 255; with 4 levels, 1 becomes 1 * 255 / 3 = 85. Fewer than 2 levels are left alone, as 1 would
// divide by zero. The rows are walked in memory order, so the sign of the pitch does not matter.
const uint8_t* ScaleGreyLevels(FT_Bitmap& bitmap)
{
    const int levels = bitmap.num_grays;
    if (levels == 256 || levels < 2)
        return bitmap.buffer;
    const int pitch = std::abs(bitmap.pitch);
    for (unsigned row = 0; row < bitmap.rows; ++row)
    {
        uint8_t* line = bitmap.buffer + size_t(row) * size_t(pitch);
        for (unsigned x = 0; x < bitmap.width; ++x)
            line[x] = uint8_t(line[x] * 255 / (levels - 1));
    }
    return bitmap.buffer;
}
} // namespace

// ---- Life of the library ----------------------------------------------------------

int InitFreeTypeWithEngineAllocator(FT_LibraryRec_** library)
{
    *library = nullptr;
    FT_Memory memory = static_cast<FT_Memory>(AllocateWithLabel(sizeof(FT_MemoryRec_), kFreeTypeAlignment, kMemFont,
                                                                kAllocateOptionReturnNullIfOutOfMemory, __FILE__,
                                                                __LINE__));
    if (!memory)
    {
        ErrorString("FT_Init_FreeType: cannot allocate memory manager");
        return FT_Err_Out_Of_Memory;
    }
    memory->user = nullptr;
    memory->alloc = FreeTypeAllocate;
    memory->free = FreeTypeFree;
    memory->realloc = FreeTypeReallocate;
    // FT_New_Library makes a library without any modules. The default modules added below bring
    // the font drivers and the renderers, without which no face could be opened or drawn.
    FT_Error error = FT_New_Library(memory, library);
    if (error)
    {
        FreeWithLabel(memory, kMemFont);
        *library = nullptr;
        return error;
    }
    FT_Add_Default_Modules(*library);
    s_LibraryRecords.emplace_back(*library, memory);
    return 0;
}

void DoneFreeTypeWithEngineAllocator(FT_LibraryRec_* library)
{
    if (!library)
        return;
    // The library's record is not reachable through FreeType's public
    // headers: each library made here remembers its own.
    FT_Memory memory = nullptr;
    for (size_t i = 0; i < s_LibraryRecords.size(); ++i)
        if (s_LibraryRecords[i].first == library)
        {
            memory = s_LibraryRecords[i].second;
            s_LibraryRecords.erase(s_LibraryRecords.begin() + long(i));
            break;
        }
    // FreeType releases its faces, its modules and the library itself through the callbacks in the
    // record, so the record must outlive this call and is freed last.
    FT_Done_Library(library);
    if (memory)
        FreeWithLabel(memory, kMemFont);
}

void InitializeFontEngine()
{
    if (!s_Engine.fontFolders)
        s_Engine.fontFolders = KAVIO_NEW(std::vector<std::string>, kMemFont);
    if (!s_Engine.catalogue)
        s_Engine.catalogue = KAVIO_NEW(FontCatalogue, kMemFont);
    if (!s_Engine.fallbackFamilies)
        s_Engine.fallbackFamilies = KAVIO_NEW(std::vector<std::string>, kMemFont);
    // A second call while the library exists changes nothing. After a failed attempt the flag is
    // still false, so a later call tries again.
    if (s_Engine.initialized)
        return;
    if (InitFreeTypeWithEngineAllocator(&s_Engine.library) != 0)
    {
        ErrorString("Could not initialize FreeType");
        return;
    }
    ++s_Engine.generation;
    s_Engine.initialized = true;
}

void CleanupFontEngine()
{
    // The conversion bitmap's pixels were allocated through the library, so they have to be
    // released while it still exists.
    if (s_Engine.conversionBitmapInitialized && s_Engine.library)
        FT_Bitmap_Done(s_Engine.library, &s_Engine.conversionBitmap);
    s_Engine.conversionBitmapInitialized = false;
    s_Engine.flippedRows.clear();
    s_Engine.flippedRows.shrink_to_fit();
    if (s_Engine.initialized)
        DoneFreeTypeWithEngineAllocator(s_Engine.library);
    s_Engine.library = nullptr;
    s_Engine.initialized = false;
    KAVIO_DELETE(s_Engine.catalogue, kMemFont);
    KAVIO_DELETE(s_Engine.fontFolders, kMemFont);
    KAVIO_DELETE(s_Engine.fallbackFamilies, kMemFont);
    s_Engine.catalogue = nullptr;
    s_Engine.fontFolders = nullptr;
    s_Engine.fallbackFamilies = nullptr;
    s_Engine.catalogueBuilt = false;
}

bool IsFontEngineInitialized()
{
    return s_Engine.initialized;
}

int GetFontEngineGeneration()
{
    return s_Engine.generation;
}

// ---- Faces -------------------------------------------------------------------------

FontFace OpenFontFileFace(const std::string& path, int faceIndex)
{
    if (!s_Engine.library)
        return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(s_Engine.library, path.c_str(), faceIndex, &face) != 0)
        return nullptr;
    return face;
}

FontFace OpenFontMemoryFace(const uint8_t* data, size_t size, int faceIndex)
{
    // The length is handed over as an FT_Long, which is 32 bits wide on some platforms, so larger
    // sizes are refused rather than cut short.
    if (!s_Engine.library || !data || size == 0 || size > size_t(0x7FFFFFFF))
        return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(s_Engine.library, data, FT_Long(size), faceIndex, &face) != 0)
        return nullptr;
    return face;
}

void CloseFontFace(FontFace face)
{
    // Without a library there is nothing to close, as destroying it closed its faces. A face from
    // an earlier library must not be passed once a new one exists; callers compare
    // GetFontEngineGeneration first.
    if (face && s_Engine.library)
        FT_Done_Face(face);
}

std::string GetFaceFamilyName(FontFace face)
{
    return face && face->family_name ? std::string(face->family_name) : std::string();
}

int GetFaceStyle(FontFace face)
{
    if (!face)
        return 0;
    // FreeType numbers these flags the other way round (italic 1, bold 2), so they are translated
    // bit by bit and cannot be used directly as a FontStyle.
    return ((face->style_flags & FT_STYLE_FLAG_BOLD) ? kStyleBold : 0) |
           ((face->style_flags & FT_STYLE_FLAG_ITALIC) ? kStyleItalic : 0);
}

bool FaceHasGlyph(FontFace face, unsigned character)
{
    // Glyph index 0 is FreeType's answer for a character the face does not map.
    return face && FT_Get_Char_Index(face, character) != 0;
}

// ---- The system fonts ------------------------------------------------------------

const std::vector<std::string>& GetFontFolders()
{
    if (!s_Engine.fontFolders)
        s_Engine.fontFolders = KAVIO_NEW(std::vector<std::string>, kMemFont);
    std::vector<std::string>& folders = *s_Engine.fontFolders;
    // The list is shared and refilled in place, so a reference from an earlier call sees the new
    // contents, and this function must not be called while the list is being walked.
    folders.clear();

    std::vector<char> buffer(260);
    DWORD length = GetWindowsDirectoryA(buffer.data(), UINT(buffer.size()));
    if (length == 0)
    {
        folders.push_back("C:\\Windows\\Fonts");
        return folders;
    }
    std::string windows;
    if (length >= buffer.size())
    {
        // The answer did not fit: its size with the terminator. Asked again in
        // a buffer of that size, a second answer that does not fill it exactly
        // (the directory changed meanwhile) falls back to the usual folder.
        buffer.resize(length);
        const DWORD second = GetWindowsDirectoryA(buffer.data(), UINT(buffer.size()));
        // On success the length excludes the terminator, while a too small buffer yields the size
        // including it. If the first answer was 300, the second must be 299, and 299 + 1 matches
        // the buffer.
        windows = second + 1 == buffer.size() ? std::string(buffer.data(), second) : std::string("C:\\Windows");
    }
    else
        windows.assign(buffer.data(), length);
    folders.push_back(JoinPathWithBackslash(windows, "Fonts"));
    return folders;
}

void GetSystemFontFiles(std::vector<std::string>& out)
{
    for (const std::string& folder : GetFontFolders())
    {
        // The set yields the entries sorted, so the files of a folder reach the catalogue in a
        // fixed order. That matters because AddFaceToCatalogue depends on which face comes first.
        std::set<std::string> entries;
        GetFolderContents(ToEnginePath(folder), entries);
        for (const std::string& entry : entries)
        {
            // The extension is what follows the last dot, so "a.b.TTF" counts as "ttf". Entries
            // without a dot are skipped.
            const size_t dot = entry.rfind('.');
            if (dot == std::string::npos)
                continue;
            const std::string extension = LowerCaseASCII(entry.substr(dot + 1));
            if (extension == "ttf" || extension == "ttc" || extension == "otf" || extension == "dfont")
                out.push_back(entry);
        }
    }
}

const std::vector<std::string>& GetFallbackFontFamilies()
{
    if (!s_Engine.fallbackFamilies)
        s_Engine.fallbackFamilies = KAVIO_NEW(std::vector<std::string>, kMemFont);
    std::vector<std::string>& families = *s_Engine.fallbackFamilies;
    if (families.empty())
        families = {"Arial", "Arial Unicode MS", "Microsoft Sans Serif", "Microsoft YaHei", "Gulim", "MS Gothic",
                    "LastResort"};
    return families;
}

const FontCatalogue& GetSystemFontCatalogue()
{
    if (!s_Engine.catalogue)
        s_Engine.catalogue = KAVIO_NEW(FontCatalogue, kMemFont);
    if (!s_Engine.catalogueBuilt)
    {
        // The flag is set even if no font is found, so an empty result is kept as well. The
        // library must therefore exist before the first call, or the catalogue stays empty until
        // CleanupFontEngine.
        s_Engine.catalogueBuilt = true;
        BuildCatalogue(*s_Engine.catalogue);
    }
    return *s_Engine.catalogue;
}

void AddFaceToCatalogue(FontCatalogue& catalogue, const FaceKey& key, const std::string& path, int faceIndex,
                        const std::string& styleName)
{
    auto found = catalogue.find(key);
    if (found == catalogue.end())
    {
        catalogue.emplace(key, FontFileFace {path, faceIndex});
        return;
    }
    if (found->second.faceIndex == faceIndex && found->second.path == path)
        return;
    // Several faces can share a key, because the style holds only the bold and italic bits. If
    // "Light" and "Regular" of one family both have style 0, "Regular" replaces a "Light" stored
    // earlier, and a "Light" arriving later changes nothing. Between two faces with the canonical
    // name, the later one wins.
    if (styleName == CanonicalStyleName(key.style))
        found->second = FontFileFace {path, faceIndex};
}

// ---- Rasterising -----------------------------------------------------------------

int GetLoadFlagsForRenderingMode(int size, int mode)
{
    switch (mode)
    {
    case 0:
        return FT_LOAD_NO_HINTING;
    case 1:
        return FT_LOAD_DEFAULT;
    case 2:
        return FT_LOAD_TARGET_MONO;
    case 3:
        // Read on the first use of mode 3 and then cached. Only the value "2" selects grey
        // rendering; other values select monochrome.
        if (s_Engine.fontSmoothing < 0)
            s_Engine.fontSmoothing =
                ReadRegistryStringAnyRoot("Control Panel\\Desktop", "FontSmoothing", "2") == "2" ? 1 : 0;
        return s_Engine.fontSmoothing ? FT_LOAD_DEFAULT : FT_LOAD_TARGET_MONO;
    default:
        ErrorString("Unknown font rendering mode.");
        return FT_LOAD_NO_HINTING;
    }
}

void CopyBitmapRowsTopDown(const uint8_t* buffer, int width, int rows, int pitch, uint8_t* out)
{
    // Widened to 64 bits before negating, since the lowest int has no positive counterpart.
    const size_t stride = size_t(pitch < 0 ? -int64_t(pitch) : int64_t(pitch));
    for (int row = 0; row < rows; ++row)
    {
        // With 3 rows and a pitch of -4, output row 0 comes from source row 2, at byte 8. The
        // output is packed to `width` bytes a row, so the padding is dropped.
        const size_t sourceRow = pitch < 0 ? size_t(rows - 1 - row) : size_t(row);
        std::memcpy(out + size_t(row) * size_t(width), buffer + sourceRow * stride, size_t(width));
    }
}

// A style is synthesised only where the face lacks it. Bold italic asked of a bold face keeps xx
// at 0x10000 and sets xy to 0x4000, which moves a point 8 pixels above the baseline 2 pixels to
// the right.
SyntheticStyleMatrix GetSyntheticStyleMatrix(int askedStyle, int faceStyle)
{
    SyntheticStyleMatrix matrix;
    matrix.xx = (askedStyle & kStyleBold) && !(faceStyle & kStyleBold) ? 0x14000 : 0x10000;
    matrix.xy = (askedStyle & kStyleItalic) && !(faceStyle & kStyleItalic) ? 0x4000 : 0;
    matrix.yx = 0;
    matrix.yy = 0x10000;
    return matrix;
}

bool RenderFaceGlyph(FontFace face, unsigned character, int size, int style, int renderingMode, float ascent,
                     RenderedGlyph& out)
{
    // Cleared first, so a failed call leaves no metrics or buffer from the previous glyph.
    out = RenderedGlyph();
    if (!face || !s_Engine.library)
        return false;
    // Checked before the multiplication by 64 below. The largest size accepted is 33554431, whose
    // 26.6 value is 2147483584. The separate flag lets the caller tell this from a missing glyph.
    if (size > kMaxGlyphSize || size < -kMaxGlyphSize)
    {
        out.sizeTooLarge = true;
        return false;
    }

    const SyntheticStyleMatrix synthetic = GetSyntheticStyleMatrix(style, GetFaceStyle(face));
    FT_Matrix matrix;
    matrix.xx = synthetic.xx;
    matrix.xy = synthetic.xy;
    matrix.yx = synthetic.yx;
    matrix.yy = synthetic.yy;
    // The transform stays on the face between calls, so it is set each time, even when it is the
    // identity; otherwise a slant or widening from an earlier glyph would carry over.
    FT_Set_Transform(face, &matrix, nullptr);
    if (FT_Set_Char_Size(face, 0, FT_F26Dot6(size) * 64, 72, 72) != 0)
        return false;

    const FT_UInt glyphIndex = FT_Get_Char_Index(face, character);
    if (glyphIndex == 0)
        return false;
    const int loadFlags = GetLoadFlagsForRenderingMode(size, renderingMode);
    if (FT_Load_Glyph(face, glyphIndex, loadFlags) != 0)
        return false;
    FT_GlyphSlot slot = face->glyph;
    // A bitmap embedded in the font arrives already drawn and is not rendered again. For outlines,
    // the render mode sits in bits 16 to 19 of the load flags: FT_LOAD_TARGET_MONO gives 2,
    // monochrome, and the other flags used here give 0, normal grey.
    if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
        FT_Render_Glyph(slot, FT_Render_Mode((loadFlags >> 16) & 15)) != 0)
        return false;

    FT_Bitmap* bitmap = &slot->bitmap;
    if (bitmap->pixel_mode != FT_PIXEL_MODE_GRAY)
    {
        if (!s_Engine.conversionBitmapInitialized)
        {
            // Done once only. FreeType reuses or replaces the bitmap's buffer at each conversion,
            // and initialising it again would lose track of that memory.
            FT_Bitmap_Init(&s_Engine.conversionBitmap);
            s_Engine.conversionBitmapInitialized = true;
        }
        // Converts to one byte per pixel with rows padded to a multiple of 4, so a width of 5
        // gives a pitch of 8. The values keep the source's number of levels, which is why they are
        // scaled afterwards.
        if (FT_Bitmap_Convert(s_Engine.library, bitmap, &s_Engine.conversionBitmap, 4) != 0)
            return false;
        bitmap = &s_Engine.conversionBitmap;
        ScaleGreyLevels(*bitmap);
    }
    else if (bitmap->num_grays != 256)
    {
        // A grey bitmap of fewer levels belongs to FreeType's slot: scaled in
        // a copy of the engine's.
        if (!s_Engine.conversionBitmapInitialized)
        {
            FT_Bitmap_Init(&s_Engine.conversionBitmap);
            s_Engine.conversionBitmapInitialized = true;
        }
        if (FT_Bitmap_Copy(s_Engine.library, bitmap, &s_Engine.conversionBitmap) != 0)
            return false;
        bitmap = &s_Engine.conversionBitmap;
        ScaleGreyLevels(*bitmap);
    }

    out.width = int(bitmap->width);
    out.rows = int(bitmap->rows);
    out.pitch = std::abs(bitmap->pitch);
    out.vertX = float(slot->bitmap_left);
    // Measured from the ascent line with y up: a top bearing of 10 and an ascent of 12 give -2.
    out.vertY = float(slot->bitmap_top) - ascent;
    out.vertWidth = float(bitmap->width);
    out.vertHeight = -float(bitmap->rows);
    // The advance is in 64ths of a pixel and is rounded to the nearest whole pixel: 480 is 7.5 and
    // becomes 8.
    out.advance = std::floor(float(slot->advance.x) / 64.0f + 0.5f);
    // An empty glyph such as a space still succeeds: its buffer stays null, but its advance is
    // needed to move the pen.
    if (out.width == 0 || out.rows == 0 || !bitmap->buffer)
        return true;
    if (bitmap->pitch < 0)
    {
        // Rows stored bottom up: the buffer starts at the last row.
        s_Engine.flippedRows.resize_uninitialized(size_t(out.width) * size_t(out.rows));
        CopyBitmapRowsTopDown(bitmap->buffer, out.width, out.rows, bitmap->pitch, s_Engine.flippedRows.data());
        out.buffer = s_Engine.flippedRows.data();
        out.pitch = out.width;
    }
    else
        out.buffer = bitmap->buffer;
    return true;
}
