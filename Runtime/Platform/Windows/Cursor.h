#pragma once

// The mouse cursor made from a texture: a system cursor of the system's
// cursor size (hardware), or none while the GUI draws the texture at the
// mouse (software). Cursors made from textures are kept per texture and
// reused. The default cursor comes from the player settings; scripts set
// others. Main thread only.

#include <cstdint>

#include "PlatformLayers/Windows/WinTypes.h"
#include "Runtime/Core/Math/Vector2.h"

// What the cursor asks of a texture; the textures answer. The texture
// classes derive from it beside their object base, so that an instance id
// resolves to one.
class CursorTexture
{
public:
    virtual ~CursorTexture() = default;
    virtual int GetCursorInstanceID() const = 0;
    // The device texture id, the key of the cursor cache.
    virtual int GetCursorTextureID() const = 0;
    virtual int GetCursorTextureWidth() const = 0;
    virtual int GetCursorTextureHeight() const = 0;
    // The first image's first mip level resized (filtered) into width x
    // height RGBA32 pixels, rows in stored order; false when its pixels
    // cannot be read on the CPU (the cursor then stays blank).
    virtual bool BlitCursorImage(int width, int height, uint8_t* rgba) const = 0;
};

// How a texture becomes the cursor: a system cursor when one can be made,
// or always drawn by the GUI.
enum class CursorMode : int
{
    kCursorModeAuto = 0,
    kCursorModeForceSoftware = 1
};
using enum CursorMode;

struct CursorEntry
{
    HCURSOR cursor = nullptr;   // null for a software cursor
    int textureInstanceID = 0; // the software cursor's texture, 0 for a hardware one
    float hotspotX = 0.0f, hotspotY = 0.0f;
};

// The player settings' cursor (always a hardware cursor); null: the arrow.
void SetDefaultCursor(const CursorTexture* texture, float hotspotX, float hotspotY);
// The scripts' cursor; null: the default one.
void SetCursorFromTexture(const CursorTexture* texture, float hotspotX, float hotspotY, CursorMode mode);
// The software cursor's texture (null for a hardware cursor) and hotspot,
// for the GUI step that draws it.
CursorTexture* GetCurrentCursorTexture();
Vector2f GetCurrentCursorHotspot();
// Shows the current cursor when the screen manager shows the cursor.
void ApplyCurrentCursor();
// WM_SETCURSOR and WM_MOUSEMOVE; true (the procedure returns TRUE) only
// for WM_SETCURSOR while the cursor is shown.
bool HandleCursorMessage(UINT message, LPARAM lParam);
// Every cursor made is destroyed (the engine clean-up).
void CleanupCursors();
// A cursor of width x height RGBA32 pixels (first row the bottom one).
HCURSOR CreateCursorFromImage(const uint8_t* pixels, int width, int height, Vector2f hotspot);

// The cursor owner (CursorInterface: the shut-down's release), installed by
// the engine start-up.
void InstallCursorOwner();
