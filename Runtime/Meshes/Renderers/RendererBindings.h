#pragma once

// The renderer's two custom animation bindings: material references (binding
// type 21, "m_Materials.Array.data[i]") and material property values (type
// 22, "material.<name>" and "material.<name>.<component>"), registered with
// the animation binding registry at the Renderer class's set-up.

#include <cstdint>
#include <string>

#include "Runtime/Interfaces/AnimationBindingInterface.h"

enum
{
    kRendererMaterialBinding = 21,
    kRendererMaterialPropertyBinding = 22
};

// Attribute kinds of the property binding (bits 30-31).
enum : uint32_t
{
    kPropertyKindVector = 0u,
    kPropertyKindColor = 1u,
    kPropertyKindFloat = 2u
};

class RendererMaterialBinding : public CustomBindingHandler
{
public:
    float GetFloatValue(const CustomBoundValue&) override { return 0.0f; }
    void SetFloatValue(const CustomBoundValue&, float) override {}
    void SetPPtrValue(const CustomBoundValue& bound, int instanceID) override;
    int GetPPtrValue(const CustomBoundValue& bound) override;
    bool GenerateBinding(const std::string& path, bool isObjectReferenceCurve, uint32_t& outAttribute) override;
    int BindValue(Object& target, CustomBoundValue& bound) override;
    std::string SerializedPropertyPathToCurveAttribute(Object&, const std::string&) override { return {}; }
    std::string CurveAttributeToSerializedPath(Object&, const CustomBoundValue&) override { return {}; }
};

class RendererMaterialPropertyBinding : public CustomBindingHandler
{
public:
    float GetFloatValue(const CustomBoundValue& bound) override;
    void SetFloatValue(const CustomBoundValue& bound, float value) override;
    void SetPPtrValue(const CustomBoundValue&, int) override {}
    int GetPPtrValue(const CustomBoundValue&) override { return 0; }
    bool GenerateBinding(const std::string& path, bool isObjectReferenceCurve, uint32_t& outAttribute) override;
    int BindValue(Object& target, CustomBoundValue& bound) override;
    std::string SerializedPropertyPathToCurveAttribute(Object&, const std::string&) override { return {}; }
    std::string CurveAttributeToSerializedPath(Object&, const CustomBoundValue&) override { return {}; }
};

// Class set-up and clean-up of Renderer.
void RegisterRendererBindings();
void UnregisterRendererBindings();
