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
#include "Runtime/Core/GameObjects/EngineUtility.h"
#include "Runtime/Core/Math/Vector2.h"

// The event record is the engine's shared one (EngineUtility.h); these are
// its types and modifier bits.
enum InputEventType
{
    kEventMouseDown = 0,
    kEventMouseUp = 1,
    kEventMouseMove = 2,
    kEventMouseDrag = 3,
    kEventKeyDown = 4, // also a typed character
    kEventKeyUp = 5,
    kEventScrollWheel = 6,
    kEventRepaint = 7,
    kEventIgnore = 11 // never queued
};
enum InputEventModifiers
{
    kEventModifierShift = 0x1,
    kEventModifierControl = 0x2,
    kEventModifierAlt = 0x4,
    kEventModifierCommand = 0x8,
    kEventModifierCapsLock = 0x20,
    kEventModifierFunctionKey = 0x40
};

class InputEventQueue
{
public:
    // Appends a copy unless the event's type is kEventIgnore.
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

// The event of a window message (kEventIgnore for messages that make none).
Event InputEventFromMessage(UINT message, WPARAM wParam, LPARAM lParam);
// Builds the message's event and pushes it.
void QueueInputEventFromMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The process-wide last mouse position events measure their delta from
// (0, 0 at process start); tests.
Vector2f GetLastEventMousePosition();
