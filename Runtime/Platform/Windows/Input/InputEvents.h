#pragma once

// Input events and the frame's event queue.
//
// Every window message the player window procedure hands to the input layer
// is also turned into an Event (InputEventFromMessage) and queued. The GUI
// walks the queue every frame, scripts pop events off its front, and the
// frame routine empties it at the end of every frame, so an event lives for
// at most one frame. Event mouse positions are window pixels with the origin
// at the top-left corner, y growing downwards (the input manager keeps the
// bottom-left origin).
//
// Main thread only; nothing is locked.

#include <cstdint>
#include <deque>

#include "PlatformLayers/Windows/WinTypes.h"
#include "Runtime/Core/Math/Vector2.h"

struct Event
{
    enum Type
    {
        kMouseDown = 0,
        kMouseUp = 1,
        kMouseMove = 2,
        kMouseDrag = 3,
        kKeyDown = 4,
        kKeyUp = 5,
        kScrollWheel = 6,
        kRepaint = 7,
        kIgnore = 11 // never queued
    };
    enum Modifiers
    {
        kShift = 0x1,
        kControl = 0x2,
        kAlt = 0x4,
        kCommand = 0x8,
        kCapsLock = 0x20,
        kFunctionKey = 0x40
    };

    Event() = default;
    Event(const Event& other) { CopyFrom(other); }
    Event& operator=(const Event& other)
    {
        CopyFrom(other);
        return *this;
    }
    ~Event();
    // Every field copied; the command name becomes this event's own copy of
    // the source's (none when the source has none).
    void CopyFrom(const Event& other);
    void SetCommandName(const char* name);
    const char* GetCommandName() const { return commandName; }

    int32_t type = kIgnore;
    Vector2f mousePosition;
    Vector2f delta;
    int32_t button = 0;
    int32_t modifiers = 0;
    float pressure = 0.0f;
    int32_t clickCount = 0;
    uint16_t character = 0;
    uint16_t keyCode = 0;

private:
    char* commandName = nullptr; // owned
};

class InputEventQueue
{
public:
    // Appends a copy unless the event's type is "ignore".
    void Push(const Event& event);
    size_t Size() const { return m_Events.size(); }
    // The event at index (0 the oldest); index < Size().
    const Event& At(size_t index) const { return m_Events[index]; }
    // False, and the event untouched, when empty; otherwise the oldest event
    // is assigned to `out` and removed.
    bool Pop(Event& out);
    // Every event destroyed and the storage released.
    void Clear();

private:
    std::deque<Event> m_Events;
};

InputEventQueue& GetInputEventQueue();

// The event of a window message (type "ignore" for messages that make none).
Event InputEventFromMessage(UINT message, WPARAM wParam, LPARAM lParam);
// Builds the message's event and pushes it.
void QueueInputEventFromMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The process-wide last mouse position events measure their delta from
// (0, 0 at process start); tests.
Vector2f GetLastEventMousePosition();
