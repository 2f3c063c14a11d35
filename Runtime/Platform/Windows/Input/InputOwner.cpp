/*
 * Forwards the calls made through InputInterface to the free functions of the raw input, IME and
 * event queue code, and to the InputManager. The one stateless object here is shared by every
 * caller between InstallInputOwner and UninstallInputOwner. The manager is looked up again on each
 * call, so a null manager makes setters and frame steps do nothing and queries answer false.
 */
#include "Runtime/Platform/Windows/Input/InputOwner.h"

#include "Runtime/Interfaces/InputInterface.h"
#include "Runtime/Platform/Windows/Input/IME.h"
#include "Runtime/Platform/Windows/Input/InputEvents.h"
#include "Runtime/Platform/Windows/Input/InputManager.h"
#include "Runtime/Platform/Windows/Input/RawInput.h"

namespace
{
class InputOwner : public InputInterface
{
public:
    // The leading :: picks the free function; without it the member would call itself without end.
    void ResetInputAxes() override { ::ResetInputAxes(); }
    intptr_t ProcessMessage(HWND window, unsigned message, uintptr_t wParam, intptr_t lParam, bool* handled) override
    {
        return InputProcessMessage(window, message, wParam, lParam, handled);
    }
    void QueueEventFromMessage(HWND window, unsigned message, uintptr_t wParam, intptr_t lParam) override
    {
        QueueInputEventFromMessage(window, message, wParam, lParam);
    }
    void UpdateInput() override { ::UpdateInput(false); }
    // Only pause state 2 passes true; 0, 1 or any other value updates as UpdateInput does.
    void UpdateInputForPauseState(int pauseState) override { ::UpdateInput(pauseState == 2); }
    void ProcessInput() override
    {
        if (InputManager* input = GetInputManager())
            input->ProcessInput();
    }
    void ClearFrameState() override
    {
        if (InputManager* input = GetInputManager())
            input->ClearFrameState();
        // Outside the null check, so queued events are dropped even without a manager.
        GetInputEventQueue().Clear();
    }
    void SetInputActive(bool active) override { ::SetInputActive(active); }
    bool IsQuitRequested() const override
    {
        const InputManager* input = GetInputManager();
        return input && input->GetQuitRequested();
    }
    void SetQuitRequested(bool requested) override
    {
        if (InputManager* input = GetInputManager())
            input->SetQuitRequested(requested);
    }
    bool GetTextFieldInput() const override
    {
        const InputManager* input = GetInputManager();
        return input && input->GetTextFieldInput();
    }
    void ShutdownInput() override { ::ShutdownInput(); }
    bool HandleIMEMessage(HWND window, unsigned message, uintptr_t wParam, intptr_t lParam, intptr_t* result) override
    {
        // Starts at 0 and is copied out even for an unhandled message; result may be null.
        LRESULT answer = 0;
        const bool handled = ::HandleIMEMessage(window, message, wParam, lParam, &answer);
        if (result)
            *result = answer;
        return handled;
    }
};

InputOwner s_InputOwner;
} // namespace

void InstallInputOwner() { SetInputInterface(&s_InputOwner); }

void UninstallInputOwner()
{
    // An owner installed by someone else in the meantime is left in place.
    if (&GetInputInterface() == &s_InputOwner)
        SetInputInterface(nullptr);
}
