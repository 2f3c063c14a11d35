#include "artifacts/StandalonePlayerGenerated/GUIBindingSupport.h"

#include <cstring>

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
} // namespace

Event* NewEvent(const Event* source)
{
    return source ? NewLiveScriptValueCopy<Event>(*source) : NewLiveScriptValue<Event>();
}

void DeleteEvent(void* event)
{
    if (!IsLiveScriptValueOf<Event>(event))
        return;
    DestroyLiveScriptValue(event);
}

Event* GetEventReceiver(MonoObject* wrapper)
{
    return GetValueReceiver<Event>(wrapper);
}

Event* GetEventArgument(void* event)
{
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
