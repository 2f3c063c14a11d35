#pragma once

// InputManager (class 13, manager slot 1): the game's virtual input axes and
// the polled input state of the running player.
//
// Feeding: the raw input layer (RawInput.h) sets key bits, the mouse position
// and delta and the joystick rows from the window messages and the devices,
// before the frame routine runs. Advancing: ProcessInput once per frame, in
// the frame's input step, moves every axis by the frame's delta time
// (InputDeltaTime.h). Ending: ClearFrameState at the end of the frame drops
// the pressed and released bits, the mouse delta and the typed text.
//
// Key codes and mouse buttons from callers are checked: a code outside
// 0-569 (a button outside 0-6) reads as not held and is never written.
//
// Main thread only.

#include <bitset>
#include <string>
#include <vector>

#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Platform/Windows/Input/KeyCodes.h"

class InputManager;

// One virtual axis. Several axes may share a name; the queries by name
// combine them.
class InputAxis
{
public:
    enum AxisType
    {
        kKeyOrButton = 0,
        kMouseMovement = 1,
        kJoystickAxis = 2
    };
    enum
    {
        kJoystickAxisCount = 20
    };

    InputAxis();
    explicit InputAxis(const std::string& name);
    virtual ~InputAxis() = default;
    InputAxis(const InputAxis&) = default;
    InputAxis& operator=(const InputAxis&) = default;

    // Advances the value by one frame of dt seconds from the manager's state.
    virtual void Update(const InputManager& input, float dt);

    // The name the configuration dialog shows for one direction.
    std::string GetDisplayName(bool negative) const;

    static const char* GetTypeString() { return "InputAxis"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }

    std::string m_Name;
    std::string descriptiveName;
    std::string descriptiveNegativeName;
    int positiveButton = 0;
    int negativeButton = 0;
    int altPositiveButton = 0;
    int altNegativeButton = 0;
    int joyNum = 0;
    int type = kKeyOrButton;
    float value = 0.0f;    // run time only
    float rawValue = 0.0f; // run time only
    int axis = 0;
    float gravity = 0.0f;
    float dead = 0.001f;
    float sensitivity = 0.1f;
    bool snap = false;
    bool invert = false;

private:
    template <class TransferFunction>
    void TransferKey(TransferFunction& transfer, int& code, const char* name);
};

// Fixed readings of the sensors this platform lacks.
struct CompassReading
{
    float magneticHeading = 0.0f;
    float trueHeading = 0.0f;
    float headingAccuracy = 0.0f;
    Vector3f rawVector;
    double timestamp = 0.0;
};
// The location record scripts receive: 32 bytes, all zero.
struct LocationReading
{
    double timestamp = 0.0;
    float latitude = 0.0f;
    float longitude = 0.0f;
    float altitude = 0.0f;
    float horizontalAccuracy = 0.0f;
    float verticalAccuracy = 0.0f;
};
static_assert(sizeof(LocationReading) == 32, "the location record scripts read is 32 bytes");

// When text composition (IME) is wanted. Scripts store any int unchecked:
// a value that is neither 0 nor 1 means off, as kIMECompositionModeOff does.
enum class IMECompositionMode : int
{
    kIMECompositionModeAuto = 0, // only while a text field takes keyboard input
    kIMECompositionModeOn = 1,
    kIMECompositionModeOff = 2
};
using enum IMECompositionMode;

class InputManager : public GlobalGameManager
{
public:
    static constexpr ClassID kClassID = ClassID::InputManager;
    static const char* GetClassStringStatic() { return "InputManager"; }
    static const char* GetTypeString() { return "InputManager"; }
    enum
    {
        kJoystickRows = 12, // row 0: all joysticks combined; rows 1-11: joysticks 1-11
        kJoystickAxes = InputAxis::kJoystickAxisCount
    };
    typedef std::bitset<kKeyCodeCount> KeyBits;

    InputManager(MemoryLabel label, ObjectCreationMode creationMode);
    int GetClassID() const override { return kClassID; }

    // Object operations.
    void Reset() override;
    void CheckConsistency() override;
    void AwakeAfterLoad(AwakeFromLoadMode) override {}
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Keys. A repeated down counts as one press.
    void SetKeyState(int code, bool down);
    bool GetKey(int code) const;
    bool GetKeyDown(int code) const;
    bool GetKeyUp(int code) const;
    bool GetMouseButton(int button) const { return IsMouseButton(button) && GetKey(kMouseButtonKeyCode + button); }
    bool GetMouseButtonDown(int button) const
    {
        return IsMouseButton(button) && GetKeyDown(kMouseButtonKeyCode + button);
    }
    bool GetMouseButtonUp(int button) const { return IsMouseButton(button) && GetKeyUp(kMouseButtonKeyCode + button); }
    bool GetAnyKey() const { return (m_HeldKeys | m_PressedKeys).any(); }
    bool GetAnyKeyDown() const { return m_PressedKeys.any(); }
    const KeyBits& GetPressedKeys() const { return m_PressedKeys; }

    // Axes and buttons by name (exact bytes); unknown names give 0 / false.
    float GetAxis(const std::string& name) const;
    float GetAxisRaw(const std::string& name) const;
    bool GetButton(const std::string& name) const;
    bool GetButtonDown(const std::string& name) const;
    bool GetButtonUp(const std::string& name) const;

    // Joystick rows; out-of-range rows and axes read 0 and are not written.
    float GetJoystickPosition(int row, int axis) const;
    void SetJoystickPosition(int row, int axis, float value);

    // Mouse: window pixels, origin at the bottom-left pixel.
    const Vector2f& GetMousePosition() const { return m_MousePosition; }
    void SetMousePosition(const Vector2f& position) { m_MousePosition = position; }
    const Vector3f& GetMouseDelta() const { return m_MouseDelta; }
    void SetMouseDelta(const Vector3f& delta) { m_MouseDelta = delta; }

    // The frame: axes advanced, then the frame-end reset.
    void ProcessInput();
    void ClearFrameState();
    // Every axis value, key bit, joystick axis and the mouse delta cleared;
    // the typed text, the mouse position and the flags stay.
    void ResetInputAxes();

    // Text and IME.
    const std::string& GetInputString() const { return m_InputString; }
    std::string& GetInputStringInternal() { return m_InputString; }
    const std::string& GetCompositionString() const { return m_CompositionString; }
    void SetCompositionString(const std::string& text) { m_CompositionString = text; }
    const Vector2f& GetCompositionCursorPos() const { return m_CompositionCursorPos; }
    void SetCompositionCursorPos(const Vector2f& position) { m_CompositionCursorPos = position; }
    bool GetTextFieldInput() const { return m_TextFieldInput; }
    void SetTextFieldInput(bool input) { m_TextFieldInput = input; }
    // The flag, or true while the GUI shows a modal window.
    bool GetEatKeyPressOnTextFieldFocus() const;
    void SetEatKeyPressOnTextFieldFocus(bool eat) { m_EatKeyPressOnTextFieldFocus = eat; }
    IMECompositionMode GetIMECompositionMode() const { return m_IMECompositionMode; }
    void SetIMECompositionMode(IMECompositionMode mode) { m_IMECompositionMode = mode; }
    bool GetIMEIsSelected() const { return m_IMEIsSelected; }
    void SetIMEIsSelected(bool selected) { m_IMEIsSelected = selected; }
    bool IsIMEEnabled() const;

    bool GetQuitRequested() const { return m_QuitRequested; }
    void SetQuitRequested(bool requested) { m_QuitRequested = requested; }
    bool GetSimulateMouseWithTouches() const { return m_SimulateMouseWithTouches; }
    void SetSimulateMouseWithTouches(bool simulate) { m_SimulateMouseWithTouches = simulate; }

    std::vector<InputAxis>& GetAxes() { return m_Axes; }
    const std::vector<InputAxis>& GetAxes() const { return m_Axes; }
    void MakeDefaultAxes();

    // The absent sensors' fixed readings, for the scripting bindings.
    static const LocationReading& GetLocation();
    static const CompassReading& GetCompass();
    static Vector3f GetGyroscopeVector() { return Vector3f(0.0f, 0.0f, 0.0f); }
    static Quaternionf GetAttitude() { return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f); }

private:
    static bool IsKeyCode(int code) { return code >= 0 && code < kKeyCodeCount; }
    static bool IsMouseButton(int button) { return button >= 0 && button < kMouseButtonCount; }
    bool AnyKeyHeldOrPressed(const InputAxis& axis) const;
    bool AnyKeyIn(const InputAxis& axis, const KeyBits& bits) const;

    std::vector<InputAxis> m_Axes;
    KeyBits m_HeldKeys;
    KeyBits m_PressedKeys;
    KeyBits m_ReleasedKeys;
    Vector3f m_MouseDelta;
    Vector2f m_MousePosition;
    float m_JoystickAxes[kJoystickRows][kJoystickAxes];
    std::string m_InputString;
    std::string m_CompositionString;
    Vector2f m_CompositionCursorPos;
    bool m_TextFieldInput = false;
    bool m_EatKeyPressOnTextFieldFocus = true;
    IMECompositionMode m_IMECompositionMode = kIMECompositionModeAuto;
    bool m_IMEIsSelected = false;
    bool m_QuitRequested = false;
    bool m_SimulateMouseWithTouches = true;
};

// The manager of slot 1, or null (also while the slot holds a stand-in of
// another class).
InputManager* GetInputManager();

// The first code pressed this frame among 0-329 and 350-569 (the
// any-joystick codes 330-349 are never reported); false when none.
bool FindFirstKeyDown(int* code);

// Hands the class to the class table (replacing its placeholder). Its
// initialisation builds the key-name tables and installs the input owner
// (GetInputInterface); its clean-up takes both down. Call before
// RegisterAllClasses, with the other class owners.
void RegisterInputManagerClass();
