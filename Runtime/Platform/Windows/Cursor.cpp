// Cursors from textures. A hardware cursor is scaled to the system's cursor
// size, and so is its hotspot; the cache keeps the scaled hotspot, so the
// same request reuses an entry only when the scaling changed nothing.

#include "Runtime/Platform/Windows/Cursor.h"

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "PlatformLayers/Windows/Cursors.h"
#include "PlatformLayers/Windows/WinApi.h"
#include "Runtime/Core/Objects/BaseObject.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Interfaces/CursorInterface.h"
#include "Runtime/Interfaces/ScreenManagerInterface.h"

namespace
{
// Ownership is split by field. The handles in the cache belong to it, and the one in defaultEntry
// is owned unless defaultIsSystem is set. The entry in current is a plain copy that shares a
// handle with one of those, so CleanupCursors does not destroy it separately.
struct CursorState
{
    CursorEntry defaultEntry;
    CursorEntry current;
    bool defaultIsSystem = false;
    std::map<int, CursorEntry> cache; // by the texture's device texture id
};
std::unique_ptr<CursorState> s_Cursors;

// Creates the state on first use, so a call made after CleanupCursors starts again with an empty
// cache and no default.
CursorState& Cursors()
{
    if (!s_Cursors)
        s_Cursors = std::make_unique<CursorState>();
    return *s_Cursors;
}

// The bool exists only so that the registration runs during static initialisation.
const bool s_CursorResetRegistered = RegisterStateReset(CleanupCursors, kStateResetSubsystems);

// The cursor handle stays null, which marks the entry as drawn by the GUI. The instance id lets
// GetCurrentCursorTexture find the texture again, and the hotspot stays in the texture's own
// pixels.
CursorEntry SoftwareEntry(const CursorTexture* texture, float hotspotX, float hotspotY)
{
    CursorEntry entry;
    entry.textureInstanceID = texture ? texture->GetCursorInstanceID() : 0;
    entry.hotspotX = hotspotX;
    entry.hotspotY = hotspotY;
    return entry;
}

// Tries for a hardware cursor and falls back to a software entry at each obstacle. The hardware
// entry keeps textureInstanceID 0 and the scaled hotspot: a 64 x 64 texture with hotspot (16, 16)
// on a 32 x 32 system cursor gives 32 / 64 * 16 = 8 on both axes.
CursorEntry MakeCursorEntry(const CursorTexture* texture, float hotspotX, float hotspotY, CursorMode mode)
{
    if (mode == kCursorModeForceSoftware)
        return SoftwareEntry(texture, hotspotX, hotspotY);
    const int width = GetSystemMetrics(SM_CXCURSOR), height = GetSystemMetrics(SM_CYCURSOR);
    const int textureWidth = texture ? texture->GetCursorTextureWidth() : 0;
    const int textureHeight = texture ? texture->GetCursorTextureHeight() : 0;
    // A texture or a system cursor without size cannot be scaled (the
    // hotspot would divide by zero): such a cursor is drawn in software.
    if (width <= 0 || height <= 0 || textureWidth <= 0 || textureHeight <= 0)
        return SoftwareEntry(texture, hotspotX, hotspotY);
    // Zeroed pixels are fully transparent, so an image that cannot be read yields an invisible
    // cursor rather than noise.
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4, 0);
    texture->BlitCursorImage(width, height, pixels.data());
    const Vector2f hotspot(float(width) / float(textureWidth) * hotspotX, float(height) / float(textureHeight) * hotspotY);
    CursorEntry entry;
    entry.cursor = CreateCursorFromImage(pixels.data(), width, height, hotspot);
    if (!entry.cursor)
        return SoftwareEntry(texture, hotspotX, hotspotY);
    entry.hotspotX = hotspot.x;
    entry.hotspotY = hotspot.y;
    return entry;
}

class CursorOwner final : public CursorInterface
{
public:
    void ReleaseCursors() override { CleanupCursors(); }
    // The leading :: is needed: without it the name would find this method and recurse without
    // end.
    bool HandleCursorMessage(unsigned message, intptr_t lParam) override { return ::HandleCursorMessage(message, lParam); }
};
CursorOwner s_CursorOwner;
} // namespace

// Returns a new handle that the caller must release with DestroyCursor, or null when the arguments
// or a GDI step fail.
HCURSOR CreateCursorFromImage(const uint8_t* pixels, int width, int height, Vector2f hotspot)
{
    if (!pixels || width <= 0 || height <= 0)
        return nullptr;
    // The V5 header is used because it can describe an alpha mask. The masks put blue in the
    // lowest byte and alpha in the highest, which fixes the byte order written by the loop below.
    BITMAPV5HEADER header = {};
    header.bV5Size = sizeof(header);
    header.bV5Width = width;
    header.bV5Height = height; // positive: rows bottom-up
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    HDC screen = GetDC(nullptr);
    void* bits = nullptr;
    HBITMAP colour = CreateDIBSection(screen, reinterpret_cast<const BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits,
                                      nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (!colour || !bits)
        return nullptr;
    // CreateIconIndirect wants a mask bitmap even though the colour bitmap has its own alpha.
    HBITMAP mask = CreateBitmap(width, height, 1, 1, nullptr);
    if (!mask)
    {
        DeleteObject(colour);
        return nullptr;
    }
    // The image's first row is the bitmap's bottom row: rows go over in
    // their stored order, each pixel from RGBA to BGRA bytes.
    uint8_t* out = static_cast<uint8_t*>(bits);
    // Both sides are widened before multiplying so that the product is not computed in int.
    const size_t count = size_t(width) * size_t(height);
    for (size_t i = 0; i < count; ++i)
    {
        // Red and blue trade places: RGBA bytes 10, 20, 30, 255 are written as 30, 20, 10, 255.
        out[4 * i + 0] = pixels[4 * i + 2];
        out[4 * i + 1] = pixels[4 * i + 1];
        out[4 * i + 2] = pixels[4 * i + 0];
        out[4 * i + 3] = pixels[4 * i + 3];
    }
    ICONINFO info = {};
    // FALSE asks for a cursor; for an icon the hotspot fields would be ignored.
    info.fIcon = FALSE;
    // The fraction is dropped and negatives become 0, so 7.9 gives 7 and -3 gives 0. The clamp
    // comes before the cast because a negative float has no defined conversion to an unsigned
    // type.
    info.xHotspot = DWORD(std::max(0.0f, std::trunc(hotspot.x)));
    info.yHotspot = DWORD(std::max(0.0f, std::trunc(hotspot.y)));
    info.hbmMask = mask;
    info.hbmColor = colour;
    HCURSOR cursor = CreateIconIndirect(&info);
    // CreateIconIndirect copies both bitmaps, so they are deleted here whether or not it
    // succeeded.
    DeleteObject(mask);
    DeleteObject(colour);
    return cursor;
}

void SetDefaultCursor(const CursorTexture* texture, float hotspotX, float hotspotY)
{
    CursorState& state = Cursors();
    if (texture)
    {
        state.defaultEntry = MakeCursorEntry(texture, hotspotX, hotspotY, kCursorModeAuto);
        state.defaultIsSystem = false;
    }
    else
    {
        // LoadCursorA hands out a shared system cursor that must not be destroyed; defaultIsSystem
        // records this for CleanupCursors.
        state.defaultEntry.cursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
        state.defaultEntry.textureInstanceID = 0;
        state.defaultIsSystem = true;
    }
    // Only the record changes here; the screen follows at the next ApplyCurrentCursor, for
    // instance from HandleCursorMessage.
    state.current = state.defaultEntry;
}

void SetCursorFromTexture(const CursorTexture* texture, float hotspotX, float hotspotY, CursorMode mode)
{
    CursorState& state = Cursors();
    if (!texture)
    {
        state.current = state.defaultEntry;
        ApplyCurrentCursor();
        return;
    }
    const int key = texture->GetCursorTextureID();
    auto found = state.cache.find(key);
    if (found != state.cache.end())
    {
        const CursorEntry& entry = found->second;
        // Automatic mode needs a real handle, so a cached software entry is rebuilt in the hope of
        // a hardware one. Software mode needs a texture object that can still be found.
        const bool unusable = (mode == kCursorModeAuto && !entry.cursor) ||
                              (mode == kCursorModeForceSoftware && !Object::FindByInstanceID(entry.textureInstanceID));
        // The stored hotspot is compared with the unscaled request. A hotspot of (0, 0) matches at
        // any scale, while 16 stored as 8 does not and leads to a rebuild.
        if (!unusable && std::fabs(entry.hotspotX - hotspotX) <= 1e-6f && std::fabs(entry.hotspotY - hotspotY) <= 1e-6f)
        {
            state.current = entry;
            ApplyCurrentCursor();
            return;
        }
        // The handle is released before the erase because entry refers into the map element that
        // the erase removes.
        if (entry.cursor)
            DestroyCursor(entry.cursor);
        state.cache.erase(found);
    }
    const CursorEntry entry = MakeCursorEntry(texture, hotspotX, hotspotY, mode);
    state.cache[key] = entry;
    state.current = entry;
    ApplyCurrentCursor();
}

// The id is resolved on each call, so a texture destroyed in the meantime gives null instead of a
// dangling pointer. The dynamic_cast crosses from the object base to the CursorTexture base beside
// it.
CursorTexture* GetCurrentCursorTexture()
{
    const int id = Cursors().current.textureInstanceID;
    return id ? dynamic_cast<CursorTexture*>(Object::FindByInstanceID(id)) : nullptr;
}

// In system cursor pixels for a hardware cursor made from a texture, in texture pixels for a
// software one.
Vector2f GetCurrentCursorHotspot()
{
    const CursorEntry& current = Cursors().current;
    return Vector2f(current.hotspotX, current.hotspotY);
}

void ApplyCurrentCursor()
{
    // A software entry passes null, which removes the system pointer and leaves the place to the
    // GUI's drawing.
    if (GetScreenManagerInterface().GetShowCursor())
        SetCursor(Cursors().current.cursor);
}

bool HandleCursorMessage(UINT message, LPARAM lParam)
{
    (void)lParam;
    if (!GetScreenManagerInterface().GetShowCursor())
        return false;
    if (message == WM_SETCURSOR || message == WM_MOUSEMOVE)
        ApplyCurrentCursor();
    // Claiming WM_SETCURSOR keeps the default procedure from putting the window class's cursor
    // back; a mouse move is reported as unhandled so that it is still processed as input.
    return message == WM_SETCURSOR;
}

void CleanupCursors()
{
    if (!s_Cursors)
        return;
    // Each owned handle is destroyed once, through the default entry or the cache; the shared
    // arrow is left alone.
    if (!s_Cursors->defaultIsSystem && s_Cursors->defaultEntry.cursor)
        DestroyCursor(s_Cursors->defaultEntry.cursor);
    for (auto& [key, entry] : s_Cursors->cache)
        if (entry.cursor)
            DestroyCursor(entry.cursor);
    s_Cursors.reset();
}

void InstallCursorOwner() { SetCursorInterface(&s_CursorOwner); }
