// The internal calls of Gyroscope, LocationService, Compass, Input.
//
// Keys, mouse, axes, joystick names and the text-input state come from the
// input manager; without one every query answers false, 0 or "" and every
// write is dropped. The device sensors and touches do not exist on this
// platform: their calls answer fixed neutral readings.
//
// Key codes from scripts index the input manager's bit sets, so every code,
// including a mouse button's code 323 + b, is checked against 1-569 before
// it is read; a code outside raises "Invalid KeyCode enum." (0 is no key and
// answers false).

#include <cstdint>
#include <vector>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Platform/Windows/Input/InputManager.h"
#include "Runtime/Platform/Windows/Input/KeyCodes.h"
#include "Runtime/Platform/Windows/Input/RawInput.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"

// Everything of a unit lives in its own namespace: the units are compiled
// together in unity builds.
namespace KavioEngineInputBindings
{
namespace
{
// The records scripts receive for the absent sensors, laid out as the
// managed structs AccelerationEvent and Touch.
struct AccelerationEventRecord
{
    Vector3f acceleration;
    float deltaTime;
};
static_assert(sizeof(AccelerationEventRecord) == 16, "the managed AccelerationEvent is 16 bytes");

struct TouchRecord
{
    int fingerId;
    Vector2f position;
    Vector2f rawPosition;
    Vector2f positionDelta;
    float timeDelta;
    int tapCount;
    int phase;
};
static_assert(sizeof(TouchRecord) == 40, "the managed Touch is 40 bytes");

enum KeyQuery
{
    kHeldOrDown,
    kDown,
    kUp
};

bool QueryKey(const InputManager& input, int code, KeyQuery query)
{
    switch (query)
    {
    case kHeldOrDown: return input.GetKey(code);
    case kDown: return input.GetKeyDown(code);
    case kUp: return input.GetKeyUp(code);
    }
    return false;
}

// A script's key code: 0 answers false; a code outside 1-569 raises.
bool QueryKeyCode(int64_t code, KeyQuery query)
{
    if (code == 0)
        return false;
    if (code < 1 || code >= kKeyCodeCount)
    {
        Scripting::RaiseKavioException("Invalid KeyCode enum.");
        return false;
    }
    const InputManager* input = GetInputManager();
    return input && QueryKey(*input, int(code), query);
}

bool QueryKeyName(MonoString* name, KeyQuery query)
{
    const std::string keyName = Scripting::ToStdString(name);
    const int code = KeyNameToKeyCode(keyName);
    if (code == 0)
    {
        Scripting::RaiseKavioException("Input Key named: %s is unknown", keyName.c_str());
        return false;
    }
    return QueryKeyCode(code, query);
}

// Mouse button b is the key code 323 + b, checked like any other code (in 64
// bits, so no button number overflows).
bool QueryMouseButton(int button, KeyQuery query)
{
    const int64_t code = int64_t(kMouseButtonKeyCode) + button;
    if (code < 1 || code >= kKeyCodeCount)
    {
        Scripting::RaiseKavioException("Invalid KeyCode enum.");
        return false;
    }
    return QueryKeyCode(code, query);
}

template <class Result, class Read>
Result ReadInput(Read read)
{
    const InputManager* input = GetInputManager();
    return input ? read(*input) : Result();
}

template <class Write>
void WriteInput(Write write)
{
    if (InputManager* input = GetInputManager())
        write(*input);
}
} // namespace

bool Input_GetKeyInt(int code) { return QueryKeyCode(code, kHeldOrDown); }
bool Input_GetKeyDownInt(int code) { return QueryKeyCode(code, kDown); }
bool Input_GetKeyUpInt(int code) { return QueryKeyCode(code, kUp); }
bool Input_GetKeyString(MonoString* name) { return QueryKeyName(name, kHeldOrDown); }
bool Input_GetKeyDownString(MonoString* name) { return QueryKeyName(name, kDown); }
bool Input_GetKeyUpString(MonoString* name) { return QueryKeyName(name, kUp); }
bool Input_GetMouseButton(int button) { return QueryMouseButton(button, kHeldOrDown); }
bool Input_GetMouseButtonDown(int button) { return QueryMouseButton(button, kDown); }
bool Input_GetMouseButtonUp(int button) { return QueryMouseButton(button, kUp); }

// An axis or button query by name (UTF-8); names no axis has answer 0.
template <class Result>
Result QueryByName(MonoString* name, Result (InputManager::*query)(const std::string&) const)
{
    const InputManager* input = GetInputManager();
    return input ? (input->*query)(Scripting::ToStdString(name)) : Result();
}

float Input_GetAxis(MonoString* name) { return QueryByName(name, &InputManager::GetAxis); }
float Input_GetAxisRaw(MonoString* name) { return QueryByName(name, &InputManager::GetAxisRaw); }
bool Input_GetButton(MonoString* name) { return QueryByName(name, &InputManager::GetButton); }
bool Input_GetButtonDown(MonoString* name) { return QueryByName(name, &InputManager::GetButtonDown); }
bool Input_GetButtonUp(MonoString* name) { return QueryByName(name, &InputManager::GetButtonUp); }

MonoArray* Input_GetJoystickNames()
{
    std::vector<std::string> names;
    GetJoystickNames(names);
    return Scripting::StringVectorToArray(names);
}

void Input_ResetInputAxes()
{
    ResetInputAxes();
}

Vector3f Input_get_mousePosition()
{
    const Vector2f position = ReadInput<Vector2f>([](const InputManager& input) { return input.GetMousePosition(); });
    return Vector3f(position.x, position.y, 0.0f);
}

bool Input_get_anyKey()
{
    return ReadInput<bool>([](const InputManager& input) { return input.GetAnyKey(); });
}

bool Input_get_anyKeyDown()
{
    return ReadInput<bool>([](const InputManager& input) { return input.GetAnyKeyDown(); });
}

MonoString* Input_get_inputString()
{
    return Scripting::StringToManaged(
        ReadInput<std::string>([](const InputManager& input) { return input.GetInputString(); }));
}

MonoString* Input_get_compositionString()
{
    return Scripting::StringToManaged(
        ReadInput<std::string>([](const InputManager& input) { return input.GetCompositionString(); }));
}

int Input_get_imeCompositionMode()
{
    return ReadInput<int>([](const InputManager& input) { return int(input.GetIMECompositionMode()); });
}

void Input_set_imeCompositionMode(int mode)
{
    WriteInput([mode](InputManager& input) { input.SetIMECompositionMode(IMECompositionMode(mode)); });
}

bool Input_get_imeIsSelected()
{
    return ReadInput<bool>([](const InputManager& input) { return input.GetIMEIsSelected(); });
}

void Input_INTERNAL_get_compositionCursorPos(Vector2f* position)
{
    *position = ReadInput<Vector2f>([](const InputManager& input) { return input.GetCompositionCursorPos(); });
}

void Input_INTERNAL_set_compositionCursorPos(const Vector2f* position)
{
    const Vector2f value = *position;
    WriteInput([value](InputManager& input) { input.SetCompositionCursorPos(value); });
}

bool Input_get_eatKeyPressOnTextFieldFocus()
{
    return ReadInput<bool>([](const InputManager& input) { return input.GetEatKeyPressOnTextFieldFocus(); });
}

void Input_set_eatKeyPressOnTextFieldFocus(bool eat)
{
    WriteInput([eat](InputManager& input) { input.SetEatKeyPressOnTextFieldFocus(eat); });
}

bool Input_get_simulateMouseWithTouches()
{
    return ReadInput<bool>([](const InputManager& input) { return input.GetSimulateMouseWithTouches(); });
}

void Input_set_simulateMouseWithTouches(bool simulate)
{
    WriteInput([simulate](InputManager& input) { input.SetSimulateMouseWithTouches(simulate); });
}

bool Input_get_mousePresent() { return true; }
Vector3f Input_get_acceleration() { return Vector3f(0.0f, 0.0f, 0.0f); }
int Input_get_accelerationEventCount() { return 0; }
int Input_get_touchCount() { return 0; }

// There are never any events or touches, so every index is out of bounds.
AccelerationEventRecord Input_GetAccelerationEvent(int)
{
    Scripting::RaiseKavioException("Index out of bounds.");
    return AccelerationEventRecord{};
}

TouchRecord Input_GetTouch(int)
{
    Scripting::RaiseKavioException("Index out of bounds.");
    return TouchRecord{};
}

// Gyroscope: the index the managed class passes is ignored.
Vector3f Gyroscope_ZeroVector(int) { return InputManager::GetGyroscopeVector(); }
Quaternionf Gyroscope_attitude_Internal(int) { return InputManager::GetAttitude(); }
bool Gyroscope_getEnabled_Internal(int) { return false; }
void Gyroscope_setEnabled_Internal(int, bool) {}
float Gyroscope_getUpdateInterval_Internal(int) { return 0.0f; }
void Gyroscope_setUpdateInterval_Internal(int, float) {}

// Compass and LocationService are instance members of their managed classes;
// the receiver stands for the one absent device and is not looked at.
float Compass_get_magneticHeading(MonoObject*) { return InputManager::GetCompass().magneticHeading; }
float Compass_get_trueHeading(MonoObject*) { return InputManager::GetCompass().trueHeading; }
float Compass_get_headingAccuracy(MonoObject*) { return InputManager::GetCompass().headingAccuracy; }
Vector3f Compass_get_rawVector(MonoObject*) { return InputManager::GetCompass().rawVector; }
double Compass_get_timestamp(MonoObject*) { return InputManager::GetCompass().timestamp; }
bool Compass_get_enabled(MonoObject*) { return false; }
void Compass_set_enabled(MonoObject*, bool) {}

bool LocationService_get_isEnabledByUser(MonoObject*) { return true; }
int LocationService_get_status(MonoObject*) { return 0; } // stopped
void LocationService_StartOrStop(MonoObject*) {}
void LocationService_Start(MonoObject*, float, float) {}
LocationReading LocationService_get_lastData(MonoObject*)
{
    PrintToLog("%s", "Location service updates are not enabled. Check Handheld.locationServiceStatus before "
                     "querying last location.\n");
    return InputManager::GetLocation();
}

const char* const kNames[] = {
    "KavioEngine.Gyroscope::rotationRate_Internal",
    "KavioEngine.Gyroscope::rotationRateUnbiased_Internal",
    "KavioEngine.Gyroscope::gravity_Internal",
    "KavioEngine.Gyroscope::userAcceleration_Internal",
    "KavioEngine.Gyroscope::attitude_Internal",
    "KavioEngine.Gyroscope::getEnabled_Internal",
    "KavioEngine.Gyroscope::setEnabled_Internal",
    "KavioEngine.Gyroscope::getUpdateInterval_Internal",
    "KavioEngine.Gyroscope::setUpdateInterval_Internal",
    "KavioEngine.LocationService::get_isEnabledByUser",
    "KavioEngine.LocationService::get_status",
    "KavioEngine.LocationService::get_lastData",
    "KavioEngine.LocationService::Start",
    "KavioEngine.LocationService::Stop",
    "KavioEngine.Compass::get_magneticHeading",
    "KavioEngine.Compass::get_trueHeading",
    "KavioEngine.Compass::get_headingAccuracy",
    "KavioEngine.Compass::get_rawVector",
    "KavioEngine.Compass::get_timestamp",
    "KavioEngine.Compass::get_enabled",
    "KavioEngine.Compass::set_enabled",
    "KavioEngine.Input::mainGyroIndex_Internal",
    "KavioEngine.Input::GetKeyInt",
    "KavioEngine.Input::GetKeyString",
    "KavioEngine.Input::GetKeyUpInt",
    "KavioEngine.Input::GetKeyUpString",
    "KavioEngine.Input::GetKeyDownInt",
    "KavioEngine.Input::GetKeyDownString",
    "KavioEngine.Input::GetAxis",
    "KavioEngine.Input::GetAxisRaw",
    "KavioEngine.Input::GetButton",
    "KavioEngine.Input::get_compensateSensors",
    "KavioEngine.Input::set_compensateSensors",
    "KavioEngine.Input::get_isGyroAvailable",
    "KavioEngine.Input::GetButtonDown",
    "KavioEngine.Input::GetButtonUp",
    "KavioEngine.Input::GetMouseButton",
    "KavioEngine.Input::GetMouseButtonDown",
    "KavioEngine.Input::GetMouseButtonUp",
    "KavioEngine.Input::ResetInputAxes",
    "KavioEngine.Input::GetJoystickNames",
    "KavioEngine.Input::get_mousePosition",
    "KavioEngine.Input::get_mousePresent",
    "KavioEngine.Input::get_simulateMouseWithTouches",
    "KavioEngine.Input::set_simulateMouseWithTouches",
    "KavioEngine.Input::get_anyKey",
    "KavioEngine.Input::get_anyKeyDown",
    "KavioEngine.Input::get_inputString",
    "KavioEngine.Input::get_acceleration",
    "KavioEngine.Input::GetAccelerationEvent",
    "KavioEngine.Input::get_accelerationEventCount",
    "KavioEngine.Input::GetTouch",
    "KavioEngine.Input::get_touchCount",
    "KavioEngine.Input::get_eatKeyPressOnTextFieldFocus",
    "KavioEngine.Input::set_eatKeyPressOnTextFieldFocus",
    "KavioEngine.Input::get_multiTouchEnabled",
    "KavioEngine.Input::set_multiTouchEnabled",
    "KavioEngine.Input::get_deviceOrientation",
    "KavioEngine.Input::get_imeCompositionMode",
    "KavioEngine.Input::set_imeCompositionMode",
    "KavioEngine.Input::get_compositionString",
    "KavioEngine.Input::get_imeIsSelected",
    "KavioEngine.Input::INTERNAL_get_compositionCursorPos",
    "KavioEngine.Input::INTERNAL_set_compositionCursorPos",
    nullptr,
};

const void* const kFunctions[] = {
    reinterpret_cast<const void*>(&Gyroscope_ZeroVector),
    reinterpret_cast<const void*>(&Gyroscope_ZeroVector),
    reinterpret_cast<const void*>(&Gyroscope_ZeroVector),
    reinterpret_cast<const void*>(&Gyroscope_ZeroVector),
    reinterpret_cast<const void*>(&Gyroscope_attitude_Internal),
    reinterpret_cast<const void*>(&Gyroscope_getEnabled_Internal),
    reinterpret_cast<const void*>(&Gyroscope_setEnabled_Internal),
    reinterpret_cast<const void*>(&Gyroscope_getUpdateInterval_Internal),
    reinterpret_cast<const void*>(&Gyroscope_setUpdateInterval_Internal),
    reinterpret_cast<const void*>(&LocationService_get_isEnabledByUser),
    reinterpret_cast<const void*>(&LocationService_get_status),
    reinterpret_cast<const void*>(&LocationService_get_lastData),
    reinterpret_cast<const void*>(&LocationService_Start),
    reinterpret_cast<const void*>(&LocationService_StartOrStop),
    reinterpret_cast<const void*>(&Compass_get_magneticHeading),
    reinterpret_cast<const void*>(&Compass_get_trueHeading),
    reinterpret_cast<const void*>(&Compass_get_headingAccuracy),
    reinterpret_cast<const void*>(&Compass_get_rawVector),
    reinterpret_cast<const void*>(&Compass_get_timestamp),
    reinterpret_cast<const void*>(&Compass_get_enabled),
    reinterpret_cast<const void*>(&Compass_set_enabled),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Input_GetKeyInt),
    reinterpret_cast<const void*>(&Input_GetKeyString),
    reinterpret_cast<const void*>(&Input_GetKeyUpInt),
    reinterpret_cast<const void*>(&Input_GetKeyUpString),
    reinterpret_cast<const void*>(&Input_GetKeyDownInt),
    reinterpret_cast<const void*>(&Input_GetKeyDownString),
    reinterpret_cast<const void*>(&Input_GetAxis),
    reinterpret_cast<const void*>(&Input_GetAxisRaw),
    reinterpret_cast<const void*>(&Input_GetButton),
    reinterpret_cast<const void*>(&Scripting::ReturnFalse),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    reinterpret_cast<const void*>(&Scripting::ReturnFalse),
    reinterpret_cast<const void*>(&Input_GetButtonDown),
    reinterpret_cast<const void*>(&Input_GetButtonUp),
    reinterpret_cast<const void*>(&Input_GetMouseButton),
    reinterpret_cast<const void*>(&Input_GetMouseButtonDown),
    reinterpret_cast<const void*>(&Input_GetMouseButtonUp),
    reinterpret_cast<const void*>(&Input_ResetInputAxes),
    reinterpret_cast<const void*>(&Input_GetJoystickNames),
    reinterpret_cast<const void*>(&Input_get_mousePosition),
    reinterpret_cast<const void*>(&Input_get_mousePresent),
    reinterpret_cast<const void*>(&Input_get_simulateMouseWithTouches),
    reinterpret_cast<const void*>(&Input_set_simulateMouseWithTouches),
    reinterpret_cast<const void*>(&Input_get_anyKey),
    reinterpret_cast<const void*>(&Input_get_anyKeyDown),
    reinterpret_cast<const void*>(&Input_get_inputString),
    reinterpret_cast<const void*>(&Input_get_acceleration),
    reinterpret_cast<const void*>(&Input_GetAccelerationEvent),
    reinterpret_cast<const void*>(&Input_get_accelerationEventCount),
    reinterpret_cast<const void*>(&Input_GetTouch),
    reinterpret_cast<const void*>(&Input_get_touchCount),
    reinterpret_cast<const void*>(&Input_get_eatKeyPressOnTextFieldFocus),
    reinterpret_cast<const void*>(&Input_set_eatKeyPressOnTextFieldFocus),
    reinterpret_cast<const void*>(&Scripting::ReturnFalse),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Input_get_imeCompositionMode),
    reinterpret_cast<const void*>(&Input_set_imeCompositionMode),
    reinterpret_cast<const void*>(&Input_get_compositionString),
    reinterpret_cast<const void*>(&Input_get_imeIsSelected),
    reinterpret_cast<const void*>(&Input_INTERNAL_get_compositionCursorPos),
    reinterpret_cast<const void*>(&Input_INTERNAL_set_compositionCursorPos),
    nullptr,
};

static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]),
              "each name pairs with one function");
} // namespace KavioEngineInputBindings

void RegisterBindingUnit_KavioEngineInput()
{
    RegisterBindingUnit(KavioEngineInputBindings::kNames, KavioEngineInputBindings::kFunctions);
}
