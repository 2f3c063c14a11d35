#pragma once
// Owner: the input manager and the input event queue. Null: no input
// devices, so no axis is away from rest, no message is consumed, no event is
// queued and no quit is ever requested. Main thread only.
//
// Every owner interface of this folder follows OwnerInterface.h; see
// OwnerInterfaces.cpp for the folder's rule.

#include <cstdint>

struct HWND__;

class InputInterface
{
public:
    virtual ~InputInterface() = default;
    // Every input axis back to rest (a scene load).
    virtual void ResetInputAxes() {}

    // The player window's messages that its procedure does not consume, first
    // to the polled state: sets *handled when the message is consumed, and
    // then the answer is the window procedure's result.
    virtual intptr_t ProcessMessage(HWND__* window, unsigned message, uintptr_t wParam, intptr_t lParam, bool* handled)
    {
        (void)window, (void)message, (void)wParam, (void)lParam;
        *handled = false;
        return 0;
    }
    // ... then to the frame's event queue.
    virtual void QueueEventFromMessage(HWND__* window, unsigned message, uintptr_t wParam, intptr_t lParam)
    {
        (void)window, (void)message, (void)wParam, (void)lParam;
    }
    // The message loop's call before each frame (device polling).
    virtual void UpdateInput() {}
    // The same with the player's pause state: while paused (2) what was
    // gathered since the last frame is discarded.
    virtual void UpdateInputForPauseState(int pauseState) { (void)pauseState; }
    // The frame routine's input step.
    virtual void ProcessInput() {}
    // The end of the frame: the per-frame key and button state and the
    // frame's event queue are cleared.
    virtual void ClearFrameState() {}
    // Focus: an inactive player releases every held key.
    virtual void SetInputActive(bool active) { (void)active; }
    // The scripts' quit request, kept by the input manager.
    virtual bool IsQuitRequested() const { return false; }
    virtual void SetQuitRequested(bool requested) { (void)requested; }
    // Whether a text field takes keyboard input now.
    virtual bool GetTextFieldInput() const { return false; }
    // The quit procedure releases the input devices.
    virtual void ShutdownInput() {}
    // The text-composition messages: true when handled, with the window
    // procedure's answer in *result.
    virtual bool HandleIMEMessage(HWND__* /*window*/, unsigned /*message*/, uintptr_t /*wParam*/, intptr_t /*lParam*/,
                                  intptr_t* /*result*/)
    {
        return false;
    }
};
InputInterface& GetInputInterface();
void SetInputInterface(InputInterface* owner);
