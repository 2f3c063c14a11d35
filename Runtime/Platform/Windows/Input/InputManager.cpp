// The input manager's axes and key state.
//
// Key axes move towards their direction by `sensitivity` per second and fall
// back by `gravity` per second; an axis that would cross 0 while falling
// back stops at exactly 0, so that a released key always rests at 0 however
// the frame times add up. Several axes may share one name (keys and a
// joystick for "Horizontal"): the queries by name answer the reading
// farthest from 0.

#include "Runtime/Platform/Windows/Input/InputManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Interfaces/GUIStateInterface.h"
#include "Runtime/Platform/Windows/Input/InputDeltaTime.h"
#include "Runtime/Platform/Windows/Input/InputOwner.h"
#include "Runtime/Serialize/ProxyTransfer.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"

// --- InputAxis ---------------------------------------------------------------------

InputAxis::InputAxis() = default;

InputAxis::InputAxis(const std::string& name) : m_Name(name) {}

// Moves the axis on by one frame. Keys build value up over dt, while mouse and joystick replace it
// with the current reading. Key and joystick values end within -1 to 1; mouse values have no
// limit.
void InputAxis::Update(const InputManager& input, float dt)
{
    // The stored value carries last frame's inversion. It is undone here and applied again at the
    // end, so the code between works in uninverted terms; without this an inverted key axis would
    // flip its sign every frame instead of building up.
    if (invert)
        value = -value;
    switch (type)
    {
    case kKeyOrButton:
    {
        const bool positive = input.GetKey(positiveButton) || input.GetKey(altPositiveButton);
        const bool negative = input.GetKey(negativeButton) || input.GetKey(altNegativeButton);
        // With both directions held neither branch below runs: the raw value is 0 and value stays
        // where it was.
        rawValue = 0.0f;
        if (positive && !negative)
        {
            // Snapping spends this frame on the jump to 0; the climb starts with the next one.
            if (snap && value < 0.0f)
                value = 0.0f;
            else
                value += sensitivity * dt;
            // Still on the far side of 0, the value returns by sensitivity and gravity together.
            if (value < 0.0f)
                value += gravity * dt;
            // At sensitivity 3 and a frame of 0.02 s the value grows by 0.06 and reaches 1 after
            // about a third of a second. At sensitivity 1000 any frame of a millisecond or more
            // takes it from 0 to 1 at once.
            value = std::min(value, 1.0f);
            rawValue = 1.0f;
        }
        else if (negative && !positive)
        {
            if (snap && value > 0.0f)
                value = 0.0f;
            else
                value -= sensitivity * dt;
            if (value > 0.0f)
                value -= gravity * dt;
            value = std::max(value, -1.0f);
            rawValue = -1.0f;
        }
        else if (!positive && !negative && gravity != 0.0f)
        {
            // The fall is bounded by 0: at gravity 3 and dt 0.02 a value of 0.05 ends at 0, not at
            // -0.01. With gravity 0 this step is skipped and a released axis keeps its value.
            const float fall = gravity * dt;
            if (value > 0.0f)
                value = std::max(value - fall, 0.0f);
            else if (value < 0.0f)
                value = std::min(value + fall, 0.0f);
        }
        break;
    }
    case kMouseMovement:
    {
        // The delta is what has gathered since ClearFrameState, so it is not multiplied by dt. An
        // axis number other than 0 or 1 reads z.
        const Vector3f& delta = input.GetMouseDelta();
        rawValue = axis == 0 ? delta.x : axis == 1 ? delta.y : delta.z;
        value = rawValue * sensitivity;
        break;
    }
    case kJoystickAxis:
    {
        // Row 0 is the merged reading of all joysticks, which ProcessInput prepares before it
        // updates the axes.
        rawValue = input.GetJoystickPosition(joyNum, axis);
        const float v = rawValue * sensitivity;
        // Outside the dead zone the rest is stretched to start at 0, so there is no jump at its
        // edge. With dead 0.19 and sensitivity 1, a reading of 0.595 gives 0.405 / 0.81 = 0.5, and
        // 1 still gives 1.
        if (v > 1.0f)
            value = 1.0f;
        else if (v < -1.0f)
            value = -1.0f;
        else if (v > -dead && v < dead)
            value = 0.0f;
        else if (v > 0.0f)
            value = (v - dead) / (1.0f - dead);
        else
            value = -((-v - dead) / (1.0f - dead));
        break;
    }
    default:
        break;
    }
    if (invert)
    {
        value = -value;
        rawValue = -rawValue;
    }
}

// The "(+)" and "(-)" marks tell the two directions apart when no separate negative name does so.
// An axis "Turn" with a negative key and no descriptive names shows as "Turn (+)" and "Turn (-)";
// without a negative key the positive side is plain "Turn".
std::string InputAxis::GetDisplayName(bool negative) const
{
    if (negative)
    {
        if (!descriptiveNegativeName.empty())
            return descriptiveNegativeName;
        return (descriptiveName.empty() ? m_Name : descriptiveName) + " (-)";
    }
    const bool marked = negativeButton != 0;
    if (!descriptiveName.empty())
        return marked && descriptiveNegativeName.empty() ? descriptiveName + " (+)" : descriptiveName;
    return marked ? m_Name + " (+)" : m_Name;
}

// A key is stored as its name. The tolerant reader changes the code only
// when the stored data has the field.
template <class TransferFunction>
void InputAxis::TransferKey(TransferFunction& transfer, int& code, const char* name)
{
    std::string keyName;
    if (!transfer.IsReading())
        keyName = KeyCodeToKeyName(code);
    bool stored = true;
    // Only the tolerant reader can meet data without the field, so it looks first. Without this
    // check keyName would stay empty and its lookup would replace the code the axis already has.
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
    {
        stored = transfer.EnterField(name, "string", nullptr) != 0;
        if (stored)
            transfer.LeaveField();
    }
    transfer.Transfer(keyName, name, TransferMetaFlags(0x800));
    if (transfer.IsReading() && stored)
        code = KeyNameToKeyCode(keyName);
}

template <class TransferFunction>
void InputAxis::Transfer(TransferFunction& transfer)
{
    // The streamed readers and writers go purely by position, so the order of the calls below is
    // the data format. Changing it makes existing data unreadable to them.
    transfer.SetVersion(3);
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(descriptiveName, "descriptiveName");
    transfer.Transfer(descriptiveNegativeName, "descriptiveNegativeName");
    TransferKey(transfer, negativeButton, "negativeButton");
    TransferKey(transfer, positiveButton, "positiveButton");
    TransferKey(transfer, altNegativeButton, "altNegativeButton");
    TransferKey(transfer, altPositiveButton, "altPositiveButton");
    transfer.Transfer(gravity, "gravity");
    transfer.Transfer(dead, "dead");
    transfer.Transfer(sensitivity, "sensitivity", TransferMetaFlags(0x800));
    transfer.Transfer(snap, "snap");
    transfer.Transfer(invert, "invert");
    // Pads after the two bools so that the integer which follows starts on an aligned position.
    transfer.Align();
    transfer.Transfer(type, "type", TransferMetaFlags(0x800));
    transfer.Transfer(axis, "axis");
    transfer.Transfer(joyNum, "joyNum");
}

// --- InputManager ------------------------------------------------------------------

InputManager::InputManager(MemoryLabel label, ObjectCreationMode creationMode) : GlobalGameManager(label, creationMode)
{
    std::memset(m_JoystickAxes, 0, sizeof(m_JoystickAxes));
    MakeDefaultAxes();
}

void InputManager::Reset()
{
    GlobalGameManager::Reset();
    // MakeDefaultAxes appends, so the old axes must go first or each would appear twice.
    m_Axes.clear();
    m_CompositionString.clear();
    MakeDefaultAxes();
}

void InputManager::CheckConsistency()
{
    GlobalGameManager::CheckConsistency();
    // Drops readings and key states, so axes start from rest.
    ResetInputAxes();
}

template <class TransferFunction>
void InputManager::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    // Only the axis list is transferred here on top of the base class; key states and mouse and
    // joystick readings are not.
    transfer.Transfer(m_Axes, "m_Axes", TransferMetaFlags(0x800));
}

// Every transfer kind, and the big-endian writer of tools and tests.
template void InputManager::Transfer<StreamedBinaryWrite<true>>(StreamedBinaryWrite<true>&);
// The template's body is in this source file, so each transfer kind used elsewhere has to be
// instantiated here to link.
template void InputManager::Transfer<StreamedBinaryWrite<false>>(StreamedBinaryWrite<false>&);
template void InputManager::Transfer<StreamedBinaryRead<true>>(StreamedBinaryRead<true>&);
template void InputManager::Transfer<StreamedBinaryRead<false>>(StreamedBinaryRead<false>&);
template void InputManager::Transfer<SafeBinaryRead>(SafeBinaryRead&);
template void InputManager::Transfer<ProxyTransfer>(ProxyTransfer&);
template void InputManager::Transfer<RemapPPtrTransfer>(RemapPPtrTransfer&);
// A virtual method cannot be a template; these overloads pass each transfer kind on to the one
// Transfer.
void InputManager::VirtualRedirectTransfer(SafeBinaryRead& transfer) { Transfer(transfer); }
void InputManager::VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) { Transfer(transfer); }
void InputManager::VirtualRedirectTransfer(ProxyTransfer& transfer) { Transfer(transfer); }
void InputManager::VirtualRedirectTransfer(RemapPPtrTransfer& transfer) { Transfer(transfer); }
void InputManager::VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) { Transfer(transfer); }
void InputManager::VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) { Transfer(transfer); }

// Records changes, not messages: a repeated down for a held key sets no new press, and an up for a
// key not held sets no release. A tap within one frame leaves both the pressed and the released
// bit set.
void InputManager::SetKeyState(int code, bool down)
{
    if (!IsKeyCode(code))
        return;
    const bool held = m_HeldKeys.test(size_t(code));
    if (down && !held)
        m_PressedKeys.set(size_t(code));
    else if (!down && held)
        m_ReleasedKeys.set(size_t(code));
    m_HeldKeys.set(size_t(code), down);
}

bool InputManager::GetKey(int code) const
{
    // The pressed bit counts as well, so a key tapped and let go between two frames still reads as
    // held for one frame. The range check comes first because bitset::test throws on a position
    // out of range.
    return IsKeyCode(code) && (m_HeldKeys.test(size_t(code)) || m_PressedKeys.test(size_t(code)));
}

bool InputManager::GetKeyDown(int code) const
{
    return IsKeyCode(code) && m_PressedKeys.test(size_t(code));
}

bool InputManager::GetKeyUp(int code) const
{
    return IsKeyCode(code) && m_ReleasedKeys.test(size_t(code));
}

bool InputManager::AnyKeyHeldOrPressed(const InputAxis& a) const
{
    return GetKey(a.positiveButton) || GetKey(a.negativeButton) || GetKey(a.altPositiveButton) ||
           GetKey(a.altNegativeButton);
}

// Tests the axis's four keys against one bit set, so the same code serves presses and releases.
// Codes out of range are passed over.
bool InputManager::AnyKeyIn(const InputAxis& a, const KeyBits& bits) const
{
    for (int code : {a.positiveButton, a.negativeButton, a.altPositiveButton, a.altNegativeButton})
        if (IsKeyCode(code) && bits.test(size_t(code)))
            return true;
    return false;
}

// The comparison is strict, so of equally large readings the earlier axis wins: -1 from the keys
// beats 1 from a joystick listed later. An unknown name gives 0.
float InputManager::GetAxis(const std::string& name) const
{
    float best = 0.0f;
    for (const InputAxis& a : m_Axes)
        if (a.m_Name == name && std::fabs(a.value) > std::fabs(best))
            best = a.value;
    return best;
}

float InputManager::GetAxisRaw(const std::string& name) const
{
    float best = 0.0f;
    for (const InputAxis& a : m_Axes)
    {
        if (a.m_Name != name)
            continue;
        // Only key axes answer their unsmoothed -1, 0 or 1. Mouse and joystick axes answer value,
        // with sensitivity and dead zone applied.
        const float reading = a.type == InputAxis::kKeyOrButton ? a.rawValue : a.value;
        if (std::fabs(reading) > std::fabs(best))
            best = reading;
    }
    return best;
}

// Any of the four keys counts, the negative ones too, and an axis of any type qualifies; the Down
// and Up queries below accept key axes only.
bool InputManager::GetButton(const std::string& name) const
{
    for (const InputAxis& a : m_Axes)
        if (a.m_Name == name && AnyKeyHeldOrPressed(a))
            return true;
    return false;
}

bool InputManager::GetButtonDown(const std::string& name) const
{
    for (const InputAxis& a : m_Axes)
        if (a.m_Name == name && a.type == InputAxis::kKeyOrButton && AnyKeyIn(a, m_PressedKeys))
            return true;
    return false;
}

bool InputManager::GetButtonUp(const std::string& name) const
{
    for (const InputAxis& a : m_Axes)
        if (a.m_Name == name && a.type == InputAxis::kKeyOrButton && AnyKeyIn(a, m_ReleasedKeys))
            return true;
    return false;
}

float InputManager::GetJoystickPosition(int row, int axis) const
{
    if (row < 0 || row >= kJoystickRows || axis < 0 || axis >= kJoystickAxes)
        return 0.0f;
    return m_JoystickAxes[row][axis];
}

// Positions outside the table are ignored. What is written to row 0 lasts only until the next
// ProcessInput, which rebuilds that row.
void InputManager::SetJoystickPosition(int row, int axis, float value)
{
    if (row < 0 || row >= kJoystickRows || axis < 0 || axis >= kJoystickAxes)
        return;
    m_JoystickAxes[row][axis] = value;
}

void InputManager::ProcessInput()
{
    // Row 0: per axis the reading farthest from 0, the lowest joystick
    // winning ties.
    std::fill(std::begin(m_JoystickAxes[0]), std::end(m_JoystickAxes[0]), 0.0f);
    // With 0.3 on joystick 1 and -0.8 on joystick 2, row 0 gets -0.8. This has to precede the axis
    // updates, which may read row 0.
    for (int row = 1; row < kJoystickRows; ++row)
        for (int axis = 0; axis < kJoystickAxes; ++axis)
            if (std::fabs(m_JoystickAxes[row][axis]) > std::fabs(m_JoystickAxes[0][axis]))
                m_JoystickAxes[0][axis] = m_JoystickAxes[row][axis];
    // Read once, so that all axes move by the same time step.
    const float dt = GetInputDeltaTime();
    for (InputAxis& a : m_Axes)
        a.Update(*this, dt);
}

// Ends the frame's one-time readings; held keys, joystick positions and axis values carry over.
// Run before ProcessInput, it would hide a tap from the axes.
void InputManager::ClearFrameState()
{
    m_PressedKeys.reset();
    m_ReleasedKeys.reset();
    m_MouseDelta = Vector3f(0.0f, 0.0f, 0.0f);
    m_InputString.clear();
}

void InputManager::ResetInputAxes()
{
    for (InputAxis& a : m_Axes)
    {
        a.value = 0.0f;
        a.rawValue = 0.0f;
    }
    // Held keys are dropped without a release being recorded, so GetKeyUp does not report them. If
    // a key is still down, its next down message counts as a new press.
    m_HeldKeys.reset();
    m_PressedKeys.reset();
    m_ReleasedKeys.reset();
    std::memset(m_JoystickAxes, 0, sizeof(m_JoystickAxes));
    m_MouseDelta = Vector3f(0.0f, 0.0f, 0.0f);
}

bool InputManager::GetEatKeyPressOnTextFieldFocus() const
{
    return m_EatKeyPressOnTextFieldFocus || GetGUIStateInterface().IsShowingModalWindow();
}

// Automatic mode follows the text field; otherwise only the On mode enables the input method.
bool InputManager::IsIMEEnabled() const
{
    if (m_IMECompositionMode == kIMECompositionModeAuto)
        return m_TextFieldInput;
    return m_IMECompositionMode == kIMECompositionModeOn;
}

namespace
{
// One row of the default axis table. Keys are given by name and turned into codes when the axes
// are made.
struct DefaultAxisRow
{
    const char* name;
    int type;
    const char* positive;
    const char* negative;
    const char* altPositive;
    const char* altNegative;
    float gravity;
    float dead;
    float sensitivity;
    bool snap;
    bool invert;
    int axis;
};

// Names repeat on purpose: rows of one name are read together by the queries, and the earlier row
// wins a tie. The button-like rows use 1000 for gravity and sensitivity, which makes them switch
// practically at once.
const DefaultAxisRow kDefaultAxes[] = {
    {"Horizontal", 0, "right", "left", "d", "a", 3.0f, 0.001f, 3.0f, true, false, 0},
    {"Vertical", 0, "up", "down", "w", "s", 3.0f, 0.001f, 3.0f, true, false, 0},
    {"Fire1", 0, "left ctrl", "", "mouse 0", "", 1000.0f, 0.001f, 1000.0f, false, false, 0},
    {"Fire2", 0, "left alt", "", "mouse 1", "", 1000.0f, 0.001f, 1000.0f, false, false, 0},
    {"Fire3", 0, "left cmd", "", "mouse 2", "", 1000.0f, 0.001f, 1000.0f, false, false, 0},
    {"Jump", 0, "space", "", "", "", 1000.0f, 0.001f, 1000.0f, false, false, 0},
    {"Mouse X", 1, "", "", "", "", 0.0f, 0.0f, 0.1f, false, false, 0},
    {"Mouse Y", 1, "", "", "", "", 0.0f, 0.0f, 0.1f, false, false, 1},
    {"Mouse ScrollWheel", 1, "", "", "", "", 0.0f, 0.0f, 0.1f, false, false, 2},
    {"Horizontal", 2, "", "", "", "", 0.0f, 0.19f, 1.0f, false, false, 0},
    {"Vertical", 2, "", "", "", "", 0.0f, 0.19f, 1.0f, false, true, 1},
    {"Fire1", 0, "joystick button 0", "", "", "", 1000.0f, 0.001f, 1000.0f, false, false, 0},
    {"Fire2", 0, "joystick button 1", "", "", "", 1000.0f, 0.001f, 1000.0f, false, false, 0},
    {"Fire3", 0, "joystick button 2", "", "", "", 1000.0f, 0.001f, 1000.0f, false, false, 0},
    {"Jump", 0, "joystick button 3", "", "", "", 1000.0f, 0.001f, 1000.0f, false, false, 0},
};
} // namespace

void InputManager::MakeDefaultAxes()
{
    // Appends one axis per row in table order. Fields the table lacks, such as joyNum, keep the
    // value a new InputAxis has.
    for (const DefaultAxisRow& row : kDefaultAxes)
    {
        InputAxis a(row.name);
        a.type = row.type;
        a.positiveButton = KeyNameToKeyCode(row.positive);
        a.negativeButton = KeyNameToKeyCode(row.negative);
        a.altPositiveButton = KeyNameToKeyCode(row.altPositive);
        a.altNegativeButton = KeyNameToKeyCode(row.altNegative);
        a.gravity = row.gravity;
        a.dead = row.dead;
        a.sensitivity = row.sensitivity;
        a.snap = row.snap;
        a.invert = row.invert;
        a.axis = row.axis;
        m_Axes.push_back(a);
    }
}

const LocationReading& InputManager::GetLocation()
{
    // A constant made on the first call and shared by all callers; the reference stays valid until
    // the process ends.
    static const LocationReading s_Location;
    return s_Location;
}

const CompassReading& InputManager::GetCompass()
{
    static const CompassReading s_Compass;
    return s_Compass;
}

// --- Access and registration ---------------------------------------------------------

InputManager* GetInputManager()
{
    // Null when the slot is empty or holds an object of another type, so callers have to check.
    return dynamic_cast<InputManager*>(GetGameManagerSlot(kInputManagerSlot));
}

bool FindFirstKeyDown(int* code)
{
    const InputManager* input = GetInputManager();
    if (!input || !code)
        return false;
    const InputManager::KeyBits& pressed = input->GetPressedKeys();
    // Walks upwards, so of several keys pressed in one frame the lowest code is reported. When
    // none is found the caller's variable is left as it was.
    for (int candidate = 0; candidate < kKeyCodeCount; ++candidate)
    {
        if (candidate == kJoystickButtonKeyCode)
            candidate += kJoystickButtonsPerJoystick; // the any-joystick codes are never reported
        if (pressed.test(size_t(candidate)))
        {
            *code = candidate;
            return true;
        }
    }
    return false;
}

namespace
{
void RegisterClass_InputManager()
{
    // The base class has to be known before a class naming it as its parent is registered.
    EnsureClassRegistered(ClassID::GlobalGameManager);
    Object::RegisterClass(InputManager::kClassID, ClassID::GlobalGameManager, "InputManager", sizeof(InputManager),
                          ProduceObjectOfClass<InputManager>, false);
}

void InitializeClass_InputManager()
{
    // The key name tables come before the input owner, and the clean-up undoes the two in reverse.
    InitializeKeyNameTables();
    InstallInputOwner();
}

void CleanupClass_InputManager()
{
    UninstallInputOwner();
    CleanupKeyNameTables();
}
} // namespace

void RegisterInputManagerClass()
{
    // Hands over the callbacks only; the class itself is registered and set up when the registry
    // runs them.
    RegisterClassImplementation(InputManager::kClassID,
                                ClassCallbacks {RegisterClass_InputManager, InitializeClass_InputManager, nullptr,
                                                CleanupClass_InputManager});
}
