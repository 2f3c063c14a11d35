// The internal calls of Object.

#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Mono/CloneObject.h"
#include "Runtime/Mono/ScriptingObjectUtilities.h"
#include "Runtime/Player/LevelLoading.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"

// Everything of a unit lives in its own namespace: the units are compiled
// together in unity builds.
namespace KavioEngineObjectBindings
{
// Strings cross as managed copies: the name is turned into a new MonoString on each call. A
// receiver that does not resolve gives null to the caller, with the exception already raised by
// GetReceiver.
MonoString* Object_get_name(MonoObject* self)
{
    Object* object = Scripting::GetReceiver<Object>(self);
    return object ? Scripting::StdStringToManaged(object->GetName()) : nullptr;
}

// The temporary std::string made from the managed name lives until the end of the SetName
// statement, so the c_str() pointer is valid for that call and no longer.
void Object_set_name(MonoObject* self, MonoString* name)
{
    if (Object* object = Scripting::GetReceiver<Object>(self))
        object->SetName(Scripting::ToStdString(name).c_str());
}

// Returns 0 when the receiver is missing. That is also a possible flags value, so the raised
// exception is what tells the two apart.
int Object_get_hideFlags(MonoObject* self)
{
    Object* object = Scripting::GetReceiver<Object>(self);
    return object ? object->GetHideFlags() : 0;
}

void Object_set_hideFlags(MonoObject* self, int flags)
{
    if (Object* object = Scripting::GetReceiver<Object>(self))
        object->SetHideFlags(flags);
}

// "null", or the name and the managed class ("KavioEngine.Transform"; a
// script object shows its script class).
MonoString* Object_ToString(MonoObject* self)
{
    // GetObjectArgument is used here instead of GetReceiver, so that a destroyed object prints as
    // text and does not raise.
    Object* object = Scripting::GetObjectArgument<Object>(self);
    if (!object)
        return Scripting::StdStringToManaged("null");
    // The class is taken from the managed wrapper, not from the native object; this is how a
    // script object shows its own class.
    MonoClass* klass = KAVIO_RUNTIME.mono_object_get_class(self);
    const std::string nameSpace = KAVIO_RUNTIME.mono_class_get_namespace(klass);
    // A class in the global namespace has an empty namespace string and must not get a leading
    // dot. With namespace KavioEngine, class Transform and an object named Cube, the result of the
    // method is "Cube (KavioEngine.Transform)".
    const std::string className = (nameSpace.empty() ? "" : nameSpace + ".") + KAVIO_RUNTIME.mono_class_get_name(klass);
    return Scripting::StringToManaged(std::string(object->GetName()) + " (" + className + ")");
}

// Both sides go on as raw wrappers, without being resolved here, because a comparison has to
// accept null and destroyed objects on either side.
bool Object_CompareBaseObjectsInternal(MonoObject* a, MonoObject* b)
{
    return Scripting::CompareBaseObjects(a, b);
}

// Destroy and DestroyObject accept null and destroyed objects.
void Object_Destroy(MonoObject* object, float delay)
{
    // No Object pointer is resolved here: the reference goes on together with the delay.
    Scripting::DestroyObjectFromScripting(Scripting::GetReferenceArgument(object), delay);
}

// The second argument (allow destroying assets) is not used: assets are
// destroyed like any other object.
void Object_DestroyImmediate(MonoObject* object, bool)
{
    DestroyObjectChecked(Scripting::GetObjectArgument<Object>(object));
}

void Object_DontDestroyOnLoad(MonoObject* target)
{
    // A null or destroyed target is skipped without an exception, unlike in the calls that use
    // GetReceiver.
    if (Object* object = Scripting::GetObjectArgument<Object>(target))
        DontDestroyOnLoad(object);
}

MonoObject* Object_Internal_CloneSingle(MonoObject* data)
{
    // The source is an argument of the managed call but is resolved like a receiver, so cloning a
    // missing object raises instead of quietly giving null.
    Object* source = Scripting::GetReceiver<Object>(data);
    return source ? Scripting::ScriptingWrapperFor(CloneObject(*source)) : nullptr;
}

// The structs come by address and are read only after the source has resolved.
MonoObject* Object_INTERNAL_CALL_Internal_InstantiateSingle(MonoObject* data, const Vector3f* position,
                                                            const Quaternionf* rotation)
{
    Object* source = Scripting::GetReceiver<Object>(data);
    return source ? Scripting::ScriptingWrapperFor(InstantiateObject(*source, *position, *rotation)) : nullptr;
}

MonoArray* Object_FindObjectsOfType(MonoReflectionType* type)
{
    return Scripting::FindAllObjectsOfType(type, Scripting::kFindSceneObjects);
}

MonoArray* Object_FindObjectsOfTypeIncludingAssets(MonoReflectionType* type)
{
    return Scripting::FindAllObjectsOfType(type, Scripting::kFindIncludingAssets);
}

// The position in this list is the key: entry i is bound to entry i of kFunctions, and the closing
// null ends both. The strings have Mono's internal call form, namespace.class::method, so renaming
// a managed method needs the same change here.
const char* const kNames[] = {
    "KavioEngine.Object::get_name",
    "KavioEngine.Object::set_name",
    "KavioEngine.Object::get_hideFlags",
    "KavioEngine.Object::set_hideFlags",
    "KavioEngine.Object::ToString",
    "KavioEngine.Object::CompareBaseObjectsInternal",
    "KavioEngine.Object::Destroy",
    "KavioEngine.Object::DestroyObject",
    "KavioEngine.Object::DestroyImmediate",
    "KavioEngine.Object::DontDestroyOnLoad",
    "KavioEngine.Object::Internal_CloneSingle",
    "KavioEngine.Object::INTERNAL_CALL_Internal_InstantiateSingle",
    "KavioEngine.Object::FindObjectsOfType",
    "KavioEngine.Object::FindSceneObjectsOfType",
    "KavioEngine.Object::FindObjectsOfTypeIncludingAssets",
    nullptr,
};

// Two functions appear twice because two managed names share them: entries 6 and 7 (Destroy,
// DestroyObject) and entries 12 and 13 (FindObjectsOfType, FindSceneObjectsOfType). The casts drop
// the signatures, so the compiler cannot notice a function whose parameters differ from its
// managed declaration.
const void* const kFunctions[] = {
    reinterpret_cast<const void*>(&Object_get_name),
    reinterpret_cast<const void*>(&Object_set_name),
    reinterpret_cast<const void*>(&Object_get_hideFlags),
    reinterpret_cast<const void*>(&Object_set_hideFlags),
    reinterpret_cast<const void*>(&Object_ToString),
    reinterpret_cast<const void*>(&Object_CompareBaseObjectsInternal),
    reinterpret_cast<const void*>(&Object_Destroy),
    reinterpret_cast<const void*>(&Object_Destroy),
    reinterpret_cast<const void*>(&Object_DestroyImmediate),
    reinterpret_cast<const void*>(&Object_DontDestroyOnLoad),
    reinterpret_cast<const void*>(&Object_Internal_CloneSingle),
    reinterpret_cast<const void*>(&Object_INTERNAL_CALL_Internal_InstantiateSingle),
    reinterpret_cast<const void*>(&Object_FindObjectsOfType),
    reinterpret_cast<const void*>(&Object_FindObjectsOfType),
    reinterpret_cast<const void*>(&Object_FindObjectsOfTypeIncludingAssets),
    nullptr,
};

// This catches an entry added to one list only. Two swapped entries still pass, so the order has
// to be kept by hand.
static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]),
              "each name pairs with one function");
} // namespace KavioEngineObjectBindings

void RegisterBindingUnit_KavioEngineObject()
{
    RegisterBindingUnit(KavioEngineObjectBindings::kNames, KavioEngineObjectBindings::kFunctions);
}
