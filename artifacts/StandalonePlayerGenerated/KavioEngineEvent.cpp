// The internal calls of Event.
//
// A managed Event is a pointer wrapper around one native event record,
// which its Init or InitCopy makes (and Cleanup frees) or which it borrows
// from the GUI (InitPtr). Only records the runtime made and still holds are
// accepted behind a wrapper or passed in as a pointer: any other address
// raises NullReferenceException "GetRef", as a missing record does. Values
// are stored unchecked. Main thread (Cleanup also on the collector's
// finalizer thread).

#include <cstring>

#include "Runtime/Core/GameObjects/EngineUtility.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Mono/Serialization/LiveScriptValues.h"
#include "Runtime/Platform/Windows/Input/InputEvents.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"
#include "artifacts/StandalonePlayerGenerated/GUIBindingSupport.h"

// Everything of a unit lives in its own namespace: the units are compiled
// together in unity builds.
namespace KavioEngineEventBindings
{
using GUIBindings::GetEventReceiver;

// Use stores this value over an event's type; the number has to agree with the GUI's own value for
// a used event.
constexpr int kEventUsed = 12;

// There is no source to copy here, so NewEvent gets null. The wrapper owns the new record until
// Cleanup frees it.
void Init(MonoObject* self)
{
    Scripting::SetWrapperPointer(self, GUIBindings::NewEvent(nullptr));
}

// Makes a second record from the one behind `other`, so later changes to either event do not show
// in the other. If `other` has no accepted record, the lookup raises and the wrapper of `self`
// stays as it was.
void InitCopy(MonoObject* self, MonoObject* other)
{
    if (Event* source = GetEventReceiver(other))
        Scripting::SetWrapperPointer(self, GUIBindings::NewEvent(source));
}

// Stores the given address itself, not a copy: this wrapper and whoever else holds the record see
// each other's changes. A rejected pointer leaves the wrapper as it was.
void InitPtr(MonoObject* self, void* pointer)
{
    if (Event* event = GUIBindings::GetEventArgument(pointer))
        Scripting::SetWrapperPointer(self, event);
}

// Reads the wrapper's pointer directly instead of through GetEventReceiver, whose lookup raises
// when there is no record; a finalizer may well meet a wrapper that never got one.
void Cleanup(MonoObject* self)
{
    GUIBindings::DeleteEvent(Scripting::GetWrapperPointer(self));
    // Clearing the pointer keeps later calls on this wrapper from finding the old address, and
    // makes a repeated Cleanup pass null.
    Scripting::SetWrapperPointer(self, nullptr);
}

// Defines a getter that returns the expression converted to `type`, or that type's zero value when
// the receiver lookup fails. The expression refers to the local `event`, so that name is part of
// the macro's contract.
#define EVENT_GETTER(name, type, expression)                                                                           \
    type name(MonoObject* self)                                                                                        \
    {                                                                                                                  \
        Event* event = GetEventReceiver(self);                                                                         \
        return event ? type(expression) : type();                                                                      \
    }
// Defines a function whose statement may use `event` and `value` and runs when the receiver is
// accepted; otherwise nothing is written.
#define EVENT_SETTER(name, type, statement)                                                                            \
    void name(MonoObject* self, type value)                                                                            \
    {                                                                                                                  \
        if (Event* event = GetEventReceiver(self))                                                                     \
            statement;                                                                                                 \
    }

// The character and key code setters take an int and keep its low 16 bits: 0x10041 is stored as
// 0x0041. The two mouse getters at the end use the setter macro because their result goes out
// through a pointer; without a record the caller's vector keeps its old contents.
EVENT_GETTER(get_button, int, event->button)
EVENT_SETTER(set_button, int, event->button = value)
EVENT_GETTER(get_modifiers, int, event->modifiers)
EVENT_SETTER(set_modifiers, int, event->modifiers = value)
EVENT_GETTER(get_pressure, float, event->pressure)
EVENT_SETTER(set_pressure, float, event->pressure = value)
EVENT_GETTER(get_clickCount, int, event->clickCount)
EVENT_SETTER(set_clickCount, int, event->clickCount = value)
EVENT_GETTER(get_character, uint16_t, event->character)
EVENT_SETTER(set_character, int, event->character = uint16_t(value))
EVENT_GETTER(get_keyCode, int, event->keycode)
EVENT_SETTER(set_keyCode, int, event->keycode = uint16_t(value))
EVENT_SETTER(Internal_GetMousePosition, Vector2f*, *value = event->mousePosition)
EVENT_SETTER(Internal_GetMouseDelta, Vector2f*, *value = event->delta)

#undef EVENT_GETTER
#undef EVENT_SETTER

void INTERNAL_CALL_Internal_SetMousePosition(MonoObject* self, const Vector2f* value)
{
    // The vector comes in by address and its value is copied into the record, so the caller's
    // storage is not needed after the call.
    if (Event* event = GetEventReceiver(self))
        event->mousePosition = *value;
}

void INTERNAL_CALL_Internal_SetMouseDelta(MonoObject* self, const Vector2f* value)
{
    if (Event* event = GetEventReceiver(self))
        event->delta = *value;
}

MonoString* get_commandName(MonoObject* self)
{
    // A failed lookup gives a null string, while a record without a command gives an empty one, so
    // scripts can compare the name without a null check.
    Event* event = GetEventReceiver(self);
    if (!event)
        return nullptr;
    return Scripting::StdStringToManaged(event->commandString ? event->commandString : "");
}

void set_commandName(MonoObject* self, MonoString* name)
{
    // The name is converted before the receiver is looked up, so the conversion runs even for an
    // event without a record.
    const std::string text = Scripting::ToStdString(name);
    if (Event* event = GetEventReceiver(self))
        event->SetCommandString(text.c_str());
}

// Marks the wrapper's own record. The GUI notices this when that record is the one its state
// currently points at.
void Use(MonoObject* self)
{
    if (Event* event = GetEventReceiver(self))
        event->type = kEventUsed;
}

// The GUI state's current event, pointed at the given record while `read`
// runs: the filters read the state's enabled flag, clip and hot control with
// the record's type.
template <class Read>
int WithCurrentEvent(Event& event, Read read)
{
    ImmediateGUIState& state = GUIBindings::GetGUIState();
    // The accessor returns a reference, so its address is kept in order to put the same record
    // back afterwards.
    Event* saved = &state.GetCurrentEvent();
    state.SetCurrentEvent(&event);
    const int type = read(state);
    // Must come after `read`, which works on the current event. Without it the GUI would go on
    // reading the script's record after a mere type query.
    state.SetCurrentEvent(saved);
    return type;
}

// The type as the GUI state filters it, which can differ from the stored one that get_rawType
// reads. Returns 0 without a record.
int get_type(MonoObject* self)
{
    Event* event = GetEventReceiver(self);
    return event ? WithCurrentEvent(*event, [](ImmediateGUIState& state) { return state.GetFilteredEventType(); }) : 0;
}

// Same route as get_type, but the filter also takes the control's id into account. The swap of the
// current event ends before the result is returned.
int GetTypeForControl(MonoObject* self, int controlID)
{
    Event* event = GetEventReceiver(self);
    return event ? WithCurrentEvent(*event, [controlID](ImmediateGUIState& state)
                                    { return state.GetEventTypeForControl(controlID); })
                 : 0;
}

// The GUI reads the given record from now on (a script's event made
// current).
void Internal_SetNativeEvent(void* pointer)
{
    // Unlike WithCurrentEvent, nothing is saved or restored: the state keeps pointing at this
    // record until another one is set, so the record has to stay alive that long.
    if (Event* event = GUIBindings::GetEventArgument(pointer))
        GUIBindings::GetGUIState().SetCurrentEvent(event);
}

bool PopEvent(MonoObject* self)
{
    Event* event = GetEventReceiver(self);
    // The receiver is tested first, so a wrapper without a record takes nothing off the queue. Pop
    // fills the wrapper's existing record; no new one is made.
    return event && GetInputEventQueue().Pop(*event);
}

// Entry i here belongs to entry i of kFunctions, and a null ends both lists. Insert, remove or
// move entries in both arrays at the same position.
const char* const kNames[] = {
    "KavioEngine.Event::Init",
    "KavioEngine.Event::Cleanup",
    "KavioEngine.Event::InitCopy",
    "KavioEngine.Event::InitPtr",
    "KavioEngine.Event::get_rawType",
    "KavioEngine.Event::get_type",
    "KavioEngine.Event::set_type",
    "KavioEngine.Event::GetTypeForControl",
    "KavioEngine.Event::Internal_SetNativeEvent",
    "KavioEngine.Event::Internal_GetMousePosition",
    "KavioEngine.Event::INTERNAL_CALL_Internal_SetMousePosition",
    "KavioEngine.Event::Internal_GetMouseDelta",
    "KavioEngine.Event::INTERNAL_CALL_Internal_SetMouseDelta",
    "KavioEngine.Event::get_button",
    "KavioEngine.Event::set_button",
    "KavioEngine.Event::get_modifiers",
    "KavioEngine.Event::set_modifiers",
    "KavioEngine.Event::get_pressure",
    "KavioEngine.Event::set_pressure",
    "KavioEngine.Event::get_clickCount",
    "KavioEngine.Event::set_clickCount",
    "KavioEngine.Event::get_character",
    "KavioEngine.Event::set_character",
    "KavioEngine.Event::get_commandName",
    "KavioEngine.Event::set_commandName",
    "KavioEngine.Event::get_keyCode",
    "KavioEngine.Event::set_keyCode",
    "KavioEngine.Event::Use",
    "KavioEngine.Event::PopEvent",
    nullptr,
};

// Entries 4 and 6, get_rawType and set_type, use shared helpers that work on the first int of the
// record, so the type must stay the first field of Event.
const void* const kFunctions[] = {
    reinterpret_cast<const void*>(&Init),
    reinterpret_cast<const void*>(&Cleanup),
    reinterpret_cast<const void*>(&InitCopy),
    reinterpret_cast<const void*>(&InitPtr),
    reinterpret_cast<const void*>(&GUIBindings::GetFirstInt),
    reinterpret_cast<const void*>(&get_type),
    reinterpret_cast<const void*>(&GUIBindings::SetFirstInt),
    reinterpret_cast<const void*>(&GetTypeForControl),
    reinterpret_cast<const void*>(&Internal_SetNativeEvent),
    reinterpret_cast<const void*>(&Internal_GetMousePosition),
    reinterpret_cast<const void*>(&INTERNAL_CALL_Internal_SetMousePosition),
    reinterpret_cast<const void*>(&Internal_GetMouseDelta),
    reinterpret_cast<const void*>(&INTERNAL_CALL_Internal_SetMouseDelta),
    reinterpret_cast<const void*>(&get_button),
    reinterpret_cast<const void*>(&set_button),
    reinterpret_cast<const void*>(&get_modifiers),
    reinterpret_cast<const void*>(&set_modifiers),
    reinterpret_cast<const void*>(&get_pressure),
    reinterpret_cast<const void*>(&set_pressure),
    reinterpret_cast<const void*>(&get_clickCount),
    reinterpret_cast<const void*>(&set_clickCount),
    reinterpret_cast<const void*>(&get_character),
    reinterpret_cast<const void*>(&set_character),
    reinterpret_cast<const void*>(&get_commandName),
    reinterpret_cast<const void*>(&set_commandName),
    reinterpret_cast<const void*>(&get_keyCode),
    reinterpret_cast<const void*>(&set_keyCode),
    reinterpret_cast<const void*>(&Use),
    reinterpret_cast<const void*>(&PopEvent),
    nullptr,
};

// Compares lengths only, 30 entries each with the terminator. Two swapped functions still compile
// and would be bound to the wrong names.
static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]),
              "each name pairs with one function");
} // namespace KavioEngineEventBindings

// Stands outside the unit's namespace, and its name carries the unit's name, so that it stays
// unique in a unity build.
void RegisterBindingUnit_KavioEngineEvent()
{
    RegisterBindingUnit(KavioEngineEventBindings::kNames, KavioEngineEventBindings::kFunctions);
}
