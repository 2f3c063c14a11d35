#pragma once

// PhysicMaterial (class 134, base NamedObject): how a surface answers a
// contact: dynamic and static friction, a second pair along a direction
// (anisotropy), bounciness and the rules that combine two materials. Every
// awakened material owns one kit material of the main scene, whose index
// the colliders give their shapes; the physics manager's default material
// also copies its values into the scene's material 0. Combine modes are
// stored in the kit's numbering (0 average, 1 minimum, 2 multiply, 3
// maximum) and read and set by scripts in theirs (0 average, 1 multiply,
// 2 minimum, 3 maximum). Main thread only.

#include <string>

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Objects/NamedObject.h"

namespace PhysicsKit
{
class Material;
struct MaterialDesc;
}

class PhysicMaterial : public NamedObject
{
public:
    static constexpr ClassID kClassID = ClassID::PhysicMaterial;
    static const char* GetClassStringStatic() { return "PhysicMaterial"; }
    static const char* GetTypeString() { return "PhysicMaterial"; }

    PhysicMaterial(MemoryLabel label, ObjectCreationMode creationMode);
    ~PhysicMaterial() override;

    int GetClassID() const override { return kClassID; }
    bool ReleaseMainThreadResources() override;
    void AwakeAfterLoad(AwakeFromLoadMode awakeMode) override;
    void Reset() override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Out of range: "Physics material %s cannot have <field> = %f", the value
    // replaced (0, or bounciness clamped to [0, 1]) and applied.
    void SetDynamicFriction(float value);
    void SetStaticFriction(float value);
    void SetBounciness(float value);
    void SetDynamicFriction2(float value);
    void SetStaticFriction2(float value);
    void SetFrictionDirection2(const Vector3f& direction);
    // Scripting numbering; other values become average.
    void SetFrictionCombine(int mode);
    void SetBounceCombine(int mode);
    int GetFrictionCombine() const;
    int GetBounceCombine() const;
    float GetDynamicFriction() const { return m_DynamicFriction; }
    float GetStaticFriction() const { return m_StaticFriction; }
    float GetBounciness() const { return m_Bounciness; }
    float GetDynamicFriction2() const { return m_DynamicFriction2; }
    float GetStaticFriction2() const { return m_StaticFriction2; }
    const Vector3f& GetFrictionDirection2() const { return m_FrictionDirection2; }
    // The stored (kit-numbered) combine modes.
    int GetStoredFrictionCombine() const { return m_FrictionCombine; }
    int GetStoredBounceCombine() const { return m_BounceCombine; }

    // The kit material's index (-1 before the first awakening).
    int GetMaterialIndex() const { return m_MaterialIndex; }
    PhysicsKit::Material* GetKitMaterial() const { return m_KitMaterial; }
    int GetOwnerCollider() const { return m_OwnerCollider; }

    void UpdateAnisotropy();
    // This material's kit values into the main scene's material 0.
    void CopyToDefaultMaterial();
    // The scene rebuild: the kit material's values are kept in `saved`, the
    // kit material is released; afterwards it is made again from them.
    void SaveAndReleaseKitMaterial(PhysicsKit::MaterialDesc& saved);
    void RecreateKitMaterial(const PhysicsKit::MaterialDesc& saved);

    // A collider's own copy of `material` (a "Default (Instance)" one for
    // null), made on first request; owner 0 for none.
    static PhysicMaterial* GetInstantiatedMaterial(PhysicMaterial* material, int ownerColliderInstanceID);

private:
    void ApplyDefaultCheck();

    Vector3f m_FrictionDirection2;
    int m_FrictionCombine;
    int m_BounceCombine;
    float m_DynamicFriction;
    float m_StaticFriction;
    float m_Bounciness;
    float m_DynamicFriction2;
    float m_StaticFriction2;
    int m_MaterialIndex = -1;
    PhysicsKit::Material* m_KitMaterial = nullptr;
    int m_OwnerCollider = 0;
};

// Combine modes from the scripting numbering to the kit's and back (0-3
// swap 1 and 2; anything else is 0).
int ConvertCombineMode(int mode);

void RegisterPhysicMaterialClass();
