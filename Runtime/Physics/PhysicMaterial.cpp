/*
 * Keeps a surface's friction and bounce values in plain fields and mirrors them into a kit
 * material of the main scene. Loading and Reset write the fields, and AwakeAfterLoad turns them
 * into a descriptor that creates or updates the kit material. From then on the setters write both
 * the field and the kit material. Loaded values the kit would refuse stay in the fields and are
 * corrected on the way to the kit. Without a scene the fields still work and no kit material is
 * made.
 */
#include "Runtime/Physics/PhysicMaterial.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Physics/PhysicsKitLink.h"
#include "Runtime/Physics/PhysicsManager.h"

namespace
{
void RegisterClass_PhysicMaterial()
{
    EnsureClassRegistered(int(ClassID::NamedObject));
    Object::RegisterClass(int(ClassID::PhysicMaterial), int(ClassID::NamedObject), "PhysicMaterial",
                          int(sizeof(PhysicMaterial)), ProduceObjectOfClass<PhysicMaterial>, false);
}

float Clamp01(float value)
{
    // NaN is tested first because std::clamp would hand it back: its comparisons with NaN are
    // false. So NaN gives 0, 1.5 gives 1 and -0.2 gives 0.
    return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}

// What the kit takes of a stored value it would refuse as it is: a friction
// not below 0, a combine mode it knows (the stored fields keep theirs).
float KitFriction(float value)
{
    // NaN fails the comparison and positive infinity fails isfinite, so both reach the kit as 0,
    // just as -0.5 does.
    return value >= 0.0f && std::isfinite(value) ? value : 0.0f;
}
int KitCombine(int mode)
{
    // The test relies on average and max being the two ends of the kit's numbering. A stored 7
    // goes out as average.
    return mode >= PhysicsKit::kCombineAverage && mode <= PhysicsKit::kCombineMax ? mode : PhysicsKit::kCombineAverage;
}

PhysicMaterial* MakeMaterial()
{
    PhysicMaterial* material = static_cast<PhysicMaterial*>(
        Object::Produce(ClassID::PhysicMaterial, 0, kMemPhysics, kCreateObjectDefault));
    if (material)
        material->Reset();
    return material;
}
} // namespace

// The mapping is its own inverse, so setters and getters share it: script mode 1 (multiply) is
// stored as 2, and a stored 2 reads back as 1.
int ConvertCombineMode(int mode)
{
    switch (mode)
    {
    case 1:
        return 2;
    case 2:
        return 1;
    case 3:
        return 3;
    default:
        return 0;
    }
}

// Reset writes the same defaults, so a change to one belongs in the other too. No kit material is
// made until AwakeAfterLoad.
PhysicMaterial::PhysicMaterial(MemoryLabel label, ObjectCreationMode creationMode)
    : NamedObject(label, creationMode), m_FrictionDirection2(Vector3f::zero), m_FrictionCombine(0), m_BounceCombine(0),
      m_DynamicFriction(0.4f), m_StaticFriction(0.4f), m_Bounciness(0.0f), m_DynamicFriction2(0.0f),
      m_StaticFriction2(0.0f)
{
}

PhysicMaterial::~PhysicMaterial()
{
    ReleaseMainThreadResources();
}

template <class TransferFunction>
void PhysicMaterial::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_DynamicFriction, "dynamicFriction", TransferMetaFlags(2048));
    transfer.Transfer(m_StaticFriction, "staticFriction", TransferMetaFlags(2048));
    // InitializePhysicsModule registers a rename that ends in this name, so the two strings must
    // change together.
    transfer.Transfer(m_Bounciness, "bounciness", TransferMetaFlags(2048));
    transfer.Transfer(m_FrictionCombine, "frictionCombine");
    transfer.Transfer(m_BounceCombine, "bounceCombine");
    transfer.Transfer(m_FrictionDirection2, "frictionDirection2");
    transfer.Transfer(m_DynamicFriction2, "dynamicFriction2");
    transfer.Transfer(m_StaticFriction2, "staticFriction2");
}

KAVIO_INSTANTIATE_TRANSFER(PhysicMaterial)
KAVIO_DEFINE_TRANSFER_REDIRECTS(PhysicMaterial)

bool PhysicMaterial::ReleaseMainThreadResources()
{
    if (m_KitMaterial)
    {
        // The release goes through the scene the kit material itself reports. Clearing the pointer
        // afterwards makes a second call, such as the destructor's after
        // SaveAndReleaseKitMaterial, do nothing.
        m_KitMaterial->GetScene().ReleaseMaterial(*m_KitMaterial);
        m_KitMaterial = nullptr;
    }
    return true;
}

// Only the fields change here; an existing kit material takes the defaults at the next
// AwakeAfterLoad.
void PhysicMaterial::Reset()
{
    NamedObject::Reset();
    m_FrictionDirection2 = Vector3f::zero;
    m_FrictionCombine = 0;
    m_BounceCombine = 0;
    m_DynamicFriction = 0.4f;
    m_StaticFriction = 0.4f;
    m_Bounciness = 0.0f;
    m_DynamicFriction2 = 0.0f;
    m_StaticFriction2 = 0.0f;
}

// May run repeatedly on one object. The first run that finds a scene creates the kit material;
// later runs load into the existing one, so its pointer and index stay the same.
void PhysicMaterial::AwakeAfterLoad(AwakeFromLoadMode awakeMode)
{
    NamedObject::AwakeAfterLoad(awakeMode);
    PhysicsKit::MaterialDesc desc;
    desc.dynamicFriction = KitFriction(m_DynamicFriction);
    desc.staticFriction = KitFriction(m_StaticFriction);
    desc.restitution = Clamp01(m_Bounciness);
    desc.dynamicFrictionV = KitFriction(m_DynamicFriction2);
    desc.staticFrictionV = KitFriction(m_StaticFriction2);
    // Direction and flags are only starting values; UpdateAnisotropy below sets the real ones from
    // m_FrictionDirection2.
    desc.directionOfAnisotropy = PhysicsKit::Vec3 {1.0f, 0.0f, 0.0f};
    desc.flags = 0;
    desc.frictionCombineMode = KitCombine(m_FrictionCombine);
    desc.restitutionCombineMode = KitCombine(m_BounceCombine);
    if (!m_KitMaterial)
    {
        PhysicsKit::Scene* scene = GetPhysicsScene();
        if (!scene)
            return;
        m_KitMaterial = scene->CreateMaterial(desc);
        if (!m_KitMaterial)
            return;
        m_MaterialIndex = m_KitMaterial->GetIndex();
    }
    else
        m_KitMaterial->LoadFromDesc(desc);
    // Must follow the create or load, which has just reset direction and flags, and precede the
    // default check, which copies the kit material as it then stands.
    UpdateAnisotropy();
    ApplyDefaultCheck();
}

void PhysicMaterial::UpdateAnisotropy()
{
    if (!m_KitMaterial)
        return;
    const float length = Magnitude(m_FrictionDirection2);
    // Directions shorter than 0.1 count as none, which also keeps the division below away from
    // zero. (0, 0, 2) goes to the kit as (0, 0, 1), while (0.05, 0, 0) turns anisotropy off.
    if (length < 0.1f)
    {
        m_KitMaterial->SetDirOfAnisotropy(PhysicsKit::Vec3 {0.0f, 0.0f, 0.0f});
        // Only the anisotropy bit is cleared; the other flags are kept.
        m_KitMaterial->SetFlags(m_KitMaterial->GetFlags() & ~uint32_t(PhysicsKit::kMaterialAnisotropic));
    }
    else
    {
        m_KitMaterial->SetDirOfAnisotropy(ToKit(m_FrictionDirection2 / length));
        m_KitMaterial->SetFlags(m_KitMaterial->GetFlags() | PhysicsKit::kMaterialAnisotropic);
    }
}

void PhysicMaterial::ApplyDefaultCheck()
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager && manager->GetDefaultMaterial().GetInstanceID() == GetInstanceID())
        CopyToDefaultMaterial();
}

void PhysicMaterial::CopyToDefaultMaterial()
{
    PhysicsKit::Scene* scene = GetPhysicsScene();
    if (!m_KitMaterial || !scene)
        return;
    PhysicsKit::MaterialDesc desc;
    // Reading the kit material instead of the fields gives material 0 the corrected values and the
    // normalised direction.
    m_KitMaterial->SaveToDesc(desc);
    if (PhysicsKit::Material* defaultMaterial = scene->GetMaterialFromIndex(0))
        defaultMaterial->LoadFromDesc(desc);
}

void PhysicMaterial::SaveAndReleaseKitMaterial(PhysicsKit::MaterialDesc& saved)
{
    // Values are read before the release. With no kit material, `saved` keeps what the caller put
    // in it.
    if (m_KitMaterial)
        m_KitMaterial->SaveToDesc(saved);
    ReleaseMainThreadResources();
}

void PhysicMaterial::RecreateKitMaterial(const PhysicsKit::MaterialDesc& saved)
{
    PhysicsKit::Scene* scene = GetPhysicsScene();
    m_KitMaterial = scene ? scene->CreateMaterial(saved) : nullptr;
    if (m_KitMaterial)
        m_MaterialIndex = m_KitMaterial->GetIndex();
    else
    {
        ErrorString(std::string("Invalid physics material ") + GetName());
        // Index 0 is the scene's default material, so a shape given this index still has one.
        m_MaterialIndex = 0;
    }
}

namespace
{
// A value below 0 (or out of [0, 1] for bounciness) is reported with the
// material's name and replaced.
bool RangeError(const char* field, const char* name, float value)
{
    ErrorString(Format("Physics material %s cannot have %s = %f", name, field, double(value)));
    // Returning true lets the setters chain this call behind their range test with &&, so report
    // and replacement go together.
    return true;
}
} // namespace

void PhysicMaterial::SetDynamicFriction(float value)
{
    // -0.5 is reported and stored as 0. NaN compares false, so the field keeps it and KitFriction
    // gives the kit 0.
    if (value < 0.0f && RangeError("dynamicFriction", GetName(), value))
        value = 0.0f;
    m_DynamicFriction = value;
    if (m_KitMaterial)
        m_KitMaterial->SetDynamicFriction(KitFriction(value));
}

void PhysicMaterial::SetStaticFriction(float value)
{
    if (value < 0.0f && RangeError("staticFriction", GetName(), value))
        value = 0.0f;
    m_StaticFriction = value;
    if (m_KitMaterial)
        m_KitMaterial->SetStaticFriction(KitFriction(value));
}

void PhysicMaterial::SetBounciness(float value)
{
    if ((value < 0.0f || value > 1.0f) && RangeError("bounciness", GetName(), value))
        value = Clamp01(value);
    m_Bounciness = value;
    if (m_KitMaterial)
        m_KitMaterial->SetRestitution(Clamp01(value));
    // Comes after the kit has taken the value, because the copy into material 0 reads the kit
    // material.
    ApplyDefaultCheck();
}

void PhysicMaterial::SetDynamicFriction2(float value)
{
    if (value < 0.0f && RangeError("dynamicFriction2", GetName(), value))
        value = 0.0f;
    m_DynamicFriction2 = value;
    if (m_KitMaterial)
        m_KitMaterial->SetDynamicFrictionV(KitFriction(value));
    ApplyDefaultCheck();
}

void PhysicMaterial::SetStaticFriction2(float value)
{
    if (value < 0.0f && RangeError("staticFriction2", GetName(), value))
        value = 0.0f;
    m_StaticFriction2 = value;
    if (m_KitMaterial)
        m_KitMaterial->SetStaticFrictionV(KitFriction(value));
    ApplyDefaultCheck();
}

void PhysicMaterial::SetFrictionDirection2(const Vector3f& direction)
{
    // The field keeps the direction as given; only the kit's copy is normalised.
    m_FrictionDirection2 = direction;
    UpdateAnisotropy();
    ApplyDefaultCheck();
}

void PhysicMaterial::SetFrictionCombine(int mode)
{
    // The converted mode lies in 0 to 3, so it goes to the kit without KitCombine.
    m_FrictionCombine = ConvertCombineMode(mode);
    if (m_KitMaterial)
        m_KitMaterial->SetFrictionCombineMode(m_FrictionCombine);
    ApplyDefaultCheck();
}

void PhysicMaterial::SetBounceCombine(int mode)
{
    m_BounceCombine = ConvertCombineMode(mode);
    if (m_KitMaterial)
        m_KitMaterial->SetRestitutionCombineMode(m_BounceCombine);
    ApplyDefaultCheck();
}

int PhysicMaterial::GetFrictionCombine() const
{
    return ConvertCombineMode(m_FrictionCombine);
}

int PhysicMaterial::GetBounceCombine() const
{
    return ConvertCombineMode(m_BounceCombine);
}

PhysicMaterial* PhysicMaterial::GetInstantiatedMaterial(PhysicMaterial* material, int ownerColliderInstanceID)
{
    // A material this collider already owns is returned as it is, so repeated requests don't pile
    // up copies. If collider 42 passes a shared "Ice", it gets "Ice (Instance)" with owner 42;
    // passing that copy again returns the same object.
    if (material && material->m_OwnerCollider == ownerColliderInstanceID)
        return material;
    PhysicMaterial* copy = MakeMaterial();
    if (!copy)
        return nullptr;
    if (material)
    {
        copy->SetName((std::string(material->GetName()) + " (Instance)").c_str());
        // The fields are copied directly because SetFrictionCombine expects script numbering and
        // would swap 1 and 2.
        copy->m_FrictionCombine = material->m_FrictionCombine;
        copy->m_BounceCombine = material->m_BounceCombine;
        copy->m_DynamicFriction = material->m_DynamicFriction;
        copy->m_StaticFriction = material->m_StaticFriction;
        copy->m_Bounciness = material->m_Bounciness;
        copy->m_DynamicFriction2 = material->m_DynamicFriction2;
        copy->m_StaticFriction2 = material->m_StaticFriction2;
        copy->m_FrictionDirection2 = material->m_FrictionDirection2;
    }
    else
        copy->SetName("Default (Instance)");
    copy->m_OwnerCollider = ownerColliderInstanceID;
    // The fields must be complete by now, since this call builds the kit material from them.
    copy->AwakeAfterLoad(AwakeFromLoadMode::kDefault);
    return copy;
}

void RegisterPhysicMaterialClass()
{
    RegisterClassImplementation(int(ClassID::PhysicMaterial),
                                ClassCallbacks {RegisterClass_PhysicMaterial, nullptr, nullptr, nullptr});
}
