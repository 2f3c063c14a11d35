/*
 * Owns the kit's SDK and scenes for the process and keeps the project's physics settings in step
 * with them. InitializePhysicsModule brings up the SDK, cooking, scenes and frame hooks, and
 * CleanupPhysicsModule takes them down. A PhysicsManager reads its settings in Transfer and pushes
 * gravity, layers and the default material to the main scene in AwakeAfterLoad. Several settings
 * have no field at all: they live in SDK parameters, and the getters read them back from there.
 * Once the main scene is empty, ResetIfSceneEmpty swaps it for a new one and carries the materials
 * and settings across.
 */
#include "Runtime/Physics/PhysicsManager.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "PlatformLayers/PhysicsKit/PhysicsKitCloth.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Interfaces/PhysicsInterface.h"
#include "Runtime/Mono/MessageArguments.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsKitLink.h"
#include "Runtime/Physics/PhysicsModuleInterface.h"
#include "Runtime/Physics/Rigidbody.h"

namespace
{
// The kit's allocations go to the engine's memory manager under the physics
// label, with the alignment the kit asks for (Bullet's vectors need 16).
class PhysicsKitAllocator : public PhysicsKit::Allocator
{
public:
    void* Allocate(size_t size, size_t alignment) override
    {
        // The option asks for null when memory runs out, so the kit sees a failed allocation as a
        // null pointer.
        return AllocateWithLabel(size, int(alignment), kMemPhysics, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__);
    }
    void Free(void* memory) override { FreeWithLabel(memory, kMemPhysics); }
};

// The kit's reports reach the log with the kit's own file and line; its
// debug warnings are dropped.
class PhysicsKitOutput : public PhysicsKit::OutputStream
{
public:
    void ReportError(PhysicsKit::ErrorCode code, const char* message, const char* file, int line) override
    {
        if (code == PhysicsKit::kErrorDebugWarning)
            return;
        LogMessage(message, 0, file, line, kModeError);
    }
    int ReportAssertViolation(const char* message, const char* file, int line) override
    {
        LogMessage(message, 0, file, line, kModeAssert);
        return 0;
    }
    void Print(const char* message) override { LogMessage(message, 0, "", 0, kModeLog); }
};

// The module's handles, one set for the process. The allocator outlives
// every block Bullet ever takes from it.
struct PhysicsModuleState
{
    // All three are null until InitializePhysicsModule gets an SDK and again after cleanup. A
    // non-null sdk is also the sign that the module is up.
    PhysicsKit::SDK* sdk = nullptr;
    PhysicsKit::Scene* mainScene = nullptr;
    PhysicsKit::Scene* inactiveScene = nullptr;
};
PhysicsKitAllocator s_KitAllocator;
PhysicsKitOutput s_KitOutput;
PhysicsModuleState s_PhysicsModule;

const Vector3f kDefaultGravity(0.0f, -9.81f, 0.0f);
const int kDefaultSolverIterations = 6;
const int kMinimumSolverIterations = 1;
const int kMaximumSolverIterations = 100;
const float kDefaultSkinWidth = 0.01f;
const uint32_t kSceneFlags = 0x40;
// Actor groups 0, 1 and 2 (no collision script, enter or exit only, stay as
// well) and the contact events asked between them.
const uint32_t kActorGroupReports[3] = {0, PhysicsKit::kNotifyOnStartTouch | PhysicsKit::kNotifyOnEndTouch,
                                        PhysicsKit::kNotifyOnStartTouch | PhysicsKit::kNotifyOnEndTouch |
                                            PhysicsKit::kNotifyOnTouch};

// Runs at start-up and again from ResetIfSceneEmpty. The inactive scene is created only if
// missing, so bodies waiting there survive a replacement of the main scene.
void CreateScenes()
{
    PhysicsKit::SDK* sdk = s_PhysicsModule.sdk;
    PhysicsKit::SceneDesc desc;
    desc.flags = kSceneFlags;
    if (!s_PhysicsModule.inactiveScene)
        s_PhysicsModule.inactiveScene = sdk->CreateScene(desc);
    PhysicsKit::Scene* scene = sdk->CreateScene(desc);
    // Stored before the null test, so after a failed creation GetPhysicsScene returns null.
    s_PhysicsModule.mainScene = scene;
    if (!scene)
        return;
    // This is only the starting gravity; PhysicsManager::AwakeAfterLoad puts the project's own
    // value in.
    scene->SetGravity(ToKit(kDefaultGravity));
    // One simulate call advances by exactly the time it is given.
    scene->SetTiming(1.0f, 8, 1);
    // Each pair asks for the events of both groups together, and both orders (i, j) and (j, i) are
    // written. Groups 0 and 1 report start and end, 1 and 2 report stay as well, and 0 with 0
    // reports nothing.
    for (uint16_t i = 0; i < 3; ++i)
        for (uint16_t j = 0; j < 3; ++j)
            scene->SetActorGroupPairFlags(i, j, kActorGroupReports[i] | kActorGroupReports[j]);
    // Holds until ApplyLayerCollisionMatrix runs, which writes this pair too from row 3 of the
    // matrix.
    scene->SetGroupCollisionFlag(3, 3, false);
    PhysicsKit::MaterialDesc material;
    material.dynamicFriction = material.staticFriction = 0.0f;
    // These two materials are made before any PhysicMaterial gets its kit material in the new
    // scene, and in the same order each time.
    scene->CreateMaterial(material);
    material.flags = 0x10;
    scene->CreateMaterial(material);
}

void FixedUpdateHook()
{
    // The manager is looked up on each call, so the hooks can stay installed while no manager
    // exists.
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->FixedUpdate();
}
void InterpolateHook()
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->Interpolate();
}
void SkipFixedStepHook()
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->SkipFixedStep();
}
void ClothStepHook()
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
    {
        manager->BeginClothStep();
        manager->EndClothStep();
    }
}
void ResetInterpolatedTransformsHook()
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->ResetInterpolatedTransforms();
}

// A collision message's argument reaches a script method as the managed
// Collision the physics interface makes of the record.
MonoObject* ConvertCollisionArgument(const MessageData& data)
{
    // The message carries the address of the collision record as an integer. Without a physics
    // interface the script method gets null.
    PhysicsInterface* physics = GetPhysicsInterface();
    return physics ? physics->ConvertCollision(reinterpret_cast<void*>(data.value)) : nullptr;
}

void InitializePhysicsModule()
{
    // The renames come before both early returns, so data with these field names loads even when
    // no SDK can be made.
    SafeBinaryRead::RegisterFieldRename("PhysicsManager", "m_BounceTreshold", "m_BounceThreshold");
    SafeBinaryRead::RegisterFieldRename("PhysicMaterial", "bouncyness", "bounciness");
    // A second start-up before the shutdown finds the module up: it stays
    // as it is.
    if (s_PhysicsModule.sdk)
        return;
    // The interface and the converter are installed before the SDK is tried, which is why
    // CleanupPhysicsModule removes them ahead of its own SDK test.
    InstallPhysicsModuleInterface();
    SetManagedMessageArgumentConverter(kMessageCollision, ConvertCollisionArgument);
    PhysicsKit::SDK* sdk = PhysicsKit::CreateSDK(PhysicsKit::kKitVersion, s_KitAllocator, s_KitOutput);
    if (!sdk)
    {
        // 3D physics stays off: no scenes, no hooks; everything that needs
        // the kit finds none.
        LogMessage("Couldn't load physics", 0, "", __LINE__, kModeSevereErrorOutOfMemory);
        return;
    }
    // Must be set before CreateScenes, which takes the SDK from this state.
    s_PhysicsModule.sdk = sdk;
    // Without cooking every mesh collider stays without a shape; the kit runs.
    if (!PhysicsKit::InitCooking(&s_KitOutput))
        LogMessage("Couldn't load physics ", 0, "", __LINE__, kModeSevereErrorOutOfMemory);
    s_PhysicsModule.sdk->SetParameter(PhysicsKit::kParamImprovedSpringSolver, 0.0f);
    CreateScenes();
    CreateCharacterControllerManager();
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.SetFrameHook(kFrameHookPhysicsSimulate, FixedUpdateHook);
    callbacks.SetFrameHook(kFrameHookPhysicsInterpolation, InterpolateHook);
    callbacks.SetFrameHook(kFrameHookPhysicsZeroTimeScale, SkipFixedStepHook);
    callbacks.SetFrameHook(kFrameHookPhysicsFirstFixedStep, ResetInterpolatedTransformsHook);
    callbacks.SetFrameHook(kFrameHookCloth, ClothStepHook);
    // Cleanup unregisters from the same array, so the two indices must stay equal.
    callbacks.arrays[2].Register(PhysicsManager::ResetIfSceneEmpty);
}

// Every PhysicMaterial's kit material, saved and released (the scene they
// belong to is about to go).
void CollectMaterials(std::vector<PhysicMaterial*>& materials, std::vector<PhysicsKit::MaterialDesc>& saved)
{
    std::vector<Object*> objects;
    Object::FindObjectsOfType(int(ClassID::PhysicMaterial), &objects, true);
    for (Object* object : objects)
    {
        PhysicMaterial* material = static_cast<PhysicMaterial*>(object);
        // A fresh descriptor per material: one without a kit material leaves it at its defaults
        // but is still pushed, so saved[i] always belongs to materials[i].
        PhysicsKit::MaterialDesc desc;
        material->SaveAndReleaseKitMaterial(desc);
        materials.push_back(material);
        saved.push_back(desc);
    }
}

// The order matters: first the hooks and callbacks that could still call in, then the objects that
// point into the scenes, then the scenes, and the SDK last.
void CleanupPhysicsModule()
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    for (int slot : {kFrameHookPhysicsSimulate, kFrameHookPhysicsInterpolation, kFrameHookPhysicsZeroTimeScale,
                     kFrameHookPhysicsFirstFixedStep, kFrameHookCloth})
        callbacks.SetFrameHook(slot, nullptr);
    callbacks.arrays[2].Unregister(PhysicsManager::ResetIfSceneEmpty);
    RemovePhysicsModuleInterface();
    // Cleared only if it is still this module's converter; one installed by someone else in the
    // meantime stays.
    if (GetManagedMessageArgumentConverter(kMessageCollision) == ConvertCollisionArgument)
        SetManagedMessageArgumentConverter(kMessageCollision, nullptr);
    if (!s_PhysicsModule.sdk)
        return;
    std::vector<PhysicMaterial*> materials;
    std::vector<PhysicsKit::MaterialDesc> saved;
    // The saved descriptors are not used here. What counts is that each PhysicMaterial lets go of
    // its kit material while the scene still exists, leaving its pointer null.
    CollectMaterials(materials, saved);
    RemoveReportSinks();
    ReleaseCharacterControllerManager();
    // Cloth components that outlive the module let their kit cloths go
    // before the scenes holding them do.
    std::vector<Object*> cloths;
    Object::FindObjectsOfType(int(ClassID::Cloth), &cloths, false);
    for (Object* cloth : cloths)
        static_cast<Cloth*>(cloth)->Release();
    PhysicsKit::CloseCooking();
    // Either scene may be null if its creation failed.
    if (s_PhysicsModule.mainScene)
        s_PhysicsModule.sdk->ReleaseScene(*s_PhysicsModule.mainScene);
    if (s_PhysicsModule.inactiveScene)
        s_PhysicsModule.sdk->ReleaseScene(*s_PhysicsModule.inactiveScene);
    ReleaseClothScenes();
    PhysicsKit::ReleaseSDK(*s_PhysicsModule.sdk);
    // Nulls the handles, so the scene and SDK getters report none and a later start-up gets past
    // its check for a running module.
    s_PhysicsModule = PhysicsModuleState();
}

void RegisterClass_PhysicsManager()
{
    EnsureClassRegistered(int(ClassID::GlobalGameManager));
    Object::RegisterClass(int(ClassID::PhysicsManager), int(ClassID::GlobalGameManager), "PhysicsManager",
                          int(sizeof(PhysicsManager)), ProduceObjectOfClass<PhysicsManager>, false);
}

// A float the type-tree reader found in the data (false: the field is not
// stored there and the value is left as it was).
bool TransferIfPresent(SafeBinaryRead& transfer, float& value, const char* name)
{
    ConversionFunction conversion = nullptr;
    // A positive result means the value can be read directly, a negative one that it needs a
    // conversion. If there is no conversion the value stays as it was and the field still counts
    // as present; LeaveField is then still called to match EnterField.
    const int found = transfer.EnterField(name, "float", &conversion);
    if (found == 0)
        return false;
    if (found > 0)
        transfer.TransferBasicData(value);
    else if (conversion)
        conversion(&value, transfer);
    transfer.LeaveField();
    return true;
}
} // namespace

PhysicsKit::SDK* GetPhysicsSDK()
{
    return s_PhysicsModule.sdk;
}

PhysicsKit::Scene* GetPhysicsScene()
{
    return s_PhysicsModule.mainScene;
}

PhysicsKit::Scene* GetInactivePhysicsScene()
{
    return s_PhysicsModule.inactiveScene;
}

PhysicsManager* GetPhysicsManagerPtr()
{
    // A placeholder of the class (a build without this owner) is no PhysicsManager.
    return dynamic_cast<PhysicsManager*>(GetGameManagerAt(kPhysicsManagerSlot));
}

PhysicsManager::PhysicsManager(MemoryLabel label, ObjectCreationMode creationMode)
    : GlobalGameManager(label, creationMode), m_Gravity(kDefaultGravity), m_SolverIterationCount(kDefaultSolverIterations),
      m_RaycastsHitTriggers(true), m_LayerCollisionMatrix(kLayerCount, 0xFFFFFFFFu), m_TransformMessagesEnabled(true)
{
    // SDK parameters belong to the process and not to one manager, so constructing a manager sets
    // them for everyone. Values read later in Transfer replace the skin width.
    if (PhysicsKit::SDK* sdk = GetPhysicsSDK())
    {
        sdk->SetParameter(PhysicsKit::kParamSkinWidth, kDefaultSkinWidth);
        sdk->SetParameter(PhysicsKit::kParamContinuousCD, 1.0f);
        sdk->SetParameter(PhysicsKit::kParamCCDEpsilon, 0.01f);
        ApplyDefaultMaterial();
        InstallReportSinks(*this);
        // Collected once here and walked by SetTransformMessagesEnabled; without an SDK the list
        // is not filled.
        Object::FindAllDerivedClasses(int(ClassID::Collider), m_ColliderClassIDs, true);
    }
}

PhysicsManager::~PhysicsManager()
{
    // Another manager's constructor may have bound the sinks to itself by now, and destroying this
    // one must not cut that one off.
    if (ReportSinksBoundTo(*this))
        RemoveReportSinks();
    m_InterpolatedBodies.clear();
    for (List<RigidbodyListNode>& bucket : m_DepthBuckets)
        bucket.clear();
}

// present[i] follows the order of the value arguments, and false leaves that SDK parameter alone.
// The kit wants other forms for some of them: a bounce threshold of 2 goes in as -2 and a sleep
// velocity of 0.5 as 0.25. The getters undo this with a negation and a square root.
void PhysicsManager::ApplyKitHeldSettings(float bounceThreshold, float sleepVelocity, float sleepAngularVelocity,
                                          float maxAngularVelocity, float minPenetration, const bool present[5])
{
    PhysicsKit::SDK* sdk = GetPhysicsSDK();
    if (!sdk)
        return;
    if (present[0])
        sdk->SetParameter(PhysicsKit::kParamBounceThreshold, -bounceThreshold);
    if (present[1])
        sdk->SetParameter(PhysicsKit::kParamDefaultSleepLinearVelocitySquared, sleepVelocity * sleepVelocity);
    if (present[2])
        sdk->SetParameter(PhysicsKit::kParamDefaultSleepAngularVelocitySquared, sleepAngularVelocity * sleepAngularVelocity);
    if (present[3])
        sdk->SetParameter(PhysicsKit::kParamMaxAngularVelocity, maxAngularVelocity);
    if (present[4])
        sdk->SetParameter(PhysicsKit::kParamSkinWidth, minPenetration);
}

// A stored matrix of other than 32 rows: missing rows collide with every
// layer, rows past 32 are dropped (no read goes past the stored rows).
void PhysicsManager::ResizeLayerMatrix()
{
    m_LayerCollisionMatrix.resize(kLayerCount, 0xFFFFFFFFu);
}

template <class TransferFunction>
void PhysicsManager::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.Transfer(m_Gravity, "m_Gravity", TransferMetaFlags(2048));
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial", TransferMetaFlags(2048));
    // The kit-held settings travel through locals: the kit is where they live.
    float bounceThreshold = GetBounceThreshold();
    // Starting from the kit's current values serves both directions: writing stores them, and
    // reading keeps them for a field that is not found.
    float sleepVelocity = GetSleepVelocity();
    float sleepAngularVelocity = GetSleepAngularVelocity();
    float maxAngularVelocity = GetMaxAngularVelocity();
    float minPenetration = GetMinPenetrationForPenalty();
    bool present[5] = {true, true, true, true, true};
    // Only this branch asks whether each field is stored. The other transfers leave all five
    // marked present.
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
    {
        present[0] = TransferIfPresent(transfer, bounceThreshold, "m_BounceThreshold");
        present[1] = TransferIfPresent(transfer, sleepVelocity, "m_SleepVelocity");
        present[2] = TransferIfPresent(transfer, sleepAngularVelocity, "m_SleepAngularVelocity");
        present[3] = TransferIfPresent(transfer, maxAngularVelocity, "m_MaxAngularVelocity");
        present[4] = TransferIfPresent(transfer, minPenetration, "m_MinPenetrationForPenalty");
    }
    else
    {
        transfer.Transfer(bounceThreshold, "m_BounceThreshold");
        transfer.Transfer(sleepVelocity, "m_SleepVelocity");
        transfer.Transfer(sleepAngularVelocity, "m_SleepAngularVelocity");
        transfer.Transfer(maxAngularVelocity, "m_MaxAngularVelocity");
        transfer.Transfer(minPenetration, "m_MinPenetrationForPenalty");
    }
    transfer.Transfer(m_SolverIterationCount, "m_SolverIterationCount");
    transfer.Transfer(m_RaycastsHitTriggers, "m_RaycastsHitTriggers");
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix", TransferMetaFlags(1));
    // Skipped when writing, so saving changes neither the SDK parameters nor the fields.
    if (transfer.IsReading())
    {
        ApplyKitHeldSettings(bounceThreshold, sleepVelocity, sleepAngularVelocity, maxAngularVelocity, minPenetration,
                             present);
        // Loading bypasses SetSolverIterationCount, so its limits are repeated here: a stored 0
        // becomes 1 and 500 becomes 100.
        m_SolverIterationCount = std::clamp(m_SolverIterationCount, kMinimumSolverIterations, kMaximumSolverIterations);
        // IgnoreLayerCollision and ApplyLayerCollisionMatrix index rows up to 31 without checking
        // the size, so it has to be right before either runs.
        ResizeLayerMatrix();
    }
}

KAVIO_INSTANTIATE_TRANSFER(PhysicsManager)
KAVIO_DEFINE_TRANSFER_REDIRECTS(PhysicsManager)

void PhysicsManager::AwakeAfterLoad(AwakeFromLoadMode awakeMode)
{
    GlobalGameManager::AwakeAfterLoad(awakeMode);
    PhysicsKit::Scene* scene = GetPhysicsScene();
    if (!scene)
        return;
    // Goes straight to the scene, because SetGravity would compare m_Gravity with itself and
    // return early.
    scene->SetGravity(ToKit(m_Gravity));
    ApplyLayerCollisionMatrix();
    // Material 0 follows only the manager in the game manager slot; another instance being
    // awakened leaves it alone.
    if (GetGameManagerAt(kPhysicsManagerSlot) == this)
        ApplyDefaultMaterial();
}

void PhysicsManager::Reset()
{
    GlobalGameManager::Reset();
    PhysicsKit::SDK* sdk = GetPhysicsSDK();
    if (!sdk)
        return;
    // Gravity, layers and iteration count change only in the fields, and the scene gets gravity
    // and layers at the next AwakeAfterLoad. The skin width has no field and goes to the SDK at
    // once.
    m_Gravity = kDefaultGravity;
    m_LayerCollisionMatrix.assign(kLayerCount, 0xFFFFFFFFu);
    m_SolverIterationCount = kDefaultSolverIterations;
    sdk->SetParameter(PhysicsKit::kParamSkinWidth, kDefaultSkinWidth);
}

void PhysicsManager::SetGravity(const Vector3f& gravity)
{
    // An exact match returns here, so setting the same gravity again does not wake every body.
    if (gravity.x == m_Gravity.x && gravity.y == m_Gravity.y && gravity.z == m_Gravity.z)
        return;
    PhysicsKit::Scene* scene = GetPhysicsScene();
    if (!scene)
        return;
    m_Gravity = gravity;
    scene->SetGravity(ToKit(gravity));
    // Sleeping bodies feel the new gravity only awake.
    for (int i = 0; i < scene->GetActorCount(); ++i)
    {
        PhysicsKit::Actor* actor = scene->GetActors()[i];
        if (actor->IsDynamic())
            actor->WakeUp(0.4f);
    }
}

float PhysicsManager::GetBounceThreshold() const
{
    PhysicsKit::SDK* sdk = GetPhysicsSDK();
    // The kit holds the threshold negated: 2 is kept as -2 and comes back as 2.
    return sdk ? -sdk->GetParameter(PhysicsKit::kParamBounceThreshold) : 0.0f;
}

void PhysicsManager::SetBounceThreshold(float threshold)
{
    if (PhysicsKit::SDK* sdk = GetPhysicsSDK())
        sdk->SetParameter(PhysicsKit::kParamBounceThreshold, -threshold);
}

float PhysicsManager::GetSleepVelocity() const
{
    PhysicsKit::SDK* sdk = GetPhysicsSDK();
    // The kit holds the square, so a kept 0.25 comes back as 0.5.
    return sdk ? std::sqrt(sdk->GetParameter(PhysicsKit::kParamDefaultSleepLinearVelocitySquared)) : 0.0f;
}

void PhysicsManager::SetSleepVelocity(float velocity)
{
    // Squaring drops the sign, so -0.5 reads back as 0.5.
    if (PhysicsKit::SDK* sdk = GetPhysicsSDK())
        sdk->SetParameter(PhysicsKit::kParamDefaultSleepLinearVelocitySquared, velocity * velocity);
}

float PhysicsManager::GetSleepAngularVelocity() const
{
    PhysicsKit::SDK* sdk = GetPhysicsSDK();
    return sdk ? std::sqrt(sdk->GetParameter(PhysicsKit::kParamDefaultSleepAngularVelocitySquared)) : 0.0f;
}

void PhysicsManager::SetSleepAngularVelocity(float velocity)
{
    if (PhysicsKit::SDK* sdk = GetPhysicsSDK())
        sdk->SetParameter(PhysicsKit::kParamDefaultSleepAngularVelocitySquared, velocity * velocity);
}

float PhysicsManager::GetMaxAngularVelocity() const
{
    PhysicsKit::SDK* sdk = GetPhysicsSDK();
    return sdk ? sdk->GetParameter(PhysicsKit::kParamMaxAngularVelocity) : 0.0f;
}

void PhysicsManager::SetMaxAngularVelocity(float velocity)
{
    if (PhysicsKit::SDK* sdk = GetPhysicsSDK())
        sdk->SetParameter(PhysicsKit::kParamMaxAngularVelocity, velocity);
}

float PhysicsManager::GetMinPenetrationForPenalty() const
{
    PhysicsKit::SDK* sdk = GetPhysicsSDK();
    // This setting shares the kit's skin width parameter. Without an SDK it reads as 1, where the
    // other kit-held getters give 0.
    return sdk ? sdk->GetParameter(PhysicsKit::kParamSkinWidth) : 1.0f;
}

void PhysicsManager::SetMinPenetrationForPenalty(float penetration)
{
    if (PhysicsKit::SDK* sdk = GetPhysicsSDK())
        sdk->SetParameter(PhysicsKit::kParamSkinWidth, penetration);
}

void PhysicsManager::SetSolverIterationCount(int count)
{
    // Out-of-range counts are limited without a message: 0 becomes 1 and 250 becomes 100. Nothing
    // is sent to the kit here.
    m_SolverIterationCount = std::clamp(count, kMinimumSolverIterations, kMaximumSolverIterations);
}

void PhysicsManager::SetDefaultMaterial(PPtr<PhysicMaterial> material)
{
    m_DefaultMaterial = material;
    // The reference is stored in any case. If this test fails now, AwakeAfterLoad applies it later
    // under the same condition.
    if (GetPhysicsScene() && GetGameManagerAt(kPhysicsManagerSlot) == this)
        ApplyDefaultMaterial();
}

void PhysicsManager::IgnoreLayerCollision(int layer1, int layer2, bool ignore)
{
    PhysicsKit::Scene* scene = GetPhysicsScene();
    if (!scene)
        return;
    // Checked before the casts, shifts and row accesses below, which need both layers in 0 to 31.
    if (layer1 < 0 || layer1 >= kLayerCount || layer2 < 0 || layer2 >= kLayerCount)
    {
        ErrorString(Format("layer numbers must be between 0 and %d", kLayerCount - 1));
        return;
    }
    scene->SetGroupCollisionFlag(uint16_t(layer1), uint16_t(layer2), !ignore);
    // Both rows are changed so that the matrix stays symmetric and a later
    // ApplyLayerCollisionMatrix gives the kit the same answer. Ignoring layers 2 and 5 clears bit
    // 5 of row 2 and bit 2 of row 5, so full rows become 0xFFFFFFDF and 0xFFFFFFFB.
    if (ignore)
    {
        m_LayerCollisionMatrix[size_t(layer1)] &= ~(1u << layer2);
        m_LayerCollisionMatrix[size_t(layer2)] &= ~(1u << layer1);
    }
    else
    {
        m_LayerCollisionMatrix[size_t(layer1)] |= 1u << layer2;
        m_LayerCollisionMatrix[size_t(layer2)] |= 1u << layer1;
    }
}

bool PhysicsManager::GetIgnoreLayerCollision(int layer1, int layer2) const
{
    PhysicsKit::Scene* scene = GetPhysicsScene();
    if (!scene)
        return false;
    if (layer1 < 0 || layer1 >= kLayerCount || layer2 < 0 || layer2 >= kLayerCount)
    {
        ErrorString(Format("layer numbers must be between 0 and %d", kLayerCount - 1));
        return false;
    }
    // Reads the kit's table instead of the matrix, and inverts it because the kit's flag means
    // "collide". False is also the answer without a scene or for a bad layer.
    return !scene->GetGroupCollisionFlag(uint16_t(layer1), uint16_t(layer2));
}

void PhysicsManager::ApplyLayerCollisionMatrix()
{
    PhysicsKit::Scene* scene = GetPhysicsScene();
    if (!scene)
        return;
    // The kit's table is symmetric: the upper triangle says it all.
    for (int i = 0; i < kLayerCount; ++i)
        for (int j = i; j < kLayerCount; ++j)
            scene->SetGroupCollisionFlag(uint16_t(i), uint16_t(j), (m_LayerCollisionMatrix[size_t(i)] >> j) & 1u);
}

void PhysicsManager::ApplyDefaultMaterial()
{
    PhysicsKit::Scene* scene = GetPhysicsScene();
    if (!scene)
        return;
    if (PhysicMaterial* material = m_DefaultMaterial.Resolve())
    {
        // Does nothing if that material has no kit material yet. Its own AwakeAfterLoad makes up
        // for this by calling ApplyDefaultCheck.
        material->CopyToDefaultMaterial();
        return;
    }
    // With no default material to resolve, material 0 gets friction 0.6 and no bounce, not the 0.4
    // a new PhysicMaterial starts with.
    PhysicsKit::MaterialDesc desc;
    desc.dynamicFriction = 0.6f;
    desc.staticFriction = 0.6f;
    desc.restitution = 0.0f;
    if (PhysicsKit::Material* defaultMaterial = scene->GetMaterialFromIndex(0))
        defaultMaterial->LoadFromDesc(desc);
}

// Replaces the main scene only when no actor, static shape, joint or cloth is left in it, since
// those would be left pointing into a released scene. Materials don't hold it back, because they
// are saved, released and made again.
void PhysicsManager::ResetIfSceneEmpty()
{
    PhysicsKit::Scene* scene = GetPhysicsScene();
    // A cloth left in the scene keeps it too: its component points at it.
    if (!scene || scene->GetActorCount() != 0 || scene->GetStaticShapeCount() != 0 || scene->GetJointCount() != 0 ||
        PhysicsKit::GetClothCount(*scene) != 0)
        return;
    std::vector<PhysicMaterial*> materials;
    std::vector<PhysicsKit::MaterialDesc> saved;
    CollectMaterials(materials, saved);
    PhysicsManager* manager = GetPhysicsManagerPtr();
    // The sinks come off while the old scene still exists and are put back once CreateScenes has
    // made the new one.
    RemoveReportSinks();
    s_PhysicsModule.sdk->ReleaseScene(*scene);
    // Until CreateScenes stores the new scene, GetPhysicsScene returns null and not the released
    // one.
    s_PhysicsModule.mainScene = nullptr;
    CreateScenes();
    if (manager)
        InstallReportSinks(*manager);
    for (size_t i = 0; i < materials.size(); ++i)
    {
        // The saved values bring the kit material back with its new index, and the awakening then
        // loads the fields over them. That also covers a material that had no kit material before
        // and so saved only a default descriptor.
        materials[i]->RecreateKitMaterial(saved[i]);
        materials[i]->AwakeAfterLoad(AwakeFromLoadMode::kDefault);
    }
    // Runs last because ApplyDefaultMaterial copies from the default material's kit material,
    // which must exist again by now. It also replaces the starting gravity and layer flags that
    // CreateScenes set.
    if (manager)
        manager->AwakeAfterLoad(AwakeFromLoadMode::kDefault);
}

void PhysicsManager::SetTransformMessagesEnabled(bool enabled)
{
    // The flag is kept even when there is no message handler to change.
    m_TransformMessagesEnabled = enabled;
    if (!HasMessageHandler())
        return;
    MessageHandler& handler = GetMessageHandler();
    const int message = kTransformChanged.messageID;
    // Only a class that takes the message has its bit given back.
    for (int classID : m_ColliderClassIDs)
        if (enabled ? handler.WillHandleMessage(nullptr, classID, message) : handler.HasMessageCallback(classID, message))
            handler.SetMessageCallback(classID, message, enabled);
}

void PhysicsManager::IgnoreCollision(Collider& a, Collider& b, bool ignore)
{
    PhysicsKit::Scene* scene = GetPhysicsScene();
    if (!scene)
        return;
    PhysicsKit::Shape* first = a.GetShape();
    PhysicsKit::Shape* second = b.GetShape();
    if (!first || !second)
    {
        ErrorString("Ignore collision failed. Both colliders need to be activated when calling this IgnoreCollision");
        return;
    }
    // The ignore belongs to these two kit shapes; the manager keeps no record of it. Passing 0
    // takes the ignore flag off the pair.
    scene->SetShapePairFlags(*first, *second, ignore ? PhysicsKit::kShapePairIgnore : 0u);
}

void RegisterPhysicsManagerClass()
{
    // The whole module's start-up and shutdown hang on this one class's registration;
    // PhysicMaterial registers only its class.
    RegisterClassImplementation(int(ClassID::PhysicsManager),
                                ClassCallbacks {RegisterClass_PhysicsManager, InitializePhysicsModule, nullptr,
                                                CleanupPhysicsModule});
}
