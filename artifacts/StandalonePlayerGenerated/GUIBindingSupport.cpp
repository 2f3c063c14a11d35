#include "artifacts/StandalonePlayerGenerated/GUIBindingSupport.h"

#include <cstring>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingObjectUtilities.h"
#include "Runtime/Text/UTF16String.h"

namespace GUIBindings
{
namespace
{
// A live offset or event: the kinds whose first ints the shared bodies
// serve.
int* LiveInts(MonoObject* wrapper)
{
    void* value = Scripting::GetWrapperPointer(wrapper);
    if (!IsLiveScriptValueOf<RectOffset>(value) && !IsLiveScriptValueOf<Event>(value))
    {
        Scripting::RaiseNullExceptionFormatted("GetRef");
        return nullptr;
    }
    return static_cast<int*>(value);
}

enum : int
{
    kSlotMakeMasterEventCurrent = 96,
};

// GUIContent's three fields, their offsets asked of the runtime once per
// class (-1: the class has no such field).
struct ContentFields
{
    MonoClass* klass = nullptr;
    long text = -1, image = -1, tooltip = -1;
};

long FieldOffset(MonoClass* klass, const char* name)
{
    MonoClassField* field = KAVIO_RUNTIME.mono_class_get_field_from_name(klass, name);
    return field ? long(KAVIO_RUNTIME.mono_field_get_offset(field)) : -1;
}

MonoObject* ReferenceField(MonoObject* instance, long offset)
{
    MonoObject* value = nullptr;
    if (offset >= 0)
        std::memcpy(&value, reinterpret_cast<const char*>(instance) + offset, sizeof(value));
    return value;
}

// An owned copy (the GUI's caches keep texts they are given), made again
// only when the text changed: controls mostly draw the same text every event.
void ToNativeText(MonoObject* string, UTF16String& out)
{
    MonoString* text = reinterpret_cast<MonoString*>(string);
    const int length = text ? Scripting::GetStringLength(text) : 0;
    const uint16_t* chars = text ? reinterpret_cast<const uint16_t*>(Scripting::GetStringChars(text)) : nullptr;
    if (length == 0 ? out.GetLength() == 0
                    : out.OwnsMemory() && out.GetLength() == length &&
                          std::memcmp(out.GetText(), chars, size_t(length) * sizeof(uint16_t)) == 0)
        return;
    out.CopyFrom(chars, length);
}

void WarnNullContent()
{
    WarningString("GUIContent is null. Use GUIContent.none.");
}

void FillContent(MonoObject* content, GUIContent& out)
{
    static ContentFields s_Fields;
    if (!content)
    {
        WarnNullContent();
        out.m_Text.CopyFrom(nullptr, 0);
        out.m_Tooltip.CopyFrom(nullptr, 0);
        out.m_Image = 0;
        return;
    }
    MonoClass* klass = KAVIO_RUNTIME.mono_object_get_class(content);
    if (klass != s_Fields.klass)
    {
        s_Fields.klass = klass;
        s_Fields.text = FieldOffset(klass, "m_Text");
        s_Fields.image = FieldOffset(klass, "m_Image");
        s_Fields.tooltip = FieldOffset(klass, "m_Tooltip");
    }
    ToNativeText(ReferenceField(content, s_Fields.text), out.m_Text);
    ToNativeText(ReferenceField(content, s_Fields.tooltip), out.m_Tooltip);
    MonoObject* image = ReferenceField(content, s_Fields.image);
    out.m_Image = image ? Scripting::GetInstanceIDFromWrapper(image) : 0;
}

void MakeMasterEventCurrent()
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoMethod* method = manager ? manager->GetCommonClasses().GetMethod(kSlotMakeMasterEventCurrent) : nullptr;
    if (!method)
        return;
    MonoObject* exception = nullptr;
    Scripting::RuntimeInvoke(method, nullptr, nullptr, &exception);
    if (exception)
        Scripting::LogException(exception);
}
} // namespace

const GUIContent& GetTempGUIContent(MonoObject* content)
{
    static GUIContent s_Content;
    FillContent(content, s_Content);
    return s_Content;
}

const GUIContent& GetSecondTempGUIContent(MonoObject* content)
{
    static GUIContent s_Content;
    FillContent(content, s_Content);
    return s_Content;
}

// What a control is handed on an event that leaves its content unread.
const GUIContent g_UnreadControlContent;

const GUIContent& GetControlContentSlow(const ImmediateGUIState& state, MonoObject* content)
{
    if (ControlsReadContent(state))
        return GetTempGUIContent(content);
    if (!content)
        WarnNullContent();
    return g_UnreadControlContent;
}

void RaiseGetRef()
{
    Scripting::RaiseNullExceptionFormatted("GetRef");
}

void InstallGUIHooks()
{
    SetGUIMakeMasterEventCurrentFunction(&MakeMasterEventCurrent);
}

Event* NewEvent(const Event* source)
{
    return source ? NewLiveScriptValueCopy<Event>(*source) : NewLiveScriptValue<Event>();
}

// The GUI stops reading a record that goes (the master event's, at the end).
void DeleteEvent(void* event)
{
    if (!IsLiveScriptValueOf<Event>(event))
        return;
    if (HasImmediateGUIState() && &GetImmediateGUIState().GetCurrentEvent() == event)
        GetImmediateGUIState().SetCurrentEvent(nullptr);
    DestroyLiveScriptValue(event);
}

Event* GetEventReceiver(MonoObject* wrapper)
{
    return GetValueReceiver<Event>(wrapper);
}

// The GUI's own record (the one it reads when no script event is current)
// counts as held too.
Event* GetEventArgument(void* event)
{
    if (event && HasImmediateGUIState() && &GetImmediateGUIState().GetCurrentEvent() == event)
        return static_cast<Event*>(event);
    return GetValueArgument<Event>(event);
}

int GetFirstInt(MonoObject* wrapper)
{
    const int* ints = LiveInts(wrapper);
    return ints ? ints[0] : 0;
}

void SetFirstInt(MonoObject* wrapper, int value)
{
    if (int* ints = LiveInts(wrapper))
        ints[0] = value;
}

int GetSecondInt(MonoObject* wrapper)
{
    const int* ints = LiveInts(wrapper);
    return ints ? ints[1] : 0;
}
} // namespace GUIBindings
