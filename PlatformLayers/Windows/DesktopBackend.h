#pragma once

// The desktop backend over SDL2 (real windows on X11 and Wayland, or SDL's
// offscreen driver; SDL_VIDEODRIVER chooses). SDL is used from one thread:
// the one that selected the backend. Top-level windows created there get an
// SDL window each; windows of other threads stay without one. SDL events
// become the same system events as the headless injections.
//
// The display mode list is SDL's; a change of mode is checked against it and
// recorded (the real display is not switched: fullscreen windows cover it).

#include "PlatformLayers/Windows/WinTypes.h"

// The SDL_Window of a top-level window (tests), or null.
void* GetDesktopNativeWindow(HWND window);

// The SDL cursor the backend made for the cursor set last (tests): its
// size and hotspot, and whether it came from a made cursor's pixels.
struct DesktopCursorFacts
{
    void* cursor = nullptr;
    int width = 0, height = 0;
    int hotspotX = 0, hotspotY = 0;
    bool fromPixels = false;
};
DesktopCursorFacts GetDesktopCursorFacts();
