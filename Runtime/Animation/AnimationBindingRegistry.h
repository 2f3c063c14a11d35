#pragma once

// Generic curve binding, by hash: what an animator binds its clips' curves
// with. A GenericBinding (path hash, attribute hash, class, script, custom
// handler) becomes a GenericBoundCurve on the transform its path names:
// - class 1: the game object's active flag ("m_IsActive"; never the
//   animator's own game object, whose path hash is 0);
// - class 95: an animator parameter, nothing to bind;
// - a custom type (20-24): the handler registered for it (blend shapes,
//   material references and properties, sprites, a script's enabled flag);
// - class 114: a float or bool field of the script behaviour whose class is
//   the binding's script's class or derives from it;
// - any other class: a float or bool field of that component.
// Fields are found in a table per native class and per script class: every
// animatable float and bool field (not flagged not-animatable) by the hash of
// its "."-joined field path, sorted so a look-up halves its range each step,
// built on first use from the type tree and kept.
//
// The registry is the owner behind AnimationBindingRegistryInterface: other
// subsystems register their handlers through it at their class set-up. It
// is made by its start-up callback and freed by its clean-up. Binding never
// reports: a failed binding answers -1 (bind type 0) and is skipped. Main
// thread; no locks.

#include <cstdint>
#include <vector>

#include "Runtime/Animation/GenericBinding.h"
#include "Runtime/Interfaces/AnimationBindingInterface.h"

class Object;
class MonoBehaviour;
class Transform;
struct MonoClass;

// What a binding carries, or -1: bool and float values, else the class id of
// the referenced objects.
enum
{
    kBindingFailed = -1,
    kBindingValueBool = 100001,
    kBindingValueFloat = 100002
};

enum GenericBindType
{
    kGenericUnbound = 0,
    kGenericBindFloat = 5,
    kGenericBindFloatToBool = 6,
    kGenericBindGameObjectActive = 7,
    kFirstCustomBindType = 20,
    kCustomBindTypeCount = 25
};

struct GenericBoundCurve
{
    // The field's address (types 5 and 6).
    void* targetPtr = nullptr;
    int bindType = kGenericUnbound;
    CustomBindingHandler* customBinding = nullptr;
    Object* targetObject = nullptr;
    // The handler's own word (a channel index, a material index, a
    // property's id and component).
    uint32_t customWord = 0;
};

struct AnimatableField
{
    uint32_t attributeHash;
    int32_t offset; // from the component, or from the script's managed instance
    int32_t type;   // 5 float, 6 bool
};

// The animatable fields of one native class or one script class, allocated
// as one block: this header, then `count` entries sorted by hash.
struct AnimatableFieldTable
{
    MonoClass* scriptClass; // null for native classes
    int classID;
    int count;

    const AnimatableField* GetEntries() const { return reinterpret_cast<const AnimatableField*>(this + 1); }
    AnimatableField* GetEntries() { return reinterpret_cast<AnimatableField*>(this + 1); }
    // The entry with exactly the hash, or null.
    const AnimatableField* Find(uint32_t attributeHash) const;
};

class AnimationBindingRegistry : public AnimationBindingRegistryInterface
{
public:
    enum { kClassTableSlots = 236 };

    AnimationBindingRegistry();
    ~AnimationBindingRegistry() override;

    void RegisterCustomBinding(int classID, int bindingType, CustomBindingHandler* handler) override;
    void UnregisterCustomBinding(int bindingType, CustomBindingHandler* handler) override;
    CustomBindingHandler* GetCustomBinding(int bindingType) const;
    // The class the handler of a slot was registered for (0 for none): the
    // clip compiler offers a curve only to the handlers of its class.
    int GetCustomBindingClassID(int bindingType) const;

    // The binding value type, or -1 with the record unbound.
    int BindFloatValue(const GenericBinding& binding, Transform& target, GenericBoundCurve& bound);
    int BindPPtrValue(const GenericBinding& binding, Transform& target, GenericBoundCurve& bound);

    // Frees every script's table; the next bindings build them again.
    void ClearScriptFieldTables();
    uint32_t GetIsActiveHash() const { return m_IsActiveHash; }
    const AnimatableFieldTable* GetClassTable(int classID) const;

private:
    const AnimatableFieldTable* GetOrBuildClassTable(Object& component);
    const AnimatableFieldTable* GetOrBuildScriptTable(MonoBehaviour& behaviour);
    int BindCustom(const GenericBinding& binding, Transform& target, GenericBoundCurve& bound);

    CustomBindingHandler* m_Handlers[kCustomBindTypeCount] = {};
    int m_HandlerClassIDs[kCustomBindTypeCount] = {};
    AnimatableFieldTable* m_ClassTables[kClassTableSlots] = {};
    std::vector<AnimatableFieldTable*> m_ScriptTables;
    uint32_t m_IsActiveHash;
};

// The process's registry; null outside its start-up and clean-up.
AnimationBindingRegistry* GetAnimationBindingRegistry();
void CreateAnimationBindingRegistry();
void DestroyAnimationBindingRegistry();

// The animatable fields of an object (component or script behaviour), sorted
// by hash; freed with DestroyAnimatableFieldTable.
AnimatableFieldTable* BuildAnimatableFieldTable(Object& object);
void DestroyAnimatableFieldTable(AnimatableFieldTable* table);

// The script behaviour a binding names on the game object of the transform.
MonoBehaviour* FindScriptComponentForBinding(const GenericBinding& binding, Transform& target);

// Writing and reading through a bound record: fields directly (a bool is 1
// beyond 0.001 either side of 0, read back as 1 or 0), the active flag through
// the game object, everything else through its handler.
void SetGenericBoundFloat(const GenericBoundCurve& bound, float value);
float GetGenericBoundFloat(const GenericBoundCurve& bound);
void SetGenericBoundPPtr(const GenericBoundCurve& bound, int instanceID);
int GetGenericBoundPPtr(const GenericBoundCurve& bound);
// Field bindings (types 5 and 6), whose owners notify the object after a run
// of writes with GenericBoundDidModify.
bool IsGenericBoundField(const GenericBoundCurve& bound);
void GenericBoundDidModify(Object& object);
