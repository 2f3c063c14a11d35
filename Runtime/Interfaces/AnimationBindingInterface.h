#pragma once

// Owner: animation clips and their bindings (the registry of custom binding
// handlers, one slot per binding type). Other subsystems make handlers for
// values animation cannot reach as plain fields (a renderer's material
// references and material property values, blend-shape weights, a sprite)
// and register them here at their class set-up; they delete their handlers
// at clean-up, after taking them out.
//
// Null: no animation subsystem: registrations are dropped and nothing is
// ever bound. Main thread only.

#include <cstdint>
#include <string>

class Object;

// What a bound curve carries into its handler: the object the value belongs
// to and the handler's own attribute word.
struct CustomBoundValue
{
    Object* targetObject = nullptr;
    uint32_t attribute = 0;
};

// A custom binding, its operations in the registry's table order.
class CustomBindingHandler
{
public:
    virtual ~CustomBindingHandler() = default;
    virtual float GetFloatValue(const CustomBoundValue& bound) = 0;
    virtual void SetFloatValue(const CustomBoundValue& bound, float value) = 0;
    virtual void SetPPtrValue(const CustomBoundValue& bound, int instanceID) = 0;
    virtual int GetPPtrValue(const CustomBoundValue& bound) = 0;
    // From a property path: false when the handler cannot animate it.
    virtual bool GenerateBinding(const std::string& path, bool isObjectReferenceCurve, uint32_t& outAttribute) = 0;
    // Binds to the target (the bound value's attribute may be rewritten):
    // the curve kind (100001 bool, 100002 float, or the class id of the
    // referenced objects), -1 when it cannot be bound.
    virtual int BindValue(Object& target, CustomBoundValue& bound) = 0;
    virtual std::string SerializedPropertyPathToCurveAttribute(Object& target, const std::string& path) = 0;
    virtual std::string CurveAttributeToSerializedPath(Object& target, const CustomBoundValue& bound) = 0;
};

class AnimationBindingRegistryInterface
{
public:
    virtual ~AnimationBindingRegistryInterface() = default;
    // Puts the handler into the slot of its binding type (0-24).
    virtual void RegisterCustomBinding(int /*classID*/, int /*bindingType*/, CustomBindingHandler* /*handler*/) {}
    // Empties the slot when it holds this handler.
    virtual void UnregisterCustomBinding(int /*bindingType*/, CustomBindingHandler* /*handler*/) {}
};

AnimationBindingRegistryInterface& GetAnimationBindingRegistryInterface();
void SetAnimationBindingRegistryInterface(AnimationBindingRegistryInterface* owner);
