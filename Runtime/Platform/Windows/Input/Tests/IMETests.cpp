// The input method over the headless Windows layer: compositions reach the
// input manager, results arrive as typed characters and events, and the
// input context follows the input manager's wish.

#include "PlatformLayers/Windows/Imm.h"
#include "Runtime/Platform/Windows/Input/InputEvents.h"
#include "Runtime/Platform/Windows/Input/Tests/WindowInputFixture.h"

namespace inputtest
{
namespace
{
struct FullScreen : TestScreen
{
    bool fullScreen = false;
    bool IsFullscreen() const override { return fullScreen; }
};

std::vector<uint32_t> QueuedCharacters()
{
    std::vector<uint32_t> characters;
    InputEventQueue& queue = GetInputEventQueue();
    for (size_t i = 0; i < queue.Size(); ++i)
        if (queue.At(i).character)
            characters.push_back(uint32_t(queue.At(i).character));
    return characters;
}
} // namespace

class IMETest : public WindowInputTest
{
protected:
    void SetUp() override
    {
        WindowInputTest::SetUp();
        SetScreenManagerInterface(&m_FullScreen);
        StartInput();
    }
    bool HasContext()
    {
        HIMC context = ImmGetContext(m_Window);
        if (context)
            ImmReleaseContext(m_Window, context);
        return context != nullptr;
    }
    // The composition mode, taken up by the window with its next message.
    void SetMode(IMECompositionMode mode)
    {
        Input().SetIMECompositionMode(mode);
        SendMessageW(m_Window, WM_NULL, 0, 0);
    }
    FullScreen m_FullScreen;
};

TEST_F(IMETest, CompositionReachesTheInputManagerAndItsResultIsTyped)
{
    SetMode(kIMECompositionModeOn);
    InjectImeComposition(L"\u306B\u307B", 2);
    Pump();
    EXPECT_EQ(Input().GetCompositionString(), "\xE3\x81\xAB\xE3\x81\xBB");
    EXPECT_TRUE(QueuedCharacters().empty());
    EXPECT_EQ(Input().GetInputString(), "");
    InjectImeResult(L"\u65E5\u672C");
    Pump();
    EXPECT_EQ(QueuedCharacters(), (std::vector<uint32_t> {0x65E5, 0x672C}));
    EXPECT_EQ(Input().GetInputString(), "\xE6\x97\xA5\xE6\x9C\xAC");
    EXPECT_EQ(Input().GetCompositionString(), ""); // the composition ended
}

TEST_F(IMETest, TheInputContextFollowsTheCompositionMode)
{
    SetMode(kIMECompositionModeOff);
    EXPECT_FALSE(HasContext());
    InjectImeComposition(L"\u306B", 1);
    InjectImeResult(L"x"); // no input method: typed as it is
    Pump();
    EXPECT_EQ(Input().GetCompositionString(), "");
    EXPECT_EQ(Input().GetInputString(), "x");

    SetMode(kIMECompositionModeAuto); // only for a text field
    EXPECT_FALSE(HasContext());
    Input().SetTextFieldInput(true);
    SendMessageW(m_Window, WM_NULL, 0, 0);
    EXPECT_TRUE(HasContext());
}

TEST_F(IMETest, AClickCommitsTheOpenComposition)
{
    SetMode(kIMECompositionModeOn);
    InjectImeComposition(L"\u304B\u306A", 2);
    Pump();
    const POINT inside = {250, 350};
    InjectMouseMove(inside.x, inside.y);
    InjectMouseButton(0, true);
    Pump();
    EXPECT_EQ(Input().GetInputString(), "\xE3\x81\x8B\xE3\x81\xAA");
    EXPECT_EQ(QueuedCharacters(), (std::vector<uint32_t> {0x304B, 0x306A}));
    EXPECT_TRUE(Input().GetMouseButton(0)); // the input layer still saw the click
    // That composition is over: the closed input method composes nothing more.
    InjectImeComposition(L"\u304B\u306A\u3082", 3);
    Pump();
    EXPECT_EQ(Input().GetCompositionString(), "\xE3\x81\x8B\xE3\x81\xAA");
}

TEST_F(IMETest, NotificationsAndTheCandidatePosition)
{
    SetMode(kIMECompositionModeOn);
    InjectImeConversionMode(IME_CMODE_NATIVE);
    Pump();
    EXPECT_TRUE(Input().GetIMEIsSelected());
    InjectImeConversionMode(0);
    Pump();
    EXPECT_FALSE(Input().GetIMEIsSelected());

    // Candidate windows pass to the system in a window and are swallowed in
    // full screen.
    LRESULT result = 7;
    for (WPARAM notification : {IMN_CHANGECANDIDATE, IMN_CLOSECANDIDATE, IMN_OPENCANDIDATE})
    {
        m_FullScreen.fullScreen = false;
        EXPECT_FALSE(HandleIMEMessage(m_Window, WM_IME_NOTIFY, notification, 0, &result));
        m_FullScreen.fullScreen = true;
        EXPECT_TRUE(HandleIMEMessage(m_Window, WM_IME_NOTIFY, notification, 0, &result));
        EXPECT_EQ(result, 0);
    }
    EXPECT_TRUE(HandleIMEMessage(m_Window, WM_IME_STARTCOMPOSITION, 0, 0, &result));

    Input().SetCompositionCursorPos(Vector2f(100.7f, 40.2f));
    RECT rect = {};
    GetWindowRect(m_Window, &rect);
    ASSERT_EQ(rect.left, 200);
    ASSERT_EQ(rect.top, 300);
    IMECHARPOSITION position = {};
    position.dwSize = sizeof(position);
    EXPECT_EQ(SendMessageW(m_Window, WM_IME_REQUEST, IMR_QUERYCHARPOSITION, LPARAM(&position)), 1);
    EXPECT_EQ(position.pt.x, 300);
    EXPECT_EQ(position.pt.y, 370);
}
} // namespace inputtest
