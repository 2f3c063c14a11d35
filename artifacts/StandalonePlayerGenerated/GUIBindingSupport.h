#pragma once

// What the GUI units share (GUI, GUIUtility, GUIClip, GUIStyle and its
// states and offsets, Event): the native values behind their pointer
// wrappers, accepted only when the runtime made them and still holds them
// (LiveScriptValues.h), and the shared bodies that read and write the first
// ints of such a value.
//
// Main thread, inside a binding (the Cleanup bodies also on the collector's
// finalizer thread).

#include "Runtime/Core/GameObjects/EngineUtility.h"
#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Mono/Serialization/GUIStyleValue.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"

namespace GUIBindings
{
// Raises NullReferenceException "GetRef" (kept out of line, so that the
// checks below inline into every control call with only the test).
[[gnu::cold]] void RaiseGetRef();

// A value of kind V behind a pointer wrapper: a null wrapper, a null pointer
// or an address the runtime does not hold as a V raises
// NullReferenceException "GetRef" and answers null.
template <class V>
__attribute__((always_inline)) inline V* GetValueReceiver(MonoObject* wrapper)
{
    void* value = Scripting::GetWrapperPointer(wrapper);
    if (!IsLiveScriptValueOf<V>(value)) [[unlikely]]
    {
        RaiseGetRef();
        return nullptr;
    }
    return static_cast<V*>(value);
}
// The same for a pointer passed as an argument.
template <class V>
V* GetValueArgument(void* value)
{
    if (!IsLiveScriptValueOf<V>(value))
    {
        Scripting::RaiseNullExceptionFormatted("GetRef");
        return nullptr;
    }
    return static_cast<V*>(value);
}

// ---- events ---------------------------------------------------------------------

// A new event record the runtime holds until DeleteEvent: a copy of
// `source`, or a new event (type Ignore) for null.
Event* NewEvent(const Event* source);
// Frees an event NewEvent made (the GUI stops reading it first); nothing for
// any other address.
void DeleteEvent(void* event);
Event* GetEventReceiver(MonoObject* wrapper);
// An event record given by address: one NewEvent made, or the record the GUI
// reads now.
Event* GetEventArgument(void* event);

// ---- GUI content and styles --------------------------------------------------------

// GetTempGUIContent: a managed GUIContent's text, tooltip and image in the
// shared native content every call reuses (a null content gives an empty
// one). The second is the prefix label's, for the calls that need two.
const GUIContent& GetTempGUIContent(MonoObject* content);
const GUIContent& GetSecondTempGUIContent(MonoObject* content);
// The content of a button, toggle or label: filled as GetTempGUIContent's
// when the control reads it (ControlsReadContent); on any other event only a
// null content is warned about and the shared content is handed over unread,
// so a mouse move over many controls converts nothing.
// Inline for the common case (a content on an event that leaves it unread);
// the rest, warning included, in GetControlContentSlow.
extern const GUIContent g_UnreadControlContent;
const GUIContent& GetControlContentSlow(const ImmediateGUIState& state, MonoObject* content);
inline const GUIContent& GetControlContent(const ImmediateGUIState& state, MonoObject* content)
{
    if (content && !ControlsReadContent(state)) [[likely]]
        return g_UnreadControlContent;
    return GetControlContentSlow(state, content);
}

// The native style behind a managed GUIStyle argument ("GetRef" for a null
// or dead one).
inline GUIStyle* GetStyleArgument(MonoObject* style)
{
    return GetValueReceiver<GUIStyle>(style);
}

// The GUI state every GUI call works on (made on first use).
inline ImmediateGUIState& GetGUIState()
{
    return GetImmediateGUIState();
}

// ---- shared bodies ------------------------------------------------------------------

// The first and second int of a live offset or event behind a pointer
// wrapper (RectOffset's left and right, Event's type); "GetRef" without one.
int GetFirstInt(MonoObject* wrapper);
void SetFirstInt(MonoObject* wrapper, int value);
int GetSecondInt(MonoObject* wrapper);

// Installs the GUI's managed hooks ("Internal_MakeMasterEventCurrent" of
// Event before every dispatched event). Part of installing the bindings.
void InstallGUIHooks();
} // namespace GUIBindings
