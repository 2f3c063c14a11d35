/*
 * Helpers that find what a curve drives: the component, the value kind of a type tree node, and a
 * field's place in a script's managed instance. A script reference is first resolved to its class,
 * which is then matched against the behaviours on the game object.
 */
#include "Runtime/Animation/AnimationBindingUtility.h"

#include <cstring>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingRuntimeAPI.h"
#include "Runtime/Mono/ScriptingRuntimeWrappers.h"
#include "Runtime/Serialize/TypeTree.h"

MonoClass* GetScriptClassOf(Object* script)
{
    if (!script || !script->IsDerivedFrom(int(ClassID::MonoScript)))
        return nullptr;
    return static_cast<MonoScript*>(script)->GetClass();
}

MonoBehaviour* FindBehaviourOfScriptClass(Kavio::GameObject& gameObject, MonoClass* scriptClass)
{
    if (!scriptClass)
        return nullptr;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Kavio::Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (!component || !component->IsDerivedFrom(int(ClassID::MonoBehaviour)))
            continue;
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(component);
        MonoClass* klass = behaviour->GetClass();
        // The first match in component order wins, so a derived behaviour placed earlier is chosen
        // over an exact match further down.
        if (klass && (klass == scriptClass || Scripting::IsSubclassOf(klass, scriptClass)))
            return behaviour;
    }
    return nullptr;
}

Kavio::Component* QueryComponentWithScript(Kavio::GameObject& gameObject, int classID, Object* script)
{
    if (classID == int(ClassID::MonoBehaviour))
        return FindBehaviourOfScriptClass(gameObject, GetScriptClassOf(script));
    return gameObject.QueryComponentByClassID(classID);
}

int BoundCurveTypeFromTypeName(const TypeTree& node)
{
    const std::string& type = node.m_Type;
    if (type == "float")
        return 5;
    // A byte counts as a bool just when its flag says so; a plain UInt8 stays unbound.
    if (type == "bool" || (type == "UInt8" && (node.m_MetaFlag & kMetaBoolStoredAsByte)))
        return 6;
    if (type == "PPtr<Material>")
        return 9;
    if (type == "PPtr<Sprite>")
        return 10;
    return 0;
}

uint8_t* GetScriptInstanceBase(const MonoBehaviour& behaviour)
{
    return reinterpret_cast<uint8_t*>(behaviour.GetInstance());
}

bool GetScriptInstanceOffset(const MonoBehaviour& behaviour, const void* address, size_t& offset)
{
    MonoObject* instance = behaviour.GetInstance();
    MonoClass* klass = behaviour.GetClass();
    if (!instance || !klass || !address)
        return false;
    const uintptr_t start = reinterpret_cast<uintptr_t>(instance);
    const uintptr_t at = reinterpret_cast<uintptr_t>(address);
    const int32_t size = KAVIO_RUNTIME.mono_class_instance_size(klass);
    // The lower bound is tested first because the unsigned subtraction would wrap. With start 1000
    // and size 40, address 1039 gives offset 39 and 1040 is refused.
    if (at < start || size <= 0 || at - start >= uintptr_t(size))
        return false;
    offset = size_t(at - start);
    return true;
}
