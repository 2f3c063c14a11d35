/*
 * Turns animation curve identifiers (path, class, script, attribute) into bound records that later
 * writes can use without any name lookup. BindCurves walks a curve lookup, BindCurve finds the
 * target object below the root, and BindCurveAttribute picks special handling by class or falls
 * back to a search of the object's type tree. The result is either a raw address or a type word
 * that packs the kind with an index or property id. SetBoundCurveFloatValue decodes that word to
 * write a value, and BoundCurveDidModify then tells objects whose memory was written directly. One
 * shared binder, made and destroyed by the functions below, holds the type trees cached per native
 * class.
 */
#include "Runtime/Animation/AnimationBinder.h"

#include <climits>
#include <cstring>
#include <unordered_set>

#include "Runtime/Animation/AnimationBindingUtility.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Meshes/BlendShapes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertyName.h"

namespace
{
// Null until CreateAnimationBinder runs and again after DestroyAnimationBinder, so
// GetAnimationBinder can return null.
AnimationBinder* s_Binder = nullptr;

constexpr char kBlendShapePrefix[] = "blendShape.";

// The material index of "[i]...": a decimal number that fits an int and is
// not negative (the rest is refused: no material of the renderer has it).
bool ParseMaterialIndex(const std::string& attribute, size_t end, int& index)
{
    // Here end is the position of the closing bracket, so 1 means "[]", which has no digits.
    if (end <= 1)
        return false;
    long long value = 0;
    for (size_t i = 1; i < end; ++i)
    {
        const char c = attribute[i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
        // Checking after every digit keeps value at or below INT_MAX before the next
        // multiplication, so the long long cannot overflow however long the number is. For "[12]"
        // end is 3 and value goes 1, then 12.
        if (value > INT_MAX)
            return false;
    }
    index = int(value);
    return true;
}

// Material curves: "[i]." selects material i (0 without it); a name alone is
// a float property; "name.c" a component of a colour, vector or texture
// transform.
bool BindMaterialAttribute(const std::string& attribute, void*& outTarget, uint32_t& outType)
{
    // As an example, "[2]._Color.g" gives material 2, property "_Color" and component 1, while
    // "_Cutoff" alone gives material 0 and a float property.
    int materialIndex = 0;
    std::string rest = attribute;
    if (!attribute.empty() && attribute[0] == '[')
    {
        const size_t dot = attribute.find('.');
        // An index must be followed by a dot and a property, so "[2]" alone is refused.
        if (dot == std::string::npos)
            return false;
        const size_t close = attribute.find(']');
        if (close == std::string::npos || close > dot || !ParseMaterialIndex(attribute, close, materialIndex))
            return false;
        rest = attribute.substr(dot + 1);
    }
    int kind = kBindMaterialFloat;
    int component = 0;
    std::string property = rest;
    const size_t dot = rest.find('.');
    if (dot != std::string::npos)
    {
        property = rest.substr(0, dot);
        // The letter after the first dot decides the case; a trailing dot leaves '\0' here and
        // ends in the default refusal.
        const char selector = dot + 1 < rest.size() ? rest[dot + 1] : '\0';
        const char last = rest.back();
        kind = kBindMaterialColor;
        switch (selector)
        {
        case 'x': component = 0; break;
        case 'y':
        case 'g': component = 1; break;
        case 'z':
        case 'b': component = 2; break;
        case 'w':
        case 'a': component = 3; break;
        case 'r':
            // Only as the attribute's last character: "rgb" is no component.
            if (dot + 2 != rest.size())
                return false;
            component = 0;
            break;
        // Texture scale and offset share four components: 0 and 1 are scale x and y, 2 and 3 are
        // offset x and y. The axis comes from the attribute's last character, so
        // "_MainTex.offset.y" has selector 'o' and last 'y' and gives component 3.
        case 's':
            kind = kBindMaterialScaleAndOffset;
            component = last == 'x' ? 0 : 1;
            break;
        case 'o':
            kind = kBindMaterialScaleAndOffset;
            component = last == 'x' ? 2 : 3;
            break;
        default: return false;
        }
    }
    const ShaderPropertyName id(property.c_str());
    // Bits 0-3 hold the kind, bits 4-27 the property id and bits 28-31 the component.
    // SetBoundCurveFloatValue unpacks the same layout, so the two must change together.
    outType = uint32_t(kind) | ((uint32_t(id.GetID()) & 0xFFFFFFu) << 4) | (uint32_t(component) << 28);
    // A material curve has no fixed address to write to; the pointer field carries the material
    // index instead and must not be dereferenced.
    outTarget = reinterpret_cast<void*>(intptr_t(materialIndex));
    return true;
}

// Looks the material up again on each write instead of keeping a pointer, so a changed material
// count or a missing material yields null rather than a stale target.
Material* GetMaterialOfCurve(const BoundCurve& bound)
{
    Object* target = bound.targetObject;
    if (!target || !target->IsDerivedFrom(int(ClassID::Renderer)))
        return nullptr;
    Renderer& renderer = *static_cast<Renderer*>(target);
    const int index = bound.GetMaterialIndex();
    if (index < 0 || index >= renderer.GetMaterialCount())
        return nullptr;
    Object* material = renderer.GetMaterialInstance(index, true);
    return material && material->IsDerivedFrom(int(ClassID::Material)) ? static_cast<Material*>(material) : nullptr;
}

// The transform and, depth first below it, every descendant.
template <class Visit>
void ForEachInHierarchy(Transform& root, Visit visit)
{
    // An explicit stack replaces recursion. When visit returns false, the children of that
    // transform are skipped, but its siblings are still visited.
    std::vector<Transform*> stack {&root};
    while (!stack.empty())
    {
        Transform* transform = stack.back();
        stack.pop_back();
        if (!visit(*transform))
            continue;
        // Children are pushed last to first so that the first child is popped first, giving
        // parent-before-child order in sibling order.
        for (int i = transform->GetChildCount() - 1; i >= 0; --i)
            if (Transform* child = transform->GetChildPtr(i))
                stack.push_back(child);
    }
}
} // namespace

AnimationBinder::~AnimationBinder()
{
    for (auto& entry : m_NativeTypeTrees)
        delete entry.second;
}

// The tree is built from the first object seen of a class and reused for later ones, since its
// byte offsets count from the start of the object. The binder owns the tree, so the returned
// pointer is valid only as long as the binder is.
const TypeTree* AnimationBinder::GetNativeTypeTree(Object& target)
{
    const int classID = target.GetClassID();
    auto found = m_NativeTypeTrees.find(classID);
    if (found != m_NativeTypeTrees.end())
        return found->second;
    TypeTree* tree = new TypeTree;
    BuildObjectTypeTree(target, *tree, 0);
    m_NativeTypeTrees[classID] = tree;
    return tree;
}

bool AnimationBinder::BindFieldAttribute(Object& target, const std::string& attribute, void*& outTarget,
                                         uint32_t& outType)
{
    const bool isScript = target.IsDerivedFrom(int(ClassID::MonoBehaviour));
    // Script trees are built per call and not cached: the cache is keyed by class ID, which does
    // not tell one script's fields from another's. The tree must outlive node, which points into
    // it.
    TypeTree scriptTree;
    const TypeTree* tree = nullptr;
    if (isScript)
    {
        BuildObjectTypeTree(target, scriptTree, 0);
        tree = &scriptTree;
    }
    else
        tree = GetNativeTypeTree(target);

    const TypeTree* node = FindNodeByPath(*tree, attribute.c_str());
    if (!node)
        return false;
    uint8_t* address = nullptr;
    if (!isScript)
    {
        // A negative offset marks a field that has no place in the object's own memory, so there
        // is no address to bind.
        if (node->m_ByteOffset < 0)
            return false;
        address = reinterpret_cast<uint8_t*>(&target) + node->m_ByteOffset;
    }
    else
    {
        const MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(target);
        size_t offset = 0;
        if (!GetScriptInstanceBase(behaviour))
            return false;
        // A script component has two kinds of field: those with a byte offset lie in the native
        // object, the others lie in the script instance and are located through m_DirectPtr.
        if (node->m_ByteOffset >= 0)
            address = reinterpret_cast<uint8_t*>(&target) + node->m_ByteOffset;
        else if (GetScriptInstanceOffset(behaviour, node->m_DirectPtr, offset))
            address = GetScriptInstanceBase(behaviour) + offset;
        else
            return false;
    }
    // The outputs are written only after the field's type proves to be one a curve can drive, so a
    // refusal leaves them untouched.
    const int kind = BoundCurveTypeFromTypeName(*node);
    if (kind == kUnbound)
        return false;
    outTarget = address;
    outType = uint32_t(kind);
    return true;
}

// Attributes not matched by a special case, such as a single component of a position or an unknown
// blend shape name, go on to the type tree search. Material curves return directly, because their
// target is the renderer and not an object with the material's fields.
bool AnimationBinder::BindCurveAttribute(int classID, Object& target, const std::string& attribute,
                                         void*& outTarget, uint32_t& outType)
{
    if (classID == int(ClassID::Transform))
    {
        Transform& transform = static_cast<Transform&>(target);
        const Vector3f* vector = nullptr;
        if (attribute == "m_LocalPosition")
        {
            // This is the address of the transform's own vector, so a write through it bypasses
            // the setters of Transform.
            vector = &transform.GetLocalPosition();
            outType = kBindTransformPositionCurve;
        }
        else if (attribute == "m_LocalScale")
        {
            vector = &transform.GetLocalScale();
            outType = kBindTransformScaleCurve;
        }
        else if (attribute == "m_LocalRotation")
        {
            outTarget = const_cast<Quaternionf*>(&transform.GetLocalRotation());
            outType = kBindTransformRotationCurve;
            return true;
        }
        if (vector)
        {
            outTarget = const_cast<Vector3f*>(vector);
            return true;
        }
    }
    else if (classID == int(ClassID::GameObject))
    {
        if (attribute == "m_IsActive")
        {
            // The object itself is the target, not the address of its flag, so that the write goes
            // through SetActive.
            outTarget = &target;
            outType = kBindGameObjectActive;
            return true;
        }
    }
    else if (classID == int(ClassID::SkinnedMeshRenderer) && BeginsWith(attribute, kBlendShapePrefix))
    {
        const SkinnedMeshRenderer& renderer = static_cast<SkinnedMeshRenderer&>(target);
        if (const Mesh* mesh = renderer.GetMesh())
        {
            const int channel =
                GetBlendShapeChannelIndex(mesh->GetBlendShapeData(), attribute.substr(sizeof(kBlendShapePrefix) - 1));
            if (channel >= 0)
            {
                outTarget = nullptr;
                // The channel sits above the four kind bits: channel 5 is stored as 80 plus the
                // kind, and shifting right by 4 gives 5 back. No address is needed, as the weight
                // is set through the renderer.
                outType = uint32_t(channel) * 16 + kBindBlendShape;
                return true;
            }
        }
    }
    else if (classID == int(ClassID::Material))
        return BindMaterialAttribute(attribute, outTarget, outType);
    return BindFieldAttribute(target, attribute, outTarget, outType);
}

// Fills bound only when every step succeeds; on false it is left as the caller passed it. An empty
// path means the root itself.
bool AnimationBinder::BindCurve(const CurveID& curve, BoundCurve& bound, Transform& root)
{
    Transform* transform = curve.path.empty() ? &root : Transform::Find(&root, curve.path.c_str());
    if (!transform)
        return false;
    Kavio::GameObject* gameObject = transform->GetGameObjectPtr();
    if (!gameObject)
        return false;
    Object* target = nullptr;
    if (curve.classID == int(ClassID::GameObject))
        target = gameObject;
    else if (curve.classID == int(ClassID::Material))
        target = gameObject->QueryComponentByClassID(int(ClassID::Renderer));
    else
        target = QueryComponentWithScript(*gameObject, curve.classID, curve.script);
    if (!target)
        return false;
    void* address = nullptr;
    uint32_t type = 0;
    if (!BindCurveAttribute(curve.classID, *target, curve.attribute, address, type))
        return false;
    bound.targetInstanceID = target->GetInstanceID();
    bound.targetPtr = address;
    bound.targetType = type;
    bound.targetObject = target;
    return true;
}

void AnimationBinder::BindCurves(const CurveIDLookup& curves, Transform& root, std::vector<BoundCurve>& bound,
                                 std::vector<Transform*>& animatedTransforms, int& transformChangeMask)
{
    // Each lookup entry's value is its index in this vector; entries outside the vector are
    // skipped. Records already present survive the resize, which lets customBinding carry over a
    // rebinding.
    bound.resize(curves.size());
    animatedTransforms.clear();
    transformChangeMask = 0;
    // The animated transforms of this binding only: kept here, cleared by
    // every call.
    std::unordered_set<const Transform*> animated;
    for (const CurveIDLookup::Map::value_type& entry : curves)
    {
        const CurveID& curve = entry.first;
        if (entry.second < 0 || size_t(entry.second) >= bound.size())
            continue;
        BoundCurve& record = bound[size_t(entry.second)];
        const uint32_t ownerWord = record.customBinding;
        // Clearing first means a curve that no longer binds does not keep the target of an earlier
        // binding.
        record = BoundCurve();
        record.customBinding = ownerWord;
        if (!BindCurve(curve, record, root) || curve.classID != int(ClassID::Transform))
            continue;
        animated.insert(static_cast<Transform*>(record.targetObject));
        // The mask collects bits over all bound transform curves: 1 for position, 2 for rotation,
        // 8 for scale. Position and scale curves together give 9. The prefix test also counts
        // single components such as "m_LocalRotation.x".
        if (BeginsWith(curve.attribute, "m_LocalRotation"))
            transformChangeMask |= 2;
        else if (BeginsWith(curve.attribute, "m_LocalPosition"))
            transformChangeMask |= 1;
        else if (BeginsWith(curve.attribute, "m_LocalScale"))
            transformChangeMask |= 8;
    }
    ForEachInHierarchy(root,
                       [&](Transform& transform)
                       {
                           if (animated.count(&transform) == 0)
                               return true;
                           // Only the topmost animated transform of a branch is listed: if a
                           // parent and its child are both animated, the parent alone is added,
                           // and the walk does not go below it.
                           animatedTransforms.push_back(&transform);
                           return false;
                       });
}

AnimationBinder* GetAnimationBinder()
{
    return s_Binder;
}

void CreateAnimationBinder()
{
    if (!s_Binder)
        s_Binder = new AnimationBinder;
}

void DestroyAnimationBinder()
{
    delete s_Binder;
    s_Binder = nullptr;
}

namespace
{
// Back to as right after the start-up callback: a binder without cached
// type trees (the classes they describe may be registered anew) when there
// was one.
void ResetAnimationBinderState()
{
    if (!s_Binder)
        return;
    DestroyAnimationBinder();
    CreateAnimationBinder();
}
// The initializer matters for its call, which registers the reset during static initialization.
const bool s_BinderStateResetRegistered = RegisterStateReset(ResetAnimationBinderState, kStateResetSubsystems);
} // namespace

bool SetBoundCurveFloatValue(const BoundCurve& bound, float value)
{
    const uint32_t type = bound.targetType;
    switch (GetBoundCurveKind(type))
    {
    // The direct writes rely on a successful binding whose target is still alive; the pointer is
    // not checked here.
    case kBindFloat: *static_cast<float*>(bound.targetPtr) = value; return true;
    case kBindFloatToBool: *static_cast<uint8_t*>(bound.targetPtr) = IsAnimatedBoolSet(value) ? 1 : 0; return true;
    case kBindBlendShape:
        if (!bound.targetObject || !bound.targetObject->IsDerivedFrom(int(ClassID::SkinnedMeshRenderer)))
            return false;
        static_cast<SkinnedMeshRenderer*>(bound.targetObject)->SetBlendShapeWeight(int(type >> 4), value);
        return true;
    case kBindGameObjectActive:
        if (!bound.targetObject || !bound.targetObject->IsDerivedFrom(int(ClassID::GameObject)))
            return false;
        static_cast<Kavio::GameObject*>(bound.targetObject)->SetActive(IsAnimatedBoolSet(value));
        return true;
    case kBindMaterialFloat:
    case kBindMaterialColor:
    case kBindMaterialScaleAndOffset:
    {
        Material* material = GetMaterialOfCurve(bound);
        if (!material)
            return false;
        const ShaderPropertyName id(int((type >> 4) & 0xFFFFFFu));
        const int component = int(type >> 28);
        const int kind = GetBoundCurveKind(type);
        if (kind == kBindMaterialFloat)
            material->SetFloat(id, value);
        else if (kind == kBindMaterialColor)
            material->SetColorComponent(id, component, value);
        else
            material->SetTextureScaleOffsetComponent(id, component, value);
        return true;
    }
    // Kinds that one float cannot express, such as whole positions and rotations, are not written
    // here and return false.
    default: return false;
    }
}

// Float and bool curves write straight into the object's memory, so the object learns of the
// change only through this call. The other kinds written above go through setters and need no such
// notice.
void BoundCurveDidModify(const BoundCurve& bound)
{
    const int kind = bound.GetKind();
    if ((kind == kBindFloat || kind == kBindFloatToBool) && bound.targetObject)
        bound.targetObject->AwakeAfterLoad(AwakeFromLoadMode::kAnimationAwakeFromLoad);
}
