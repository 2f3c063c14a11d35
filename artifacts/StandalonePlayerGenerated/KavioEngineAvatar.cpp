// The internal calls of Avatar, AvatarBuilder and HumanTrait: the animation
// module's avatar units, registered with its first unit. The builder calls
// turn the managed human description into the builder's own and hand back
// the new avatar, valid or not (the builder's failure is logged, never
// raised); the rest forward to the avatar's queries and the human tables.

#include <cstddef>
#include <string>

#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"

#include "Runtime/Animator/Avatar.h"
#include "Runtime/Animator/AvatarBuilder.h"
#include "Runtime/Animator/Core/HumanTables.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Objects/BaseObject.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Core/Utilities/LogAssert.h"

namespace KavioEngineAvatarBindings
{
// The managed records as the runtime lays them out (object references are
// pointer-sized here, so the 32-bit design's 52- and 48-byte elements widen).
struct ManagedHumanLimit
{
    // The limit starts with three 12-byte vectors at offsets 0, 12 and 24, so the float lands at
    // 36 and the int at 40. ToNativeDescription reads these bytes straight out of a managed array
    // element, so the field order is part of the contract with the managed struct.
    Vector3f m_Min;
    Vector3f m_Max;
    Vector3f m_Center;
    float m_AxisLength;
    // An int rather than a bool. ToNativeDescription compares it with exactly 1 and stores the
    // opposite as the native m_Custom flag.
    SInt32 m_UseDefaultValues;
};
// This guards the total size and not the order: two swapped vectors would still give 44 and pass,
// but would be read into the wrong limits.
static_assert(sizeof(ManagedHumanLimit) == 44, "three Vector3, a float and an int");

// One element of the managed m_Human array. Its size is also the stride used to step through that
// array, so a size that differs from the runtime's would misplace every element after the first.
struct ManagedHumanBone
{
    MonoString* m_BoneName;
    MonoString* m_HumanName;
    // Sits at offset 16, right behind the two 8-byte references.
    ManagedHumanLimit m_Limit;
};
// The members take 8 + 8 + 44 = 60 bytes, and the 8-byte alignment of the references rounds that
// up to 64.
static_assert(sizeof(ManagedHumanBone) == 64, "two references and the limit, 8-aligned");

// One element of the managed m_Skeleton array, read with the same stride rule as ManagedHumanBone.
// The members take 8 + 12 + 16 + 12 + 4 = 52 bytes, padded to 56.
struct ManagedSkeletonBone
{
    MonoString* m_Name;
    Vector3f m_Position;
    Quaternionf m_Rotation;
    Vector3f m_Scale;
    SInt32 m_TransformModified;
};
static_assert(sizeof(ManagedSkeletonBone) == 56, "a reference, 11 floats and an int, 8-aligned");

// Arrives by pointer as a single record, so no stride depends on its size, but the offsets still
// matter: the two array references fill the first 16 bytes and the seven floats follow without
// gaps.
struct ManagedHumanDescription
{
    MonoArray* m_Human;
    MonoArray* m_Skeleton;
    float m_UpperArmTwist;
    float m_LowerArmTwist;
    float m_UpperLegTwist;
    float m_LowerLegTwist;
    float m_ArmStretch;
    float m_LegStretch;
    float m_FeetSpacing;
};

// Copies the managed record field by field into the builder's types, keeping the order of both
// arrays. The root motion bone name has no managed counterpart here and stays as constructed; the
// generic build sets it instead.
HumanDescription ToNativeDescription(const ManagedHumanDescription* managed)
{
    HumanDescription description;
    // A null record is not an error: the caller goes on to build with a default-constructed
    // description.
    if (!managed)
        return description;
    const int bones = Scripting::GetArrayLengthOrZero(managed->m_Human);
    for (int i = 0; i < bones; ++i)
    {
        // The element size passed here must be the padded one. With 64 bytes, element 2 begins 128
        // bytes after element 0.
        const ManagedHumanBone& source = *static_cast<const ManagedHumanBone*>(
            Scripting::GetArrayElementAddress(managed->m_Human, int(sizeof(ManagedHumanBone)), i));
        HumanBone bone;
        bone.m_TransformName = Scripting::ToStdString(source.m_BoneName);
        bone.m_HumanBoneName = Scripting::ToStdString(source.m_HumanName);
        bone.m_Limit.m_Min = source.m_Limit.m_Min;
        bone.m_Limit.m_Max = source.m_Limit.m_Max;
        bone.m_Limit.m_Center = source.m_Limit.m_Center;
        bone.m_Limit.m_AxisLength = source.m_Limit.m_AxisLength;
        // The sense is inverted on the way: 1 gives m_Custom false, while 0 or any other value
        // gives true, which marks the limit copied above as custom.
        bone.m_Limit.m_Custom = source.m_Limit.m_UseDefaultValues != 1;
        description.m_Human.push_back(bone);
    }
    const int skeleton = Scripting::GetArrayLengthOrZero(managed->m_Skeleton);
    for (int i = 0; i < skeleton; ++i)
    {
        const ManagedSkeletonBone& source = *static_cast<const ManagedSkeletonBone*>(
            Scripting::GetArrayElementAddress(managed->m_Skeleton, int(sizeof(ManagedSkeletonBone)), i));
        SkeletonBone bone;
        bone.m_Name = Scripting::ToStdString(source.m_Name);
        bone.m_Position = source.m_Position;
        bone.m_Rotation = source.m_Rotation;
        bone.m_Scale = source.m_Scale;
        // Here any nonzero value counts as true, unlike the limit flag above, which is tested
        // against 1.
        bone.m_Modified = source.m_TransformModified != 0;
        description.m_Skeleton.push_back(bone);
    }
    // The two sides name the segments differently: upper arm becomes arm, lower arm becomes
    // forearm, and lower leg becomes plain leg. Matching these by similar names alone would mix up
    // the leg twists.
    description.m_ArmTwist = managed->m_UpperArmTwist;
    description.m_ForeArmTwist = managed->m_LowerArmTwist;
    description.m_UpperLegTwist = managed->m_UpperLegTwist;
    description.m_LegTwist = managed->m_LowerLegTwist;
    description.m_ArmStretch = managed->m_ArmStretch;
    description.m_LegStretch = managed->m_LegStretch;
    description.m_FeetSpacing = managed->m_FeetSpacing;
    return description;
}

// The shared tail of both builder calls. It returns null only on the early exit for an unresolved
// game object; past that point the result is the wrapper of the new avatar, so a script has to ask
// isValid to learn whether the build worked.
MonoObject* BuildAvatar(MonoObject* gameObject, const HumanDescription& description, AvatarType type)
{
    // Resolved before anything is produced, so a missing game object leaves no stray avatar
    // behind.
    Kavio::GameObject* root = Scripting::GetReceiver<Kavio::GameObject>(gameObject);
    if (!root)
        return nullptr;
    // The order from here on matters: produce, reset, build, awake, wrap. Reset has to come before
    // the builder, or it would act on the data the builder has just written.
    Avatar* avatar = static_cast<Avatar*>(Object::Produce(ClassID::Avatar, 0, kMemBaseObject, kCreateObjectDefault));
    avatar->Reset();
    AvatarBuildOptions options;
    // True for the human build and false for the generic one, whose description carries no
    // skeleton list.
    options.filterBySkeleton = type == kHumanAvatar;
    const std::string error = AvatarBuilder::BuildAvatar(*avatar, *root, description, type, options);
    // An empty string means success. On failure the message is tied to the new avatar's instance
    // ID and control falls through, so the avatar is still awakened and wrapped.
    if (!error.empty())
        ErrorStringObject(error, avatar->GetInstanceID());
    // Runs after the build so that the avatar wakes with its final contents, and before the
    // wrapper is handed to managed code.
    avatar->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
    return Scripting::ScriptingWrapperFor(avatar);
}

// The managed description is converted before BuildAvatar resolves the game object, so the native
// copy is complete by the time the avatar is produced.
MonoObject* AvatarBuilder_CUSTOM_INTERNAL_CALL_BuildHumanAvatar(MonoObject* gameObject,
                                                                 const ManagedHumanDescription* description)
{
    if (!gameObject)
    {
        // Returns right after raising, so neither the conversion nor the build runs for a null
        // game object.
        Scripting::RaiseNullReferenceException();
        return nullptr;
    }
    return BuildAvatar(gameObject, ToNativeDescription(description), kHumanAvatar);
}

// Builds without human data: the bone and skeleton lists stay as constructed, and the root motion
// transform's name is the one value taken from the script.
MonoObject* AvatarBuilder_CUSTOM_BuildGenericAvatar(MonoObject* gameObject, MonoString* rootMotionTransformName)
{
    if (!gameObject)
    {
        Scripting::RaiseNullReferenceException();
        return nullptr;
    }
    HumanDescription description;
    // Clears the four twists and both stretches, overriding whatever the constructor sets. The
    // feet spacing is not touched and keeps its constructed value.
    description.m_ArmTwist = description.m_ForeArmTwist = 0.0f;
    description.m_UpperLegTwist = description.m_LegTwist = 0.0f;
    description.m_ArmStretch = description.m_LegStretch = 0.0f;
    description.m_RootMotionBoneName = Scripting::ToStdString(rootMotionTransformName);
    return BuildAvatar(gameObject, description, kGenericAvatar);
}

bool Avatar_Get_Custom_PropIsValid(MonoObject* self)
{
    Avatar* avatar = Scripting::GetReceiver<Avatar>(self);
    return avatar && avatar->IsValid();
}

// Validity is asked first, so an avatar whose build failed reads as not human without IsHuman
// being called on it.
bool Avatar_Get_Custom_PropIsHuman(MonoObject* self)
{
    Avatar* avatar = Scripting::GetReceiver<Avatar>(self);
    if (!avatar || !avatar->IsValid())
        return false;
    // Looked up again for the second test.
    Avatar* again = Scripting::GetReceiver<Avatar>(self);
    // The second lookup gets its own null test, since its result is not assumed to match the
    // first.
    return again && again->IsHuman();
}

void Avatar_CUSTOM_SetMuscleMinMax(MonoObject* self, int muscle, float minimum, float maximum)
{
    if (Avatar* avatar = Scripting::GetReceiver<Avatar>(self))
        avatar->SetMuscleMinMax(muscle, minimum, maximum);
}

void Avatar_CUSTOM_SetParameter(MonoObject* self, int parameter, float value)
{
    if (Avatar* avatar = Scripting::GetReceiver<Avatar>(self))
        avatar->SetParameter(parameter, value);
}

// An avatar that does not resolve reads as length 0; the rotation queries below answer with a
// default-constructed quaternion in the same case.
float Avatar_CUSTOM_GetAxisLength(MonoObject* self, int humanId)
{
    Avatar* avatar = Scripting::GetReceiver<Avatar>(self);
    return avatar ? avatar->GetAxisLength(humanId) : 0.0f;
}

Quaternionf Avatar_CUSTOM_GetPreRotation(MonoObject* self, int humanId)
{
    Avatar* avatar = Scripting::GetReceiver<Avatar>(self);
    return avatar ? avatar->GetPreRotation(humanId) : Quaternionf();
}

Quaternionf Avatar_CUSTOM_GetPostRotation(MonoObject* self, int humanId)
{
    Avatar* avatar = Scripting::GetReceiver<Avatar>(self);
    return avatar ? avatar->GetPostRotation(humanId) : Quaternionf();
}

// Both rotations come in by pointer and are dereferenced for the avatar's query, so they are
// tested along with the receiver; one null among the three gives the default quaternion.
Quaternionf Avatar_CUSTOM_INTERNAL_CALL_GetZYPostQ(MonoObject* self, int humanId, const Quaternionf* parentRotation,
                                                   const Quaternionf* rotation)
{
    Avatar* avatar = Scripting::GetReceiver<Avatar>(self);
    if (!avatar || !parentRotation || !rotation)
        return Quaternionf();
    return avatar->GetZYPostQ(humanId, *parentRotation, *rotation);
}

Quaternionf Avatar_CUSTOM_INTERNAL_CALL_GetZYRoll(MonoObject* self, int humanId, const Vector3f* muscles)
{
    Avatar* avatar = Scripting::GetReceiver<Avatar>(self);
    if (!avatar || !muscles)
        return Quaternionf();
    return avatar->GetZYRoll(humanId, *muscles);
}

// The fallback is 1 on each axis rather than 0: used as a factor, it leaves a value unchanged
// instead of wiping it out.
Vector3f Avatar_CUSTOM_GetLimitSign(MonoObject* self, int humanId)
{
    Avatar* avatar = Scripting::GetReceiver<Avatar>(self);
    return avatar ? avatar->GetLimitSign(humanId) : Vector3f(1.0f, 1.0f, 1.0f);
}

int HumanTrait_Get_Custom_PropMuscleCount()
{
    return human::kAllMuscleCount;
}

// The long prefix keeps this wrapper's name apart from the MuscleFromBone it calls, so the call
// reaches the human table function and does not recurse.
int HumanTrait_CUSTOM_MuscleFromBone(int bone, int dof)
{
    return MuscleFromBone(bone, dof);
}

int HumanTrait_CUSTOM_BoneFromMuscle(int muscle)
{
    return BoneFromMuscle(muscle);
}

// The range test comes first and short-circuits, so the table is queried only for 0 up to
// kBoneCount - 1. Both -1 and kBoneCount itself answer false.
bool HumanTrait_CUSTOM_RequiredBone(int bone)
{
    return bone >= 0 && bone < human::kBoneCount && IsRequiredBone(bone);
}

int HumanTrait_Get_Custom_PropRequiredBoneCount()
{
    return RequiredBoneCount();
}

float HumanTrait_CUSTOM_GetMuscleDefaultMin(int muscle)
{
    return MuscleDefaultMin(muscle);
}

float HumanTrait_CUSTOM_GetMuscleDefaultMax(int muscle)
{
    return MuscleDefaultMax(muscle);
}

// Although registered under HumanTrait, this call needs an avatar, passed as its first argument.
// The avatar and the bone range are both checked before the query, and a failure of either reads
// as no collider.
bool HumanTrait_CUSTOM_HasCollider(MonoObject* avatarWrapper, int bone)
{
    Avatar* avatar = Scripting::GetReceiver<Avatar>(avatarWrapper);
    return avatar && bone >= 0 && bone < human::kBoneCount && avatar->HasCollider(bone);
}

MonoArray* HumanTrait_Get_Custom_PropMuscleName()
{
    return Scripting::StringVectorToArray(HumanTrait::GetMuscleNames());
}

MonoArray* HumanTrait_Get_Custom_PropBoneName()
{
    return Scripting::StringVectorToArray(HumanTrait::GetBoneNames());
}

// Each X line holds a managed name and its function side by side. The list is expanded twice
// below, once per column, so adding a call takes one line and the two tables cannot fall out of
// step.
#define KAVIO_BUILDER_CALLS(X)                                                                                         \
    X("KavioEngine.AvatarBuilder::INTERNAL_CALL_BuildHumanAvatar", AvatarBuilder_CUSTOM_INTERNAL_CALL_BuildHumanAvatar) \
    X("KavioEngine.AvatarBuilder::BuildGenericAvatar", AvatarBuilder_CUSTOM_BuildGenericAvatar)

// The backslashes join the list into one logical line before comments are removed, so a // comment
// inside it would swallow the entries after it.
#define KAVIO_AVATAR_CALLS(X)                                                                                          \
    X("KavioEngine.Avatar::get_isValid", Avatar_Get_Custom_PropIsValid)                                               \
    X("KavioEngine.Avatar::get_isHuman", Avatar_Get_Custom_PropIsHuman)                                               \
    X("KavioEngine.Avatar::SetMuscleMinMax", Avatar_CUSTOM_SetMuscleMinMax)                                           \
    X("KavioEngine.Avatar::SetParameter", Avatar_CUSTOM_SetParameter)                                                 \
    X("KavioEngine.Avatar::GetAxisLength", Avatar_CUSTOM_GetAxisLength)                                               \
    X("KavioEngine.Avatar::GetPreRotation", Avatar_CUSTOM_GetPreRotation)                                             \
    X("KavioEngine.Avatar::GetPostRotation", Avatar_CUSTOM_GetPostRotation)                                           \
    X("KavioEngine.Avatar::INTERNAL_CALL_GetZYPostQ", Avatar_CUSTOM_INTERNAL_CALL_GetZYPostQ)                         \
    X("KavioEngine.Avatar::INTERNAL_CALL_GetZYRoll", Avatar_CUSTOM_INTERNAL_CALL_GetZYRoll)                           \
    X("KavioEngine.Avatar::GetLimitSign", Avatar_CUSTOM_GetLimitSign)                                                 \
    X("KavioEngine.HumanTrait::get_MuscleCount", HumanTrait_Get_Custom_PropMuscleCount)                               \
    X("KavioEngine.HumanTrait::MuscleFromBone", HumanTrait_CUSTOM_MuscleFromBone)                                     \
    X("KavioEngine.HumanTrait::BoneFromMuscle", HumanTrait_CUSTOM_BoneFromMuscle)                                     \
    X("KavioEngine.HumanTrait::RequiredBone", HumanTrait_CUSTOM_RequiredBone)                                         \
    X("KavioEngine.HumanTrait::get_RequiredBoneCount", HumanTrait_Get_Custom_PropRequiredBoneCount)                   \
    X("KavioEngine.HumanTrait::GetMuscleDefaultMin", HumanTrait_CUSTOM_GetMuscleDefaultMin)                           \
    X("KavioEngine.HumanTrait::GetMuscleDefaultMax", HumanTrait_CUSTOM_GetMuscleDefaultMax)                           \
    X("KavioEngine.HumanTrait::HasCollider", HumanTrait_CUSTOM_HasCollider)                                           \
    X("KavioEngine.HumanTrait::get_MuscleName", HumanTrait_Get_Custom_PropMuscleName)                                 \
    X("KavioEngine.HumanTrait::get_BoneName", HumanTrait_Get_Custom_PropBoneName)

// Keeps the first column. The trailing comma lets the closing nullptr follow the last entry
// directly.
#define KAVIO_AVATAR_CALL(name, function) name,
// Registration receives plain pointers with no count, so the final nullptr marks the end of the
// table.
const char* const kBuilderNames[] = {KAVIO_BUILDER_CALLS(KAVIO_AVATAR_CALL) nullptr};
const char* const kAvatarNames[] = {KAVIO_AVATAR_CALLS(KAVIO_AVATAR_CALL) nullptr};
#undef KAVIO_AVATAR_CALL
// The same macro name is redefined to keep the second column. The cast drops the function's
// signature, so the compiler no longer checks that parameters and return type agree with the
// managed declaration.
#define KAVIO_AVATAR_CALL(name, function) reinterpret_cast<const void*>(&function),
const void* const kBuilderFunctions[] = {KAVIO_BUILDER_CALLS(KAVIO_AVATAR_CALL) nullptr};
const void* const kAvatarFunctions[] = {KAVIO_AVATAR_CALLS(KAVIO_AVATAR_CALL) nullptr};
#undef KAVIO_AVATAR_CALL
#undef KAVIO_AVATAR_CALLS
#undef KAVIO_BUILDER_CALLS

// Both sides count their terminator: two calls make 3 entries in each table.
static_assert(sizeof(kBuilderNames) / sizeof(kBuilderNames[0]) ==
                  sizeof(kBuilderFunctions) / sizeof(kBuilderFunctions[0]),
              "each name pairs with one function");
static_assert(sizeof(kAvatarNames) / sizeof(kAvatarNames[0]) == sizeof(kAvatarFunctions) / sizeof(kAvatarFunctions[0]),
              "each name pairs with one function");
} // namespace KavioEngineAvatarBindings

// Hands over the two builder calls as a unit of their own. The tables are namespace-scope arrays,
// so the pointers stay valid for the life of the program.
void RegisterBindingUnit_KavioEngineAvatarBuilder()
{
    RegisterBindingUnit(KavioEngineAvatarBindings::kBuilderNames, KavioEngineAvatarBindings::kBuilderFunctions);
}

// Registers the Avatar and HumanTrait calls together, as they share one pair of tables.
void RegisterBindingUnit_KavioEngineAvatar()
{
    RegisterBindingUnit(KavioEngineAvatarBindings::kAvatarNames, KavioEngineAvatarBindings::kAvatarFunctions);
}
