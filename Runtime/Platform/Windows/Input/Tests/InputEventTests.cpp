/*
 * Checks how window messages are translated into Event values and how these pass through the
 * shared queue. Key and wheel details come from the message parameters, while the mouse position
 * is read from the input manager and flipped to a top-left origin. The last mouse position is
 * remembered from one conversion to the next, so the order of calls in the mouse test matters. The
 * queue test sends messages in sequence and follows them until the frame ends.
 */
#include "PlatformLayers/Windows/WinApi.h"
#include "Runtime/Platform/Windows/Input/InputEvents.h"
#include "Runtime/Interfaces/InputInterface.h"
#include "Runtime/Platform/Windows/Input/Tests/InputTestFixture.h"

namespace inputtest
{
namespace
{
// Bit 24 of a key message's lParam marks an extended key. It separates the right control key from
// the left: 305 with the bit, 306 without.
constexpr LPARAM kExtended = LPARAM(1) << 24;
// Bit 31 is set when the key is going up; a WM_CHAR carrying it is ignored.
constexpr LPARAM kReleased = LPARAM(0x80000000u);
// The wheel distance is the signed high word. Narrowing to 16 bits first keeps sign bits from
// spilling above it: -120 becomes 0xFF88 and then 0xFF880000.
LPARAM WheelWParam(int delta) { return LPARAM(WORD(short(delta))) << 16; }
} // namespace

class InputEventTest : public InputTest
{
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        // The height used to flip y: a mouse position 200 from the bottom becomes 40 from the top.
        m_Screen.height = 240;
    }
    Event From(UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        return InputEventFromMessage(message, wParam, lParam);
    }
};

TEST_F(InputEventTest, KeyAndCharacterEvents)
{
    struct Case
    {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        // 4 is a key press or a character, 5 a key release, 11 an event to ignore, which the queue
        // leaves out.
        int type;
        int keyCode;
        int character;
        int modifiers;
    } cases[] = {
        {WM_KEYDOWN, 'A', 0, 4, 97, 0, 0},
        {WM_CHAR, 'a', 0, 4, 0, 97, 0},
        {WM_KEYUP, 'A', kReleased, 5, 97, 0, 0},
        {WM_SYSKEYDOWN, 'X', 0, 4, 120, 0, 0},
        {WM_SYSKEYUP, 'X', kReleased, 5, 120, 0, 0},
        {WM_KEYDOWN, VK_SHIFT, 0, 11, 0, 0, 0},
        // The sided control and alt keys lie above F1: they carry the function-key bit.
        {WM_KEYDOWN, VK_CONTROL, 0, 4, 306, 0, 0x40},
        {WM_KEYDOWN, VK_CONTROL, kExtended, 4, 305, 0, 0x40},
        {WM_KEYDOWN, VK_MENU, 0, 4, 308, 0, 0x40},
        {WM_KEYDOWN, VK_MENU, kExtended, 4, 307, 0, 0x40},
        {WM_CHAR, '\r', 0, 4, 0, 10, 0},
        {WM_CHAR, '\t', 0, 4, 0, 9, 0},
        {WM_CHAR, '\n', 0, 4, 0, 10, 0},
        {WM_CHAR, 8, 0, 11, 0, 8, 0},
        {WM_CHAR, 0x7F, 0, 11, 0, 0x7F, 0},
        {WM_CHAR, 0x1B, 0, 11, 0, 0x1B, 0},
        {WM_CHAR, 'a', kReleased, 11, 0, 0, 0},
        {WM_KEYDOWN, VK_BACK, 0, 4, 8, 0, 0x40},
        {WM_KEYDOWN, VK_RETURN, 0, 4, 13, 0, 0},
        {WM_KEYDOWN, VK_F1, 0, 4, 282, 0, 0x40},
        {WM_KEYDOWN, VK_PRIOR, 0, 4, 280, 0, 0x40},
        {WM_KEYDOWN, VK_DELETE, 0, 4, 127, 0, 0x40},
        {WM_KEYDOWN, VK_SPACE, 0, 4, 32, 0, 0},
        {WM_KEYDOWN, VK_OEM_1, 0, 4, 59, 0, 0},
        {WM_KEYDOWN, VK_NUMLOCK, 0, 4, 300, 0, 0x40},
        {WM_KEYDOWN, VK_LSHIFT, 0, 4, 304, 0, 0x40},
        {WM_KEYDOWN, 0x3A, 0, 11, 0, 0, 0},
        {WM_KEYDOWN, 0x1234, 0, 11, 0, 0, 0x40},
        {WM_DEADCHAR, 'a', 0, 11, 0, 0, 0},
        {WM_XBUTTONDOWN, WPARAM(1) << 16, 0, 11, 0, 0, 0},
        {WM_SETFOCUS, 0, 0, 11, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        const Event e = From(c.message, c.wParam, c.lParam);
        SCOPED_TRACE(testing::Message() << std::hex << c.message << " " << c.wParam);
        EXPECT_EQ(e.type, c.type);
        // The other fields of an ignored event are compared only for WM_CHAR, where a control
        // character such as 0x7F is still reported beside type 11.
        if (c.type == 11 && c.message != WM_CHAR)
            continue;
        EXPECT_EQ(e.keycode, c.keyCode);
        EXPECT_EQ(e.character, c.character);
        if (c.type != 11)
        {
            EXPECT_EQ(e.modifiers, c.modifiers);
            EXPECT_EQ(e.pressure, 0.0f);
            EXPECT_EQ(e.clickCount, 0);
            EXPECT_EQ(e.button, 0);
        }
    }
}

TEST_F(InputEventTest, MouseEventsMeasureFromTheLastPositionTopDown)
{
    Input().SetMousePosition(Vector2f(10.0f, 200.0f));
    // The first mouse event of the process measures from (0, 0).
    Event down = From(WM_LBUTTONDOWN);
    EXPECT_EQ(down.type, 0);
    EXPECT_EQ(down.clickCount, 1);
    EXPECT_EQ(down.button, 0);
    EXPECT_EQ(down.pressure, 1.0f);
    EXPECT_EQ(down.mousePosition.x, 10.0f);
    EXPECT_EQ(down.mousePosition.y, 40.0f); // 240 - 200
    EXPECT_EQ(down.delta.x, 10.0f);
    EXPECT_EQ(down.delta.y, 40.0f);

    // Unmoved, a move queues nothing; moved, the delta is from the last event.
    EXPECT_EQ(From(WM_MOUSEMOVE).type, 11);
    // 196 from the bottom is 44 from the top, so the step from (10, 40) is (3, 4).
    Input().SetMousePosition(Vector2f(13.0f, 196.0f));
    Event move = From(WM_MOUSEMOVE);
    EXPECT_EQ(move.type, 2);
    EXPECT_EQ(move.delta.x, 3.0f);
    EXPECT_EQ(move.delta.y, 4.0f);

    // Wheels: one notch is 3, and the last position does not change.
    Event away = From(WM_MOUSEWHEEL, WheelWParam(120));
    EXPECT_EQ(away.type, 6);
    EXPECT_EQ(away.delta.x, 0.0f);
    EXPECT_EQ(away.delta.y, -3.0f);
    // Vertical scrolling changes sign and horizontal does not: +120 gives y -3, while +240 gives x
    // +6.
    EXPECT_EQ(From(WM_MOUSEWHEEL, WheelWParam(-120)).delta.y, 3.0f);
    EXPECT_EQ(From(WM_MOUSEHWHEEL, WheelWParam(240)).delta.x, 6.0f);
    EXPECT_EQ(GetLastEventMousePosition().x, 13.0f);
    EXPECT_EQ(GetLastEventMousePosition().y, 44.0f);

    // The held buttons add up in the button field: left 0, right 1, middle 2, so right with middle
    // gives 3. Shift alone is no drag and stays a move, type 2.
    struct Drag
    {
        WPARAM keys;
        int type;
        int button;
    } drags[] = {{MK_LBUTTON, 3, 0},
                 {MK_RBUTTON, 3, 1},
                 {MK_MBUTTON, 3, 2},
                 {MK_LBUTTON | MK_MBUTTON, 3, 2},
                 {MK_RBUTTON | MK_MBUTTON, 3, 3},
                 {MK_SHIFT, 2, 0}};
    float x = 20.0f;
    for (const Drag& d : drags)
    {
        // Each pass moves one pixel, because an unmoved WM_MOUSEMOVE would come back as type 11.
        Input().SetMousePosition(Vector2f(x += 1.0f, 100.0f));
        const Event e = From(WM_MOUSEMOVE, d.keys);
        EXPECT_EQ(e.type, d.type) << d.keys;
        EXPECT_EQ(e.button, d.button) << d.keys;
    }

    // A double click is a press, type 0, with a click count of 2; a release is type 1 and counts
    // one click.
    struct Button
    {
        UINT message;
        int type;
        int button;
        int clicks;
    } buttons[] = {{WM_RBUTTONDOWN, 0, 1, 1},   {WM_MBUTTONDOWN, 0, 2, 1}, {WM_LBUTTONDBLCLK, 0, 0, 2},
                   {WM_RBUTTONDBLCLK, 0, 1, 2}, {WM_MBUTTONDBLCLK, 0, 2, 2}, {WM_LBUTTONUP, 1, 0, 1},
                   {WM_RBUTTONUP, 1, 1, 1},     {WM_MBUTTONUP, 1, 2, 1}};
    for (const Button& b : buttons)
    {
        const Event e = From(b.message);
        EXPECT_EQ(e.type, b.type) << b.message;
        EXPECT_EQ(e.button, b.button) << b.message;
        EXPECT_EQ(e.clickCount, b.clicks) << b.message;
    }
}

TEST_F(InputEventTest, QueueKeepsArrivalOrderAndEmptiesAtTheFrameEnd)
{
    InputEventQueue& queue = GetInputEventQueue();
    QueueInputEventFromMessage(nullptr, WM_KEYDOWN, 'A', 0);
    QueueInputEventFromMessage(nullptr, WM_CHAR, 'a', 0);
    QueueInputEventFromMessage(nullptr, WM_KEYDOWN, VK_SHIFT, 0); // ignored: not queued
    QueueInputEventFromMessage(nullptr, WM_MOUSEWHEEL, WPARAM(WheelWParam(120)), 0);
    QueueInputEventFromMessage(nullptr, WM_KEYUP, 'A', kReleased);
    ASSERT_EQ(queue.Size(), 4u);
    EXPECT_EQ(queue.At(0).keycode, 97);
    EXPECT_EQ(queue.At(1).character, 97);
    EXPECT_EQ(queue.At(2).type, 6);
    EXPECT_EQ(queue.At(3).type, 5);

    // A character beyond 0xFFFF becomes its two UTF-16 units.
    QueueInputEventFromMessage(nullptr, WM_CHAR, 0x1F600, 0);
    ASSERT_EQ(queue.Size(), 6u);
    // 0x1F600 less 0x10000 is 0xF600: its upper ten bits, 0x3D, added to 0xD800 give the first
    // unit, and its lower ten, 0x200, added to 0xDC00 give the second.
    EXPECT_EQ(queue.At(4).character, 0xD83D);
    EXPECT_EQ(queue.At(5).character, 0xDE00);

    Event popped;
    ASSERT_TRUE(queue.Pop(popped));
    EXPECT_EQ(popped.keycode, 97);
    EXPECT_EQ(queue.Size(), 5u);

    // The frame's end (the owner's frame-end step) empties the queue.
    GetInputInterface().ClearFrameState();
    EXPECT_EQ(queue.Size(), 0u);
    // Filled with marker values, since a pop from an empty queue has to return false and leave the
    // caller's event as it was.
    Event untouched;
    untouched.type = 5;
    untouched.keycode = 9;
    EXPECT_FALSE(queue.Pop(untouched));
    EXPECT_EQ(untouched.type, 5);
    EXPECT_EQ(untouched.keycode, 9);
}
} // namespace inputtest
