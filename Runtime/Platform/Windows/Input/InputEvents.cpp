/*
 * Turns window messages into input events and keeps them in one process-wide queue.
 * QueueInputEventFromMessage has InputEventFromMessage build the event and then pushes it;
 * messages of no interest come out as kEventIgnore and are dropped by Push. The mouse position
 * comes from the input manager, not from the message, so the manager must have taken in the
 * movement first. Building a button or move event also advances the shared last mouse position, so
 * each message should be converted once and in order of arrival, or the deltas are lost.
 */
#include "Runtime/Platform/Windows/Input/InputEvents.h"

#include <memory>

#include "PlatformLayers/Windows/WinApi.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Interfaces/ScreenManagerInterface.h"
#include "Runtime/Platform/Windows/Input/InputManager.h"
#include "Runtime/Platform/Windows/Input/RawInput.h"

namespace
{
// Everything this file keeps for the process, as it is at process start. The
// queue is made by a start-up callback, destroyed with its events by the
// clean-up one; made on first use where the callbacks have not run (tests).
struct InputEventsState
{
    std::unique_ptr<InputEventQueue> queue;
    Vector2f lastMousePosition;
};
InputEventsState s_InputEventsState;

// Does nothing when the queue exists, so the start-up callback and GetInputEventQueue may both
// call it in either order.
void CreateInputEventQueue()
{
    if (!s_InputEventsState.queue)
        s_InputEventsState.queue = std::make_unique<InputEventQueue>();
}
void DestroyInputEventQueue() { s_InputEventsState.queue.reset(); }
// The constant exists for its initialiser, which registers the pair while static objects are
// constructed.
const bool s_InputEventQueueCallbacks = RegisterStartupCallback(CreateInputEventQueue, DestroyInputEventQueue, 0);

// As right after the start-up callbacks: the queue, where made, empty.
void ResetInputEventsState()
{
    // Emptied, not destroyed, so references handed out by GetInputEventQueue stay valid across a
    // reset.
    if (s_InputEventsState.queue)
        s_InputEventsState.queue->Clear();
    s_InputEventsState.lastMousePosition = Vector2f();
}
const bool s_InputEventsStateResetRegistered = RegisterStateReset(ResetInputEventsState, kStateResetSubsystems);

// The high bit of GetKeyState means down. The state is that of the messages the thread has taken
// from its queue so far, so it fits the message being converted and not the keyboard at this
// instant.
bool HeldNow(int virtualKey) { return (GetKeyState(virtualKey) & 0x8000) != 0; }

int CurrentModifiers()
{
    int modifiers = 0;
    if (HeldNow(VK_SHIFT))
        modifiers |= kEventModifierShift;
    if (HeldNow(VK_CONTROL))
        modifiers |= kEventModifierControl;
    if (HeldNow(VK_MENU))
        modifiers |= kEventModifierAlt;
    if (HeldNow(VK_LWIN) || HeldNow(VK_RWIN))
        modifiers |= kEventModifierCommand;
    if (HeldNow(VK_CAPITAL))
        modifiers |= kEventModifierCapsLock;
    return modifiers;
}

// Works on Windows virtual keys: 0x21 to 0x2F, and from 0x70 up except 0xBA to 0xDF. The left
// arrow (0x25) and F1 (0x70) are in; the letter A (0x41) and the punctuation key 0xBA are out.
bool IsFunctionVirtualKey(unsigned virtualKey)
{
    if (virtualKey >= 0x21 && virtualKey <= 0x2F)
        return true;
    return virtualKey >= 0x70 && !(virtualKey >= 0xBA && virtualKey <= 0xDF);
}

// The event's mouse position: the input manager's bottom-left position
// turned top-down by the screen height.
Vector2f EventMousePosition()
{
    // With a screen height of 600, a manager position of y 100 becomes 500. Without a manager the
    // result is (0, height).
    const InputManager* input = GetInputManager();
    const Vector2f position = input ? input->GetMousePosition() : Vector2f();
    return Vector2f(position.x, float(GetScreenManagerInterface().GetHeight()) - position.y);
}

// The high word is signed and must pass through short, or turning the wheel back would read as a
// huge positive number. One notch is 120 and yields 3; a notch back yields -3.
float WheelNotches(WPARAM wParam) { return float(short(HIWORD(wParam))) / 120.0f * 3.0f; }
} // namespace

// --- InputEventQueue -----------------------------------------------------------------

void InputEventQueue::Push(const Event& event)
{
    if (event.type != kEventIgnore)
        m_Events.push_back(event);
}

bool InputEventQueue::Pop(Event& out)
{
    if (m_Events.empty())
        return false;
    out = m_Events.front();
    m_Events.pop_front();
    return true;
}

void InputEventQueue::Clear()
{
    // Swapping with an empty temporary frees the memory, which deque::clear need not do.
    std::deque<Event>().swap(m_Events);
}

// The reference holds until the clean-up callback destroys the queue; a call after that makes a
// new one.
InputEventQueue& GetInputEventQueue()
{
    CreateInputEventQueue();
    return *s_InputEventsState.queue;
}

Vector2f GetLastEventMousePosition() { return s_InputEventsState.lastMousePosition; }

// --- Messages to events -------------------------------------------------------------

Event InputEventFromMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    Event event;
    // These flags, set by the switch, choose which of the shared steps further down apply to the
    // event.
    bool mouse = false, wheel = false, key = false, character = false;
    switch (message)
    {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    {
        const bool up = message == WM_LBUTTONUP || message == WM_RBUTTONUP || message == WM_MBUTTONUP;
        // Windows sends the double-click message in place of the second button-down, so it has to
        // count as a press too. A double click therefore gives down (1), up, down (2), up.
        const bool doubleClick =
            message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDBLCLK || message == WM_MBUTTONDBLCLK;
        event.type = up ? kEventMouseUp : kEventMouseDown;
        event.clickCount = doubleClick ? 2 : 1;
        const bool right = message == WM_RBUTTONDOWN || message == WM_RBUTTONDBLCLK || message == WM_RBUTTONUP;
        const bool middle = message == WM_MBUTTONDOWN || message == WM_MBUTTONDBLCLK || message == WM_MBUTTONUP;
        event.button = right ? 1 : middle ? 2 : 0;
        mouse = true;
        break;
    }
    case WM_MOUSEMOVE:
        event.type = kEventMouseMove;
        event.button = 0;
        // Any held button turns the move into a drag. Right is tested after left, so with these
        // two held the button is 1.
        if (wParam & MK_LBUTTON)
        {
            event.type = kEventMouseDrag;
            event.button = 0;
        }
        if (wParam & MK_RBUTTON)
        {
            event.type = kEventMouseDrag;
            event.button = 1;
        }
        if (wParam & MK_MBUTTON)
        {
            event.type = kEventMouseDrag;
            event.button |= 2;
        }
        mouse = true;
        break;
    case WM_MOUSEWHEEL:
        event.type = kEventScrollWheel;
        // Negated to suit a y axis that grows downwards: one notch away from the user (+120) gives
        // -3. The horizontal wheel keeps its sign.
        event.delta.y = -WheelNotches(wParam);
        mouse = wheel = true;
        break;
    case WM_MOUSEHWHEEL:
        event.type = kEventScrollWheel;
        event.delta.x = WheelNotches(wParam);
        mouse = wheel = true;
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        event.type = kEventKeyDown;
        key = true;
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        event.type = kEventKeyUp;
        key = true;
        break;
    case WM_CHAR:
        if (uint32_t(lParam) & 0x80000000u)
            return event; // a released transition: ignored
        event.type = kEventKeyDown;
        character = true;
        break;
    default:
        return event;
    }

    event.modifiers = CurrentModifiers();
    event.mousePosition = EventMousePosition();
    if (mouse)
    {
        event.pressure = 1.0f;
        // A wheel event keeps its notches as the delta and leaves the last position alone, so the
        // next move still measures the whole way.
        if (!wheel)
        {
            // From (100, 50) to (110, 45) the delta is (10, -5). Moves and drags without any
            // movement, which Windows does send, are then dropped; presses and releases stay even
            // at a delta of 0.
            event.delta = event.mousePosition - s_InputEventsState.lastMousePosition;
            s_InputEventsState.lastMousePosition = event.mousePosition;
            if ((event.type == kEventMouseMove || event.type == kEventMouseDrag) && event.delta.x == 0.0f &&
                event.delta.y == 0.0f)
                event.type = kEventIgnore;
        }
    }
    else
    {
        event.pressure = 0.0f;
        event.button = 0;
        event.delta = Vector2f();
        event.clickCount = 0;
    }

    if (character)
    {
        // Only the low 16 bits fit an event, which is why larger code points are split before they
        // get here.
        event.character = uint16_t(wParam & 0xFFFF);
        const uint16_t c = event.character;
        // Control characters other than tab, line feed and carriage return are no text: Ctrl+A
        // arrives as 1 and is dropped. The key press itself is a separate key-down message.
        if (c == 0x7F || (c < 0x20 && c != 9 && c != 10 && c != 13))
            event.type = kEventIgnore;
    }
    else if (key)
    {
        unsigned virtualKey = unsigned(wParam);
        // Windows reports both Ctrl keys, and both Alt keys, under one code; bit 24 of lParam, the
        // extended-key flag, marks the right-hand one.
        const bool extended = (uint32_t(lParam) & (1u << 24)) != 0;
        if (virtualKey == VK_CONTROL)
            virtualKey = extended ? VK_RCONTROL : VK_LCONTROL;
        else if (virtualKey == VK_MENU)
            virtualKey = extended ? VK_RMENU : VK_LMENU;
        const int code = VirtualKeyToKeyCode(int(virtualKey));
        event.keycode = uint16_t(code);
        // A key without an engine key code makes no event.
        if (code == 0)
            event.type = kEventIgnore;
        if (IsFunctionVirtualKey(virtualKey))
            event.modifiers |= kEventModifierFunctionKey;
    }
    if (character || key)
    {
        if (event.keycode == 8)
            event.modifiers |= kEventModifierFunctionKey;
        // Enter is typed as a carriage return; readers of the event see a line feed instead.
        if (event.character == 13)
            event.character = 10;
    }
    return event;
}

void QueueInputEventFromMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)window;
    // A character message carries a whole code point here (WCHAR is 32-bit);
    // events hold UTF-16 units, so one beyond 0xFFFF is queued as its two
    // surrogates, as composed text is.
    if (message == WM_CHAR && wParam > 0xFFFF && wParam <= 0x10FFFF)
    {
        // For 0x1F600 the offset is 0xF600: its upper bits 0x3D give 0xD83D and its lower ten bits
        // 0x200 give 0xDE00. The high surrogate must be queued first.
        const uint32_t offset = uint32_t(wParam) - 0x10000u;
        GetInputEventQueue().Push(InputEventFromMessage(message, WPARAM(0xD800u + (offset >> 10)), lParam));
        GetInputEventQueue().Push(InputEventFromMessage(message, WPARAM(0xDC00u + (offset & 0x3FFu)), lParam));
        return;
    }
    GetInputEventQueue().Push(InputEventFromMessage(message, wParam, lParam));
}
