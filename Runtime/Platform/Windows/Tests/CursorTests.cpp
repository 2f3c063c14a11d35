// Cursors from textures over the headless Windows layer: scaling to the
// system cursor size, the cache by texture, software cursors, the screen
// manager's hidden cursor and the clean-up.

#include <gtest/gtest.h>

#include <vector>

#include "PlatformLayers/Windows/Cursors.h"
#include "PlatformLayers/Windows/HeadlessInjection.h"
#include "PlatformLayers/Windows/WinApi.h"
#include "Runtime/Interfaces/ScreenManagerInterface.h"
#include "Runtime/Platform/Windows/Cursor.h"

namespace
{
// A texture whose pixel rows carry their row number in red.
struct TestTexture : CursorTexture
{
    TestTexture(int id, int width, int height) : id(id), width(width), height(height) {}
    int GetCursorInstanceID() const override { return id; }
    int GetCursorTextureID() const override { return id + 1000; }
    int GetCursorTextureWidth() const override { return width; }
    int GetCursorTextureHeight() const override { return height; }
    bool BlitCursorImage(int w, int h, uint8_t* rgba) const override
    {
        for (int row = 0; row < h; ++row)
            for (int x = 0; x < w; ++x)
            {
                uint8_t* p = rgba + 4 * (size_t(row) * size_t(w) + size_t(x));
                p[0] = uint8_t(row), p[1] = 20, p[2] = 30, p[3] = 255;
            }
        return true;
    }
    int id, width, height;
};

struct Screen : ScreenManagerInterface
{
    bool show = true;
    bool GetShowCursor() const override { return show; }
};

class CursorTest : public ::testing::Test
{
protected:
    void SetUp() override { SetScreenManagerInterface(&m_Screen); }
    void TearDown() override
    {
        CleanupCursors();
        SetScreenManagerInterface(nullptr);
        ResetWindowsLayerForTests();
    }
    static CursorPixels PixelsOf(HCURSOR cursor)
    {
        CursorPixels pixels;
        EXPECT_TRUE(GetCursorPixels(cursor, &pixels));
        return pixels;
    }
    Screen m_Screen;
};
} // namespace

TEST_F(CursorTest, ALargeTextureIsScaledToTheSystemCursorWithItsHotspot)
{
    ASSERT_EQ(GetSystemMetrics(SM_CXCURSOR), 32);
    TestTexture texture(7, 64, 64);
    SetCursorFromTexture(&texture, 32, 32, kCursorModeAuto);
    const HCURSOR first = GetCursor();
    const CursorPixels pixels = PixelsOf(first);
    EXPECT_EQ(pixels.width, 32);
    EXPECT_EQ(pixels.height, 32);
    EXPECT_EQ(pixels.hotspotX, 16);
    EXPECT_EQ(pixels.hotspotY, 16);
    EXPECT_EQ(GetCurrentCursorHotspot().x, 16.0f);
    EXPECT_EQ(GetCurrentCursorTexture(), nullptr);
    // BGRA bytes; the image's first row is the bottom one.
    EXPECT_EQ(std::vector<uint8_t>(pixels.bgra.begin(), pixels.bgra.begin() + 4),
              (std::vector<uint8_t> {30, 20, 31, 255}));
    EXPECT_EQ(pixels.bgra[size_t(31) * 32 * 4 + 2], 0);
    // The cache holds the scaled hotspot: the same request makes it again.
    SetCursorFromTexture(&texture, 32, 32, kCursorModeAuto);
    EXPECT_NE(GetCursor(), first);
    EXPECT_EQ(CountMadeCursorsForTests(), 1);
}

TEST_F(CursorTest, ATextureOfTheCursorSizeIsReusedAndModesMakeTheirOwnEntries)
{
    TestTexture texture(8, 32, 32);
    SetCursorFromTexture(&texture, 5, 6, kCursorModeAuto);
    const HCURSOR hardware = GetCursor();
    SetCursorFromTexture(&texture, 5, 6, kCursorModeAuto);
    EXPECT_EQ(GetCursor(), hardware);
    EXPECT_EQ(CountMadeCursorsForTests(), 1);

    SetCursorFromTexture(&texture, 5, 6, kCursorModeForceSoftware);
    EXPECT_EQ(GetCursor(), nullptr); // the system cursor hidden: the GUI draws it
    EXPECT_EQ(GetCurrentCursorHotspot().y, 6.0f);
    EXPECT_EQ(CountMadeCursorsForTests(), 0);
    SetCursorFromTexture(&texture, 5, 6, kCursorModeAuto); // a software entry has no cursor
    EXPECT_NE(GetCursor(), nullptr);
    EXPECT_EQ(CountMadeCursorsForTests(), 1);
}

TEST_F(CursorTest, TheDefaultCursorAndTexturesWithoutSize)
{
    // No player-settings cursor: the arrow.
    SetDefaultCursor(nullptr, 0, 0);
    const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    TestTexture texture(9, 16, 16);
    SetCursorFromTexture(&texture, 1, 1, kCursorModeAuto);
    EXPECT_NE(GetCursor(), arrow);
    SetCursorFromTexture(nullptr, 0, 0, kCursorModeAuto);
    EXPECT_EQ(GetCursor(), arrow);
    // A texture of no size cannot be scaled: it is drawn in software.
    TestTexture empty(10, 0, 0);
    SetCursorFromTexture(&empty, 3, 4, kCursorModeAuto);
    EXPECT_EQ(GetCursor(), nullptr);
    EXPECT_EQ(GetCurrentCursorHotspot().x, 3.0f);
    CleanupCursors();
    EXPECT_EQ(CountMadeCursorsForTests(), 0);
}

TEST_F(CursorTest, AHiddenCursorIsLeftToTheSystemAndShowCursorCounts)
{
    TestTexture texture(11, 32, 32);
    SetCursorFromTexture(&texture, 0, 0, kCursorModeAuto);
    const HCURSOR made = GetCursor();
    EXPECT_TRUE(HandleCursorMessage(WM_SETCURSOR, HTCLIENT));
    EXPECT_FALSE(HandleCursorMessage(WM_MOUSEMOVE, 0));
    SetCursor(nullptr);
    m_Screen.show = false;
    EXPECT_FALSE(HandleCursorMessage(WM_SETCURSOR, HTCLIENT));
    EXPECT_EQ(GetCursor(), nullptr);
    m_Screen.show = true;
    EXPECT_FALSE(HandleCursorMessage(WM_MOUSEMOVE, 0));
    EXPECT_EQ(GetCursor(), made);

    // Shown while the count is 0 or more.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(ShowCursor(FALSE), -2);
    EXPECT_EQ(ShowCursor(TRUE), -1);
    EXPECT_EQ(ShowCursor(TRUE), 0);
}
