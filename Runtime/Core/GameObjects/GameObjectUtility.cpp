#include "Runtime/Core/GameObjects/GameObjectUtility.h"

#include <cstdarg>
#include <cstring>

#include "Runtime/Core/GameObjects/ComponentRequirements.h"
#include "Runtime/Core/GameObjects/GameObjectQueries.h"
#include "Runtime/Interfaces/ScriptingHostInterface.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"

// Planning keeps two arrays: the pending array (every class accepted so far,
// for the conflict and requirement checks) and the creation list (the order
// of creation: requirements before what needs them, the requested component
// last). Nothing is created until the whole plan has been accepted.

namespace
{
// Hide-flag bit 3 of a persistent game object: a generated prefab.
const uint32_t kGeneratedPrefabFlag = 1u << 18;

typedef std::vector<PlanEntry> PlanList;

void SetError(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
}

const char* NameOf(int classID)
{
    return Object::ClassIDToString(classID).c_str();
}

bool HasComponentOrPending(const GameObject& gameObject, const PlanList& pending, int classID)
{
    return gameObject.CountDerivedComponents(classID) > 0 || HasComponentDerivedFrom(pending, classID);
}

bool CollectComponentsToAdd(GameObject& gameObject, int classID, ScriptingClass* scriptingClass, PlanList& creation,
                            PlanList& pending, std::string* error);

bool RequiredComponentIsConcrete(const GameObject& gameObject, int classID, std::string* error)
{
    const ClassInfo* info = Object::ClassIDToClassInfo(classID);
    if (!info || !info->isAbstract)
        return true;
    std::vector<int> concrete;
    Object::FindAllDerivedClasses(classID, concrete, true);
    std::string list;
    for (size_t i = 0; i < concrete.size(); ++i)
    {
        if (i)
            list += " or ";
        list += "'" + Object::ClassIDToString(concrete[i]) + "'";
    }
    SetError(error, Format("Adding component failed. Add required component of type %s to the game object '%s' first.",
                           list.c_str(), gameObject.GetName()));
    return false;
}

bool ValidateScriptForAdding(Object& script, std::string* error)
{
    ScriptingHostInterface& host = GetScriptingHostInterface();
    const int state = host.GetScriptState(&script);
    if (state == 0)
        return true;
    const std::string name = host.GetScriptName(&script);
    const char* format;
    if (state == -3)
        format = "Can't add script behaviour %s. The scripts file name does not match the name of the class defined in the script!";
    else if (host.IsEditorScript(&script))
        format = "Can't add script behaviour %s because it is an editor script. To attach a script it needs to be outside the 'Editor' folder.";
    else if (state == -1)
        format = "Script %s has not finished compilation yet. Please wait until compilation of the script has finished and try again.";
    else if (state == -4)
        format = "Can't add script behaviour %s. The script class can't be abstract!";
    else if (state == -5)
        format = "Can't add script behaviour %s. The script can't be an interface!";
    else if (state == -6)
        format = "Can't add script behaviour %s. Generic MonoBehaviours are not supported!";
    else
        format = "Can't add script behaviour %s. The script needs to derive from MonoBehaviour!";
    SetError(error, Format(format, name.c_str()));
    return false;
}

bool CollectScriptRequirements(ScriptingClass* scriptingClass, GameObject& gameObject, PlanList& creation,
                               PlanList& pending, std::string* error)
{
    ScriptingHostInterface& host = GetScriptingHostInterface();
    std::vector<ScriptingClass*> required;
    host.GetRequiredComponents(scriptingClass, required);
    for (ScriptingClass* type : required)
    {
        if (!type)
            continue;
        if (PlanHasScriptingType(pending, type))
            continue;
        bool present = false;
        for (int i = 0; i < gameObject.GetComponentCount() && !present; ++i)
        {
            Component* component = gameObject.GetComponentPtrAtIndex(i);
            present = component && IsComponentOfScriptingType(*component, type);
        }
        if (present)
            continue;

        int classID = -1;
        ScriptingClass* planned = nullptr;
        const int engineClass = Object::StringToClassID(host.GetClassName(type));
        if (host.GetClassNamespace(type) == "KavioEngine" && engineClass != -1 &&
            Object::IsClassDerivedFrom(engineClass, ClassID::Component))
            classID = engineClass;
        else if (host.FindScriptForClass(type))
        {
            classID = ClassID::MonoBehaviour;
            planned = type;
        }
        else
            continue;
        if (!RequiredComponentIsConcrete(gameObject, classID, error) ||
            !CollectComponentsToAdd(gameObject, classID, planned, creation, pending, error))
            return false;
    }
    return true;
}

bool CollectComponentsToAdd(GameObject& gameObject, int classID, ScriptingClass* scriptingClass, PlanList& creation,
                            PlanList& pending, std::string* error)
{
    const char* goName = gameObject.GetName();
    if (!Object::IsClassDerivedFrom(classID, ClassID::Component))
    {
        SetError(error, Format("Can't add component because '%s' is not derived from Component.", NameOf(classID)));
        return false;
    }
    if (Component* existing = FindConflictingComponent(gameObject, classID))
    {
        SetError(error, Format("Can't add component '%s' to %s because it conflicts with the existing '%s' derived component!",
                               NameOf(classID), goName, existing->GetClassName().c_str()));
        return false;
    }
    for (int conflict : FindConflictingComponents(classID))
    {
        if (HasComponentDerivedFrom(pending, conflict))
        {
            SetError(error, Format("Can't add component '%s' to %s because it conflicts with the '%s' derived component!",
                                   NameOf(classID), goName, NameOf(conflict)));
            return false;
        }
    }
    if (!CanAddComponent(gameObject, classID))
    {
        SetError(error, Format("Can't add component '%s' to %s because such a component is already added to the game object!",
                               NameOf(classID), goName));
        return false;
    }
    if (gameObject.IsPersistent() && (gameObject.GetFlagsWord() & kGeneratedPrefabFlag))
    {
        SetError(error, Format("Can't add component '%s' to %s because the game object is a generated prefab and can only be modified through an AssetPostprocessor.",
                               NameOf(classID), goName));
        return false;
    }
    const ClassInfo* info = Object::ClassIDToClassInfo(classID);
    if (info && info->isAbstract)
    {
        SetError(error, Format("Cannot add component of type '%s' because it is abstract. Add component of type that is derived from '%s' instead.",
                               NameOf(classID), NameOf(classID)));
        return false;
    }

    pending.push_back(PlanEntry {classID, scriptingClass});

    // Copied: planning a requirement may build nothing new, but the table
    // reference must not be held across the recursion's own lookups.
    const std::vector<int> required = FindRequiredComponents(classID);
    for (int requiredID : required)
    {
        if (HasComponentOrPending(gameObject, pending, requiredID))
            continue;
        if (!RequiredComponentIsConcrete(gameObject, requiredID, error) ||
            !CollectComponentsToAdd(gameObject, requiredID, nullptr, creation, pending, error))
            return false;
    }

    if (classID == ClassID::MonoBehaviour)
    {
        ScriptingHostInterface& host = GetScriptingHostInterface();
        Object* script = host.FindScriptForClass(scriptingClass);
        if (script && !ValidateScriptForAdding(*script, error))
            return false;
        if (ScriptingClass* single = host.GetParentTypeDisallowingMultipleInclusion(scriptingClass))
        {
            for (int i = 0; i < gameObject.GetComponentCount(); ++i)
            {
                if (!Object::IsClassDerivedFrom(gameObject.GetComponentClassIDAtIndex(i), ClassID::MonoBehaviour))
                    continue;
                Component* behaviour = gameObject.GetComponentPtrAtIndex(i);
                ScriptingClass* existing = behaviour ? host.GetScriptClassOfBehaviour(behaviour) : nullptr;
                if (existing && host.IsSubclassOf(existing, single))
                {
                    SetError(error, Format("Can't add '%s' to %s because a '%s' is already added to the game object!",
                                           host.GetClassName(scriptingClass).c_str(), goName,
                                           host.GetClassName(single).c_str()));
                    return false;
                }
            }
        }
        if (!CollectScriptRequirements(scriptingClass, gameObject, creation, pending, error))
            return false;
    }

    creation.push_back(PlanEntry {classID, scriptingClass});
    return true;
}

std::vector<const char*> CollectNames(const char* first, va_list args)
{
    std::vector<const char*> names;
    for (const char* name = first; name; name = va_arg(args, const char*))
        names.push_back(name);
    return names;
}
} // namespace

Component* FindConflictingComponent(const GameObject& gameObject, int classID)
{
    const std::vector<int>& conflicts = FindConflictingComponents(classID);
    if (conflicts.empty())
        return nullptr;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        const int stored = gameObject.GetComponentClassIDAtIndex(i);
        for (int conflict : conflicts)
        {
            if (Object::IsClassDerivedFrom(stored, conflict))
            {
                if (Component* component = gameObject.GetComponentPtrAtIndex(i))
                    return component;
            }
        }
    }
    return nullptr;
}

bool CanAddComponent(const GameObject& gameObject, int classID)
{
    if (gameObject.CountDerivedComponents(classID) > 0 && !IsMultipleAllowed(classID))
        return false;
    return FindConflictingComponent(gameObject, classID) == nullptr;
}

Component* AddComponentUnchecked(int classID, GameObject& gameObject, ScriptingClass* scriptingClass, std::string* error)
{
    Object* produced = Object::Produce(ClassID(classID), 0, kMemBaseObject, kCreateObjectDefault);
    if (!produced || !produced->IsDerivedFrom(ClassID::Component))
    {
        if (produced)
            Object::Delete(produced);
        SetError(error, Format("Can't add component because the component '%s' can't be produced.", NameOf(classID)));
        return nullptr;
    }
    Component* component = static_cast<Component*>(produced);
    const int instanceID = component->GetInstanceID();
    component->Reset();
    gameObject.AddComponentInternal(component);
    if (component->IsDerivedFrom(ClassID::MonoBehaviour))
    {
        ScriptingHostInterface& host = GetScriptingHostInterface();
        host.SetScript(component, scriptingClass ? host.FindScriptForClass(scriptingClass) : nullptr, scriptingClass);
        // The script may have destroyed its behaviour while initialising.
        if (Object::FindByInstanceID(instanceID) != component)
            return nullptr;
    }
    component->Reset();
    component->ResetWithContext();
    component->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
    return component;
}

Component* AddComponent(GameObject& gameObject, int classID, ScriptingClass* scriptingClass, std::string* error)
{
    PlanList creation;
    PlanList pending;
    if (!CollectComponentsToAdd(gameObject, classID, scriptingClass, creation, pending, error))
        return nullptr;
    Component* result = nullptr;
    for (size_t i = 0; i < creation.size(); ++i)
    {
        if (i + 1 < creation.size())
        {
            std::string privateError;
            if (!AddComponentUnchecked(creation[i].classID, gameObject, creation[i].scriptingClass, &privateError))
                ErrorStringObject(privateError, gameObject.GetInstanceID());
        }
        else
            result = AddComponentUnchecked(creation[i].classID, gameObject, creation[i].scriptingClass, error);
    }
    return result;
}

Component* AddComponentByName(GameObject& gameObject, const char* name, std::string* error)
{
    if (!name)
        name = "";
    if (std::strncmp(name, "KavioEngine.", 12) == 0)
        name += 12;
    const int classID = Object::StringToClassID(name);
    if (classID != -1 && Object::IsClassDerivedFrom(classID, ClassID::Component))
        return AddComponent(gameObject, classID, nullptr, error);
    ScriptingHostInterface& host = GetScriptingHostInterface();
    if (ScriptingClass* scriptClass = host.FindScriptClassByName(name))
    {
        if (host.FindScriptForClass(scriptClass))
            return AddComponent(gameObject, ClassID::MonoBehaviour, scriptClass, error);
    }
    if (classID == -1)
        SetError(error, Format("Can't add component because class '%s' doesn't exist!", name));
    else
        SetError(error, Format("Can't add component because '%s' is not derived from Component.", name));
    return nullptr;
}

void AddComponentsByNameList(GameObject& gameObject, const std::vector<const char*>& names)
{
    for (const char* name : names)
    {
        std::string error;
        if (!AddComponentByName(gameObject, name, &error))
            ErrorStringObject(error, gameObject.GetInstanceID());
    }
}

void AddComponentsByNames(GameObject& gameObject, const char* first, ...)
{
    va_list args;
    va_start(args, first);
    const std::vector<const char*> names = CollectNames(first, args);
    va_end(args);
    AddComponentsByNameList(gameObject, names);
}

GameObject* CreateGameObjectWithComponentList(const char* name, bool activate, int hideFlags, bool setHideFlags,
                                              const std::vector<const char*>& names)
{
    Object* produced = Object::Produce(GameObject::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    if (!produced)
        return nullptr;
    GameObject* gameObject = static_cast<GameObject*>(produced);
    if (setHideFlags)
        gameObject->SetHideFlags(hideFlags);
    gameObject->Reset();
    gameObject->SetName(name);
    gameObject->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
    if (activate)
        gameObject->Activate();
    AddComponentsByNameList(*gameObject, names);
    return gameObject;
}

GameObject* CreateGameObject(const char* name, const char* firstComponent, ...)
{
    va_list args;
    va_start(args, firstComponent);
    const std::vector<const char*> names = CollectNames(firstComponent, args);
    va_end(args);
    return CreateGameObjectWithComponentList(name, true, 0, false, names);
}

GameObject* CreateGameObjectWithHideFlags(const char* name, bool activate, int hideFlags, const char* firstComponent, ...)
{
    va_list args;
    va_start(args, firstComponent);
    const std::vector<const char*> names = CollectNames(firstComponent, args);
    va_end(args);
    return CreateGameObjectWithComponentList(name, activate, hideFlags, true, names);
}
