#pragma once

// What the legacy binder and the binding registry share: finding a script
// behaviour by script class, a field's kind from its type-tree node, and
// where a script field lies inside its managed instance. Main thread.

#include <cstddef>
#include <cstdint>

class MonoBehaviour;
class Object;
class TypeTree;
struct MonoClass;
namespace Kavio
{
class Component;
class GameObject;
}

// Meta flags of type-tree nodes that binding reads: a byte shown as a
// check box (a bool stored as "UInt8"), and a field animation must not touch.
constexpr uint32_t kMetaBoolStoredAsByte = 0x100;
constexpr uint32_t kMetaNotAnimatable = 0x800000;

// A float driving a bool: set beyond 0.001 either side of 0.
inline bool IsAnimatedBoolSet(float value)
{
    return value > 0.001f || value < -0.001f;
}

// The script class of a MonoScript; null for anything else or no class.
MonoClass* GetScriptClassOf(Object* script);
// The first script behaviour of the game object whose script class is the
// class or derives from it; null without a class.
MonoBehaviour* FindBehaviourOfScriptClass(Kavio::GameObject& gameObject, MonoClass* scriptClass);
// For class 114 the behaviour of the script (null without one), else the
// first component of the class or a derived one.
Kavio::Component* QueryComponentWithScript(Kavio::GameObject& gameObject, int classID, Object* script);

// 5 float, 6 bool ("bool", or "UInt8" flagged a bool), 9 material
// reference, 10 sprite reference, 0 anything else.
int BoundCurveTypeFromTypeName(const TypeTree& node);

// The offset of the address inside the behaviour's managed instance; false
// when the behaviour has no instance or the address lies outside it.
bool GetScriptInstanceOffset(const MonoBehaviour& behaviour, const void* address, size_t& offset);
// The managed instance's first byte; null without one.
uint8_t* GetScriptInstanceBase(const MonoBehaviour& behaviour);
