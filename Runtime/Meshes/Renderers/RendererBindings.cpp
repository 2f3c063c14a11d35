/*
 * Lets animation curves drive a renderer's material slots and the shader values in its property
 * block. A curve path is first parsed into a 32-bit attribute, then bound to a target, and after
 * that values are read and written through the attribute alone. Two stateless binding objects do
 * this, one for material references and one for float values; they are registered for the Renderer
 * class and must be unregistered with the same pointers.
 */
#include "Runtime/Meshes/Renderers/RendererBindings.h"

#include <cstdlib>
#include <cstring>

#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Objects/EngineNumbers.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Shaders/ShaderPropertyName.h"

namespace
{
constexpr char kMaterialsPrefix[] = "m_Materials.Array.data[";
constexpr char kMaterialPrefix[] = "material.";
// Mask for the low part of a property attribute. Bits 30 and 31 hold the kind, bits 28 and 29 the
// component, and the remaining 28 bits the name hash, which BindValue replaces with the property
// ID.
constexpr uint32_t kLow28 = 0x0FFFFFFFu;
constexpr int kCurveFloat = 100002;

RendererMaterialBinding* s_MaterialBinding = nullptr;
RendererMaterialPropertyBinding* s_PropertyBinding = nullptr;


uint32_t KindOf(uint32_t attribute) { return attribute >> 30; }
int ComponentOf(uint32_t attribute) { return int((attribute >> 28) & 3u); }
// Valid only after BindValue, because before that the low bits are a hash and not an ID.
ShaderPropertyName PropertyOf(uint32_t attribute) { return ShaderPropertyName(int(attribute & kLow28)); }
} // namespace

// --- Material references --------------------------------------------------------------------------

bool RendererMaterialBinding::GenerateBinding(const std::string& path, bool isObjectReferenceCurve,
                                              uint32_t& outAttribute)
{
    if (!isObjectReferenceCurve || path.find('[') == std::string::npos || path.find(']') == std::string::npos ||
        path.compare(0, sizeof(kMaterialsPrefix) - 1, kMaterialsPrefix) != 0)
        return false;
    // The number is read up to the closing bracket, so "m_Materials.Array.data[2]" gives attribute
    // 2. Here the attribute is the plain slot index, without kind or component bits.
    outAttribute = uint32_t(std::strtoul(path.c_str() + sizeof(kMaterialsPrefix) - 1, nullptr, 10));
    return true;
}

int RendererMaterialBinding::BindValue(Object&, CustomBoundValue&)
{
    return int(ClassID::Material);
}

// Replaces the reference in the slot directly, so the length of the list and the bounds stay as
// they are. A target that is not a Renderer is ignored.
void RendererMaterialBinding::SetPPtrValue(const CustomBoundValue& bound, int instanceID)
{
    Renderer* renderer = AsRenderer(bound.targetObject);
    if (renderer && int(bound.attribute) < renderer->GetMaterialCount())
        renderer->SetMaterial(PPtr<Material>(instanceID), int(bound.attribute));
}

int RendererMaterialBinding::GetPPtrValue(const CustomBoundValue& bound)
{
    Renderer* renderer = AsRenderer(bound.targetObject);
    if (!renderer || int(bound.attribute) >= renderer->GetMaterialCount())
        return 0;
    return renderer->GetMaterial(int(bound.attribute)).GetInstanceID();
}

// --- Material property values ---------------------------------------------------------------------

bool RendererMaterialPropertyBinding::GenerateBinding(const std::string& path, bool isObjectReferenceCurve,
                                                      uint32_t& outAttribute)
{
    if (isObjectReferenceCurve || path.compare(0, sizeof(kMaterialPrefix) - 1, kMaterialPrefix) != 0)
        return false;
    const std::string rest = path.substr(sizeof(kMaterialPrefix) - 1);
    const size_t dot = rest.find('.');
    if (dot == std::string::npos)
    {
        outAttribute = ComputePropertyNameHash(rest.c_str()) | (kPropertyKindFloat << 30);
        return true;
    }
    // Exactly one character may follow the first dot, so "material._Color.rg" is refused, as is a
    // name that itself contains a dot.
    if (rest.size() != dot + 2)
        return false;
    uint32_t component = 0, kind = kPropertyKindVector;
    switch (rest[dot + 1])
    {
    case 'x': component = 0; break;
    case 'y': component = 1; break;
    case 'z': component = 2; break;
    case 'w': component = 3; break;
    case 'r': component = 0; kind = kPropertyKindColor; break;
    case 'g': component = 1; kind = kPropertyKindColor; break;
    case 'b': component = 2; kind = kPropertyKindColor; break;
    case 'a': component = 3; kind = kPropertyKindColor; break;
    default: return false;
    }
    const std::string name = rest.substr(0, dot);
    // For "material._Color.g" this joins the hash of "_Color", component 1 in bits 28 and 29, and
    // the colour kind in the top two bits. The OR relies on the hash leaving the top four bits
    // clear.
    outAttribute = ComputePropertyNameHash(name.c_str()) | (component << 28) | (kind << 30);
    return true;
}

// Turns the name hash into a property ID once, so that the value calls need no lookup by hash.
// Kind and component bits are kept. It must not run twice on the same attribute, since the ID
// would then be taken for a hash.
int RendererMaterialPropertyBinding::BindValue(Object&, CustomBoundValue& bound)
{
    ShaderPropertyName property;
    property.InitFromHash(bound.attribute & kLow28);
    bound.attribute = (bound.attribute & ~kLow28) | (uint32_t(property.GetID()) & kLow28);
    return kCurveFloat;
}

void RendererMaterialPropertyBinding::SetFloatValue(const CustomBoundValue& bound, float value)
{
    Renderer* renderer = AsRenderer(bound.targetObject);
    if (!renderer)
        return;
    // Creates the block if the renderer has none, so the first animated write is enough to give it
    // one.
    MaterialPropertyBlock& block = renderer->GetPropertyBlockRW();
    const ShaderPropertyName property = PropertyOf(bound.attribute);
    switch (KindOf(bound.attribute))
    {
    case kPropertyKindFloat: block.SetFloat(property, value); break;
    case kPropertyKindVector: block.SetFloatComponent(property, value, 4, ComponentOf(bound.attribute)); break;
    case kPropertyKindColor: block.SetColorComponent(property, value, 4, ComponentOf(bound.attribute)); break;
    default: break;
    }
    // The block was changed through a reference, which leaves the renderer's hash out of date
    // until this call.
    renderer->ComputeCustomPropertiesHash();
}

// Unlike the setter, reading does not create a block. A target that is no Renderer, a missing
// block and a property that is not set all read as 0.
float RendererMaterialPropertyBinding::GetFloatValue(const CustomBoundValue& bound)
{
    Renderer* renderer = AsRenderer(bound.targetObject);
    const MaterialPropertyBlock* block = renderer ? renderer->GetCustomProperties() : nullptr;
    if (!block)
        return 0.0f;
    const ShaderPropertyName property = PropertyOf(bound.attribute);
    if (KindOf(bound.attribute) == kPropertyKindFloat)
    {
        float value = 0.0f;
        return block->GetFloat(property, value) ? value : 0.0f;
    }
    // Vector and colour kinds are both read as a whole vector, from which the component bits pick
    // one value.
    Vector4f vector;
    return block->GetVector(property, vector) ? vector[ComponentOf(bound.attribute)] : 0.0f;
}

void RegisterRendererBindings()
{
    // The bindings hold no state: one of each serves every start of the
    // class, also one whose clean-up never ran (a writer's class scope).
    static RendererMaterialBinding s_Material;
    // Function-local statics keep their address, so registering again after a clean-up hands over
    // the same two objects.
    static RendererMaterialPropertyBinding s_Property;
    s_MaterialBinding = &s_Material;
    s_PropertyBinding = &s_Property;
    AnimationBindingRegistryInterface& registry = GetAnimationBindingRegistryInterface();
    registry.RegisterCustomBinding(int(ClassID::Renderer), kRendererMaterialBinding, s_MaterialBinding);
    registry.RegisterCustomBinding(int(ClassID::Renderer), kRendererMaterialPropertyBinding, s_PropertyBinding);
}

void UnregisterRendererBindings()
{
    AnimationBindingRegistryInterface& registry = GetAnimationBindingRegistryInterface();
    registry.UnregisterCustomBinding(kRendererMaterialBinding, s_MaterialBinding);
    registry.UnregisterCustomBinding(kRendererMaterialPropertyBinding, s_PropertyBinding);
    // Cleared only after the registry has been given the pointers to unregister.
    s_MaterialBinding = nullptr;
    s_PropertyBinding = nullptr;
}
