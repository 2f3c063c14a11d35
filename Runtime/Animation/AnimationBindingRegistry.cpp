/*
 * Turns hashed bindings into records that playback reads and writes through, either as a raw field
 * address or through a registered handler. BindFloatValue picks the route by class and custom
 * type. Plain fields go through a table built from the object's type tree, which gives an offset
 * that is added to the object's base address. The Set and Get functions at the end then switch on
 * the record's bind type and no longer consult the registry. One registry is shared through
 * s_Registry, so it must be created before handlers register or curves bind.
 */
#include "Runtime/Animation/AnimationBindingRegistry.h"

#include <algorithm>

#include "Runtime/Animation/AnimationBindingUtility.h"
#include "Runtime/Animator/Core/CRC32OfString.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoBehaviourAnimationBinding.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
AnimationBindingRegistry* s_Registry = nullptr;

// The global callback array the scripting host would call when script
// classes change (the player never does).
constexpr int kScriptFieldTablesCallbackArray = 1;

// Folds the null test and the class test into one, so callers need to check just the result.
MonoBehaviour* AsBehaviour(Object* object)
{
    return object && object->IsDerivedFrom(int(ClassID::MonoBehaviour)) ? static_cast<MonoBehaviour*>(object)
                                                                          : nullptr;
}

// Binding type 24, a script behaviour's enabled flag: the scripting host's
// handler, taken at each call (it exists from MonoBehaviour's class set-up
// to its clean-up; without it nothing binds).
class ScriptEnabledBinding final : public CustomBindingHandler
{
public:
    float GetFloatValue(const CustomBoundValue& bound) override
    {
        MonoBehaviourAnimationBinding* host = GetMonoBehaviourAnimationBinding();
        MonoBehaviour* behaviour = AsBehaviour(bound.targetObject);
        return host && behaviour ? host->GetFloatValue(*behaviour) : 0.0f;
    }
    void SetFloatValue(const CustomBoundValue& bound, float value) override
    {
        MonoBehaviourAnimationBinding* host = GetMonoBehaviourAnimationBinding();
        // Both pointers must be set, otherwise the write is dropped silently, just as the getter
        // answers 0.
        if (MonoBehaviour* behaviour = AsBehaviour(bound.targetObject); host && behaviour)
            host->SetFloatValue(*behaviour, value);
    }
    void SetPPtrValue(const CustomBoundValue&, int) override {}
    int GetPPtrValue(const CustomBoundValue&) override { return 0; }
    bool GenerateBinding(const std::string& path, bool isObjectReferenceCurve, uint32_t& outAttribute) override
    {
        MonoBehaviourAnimationBinding* host = GetMonoBehaviourAnimationBinding();
        if (!host || !host->GenerateBinding(path, isObjectReferenceCurve))
            return false;
        // The attribute is the hash of the whole path. It is written after the host has accepted
        // the path, so a refusal leaves the caller's value alone.
        outAttribute = CRC32OfString(path.c_str());
        return true;
    }
    // The bound value is left untouched, so the record's word stays the binding's attribute.
    int BindValue(Object& target, CustomBoundValue&) override
    {
        MonoBehaviourAnimationBinding* host = GetMonoBehaviourAnimationBinding();
        return host && AsBehaviour(&target) ? host->BindValue() : kBindingFailed;
    }
    std::string SerializedPropertyPathToCurveAttribute(Object&, const std::string&) override { return {}; }
    std::string CurveAttributeToSerializedPath(Object&, const CustomBoundValue&) override { return {}; }
};

// Holds no state of its own, so one static instance serves each registry that is created in turn,
// and none of them owns it.
ScriptEnabledBinding s_ScriptEnabledBinding;

void ClearScriptFieldTablesCallback()
{
    if (s_Registry)
        s_Registry->ClearScriptFieldTables();
}

// Reference fields (types 9 and 10) come back as 0 here, because the tables serve float and bool
// curves. The flag rules out this node alone; its children are judged separately.
int AnimatableTypeOf(const TypeTree& node)
{
    if (node.m_MetaFlag & kMetaNotAnimatable)
        return 0;
    const int type = BoundCurveTypeFromTypeName(node);
    return type == 5 || type == 6 ? type : 0;
}

// Every node below the root, its hash continuing its parent's with ".".
void CollectAnimatableFields(const TypeTree& node, uint32_t parentState, const MonoBehaviour* behaviour,
                             std::vector<AnimatableField>& fields)
{
    // This is the unfinished hash, so children can continue from it; finishing is applied to a
    // separate value for the entry. A node "a" with a child "b" gives the entries the hashes of
    // "a" and "a.b".
    const uint32_t state = AppendFieldHash(parentState, node.m_Name.c_str());
    if (const int type = AnimatableTypeOf(node))
    {
        size_t offset = 0;
        bool usable = false;
        // A script's node carries an address inside the live managed instance. Turning it into an
        // offset lets one table serve other instances of the same class. Native nodes already hold
        // an offset, and a negative one means the field is skipped.
        if (behaviour)
            usable = GetScriptInstanceOffset(*behaviour, node.m_DirectPtr, offset);
        else if (node.m_ByteOffset >= 0)
        {
            offset = size_t(node.m_ByteOffset);
            usable = true;
        }
        if (usable)
            fields.push_back(AnimatableField {CRC32Finish(state), int32_t(offset), int32_t(type)});
    }
    // Recursion goes on below nodes that gave no entry, since a struct is not animatable itself
    // but its members may be.
    for (const TypeTree& child : node.m_Children)
        CollectAnimatableFields(child, state, behaviour, fields);
}
} // namespace

const AnimatableField* AnimatableFieldTable::Find(uint32_t attributeHash) const
{
    const AnimatableField* begin = GetEntries();
    const AnimatableField* end = begin + count;
    // The search lands on the first entry not below the hash, so the equality test is still
    // needed. With hashes 10, 20 and 30, looking up 25 lands on 30 and is rejected. An empty table
    // gives begin == end and null.
    const AnimatableField* found = std::lower_bound(
        begin, end, attributeHash, [](const AnimatableField& field, uint32_t hash) { return field.attributeHash < hash; });
    return found != end && found->attributeHash == attributeHash ? found : nullptr;
}

AnimatableFieldTable* BuildAnimatableFieldTable(Object& object)
{
    const MonoBehaviour* behaviour = AsBehaviour(&object);
    TypeTree tree;
    BuildObjectTypeTree(object, tree, 0);
    std::vector<AnimatableField> fields;
    // The walk starts at the root's children, so the root's own name is not part of any hashed
    // path.
    for (const TypeTree& field : tree.m_Children)
        CollectAnimatableFields(field, kCRC32InitialState, behaviour, fields);
    // Find needs this order. Being stable, the sort keeps fields with equal hashes in tree order,
    // so the first of them in the tree is the one found.
    std::stable_sort(fields.begin(), fields.end(), [](const AnimatableField& a, const AnimatableField& b)
                     { return a.attributeHash < b.attributeHash; });

    // Header and entries share one block, so a single free releases both. With 8-byte pointers the
    // header takes 16 bytes and an entry 12, so three fields need 16 + 36 = 52 bytes.
    void* memory = KAVIO_MALLOC(kMemAnimation, sizeof(AnimatableFieldTable) + fields.size() * sizeof(AnimatableField));
    if (!memory)
        return nullptr;
    // No constructor runs on this memory, so each header member has to be assigned below before
    // the table is handed out.
    AnimatableFieldTable* table = static_cast<AnimatableFieldTable*>(memory);
    table->scriptClass = behaviour ? behaviour->GetClass() : nullptr;
    table->classID = object.GetClassID();
    table->count = int(fields.size());
    std::copy(fields.begin(), fields.end(), table->GetEntries());
    return table;
}

void DestroyAnimatableFieldTable(AnimatableFieldTable* table)
{
    if (table)
        KAVIO_FREE(kMemAnimation, table);
}

MonoBehaviour* FindScriptComponentForBinding(const GenericBinding& binding, Transform& target)
{
    Kavio::GameObject* gameObject = target.GetGameObjectPtr();
    if (!gameObject)
        return nullptr;
    // A missing script, or an object that is not a script, gives a null class, and a null class
    // matches no behaviour.
    return FindBehaviourOfScriptClass(*gameObject, GetScriptClassOf(binding.script.Resolve()));
}

// The script enabled handler is installed here and not by a class set-up, so a fresh registry has
// it at once. The flag's hash is computed once and compared at each game object binding.
AnimationBindingRegistry::AnimationBindingRegistry() : m_IsActiveHash(CRC32OfString("m_IsActive"))
{
    m_Handlers[MonoBehaviourAnimationBinding::kBindingType] = &s_ScriptEnabledBinding;
    m_HandlerClassIDs[MonoBehaviourAnimationBinding::kBindingType] = int(ClassID::MonoBehaviour);
}

// Frees the tables but not the handlers, which are borrowed pointers.
AnimationBindingRegistry::~AnimationBindingRegistry()
{
    for (AnimatableFieldTable*& table : m_ClassTables)
    {
        DestroyAnimatableFieldTable(table);
        table = nullptr;
    }
    ClearScriptFieldTables();
}

// A later registration replaces the earlier one in the slot, and a type outside 0 to 24 is
// ignored. The handler must outlive its slot or be unregistered first.
void AnimationBindingRegistry::RegisterCustomBinding(int classID, int bindingType, CustomBindingHandler* handler)
{
    if (bindingType >= 0 && bindingType < kCustomBindTypeCount)
    {
        m_Handlers[bindingType] = handler;
        m_HandlerClassIDs[bindingType] = classID;
    }
}

void AnimationBindingRegistry::UnregisterCustomBinding(int bindingType, CustomBindingHandler* handler)
{
    // The handler is compared so that a late unregister cannot remove a successor in the same
    // slot. The class id stays behind, but GetCustomBindingClassID answers 0 once the handler is
    // gone.
    if (bindingType >= 0 && bindingType < kCustomBindTypeCount && m_Handlers[bindingType] == handler)
        m_Handlers[bindingType] = nullptr;
}

CustomBindingHandler* AnimationBindingRegistry::GetCustomBinding(int bindingType) const
{
    return bindingType >= 0 && bindingType < kCustomBindTypeCount ? m_Handlers[bindingType] : nullptr;
}

int AnimationBindingRegistry::GetCustomBindingClassID(int bindingType) const
{
    return bindingType >= 0 && bindingType < kCustomBindTypeCount && m_Handlers[bindingType]
               ? m_HandlerClassIDs[bindingType]
               : 0;
}

// Bound records copy a field's address and type and keep no pointer into a table, so freeing the
// tables leaves them as they were.
void AnimationBindingRegistry::ClearScriptFieldTables()
{
    for (AnimatableFieldTable* table : m_ScriptTables)
        DestroyAnimatableFieldTable(table);
    m_ScriptTables.clear();
}

// Looks up without building: null also means that no component of this class has been bound yet.
const AnimatableFieldTable* AnimationBindingRegistry::GetClassTable(int classID) const
{
    return classID >= 0 && classID < kClassTableSlots ? m_ClassTables[classID] : nullptr;
}

// Tables are kept by the component's own class: a binding names a class and
// is given that class or a derived one, and a table made from a derived
// component holds fields (offsets) the base class's other derivations lack.
const AnimatableFieldTable* AnimationBindingRegistry::GetOrBuildClassTable(Object& component)
{
    const int classID = component.GetClassID();
    if (classID < 0 || classID >= kClassTableSlots)
        return nullptr;
    // A class without animatable fields gets a table with count 0, which is kept. A failed
    // allocation leaves the slot null, so the next binding tries again.
    if (!m_ClassTables[classID])
        m_ClassTables[classID] = BuildAnimatableFieldTable(component);
    return m_ClassTables[classID];
}

const AnimatableFieldTable* AnimationBindingRegistry::GetOrBuildScriptTable(MonoBehaviour& behaviour)
{
    // The key is the behaviour's actual class, not the class the binding names, because a derived
    // script has fields of its own. The search is linear over the script classes met so far.
    MonoClass* klass = behaviour.GetClass();
    for (const AnimatableFieldTable* table : m_ScriptTables)
        if (table->scriptClass == klass)
            return table;
    AnimatableFieldTable* table = BuildAnimatableFieldTable(behaviour);
    if (table)
        m_ScriptTables.push_back(table);
    return table;
}

// The record is filled after the handler has accepted, so on each failure it stays in the unbound
// state the callers gave it.
int AnimationBindingRegistry::BindCustom(const GenericBinding& binding, Transform& target, GenericBoundCurve& bound)
{
    CustomBindingHandler* handler = GetCustomBinding(binding.customType);
    Kavio::GameObject* gameObject = target.GetGameObjectPtr();
    if (!handler || !gameObject)
        return kBindingFailed;
    Object* targetObject = binding.classID == int(ClassID::MonoBehaviour)
                               ? static_cast<Object*>(FindScriptComponentForBinding(binding, target))
                               : gameObject->QueryComponentByClassID(binding.classID);
    if (!targetObject)
        return kBindingFailed;
    // The handler starts from the binding's attribute and may replace it by
    // its own word.
    CustomBoundValue value;
    value.targetObject = targetObject;
    value.attribute = binding.attribute;
    const int result = handler->BindValue(*targetObject, value);
    if (result == kBindingFailed)
        return kBindingFailed;
    bound.bindType = binding.customType;
    bound.customBinding = handler;
    bound.targetObject = targetObject;
    bound.customWord = value.attribute;
    // The handler's result is passed on unchanged, so it must be one of the binding value types or
    // the class id of the referenced objects.
    return result;
}

int AnimationBindingRegistry::BindFloatValue(const GenericBinding& binding, Transform& target,
                                             GenericBoundCurve& bound)
{
    // Clearing first means that each early return below leaves bind type 0, even when the caller
    // reuses a record.
    bound = GenericBoundCurve();
    Kavio::GameObject* gameObject = target.GetGameObjectPtr();
    if (!gameObject)
        return kBindingFailed;
    if (binding.classID == int(ClassID::GameObject))
    {
        // The animator's own game object (path hash 0) is never switched off.
        if (binding.attribute != m_IsActiveHash || binding.path == 0)
            return kBindingFailed;
        bound.bindType = kGenericBindGameObjectActive;
        bound.targetObject = gameObject;
        return kBindingValueBool;
    }
    // Success is reported while the record stays unbound, so a write through it does nothing; the
    // caller has to route the value by class.
    if (binding.classID == int(ClassID::Animator))
        return kBindingValueFloat; // a controller parameter: nothing to bind
    // Custom type 0 means a plain field. Game object and animator bindings were decided above, so
    // their custom type is not looked at.
    if (binding.customType != 0)
        return BindCustom(binding, target, bound);

    Object* component = nullptr;
    const AnimatableFieldTable* table = nullptr;
    uint8_t* base = nullptr;
    if (binding.classID == int(ClassID::MonoBehaviour))
    {
        MonoBehaviour* behaviour = FindScriptComponentForBinding(binding, target);
        // The instance is checked before the table is built. Without one no field offset can be
        // computed, and an empty table would be kept for the whole script class.
        if (!behaviour || !GetScriptInstanceBase(*behaviour))
            return kBindingFailed;
        component = behaviour;
        table = GetOrBuildScriptTable(*behaviour);
        base = GetScriptInstanceBase(*behaviour);
    }
    else
    {
        component = gameObject->QueryComponentByClassID(binding.classID);
        if (!component)
            return kBindingFailed;
        table = GetOrBuildClassTable(*component);
        base = reinterpret_cast<uint8_t*>(component);
    }
    const AnimatableField* field = table ? table->Find(binding.attribute) : nullptr;
    if (!field)
        return kBindingFailed;
    // A base of 0x1000 and an offset of 24 give 0x1018. The address is raw, so it holds just as
    // long as the object or managed instance stays where it is.
    bound.targetPtr = base + field->offset;
    bound.bindType = field->type;
    bound.targetObject = component;
    return field->type == kGenericBindFloatToBool ? kBindingValueBool : kBindingValueFloat;
}

int AnimationBindingRegistry::BindPPtrValue(const GenericBinding& binding, Transform& target,
                                            GenericBoundCurve& bound)
{
    bound = GenericBoundCurve();
    // The field tables hold floats and bools, so a reference curve can be bound by a handler and
    // in no other way.
    if (binding.customType == 0)
        return kBindingFailed;
    return BindCustom(binding, target, bound);
}

AnimationBindingRegistry* GetAnimationBindingRegistry()
{
    return s_Registry;
}

void CreateAnimationBindingRegistry()
{
    // A second call keeps the existing registry along with its handlers and tables.
    if (s_Registry)
        return;
    s_Registry = KAVIO_NEW(AnimationBindingRegistry, kMemAnimation);
    SetAnimationBindingRegistryInterface(s_Registry);
    GetGlobalCallbacks().arrays[kScriptFieldTablesCallbackArray].Register(ClearScriptFieldTablesCallback);
}

namespace
{
// Back to as right after the start-up callback: a fresh registry (no tables,
// only the script behaviours' handler) when there was one, installed again.
// Ranked below the owner-interface slots' reset (which empties the slot) and
// after every class clean-up, which takes its handlers out.
void ResetAnimationBindingRegistryState()
{
    if (!s_Registry)
        return;
    // Destroying must come first, since creation returns at once while a registry exists.
    DestroyAnimationBindingRegistry();
    CreateAnimationBindingRegistry();
}
// Initialising this constant performs the registration during static initialisation; its value has
// no other use here.
const bool s_RegistryStateResetRegistered =
    RegisterStateReset(ResetAnimationBindingRegistryState, kStateResetUtilities + 4);
} // namespace

void DestroyAnimationBindingRegistry()
{
    if (!s_Registry)
        return;
    // The callback and the interface are detached before the delete, so neither can reach a freed
    // registry.
    GetGlobalCallbacks().arrays[kScriptFieldTablesCallbackArray].Unregister(ClearScriptFieldTablesCallback);
    SetAnimationBindingRegistryInterface(nullptr);
    KAVIO_DELETE(s_Registry, kMemAnimation);
    s_Registry = nullptr;
}

namespace
{
// Rebuilds what the handler saw at binding time, with the word it chose then, because the record
// keeps the parts separately.
CustomBoundValue CustomValueOf(const GenericBoundCurve& bound)
{
    CustomBoundValue value;
    value.targetObject = bound.targetObject;
    value.attribute = bound.customWord;
    return value;
}
} // namespace

// Field types write straight to targetPtr without a null test, so the record must come from a
// successful bind and its object must still exist.
void SetGenericBoundFloat(const GenericBoundCurve& bound, float value)
{
    switch (bound.bindType)
    {
    case kGenericBindFloat: *static_cast<float*>(bound.targetPtr) = value; break;
    case kGenericBindFloatToBool: *static_cast<uint8_t*>(bound.targetPtr) = IsAnimatedBoolSet(value) ? 1 : 0; break;
    case kGenericBindGameObjectActive:
        // The class is tested again before the downcast, as the record stores a plain Object
        // pointer.
        if (bound.targetObject && bound.targetObject->IsDerivedFrom(int(ClassID::GameObject)))
            static_cast<Kavio::GameObject*>(bound.targetObject)->SetActive(IsAnimatedBoolSet(value));
        break;
    default:
        // Custom types land here. So do unbound and animator parameter records, whose null handler
        // makes the write a no-op.
        if (bound.customBinding)
            bound.customBinding->SetFloatValue(CustomValueOf(bound), value);
        break;
    }
}

// Answers 0 where there is nothing to read, so a caller cannot tell an unbound record from a real
// 0 by the value alone.
float GetGenericBoundFloat(const GenericBoundCurve& bound)
{
    switch (bound.bindType)
    {
    case kGenericBindFloat: return *static_cast<const float*>(bound.targetPtr);
    case kGenericBindFloatToBool: return *static_cast<const uint8_t*>(bound.targetPtr) ? 1.0f : 0.0f;
    case kGenericBindGameObjectActive:
        return bound.targetObject && bound.targetObject->IsDerivedFrom(int(ClassID::GameObject)) &&
                       static_cast<Kavio::GameObject*>(bound.targetObject)->IsSelfActive()
                   ? 1.0f
                   : 0.0f;
    default: return bound.customBinding ? bound.customBinding->GetFloatValue(CustomValueOf(bound)) : 0.0f;
    }
}

void SetGenericBoundPPtr(const GenericBoundCurve& bound, int instanceID)
{
    // The bind type need not be checked, since field and active-flag records carry no handler.
    if (bound.customBinding)
        bound.customBinding->SetPPtrValue(CustomValueOf(bound), instanceID);
}

int GetGenericBoundPPtr(const GenericBoundCurve& bound)
{
    return bound.customBinding ? bound.customBinding->GetPPtrValue(CustomValueOf(bound)) : 0;
}

bool IsGenericBoundField(const GenericBoundCurve& bound)
{
    // These two kinds change memory behind the object's back, so it has to be told afterwards. The
    // active flag and custom values go through calls that can react themselves.
    return bound.bindType == kGenericBindFloat || bound.bindType == kGenericBindFloatToBool;
}

void GenericBoundDidModify(Object& object)
{
    object.AwakeAfterLoad(AwakeFromLoadMode::kAnimationAwakeFromLoad);
}
