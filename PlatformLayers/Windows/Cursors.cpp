// Bitmaps and cursors made from pixels. The layer keeps the pixels; the
// desktop backend turns the cursor that is set into an SDL cursor.

#include "PlatformLayers/Windows/Cursors.h"

#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include "PlatformLayers/Windows/WinApi.h"
#include "PlatformLayers/Windows/WindowCore.h"

namespace
{
// Bitmaps larger than this are refused: no cursor or icon comes near it.
constexpr int kMaxBitmapSide = 1024;

// Pixel storage behind an HBITMAP: the handle is this object's address, and it counts as valid
// while the address is in CursorState::bitmaps. Both create functions fill one in and register it,
// CreateIconIndirect reads two of them to build a cursor, and DeleteObject frees it.
struct Bitmap
{
    int width = 0, height = 0, bitsPerPixel = 0;
    // True when the first stored row is the bottom of the picture; CreateIconIndirect then flips
    // the rows.
    bool bottomUp = false;
    // Must not be resized after creation, because CreateDIBSection hands out a pointer into it.
    std::vector<uint8_t> bits;
};

// The tables of live bitmaps and cursors. Bitmaps are owned through raw pointers in the set, while
// cursors are held by value under a counter handle, so a cursor does not depend on the bitmaps it
// was made from.
struct CursorState
{
    std::mutex lock;
    std::set<Bitmap*> bitmaps;
    std::map<HCURSOR, CursorPixels> cursors;
    uintptr_t nextCursor = 0x10000; // above every system cursor number
};

CursorState& C()
{
    static CursorState* s = new CursorState; // never destroyed: thread exits may still reach it
    return *s;
}
} // namespace

// GetDC and ReleaseDC: DeviceContexts.cpp.

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset)
{
    (void)dc, (void)section, (void)offset;
    const BITMAPV5HEADER* header = reinterpret_cast<const BITMAPV5HEADER*>(info);
    // Accepts any header of at least 40 bytes, since the fields read here all lie within the first
    // 40. Height may be negative but not zero, and its limit applies in both directions.
    if (!header || !bits || usage != DIB_RGB_COLORS || header->bV5Size < 40 || header->bV5BitCount != 32 ||
        header->bV5Width <= 0 || header->bV5Width > kMaxBitmapSide || header->bV5Height == 0 ||
        header->bV5Height > kMaxBitmapSide || header->bV5Height < -kMaxBitmapSide)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Bitmap* bitmap = new Bitmap;
    bitmap->width = header->bV5Width;
    // The sign of the height gives the row order and is dropped from the size: -32 becomes 32 rows
    // stored top first, +32 becomes 32 rows stored bottom first.
    bitmap->height = header->bV5Height < 0 ? -header->bV5Height : header->bV5Height;
    bitmap->bitsPerPixel = 32;
    bitmap->bottomUp = header->bV5Height > 0;
    // Rows need no padding at 32 bits a pixel: a 32 x 32 bitmap takes 4096 bytes, zeroed before
    // the caller draws into them.
    bitmap->bits.assign(size_t(bitmap->width) * size_t(bitmap->height) * 4, 0);
    *bits = bitmap->bits.data();
    CursorState& c = C();
    std::lock_guard<std::mutex> lock(c.lock);
    c.bitmaps.insert(bitmap);
    return reinterpret_cast<HBITMAP>(bitmap);
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
{
    if (width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide || planes != 1 ||
        (bitsPerPixel != 1 && bitsPerPixel != 32))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Bitmap* bitmap = new Bitmap;
    bitmap->width = width;
    bitmap->height = height;
    bitmap->bitsPerPixel = int(bitsPerPixel);
    // Rows of whole 16-bit words, as device-dependent bitmaps keep them.
    const size_t stride = ((size_t(width) * bitsPerPixel + 15) / 16) * 2;
    // With one bit a pixel, a width of 17 gives (17 + 15) / 16 = 2 words, so 4 bytes a row; with
    // 32 bits the stride is simply width x 4. Without source bits the bitmap stays all zero.
    bitmap->bits.assign(stride * size_t(height), 0);
    // The caller's buffer must hold height rows of this same stride, because the whole size is
    // copied in one go.
    if (bits)
        std::memcpy(bitmap->bits.data(), bits, bitmap->bits.size());
    CursorState& c = C();
    std::lock_guard<std::mutex> lock(c.lock);
    c.bitmaps.insert(bitmap);
    return reinterpret_cast<HBITMAP>(bitmap);
}

BOOL DeleteObject(HGDIOBJ object)
{
    CursorState& c = C();
    std::lock_guard<std::mutex> lock(c.lock);
    Bitmap* bitmap = static_cast<Bitmap*>(object);
    // The address is looked up before anything is read through it, so an unknown or already
    // deleted handle answers FALSE without being dereferenced. The same erase takes it out of the
    // table before the memory goes.
    if (!c.bitmaps.erase(bitmap))
        return FALSE;
    delete bitmap;
    return TRUE;
}

HICON CreateIconIndirect(ICONINFO* info)
{
    CursorState& c = C();
    std::lock_guard<std::mutex> lock(c.lock);
    Bitmap* colour = info ? reinterpret_cast<Bitmap*>(info->hbmColor) : nullptr;
    Bitmap* mask = info ? reinterpret_cast<Bitmap*>(info->hbmMask) : nullptr;
    // The order matters: membership in the table is checked before any field is read. The mask
    // must be a live bitmap of the colour bitmap's size, but its bits are not used; the cursor's
    // pixels come from the colour bitmap alone.
    if (!colour || !c.bitmaps.count(colour) || !mask || !c.bitmaps.count(mask) || colour->bitsPerPixel != 32 ||
        mask->width != colour->width || mask->height != colour->height)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    CursorPixels pixels;
    pixels.width = colour->width;
    pixels.height = colour->height;
    pixels.hotspotX = int(info->xHotspot);
    pixels.hotspotY = int(info->yHotspot);
    const size_t stride = size_t(colour->width) * 4;
    pixels.bgra.resize(stride * size_t(colour->height));
    for (int row = 0; row < colour->height; ++row)
    {
        // Turns both row orders into top row first. For a bottom-up bitmap of 32 rows, output row
        // 0 comes from stored row 31 and output row 31 from stored row 0.
        const int source = colour->bottomUp ? colour->height - 1 - row : row;
        std::memcpy(pixels.bgra.data() + stride * size_t(row), colour->bits.data() + stride * size_t(source), stride);
    }
    // Handles are numbers, not addresses, and the counter is not wound back, even by
    // ResetCursorsForTests, so an old handle does not come to mean a newer cursor.
    HCURSOR handle = reinterpret_cast<HCURSOR>(c.nextCursor++);
    c.cursors[handle] = std::move(pixels);
    return handle;
}

BOOL DestroyCursor(HCURSOR cursor)
{
    CursorState& c = C();
    std::lock_guard<std::mutex> lock(c.lock);
    // System cursors are not in this table, so destroying one fails with an invalid handle error.
    if (!c.cursors.erase(cursor))
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

// Copies the pixels out under the lock, so the caller's copy stays usable if another thread
// destroys the cursor afterwards.
bool GetCursorPixels(HCURSOR cursor, CursorPixels* out)
{
    CursorState& c = C();
    std::lock_guard<std::mutex> lock(c.lock);
    auto found = c.cursors.find(cursor);
    if (found == c.cursors.end() || !out)
        return false;
    *out = found->second;
    return true;
}

int CountMadeCursorsForTests()
{
    CursorState& c = C();
    std::lock_guard<std::mutex> lock(c.lock);
    return int(c.cursors.size());
}

// Frees the bitmaps by hand because the set holds plain pointers. Handles and pixel pointers given
// out earlier are dead after this call.
void ResetCursorsForTests()
{
    CursorState& c = C();
    std::lock_guard<std::mutex> lock(c.lock);
    for (Bitmap* bitmap : c.bitmaps)
        delete bitmap;
    c.bitmaps.clear();
    c.cursors.clear();
}
