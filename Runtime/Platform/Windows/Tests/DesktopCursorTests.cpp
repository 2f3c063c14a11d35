// The hardware cursor on the desktop backend under a virtual X server: a
// cursor texture becomes the SDL colour cursor shown, with its hotspot
// scaled to the system cursor size.

#include <gtest/gtest.h>

#include <SDL.h>

#include "PlatformLayers/Windows/DesktopBackend.h"
#include "PlatformLayers/Windows/Tests/VirtualDisplay.h"
#include "PlatformLayers/Windows/WinApi.h"
#include "Runtime/Platform/Windows/Cursor.h"

namespace
{
struct OpaqueTexture : CursorTexture
{
    int GetCursorInstanceID() const override { return 3; }
    int GetCursorTextureID() const override { return 3; }
    int GetCursorTextureWidth() const override { return 64; }
    int GetCursorTextureHeight() const override { return 64; }
    bool BlitCursorImage(int width, int height, uint8_t* rgba) const override
    {
        for (int i = 0; i < width * height; ++i)
            rgba[4 * i] = 255, rgba[4 * i + 3] = 255;
        return true;
    }
};
} // namespace

TEST(DesktopCursor, ACursorTextureBecomesTheShownSdlCursor)
{
    VirtualDisplay server;
    if (!server.Start())
        GTEST_SKIP() << "no virtual X server could be started";
    ASSERT_TRUE(server.SelectDesktopBackend());
    OpaqueTexture texture;
    SetCursorFromTexture(&texture, 32, 48, kCursorModeAuto);
    const DesktopCursorFacts facts = GetDesktopCursorFacts();
    ASSERT_TRUE(facts.cursor);
    EXPECT_TRUE(facts.fromPixels);
    EXPECT_EQ(facts.width, 32);
    EXPECT_EQ(facts.height, 32);
    EXPECT_EQ(facts.hotspotX, 16);
    EXPECT_EQ(facts.hotspotY, 24);
    EXPECT_EQ(SDL_GetCursor(), facts.cursor);
    // The software cursor shows none: a transparent SDL cursor.
    SetCursorFromTexture(&texture, 32, 48, kCursorModeForceSoftware);
    EXPECT_FALSE(GetDesktopCursorFacts().fromPixels);
    EXPECT_EQ(SDL_GetCursor(), GetDesktopCursorFacts().cursor);
    CleanupCursors();
}
