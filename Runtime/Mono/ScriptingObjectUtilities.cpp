/*
 * Joins managed objects to the engine's native objects: creates script objects, destroys and finds
 * objects for scripts, maps managed classes to native class ids, compares references and turns
 * exceptions into log entries. Native objects and their wrappers meet through instance ids, which
 * can be looked up again after scripts have run, where a raw pointer might be stale. A new script
 * object must get its class or script before it is reset and awakened. For exceptions, the text is
 * extracted first, then a file and line are searched in the trace, and the result goes to the log.
 */
#include "Runtime/Mono/ScriptingObjectUtilities.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "PlatformLayers/Linux/FileSystem.h"
#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/DelayedCallManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingLayout.h"
#include "Runtime/Mono/ScriptingMethodRegistry.h"
#include "Runtime/Mono/ScriptingRuntimeWrappers.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/ScriptingWrappers.h"

namespace
{
MonoClass* CommonEngineClass(int slot)
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager ? manager->GetCommonClasses().GetClass(slot) : nullptr;
}

bool IsSubclassOrSame(MonoClass* klass, MonoClass* parent)
{
    return klass && (klass == parent || Scripting::IsSubclassOf(klass, parent));
}

// The object comes without class or script. The caller sets one of them, then passes the object to
// ResetAndAwakeNewObject.
MonoBehaviour* NewScriptObject()
{
    return static_cast<MonoBehaviour*>(
        Object::Produce(ClassID::MonoBehaviour, 0, kMemBaseObject, kCreateObjectDefault));
}

void DestroyDelayedCallback(Object* object, void*)
{
    DestroyObjectChecked(object);
}

// Switching a behaviour off runs its OnDisable, which may destroy that
// behaviour, another one or the whole game object (DestroyImmediate). So
// the behaviours are noted by instance id first, and each is looked up
// again just before it is switched off.
void SwitchOffBehavioursOf(int gameObjectID)
{
    std::vector<int> behaviourIDs;
    if (Kavio::GameObject* gameObject = dynamic_cast<Kavio::GameObject*>(Object::FindByInstanceID(gameObjectID)))
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
            if (Object::IsClassDerivedFrom(gameObject->GetComponentClassIDAtIndex(i), int(ClassID::Behaviour)))
                if (Component* component = gameObject->GetComponentPtrAtIndex(i))
                    behaviourIDs.push_back(component->GetInstanceID());
    for (int id : behaviourIDs)
    {
        Object* object = Object::FindByInstanceID(id);
        if (object && object->IsDerivedFrom(int(ClassID::Behaviour)))
            static_cast<Behaviour*>(object)->SetEnabled(false);
    }
}

// The game objects of a game object's direct children, by instance id.
std::vector<int> ChildGameObjectIDs(int gameObjectID)
{
    // Ids rather than pointers, because switching off the behaviours of one child may destroy its
    // siblings before their turn.
    std::vector<int> ids;
    Kavio::GameObject* gameObject = dynamic_cast<Kavio::GameObject*>(Object::FindByInstanceID(gameObjectID));
    Transform* transform = gameObject ? gameObject->QueryTransform() : nullptr;
    for (int i = 0; transform && i < transform->GetChildCount(); ++i)
        if (Transform* child = transform->GetChildPtr(i))
            if (Kavio::GameObject* childObject = child->GetGameObjectPtr())
                ids.push_back(childObject->GetInstanceID());
    return ids;
}

// Mode 1's filter: scene objects only, in the active hierarchy; scriptable
// objects always pass.
bool PassesSceneFilter(Object& object)
{
    if (object.IsPersistent())
        return false;
    if (object.IsDerivedFrom(int(ClassID::GameObject)))
        return static_cast<Kavio::GameObject&>(object).IsActive();
    if (object.IsDerivedFrom(int(ClassID::Component)))
    {
        // A scriptable object is a MonoBehaviour natively and so counts as a component, but it
        // does not depend on a game object. Without this exception the test below would drop it
        // for having none.
        if (object.GetClassID() == int(ClassID::MonoBehaviour) &&
            static_cast<MonoBehaviour&>(object).GetScriptKind() == kScriptTypeScriptableObject)
            return true;
        Kavio::GameObject* gameObject = static_cast<Kavio::Component&>(object).GetGameObjectPtr();
        return gameObject && gameObject->IsActive();
    }
    // What is neither a game object nor a component has no place in the hierarchy, so not being
    // persistent is enough.
    return true;
}

// Alive as scripts see it: a cached pointer, or an id that names an object
// other than a script object.
bool IsAliveReference(MonoObject* reference)
{
    if (!reference)
        return false;
    if (Scripting::GetCachedPtrFromWrapper(reference))
        return true;
    Object* object = ResolveInstanceID(Scripting::GetInstanceIDFromWrapper(reference));
    // A script object without a cached pointer counts as dead even while its id still resolves.
    // For other classes a resolvable id is enough.
    return object && object->GetClassID() != int(ClassID::MonoBehaviour);
}

bool IsAbsoluteTracePath(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return true;
    // Matches a drive prefix such as "C:/". Looking for the forward slash alone suffices because
    // ParseGroup has already turned backslashes round.
    return path.size() >= 3 && path[1] == ':' && path[2] == '/';
}

// One "(at file:line" group starting at `at` (just after "(at "): the file
// runs to the first ':' on the line that is followed by a digit.
bool ParseGroup(const std::string& text, size_t at, std::string& file, int& line)
{
    // When no newline follows, find answers npos, the largest size_t, and the minimum becomes the
    // end of the text.
    const size_t lineEnd = std::min(text.find('\n', at), text.size());
    for (size_t colon = text.find(':', at); colon != std::string::npos && colon < lineEnd;
         colon = text.find(':', colon + 1))
    {
        // In "C:/Game/A.cs:12" the first colon is followed by a slash and skipped, and the second
        // is followed by 1 and taken. This keeps drive letters inside the file name.
        if (colon + 1 >= lineEnd || text[colon + 1] < '0' || text[colon + 1] > '9')
            continue;
        long long value = 0;
        for (size_t i = colon + 1; i < lineEnd && text[i] >= '0' && text[i] <= '9'; ++i)
        {
            value = value * 10 + (text[i] - '0');
            // Checked after each digit, so the value is never far above INT_MAX and the long long
            // cannot overflow. A number too large for an int rejects the whole group.
            if (value > INT_MAX)
                return false;
        }
        file.assign(text, at, colon - at);
        std::replace(file.begin(), file.end(), '\\', '/');
        line = int(value);
        return true;
    }
    return false;
}
} // namespace

namespace Scripting
{
// ---- scriptable objects -------------------------------------------------------

void ResetAndAwakeNewObject(MonoBehaviour& behaviour)
{
    behaviour.Reset();
    behaviour.ResetWithContext();
    behaviour.AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
}

MonoObject* CreateScriptableObjectFromType(MonoReflectionType* systemType)
{
    MonoClass* klass = GetClassFromReflectionType(systemType);
    if (!klass)
        return nullptr;
    MonoBehaviour* behaviour = NewScriptObject();
    if (!behaviour)
        return nullptr;
    behaviour->SetClass(klass);
    // A class that cannot be a script object (it does not derive from
    // ScriptableObject, or is abstract) gets no instance: the object would
    // stay behind unreachable, so it goes at once.
    if (!behaviour->GetInstance())
    {
        DestroyObjectChecked(behaviour);
        return nullptr;
    }
    ResetAndAwakeNewObject(*behaviour);
    return behaviour->GetInstance();
}

MonoObject* CreateScriptableObjectByName(const std::string& className)
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoScript* script = manager ? manager->FindMonoScriptByClassName(className) : nullptr;
    if (!script)
    {
        ErrorString("Instance of " + className + " couldn't be created because there is no script with that name.");
        return nullptr;
    }
    // A script whose class is not loaded has no known base class: it is
    // reported as not compiled, not as deriving from the wrong class.
    if (!script->GetClass())
    {
        ErrorString("Instance of " + className +
                    " couldn't be created. All script needs to successfully compile first!");
        return nullptr;
    }
    if (script->GetScriptType() != kScriptTypeScriptableObject)
    {
        ErrorString("Instance of " + className +
                    " couldn't be created. The the script class needs to derive from ScriptableObject.");
        return nullptr;
    }
    MonoBehaviour* behaviour = NewScriptObject();
    if (!behaviour)
        return nullptr;
    // Unlike creation from a type, the class comes in through the script asset, which the checks
    // above have shown to be loaded and of the right kind.
    behaviour->SetScript(PPtr<MonoScript>(script));
    ResetAndAwakeNewObject(*behaviour);
    return behaviour->GetInstance();
}

void CreateScriptableObjectForManagedObject(MonoObject* managedObject)
{
    // A nonzero id means the object already belongs to a native one, and binding it again would
    // give it a second.
    if (!managedObject || GetInstanceIDFromWrapper(managedObject) != 0)
        return;
    MonoClass* klass = KAVIO_RUNTIME.mono_object_get_class(managedObject);
    const std::string nameSpace = KAVIO_RUNTIME.mono_class_get_namespace(klass);
    const std::string name = KAVIO_RUNTIME.mono_class_get_name(klass);
    WarningString(nameSpace + (nameSpace.empty() ? "" : ".") + name +
                  " must be instantiated using the ScriptableObject.CreateInstance method instead of new " + name +
                  ".");
    MonoBehaviour* behaviour = NewScriptObject();
    if (!behaviour)
        return;
    // Passes the object the script made with new, so the native side is joined to that one and the
    // caller's reference stays the one in use.
    behaviour->SetClass(klass, managedObject);
    ResetAndAwakeNewObject(*behaviour);
}

// ---- destruction --------------------------------------------------------------

void DestroyObjectDelayed(Object* object, float delay)
{
    CallDelayed(DestroyDelayedCallback, object, delay, nullptr, 0.0f, nullptr, 3);
}

void DestroyObjectFromScripting(Object* object, float delay)
{
    if (!IsApplicationPlaying())
        ErrorString("Destroy may not be called from edit mode! Use DestroyImmediate instead.\nAlso think twice if you "
                    "really want to destroy something in edit mode. Since this will destroy objects permanently.");
    if (!object)
        return;
    // Switching off runs scripts (OnDisable), which may destroy the object
    // itself: it is held by instance id from here on.
    const int instanceID = object->GetInstanceID();
    // Only an immediate destruction switches things off here. With a positive delay the object
    // keeps running, enabled as it was, until the delayed call comes due.
    if (delay <= 0.0f)
    {
        if (object->IsDerivedFrom(int(ClassID::Behaviour)))
            static_cast<Behaviour*>(object)->SetEnabled(false);
        else if (object->IsDerivedFrom(int(ClassID::GameObject)))
        {
            SwitchOffBehavioursOf(instanceID);
            // The children are listed after the object's own behaviours were switched off, so a
            // child destroyed or detached by those scripts is not visited. If the object itself
            // went, the list is empty.
            for (int childID : ChildGameObjectIDs(instanceID))
                SwitchOffBehavioursOf(childID);
        }
        object = Object::FindByInstanceID(instanceID);
        if (!object)
            return; // destroyed while being switched off: nothing left to destroy
    }
    DestroyObjectDelayed(object, delay);
}

void DestroyObjectFromScripting(int instanceID, float delay)
{
    // Zero names no object and skips the look-up. It then takes the same path as an id that
    // resolves to nothing.
    DestroyObjectFromScripting(instanceID ? ResolveInstanceID(instanceID) : nullptr, delay);
}

// ---- finding ------------------------------------------------------------------

MonoArray* FindAllObjectsOfType(MonoReflectionType* systemType, FindObjectsMode mode)
{
    MonoClass* klass = GetClassFromReflectionType(systemType);
    if (!klass)
    {
        ErrorString("FindAllObjectsOfType: Invalid Type");
        return nullptr;
    }
    // A class derived from MonoBehaviour or ScriptableObject gets MonoBehaviour's id, so the
    // native search for it brings in script objects of unrelated classes. The managed class check
    // in the loop narrows them down.
    const int classID = ManagedClassToClassID(klass);
    if (classID < 0 || classID > kMaxClassID || !Object::ClassIDToClassInfo(classID))
    {
        ErrorString(std::string("FindAllObjectsOfType: The type has to be derived from KavioEngine.Object. Type is ") +
                    KAVIO_RUNTIME.mono_class_get_name(klass) + ".");
        return nullptr;
    }
    std::vector<int> ids;
    Object::FindInstanceIDsOfType(classID, &ids, true);
    std::vector<MonoObject*> wrappers;
    wrappers.reserve(ids.size());
    for (int id : ids)
    {
        Object* object = ResolveInstanceID(id);
        if (!object)
            continue;
        if (mode != kFindAllObjects && (object->GetHideFlags() & 4))
            continue;
        if (mode == kFindSceneObjects && !PassesSceneFilter(*object))
            continue;
        MonoObject* wrapper = static_cast<MonoObject*>(object->GetScriptingWrapper());
        // Script objects are left out when they have no managed instance, while other objects get
        // their wrapper through ScriptingWrapperFor.
        if (!wrapper && object->GetClassID() != int(ClassID::MonoBehaviour))
            wrapper = ScriptingWrapperFor(object);
        if (!wrapper)
            continue;
        // Script objects and cubemaps have managed classes of their own,
        // which the native class tree does not tell.
        if ((object->IsDerivedFrom(int(ClassID::MonoBehaviour)) || object->IsDerivedFrom(int(ClassID::Cubemap))) &&
            !IsSubclassOrSame(KAVIO_RUNTIME.mono_object_get_class(wrapper), klass))
            continue;
        wrappers.push_back(wrapper);
    }
    // The array is sized after filtering, so it has no gaps. Finding nothing gives an empty array,
    // and null is kept for a type that cannot be searched for.
    MonoArray* array = NewArray(klass, int(wrappers.size()));
    for (size_t i = 0; i < wrappers.size(); ++i)
        SetArrayElementRef(array, int(i), wrappers[i]);
    return array;
}

MonoObject* GetComponentByName(Kavio::GameObject& gameObject, const char* name)
{
    // Native component names come first, so a script that shares its name with an engine component
    // is not reached by that name. Names that are no native component go on to the script search.
    const int classID = Object::StringToClassID(name ? name : "");
    if (classID >= 0 && Object::IsClassDerivedFrom(classID, int(ClassID::Component)))
        return ScriptingWrapperFor(gameObject.QueryComponentByClassID(classID));

    MonoManager* manager = GetMonoManagerPtr();
    MonoScript* script = manager ? manager->FindMonoScriptByClassName(name ? name : "") : nullptr;
    MonoClass* target = script ? script->GetClass() : nullptr;
    // Answers null for a component that is not a script, which makes the cast valid for the rest.
    // Both loops below rely on it.
    auto scriptAt = [&](int i) -> MonoBehaviour*
    {
        if (!Object::IsClassDerivedFrom(gameObject.GetComponentClassIDAtIndex(i), int(ClassID::MonoBehaviour)))
            return nullptr;
        return static_cast<MonoBehaviour*>(gameObject.GetComponentPtrAtIndex(i));
    };
    // Runs only when the manager knew no loaded script by that name. The attached scripts are then
    // compared by full class name, so "Game.Player" can match here, and the first match ends the
    // loop.
    for (int i = 0; !target && i < gameObject.GetComponentCount(); ++i)
        if (MonoBehaviour* behaviour = scriptAt(i))
            if (behaviour->GetScriptFullClassName() == (name ? name : ""))
                target = behaviour->GetClass();
    if (!target)
        return nullptr;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        MonoBehaviour* behaviour = scriptAt(i);
        MonoObject* instance = behaviour ? behaviour->GetInstance() : nullptr;
        // The target is a class, not a particular script, so a component of a derived class is an
        // answer too. The first in component order wins.
        if (instance && IsSubclassOrSame(KAVIO_RUNTIME.mono_object_get_class(instance), target))
            return instance;
    }
    return nullptr;
}

// ---- identity and classes -----------------------------------------------------

bool CompareBaseObjects(MonoObject* a, MonoObject* b)
{
    const bool aAlive = IsAliveReference(a);
    const bool bAlive = IsAliveReference(b);
    // Two dead references are equal, so a destroyed object equals null, and a dead one never
    // equals a living one. Ids are compared only when both are alive.
    if (!aAlive || !bAlive)
        return aAlive == bAlive;
    return GetInstanceIDFromWrapper(a) == GetInstanceIDFromWrapper(b);
}

int ManagedClassToClassID(MonoClass* klass)
{
    MonoClass* engineObject = CommonEngineClass(kCommonObject);
    if (!IsSubclassOrSame(klass, engineObject))
        return -1;
    MonoClass* monoBehaviour = CommonEngineClass(kCommonMonoBehaviour);
    const bool isScriptClass = IsSubclassOrSame(klass, monoBehaviour);
    // Climbs until a class name is known natively. For a script Player derived from MonoBehaviour,
    // "Player" has no native class, so the next step up answers with MonoBehaviour's id.
    for (MonoClass* k = klass; k; k = KAVIO_RUNTIME.mono_class_get_parent(k))
    {
        std::string name = KAVIO_RUNTIME.mono_class_get_name(k);
        // Scriptable objects are stored natively as MonoBehaviour. The namespace is checked so
        // that a user's own class called ScriptableObject is not renamed.
        if (name == "ScriptableObject" && std::string(KAVIO_RUNTIME.mono_class_get_namespace(k)) == "KavioEngine")
            name = "MonoBehaviour";
        const int classID = Object::StringToClassID(name);
        if (classID < 0 || !Object::ClassIDToClassInfo(classID))
            continue;
        // A script named like an engine class is not that class.
        if (isScriptClass && !Object::IsClassDerivedFrom(classID, int(ClassID::MonoBehaviour)))
            continue;
        return classID;
    }
    return -1;
}

MonoObject* InstanceIDToScriptingObject(int instanceID)
{
    return InstanceIDToScriptingObjectThreadSafe(instanceID, false);
}

MonoObject* InstanceIDToScriptingObjectThreadSafe(int instanceID, bool threadSafe)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = threadSafe ? InstanceIDToObjectThreadSafe(instanceID) : ResolveInstanceID(instanceID);
    return ScriptingWrapperFor(object);
}

MonoObject* GetOrCreateCachedManagedObject(uint32_t& handleSlot, MonoClass* klass)
{
    if (handleSlot != 0)
    {
        // A handle whose target is gone is freed and the slot zeroed before a new object is made,
        // so a failed creation leaves an empty slot rather than a freed handle.
        if (MonoObject* target = GetGCHandleTarget(handleSlot))
            return target;
        FreeGCHandle(handleSlot);
        handleSlot = 0;
    }
    MonoObject* made = klass ? KAVIO_RUNTIME.mono_object_new(KAVIO_RUNTIME.mono_domain_get(), klass) : nullptr;
    if (!made)
        return nullptr;
    handleSlot = NewPinnedGCHandle(made);
    // The address of the slot itself, not the handle, is written into the first instance field, at
    // byte 16 with a 16-byte header. The slot must therefore stay where it is while the managed
    // object can use it, and the class must begin with a pointer-sized field.
    void* slotAddress = &handleSlot;
    std::memcpy(reinterpret_cast<char*>(made) + GetScriptingLayout().objectHeaderSize, &slotAddress,
                sizeof(slotAddress));
    return made;
}

// ---- exceptions ---------------------------------------------------------------

bool FindFileAndLineInStackTrace(const std::string& stackTrace, const std::string& basePath, std::string& file,
                                 int& line)
{
    // When no group can be parsed, the caller gets an empty file, line -1 and false.
    file.clear();
    line = -1;
    static const std::string kGroup = "(at ";
    bool found = false;
    for (size_t at = stackTrace.find(kGroup); at != std::string::npos; at = stackTrace.find(kGroup, at + 1))
    {
        std::string groupFile;
        int groupLine = -1;
        if (!ParseGroup(stackTrace, at + kGroup.size(), groupFile, groupLine))
            continue;
        // The first readable group is kept as the fallback. With "/usr/lib/x.cs:5" followed by
        // "Assets/A.cs:12" and a base path of "/home/game", the first is noted and the second
        // replaces it. Had no relative path followed, the first would be the answer.
        if (!found)
        {
            file = groupFile;
            line = groupLine;
            found = true;
            // A first file inside the project (or relative) is the one.
            if (!IsAbsoluteTracePath(groupFile) ||
                (!basePath.empty() && groupFile.compare(0, basePath.size(), basePath) == 0))
                return true;
            continue;
        }
        if (!IsAbsoluteTracePath(groupFile))
        {
            file = groupFile;
            line = groupLine;
            return true;
        }
    }
    return found;
}

void ExtractExceptionInfo(MonoObject* exception, ScriptingExceptionInfo& info)
{
    // Cleared before anything can fail, so each early return leaves an empty message, which
    // LogException takes as a sign that extraction did not work.
    info = ScriptingExceptionInfo();
    MonoManager* manager = GetMonoManagerPtr();
    MonoMethod* extract =
        manager ? manager->GetCommonClasses().GetMethod(kCommonExtractStringFromExceptionInternal) : nullptr;
    if (!exception || !extract)
        return;
    MonoString* message = nullptr;
    // The exception is a reference and is passed as the pointer itself. The message is filled in
    // by the managed method, so the address of the variable is passed.
    void* arguments[2] = {exception, &message};
    MonoObject* thrown = nullptr;
    MonoObject* trace = RuntimeInvoke(extract, nullptr, arguments, &thrown);
    if (thrown)
    {
        ErrorString(std::string("Couldn't extract exception string from exception (another exception of class '") +
                    KAVIO_RUNTIME.mono_class_get_name(KAVIO_RUNTIME.mono_object_get_class(thrown)) +
                    "' was thrown while processing the stack trace)");
        return;
    }
    info.message = ManagedStringToStdString(message);
    info.stackTrace = ManagedStringToStdString(reinterpret_cast<MonoString*>(trace));
    if (info.stackTrace.empty())
        return;
    info.processedStackTrace = info.stackTrace;
    PostprocessStacktrace(info.stackTrace.c_str(), info.processedStackTrace);
    // The search reads the trace as extracted, not the processed copy, so changes made for display
    // do not affect which file and line are found.
    FindFileAndLineInStackTrace(info.stackTrace, GetBasePath(), info.file, info.line);
}

void LogException(MonoObject* exception, int contextInstanceID, const std::string& prefix)
{
    if (!exception)
        return;
    ScriptingExceptionInfo info;
    ExtractExceptionInfo(exception, info);
    // Without a message there is nothing to format, so the exception object itself is handed on,
    // with its context and prefix.
    if (info.message.empty())
    {
        ReportManagedException(exception, contextInstanceID, prefix.c_str());
        return;
    }
    if (!prefix.empty())
        info.message = prefix + info.message;
    // The trace goes to the log callback and, below the message, to the log.
    ReportMessage(info.message.c_str(), info.processedStackTrace.c_str(), info.processedStackTrace.c_str(), 0,
                  info.file.c_str(), info.line, kModeScriptException, contextInstanceID, 0);
}
} // namespace Scripting
