/*
 * Keeps an avatar's constant data as one block in the avatar's own allocator, together with the
 * m_TOS table, and answers questions about its human bones, axes and muscle limits. Loading,
 * SetAvatarConstant and destruction send kDidModifyAvatar to the registered users, while the
 * muscle limit and parameter setters write into the block in place and send nothing. The axis
 * queries share one path, from human bone id to human skeleton node to Axes, and fall back to
 * neutral values where it breaks off. The muscle and bone name tables are filled at class
 * initialization or on first request.
 */
#include "Runtime/Animator/Avatar.h"

#include <cstring>

#include "Runtime/Animator/Core/BlobOwner.h"
#include "Runtime/Animator/Core/Human.h"
#include "Runtime/Animator/Core/MuscleCurves.h"
#include "Runtime/Animator/Core/QuaternionMath.h"
#include "Runtime/Core/GameObjects/MessageIdentifier.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Serialize/BlobWriter.h"

namespace
{
constexpr float kDegreesToRadians = 0.017453292f;

Quaternionf ToQuaternion(const float4& q) { return Quaternionf(q.x, q.y, q.z, q.w); }
float4 FromQuaternion(const Quaternionf& q) { return float4(q.x, q.y, q.z, q.w); }

std::vector<std::string> s_MuscleNames;
std::vector<std::string> s_BoneNames;
} // namespace

Avatar::Avatar(MemoryLabel label, ObjectCreationMode creationMode)
    : NamedObject(label, creationMode), m_Allocator(ChainedBlockAllocator::kDefaultMinimumChunkSize),
      m_Users(kMemAnimation)
{
}

// Users are told first, while the constant can still be read. m_Avatar points into m_Allocator, so
// it is not deleted by itself but goes with ReleaseAll.
Avatar::~Avatar()
{
    NotifyUsers();
    m_Users.Clear();
    m_TOS.clear();
    m_Avatar = nullptr;
    m_Allocator.ReleaseAll();
}

template <class TransferFunction>
void Avatar::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(1);
    NamedObject::Transfer(transfer);
    TransferBlobOwner(transfer, m_Allocator, m_Avatar, m_AvatarSize, "m_AvatarSize", "m_Avatar");
    transfer.Transfer(m_TOS, "m_TOS");
}

void Avatar::AwakeAfterLoad(AwakeFromLoadMode awakeMode)
{
    NamedObject::AwakeAfterLoad(awakeMode);
    NotifyUsers();
}

void Avatar::NotifyUsers()
{
    m_Users.SendMessageToAll(kDidModifyAvatar);
}

// Rebuilds the human skeleton's index map when its length differs from the node count. The array
// comes from m_Allocator and so lives as long as the constant; if the allocation fails, the old
// map and count stay as they were.
void Avatar::CheckConsistency()
{
    NamedObject::CheckConsistency();
    if (!IsHuman())
        return;
    const Skeleton& humanSkeleton = *m_Avatar->m_Human->m_Skeleton;
    if (m_Avatar->m_HumanSkeletonIndexCount == humanSkeleton.m_Count || m_Avatar->m_AvatarSkeleton.IsNull())
        return;
    SInt32* indices = NewBlobArray<SInt32>(m_Allocator, humanSkeleton.m_Count, 4);
    if (!indices)
        return;
    BuildNodeIndexMap(indices, humanSkeleton, *m_Avatar->m_AvatarSkeleton);
    m_Avatar->m_HumanSkeletonIndexCount = humanSkeleton.m_Count;
    m_Avatar->m_HumanSkeletonIndexArray.Set(indices);
}

void Avatar::SetAvatarConstant(const AvatarConstant* constant, const TOSVector& table)
{
    // Both are copied before the old constant goes: either may be this
    // avatar's own.
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    if (constant)
    {
        // Serializing makes a deep copy in the very layout used in memory, so the bytes can be
        // copied and cast below with no further pass. A null constant leaves bytes empty, which
        // clears the avatar but still takes over the table and notifies the users.
        BlobWriter writer(bytes, 0, kBuildNoTargetPlatform);
        writer.Transfer(const_cast<AvatarConstant&>(*constant), "Base");
    }
    if (&table != &m_TOS)
        m_TOS = table;
    m_Allocator.ReleaseAll();
    m_Avatar = nullptr;
    m_AvatarSize = 0;
    void* memory = bytes.empty() ? nullptr : m_Allocator.Allocate(UInt32(bytes.size()), 16);
    if (memory)
    {
        std::memcpy(memory, bytes.data(), bytes.size());
        m_Avatar = static_cast<AvatarConstant*>(memory);
        m_AvatarSize = UInt32(bytes.size());
    }
    NotifyUsers();
}

bool Avatar::IsHuman() const
{
    return m_Avatar && IsHumanAvatar(*m_Avatar);
}

bool Avatar::HasRootMotion() const
{
    return m_Avatar && m_Avatar->m_RootMotionBoneIndex != -1;
}

float Avatar::GetHumanScale() const
{
    return IsHuman() ? m_Avatar->m_Human->m_Scale : 1.0f;
}

float Avatar::GetLeftFeetBottomHeight() const
{
    return IsHuman() ? FootBottomHeight(*m_Avatar->m_Human, true) : 0.0f;
}

float Avatar::GetRightFeetBottomHeight() const
{
    return IsHuman() ? FootBottomHeight(*m_Avatar->m_Human, false) : 0.0f;
}

// Ids run through the body bones, then the left hand, then the right: kBodyBones is entry 0 of the
// left hand, kBodyBones + kFingerBones entry 0 of the right. The result indexes the human
// skeleton, not the avatar skeleton, and is -1 for a missing hand or an id out of range.
int Avatar::GetHumanBoneNodeIndex(int humanId) const
{
    if (humanId < 0 || !IsHuman())
        return -1;
    const Human& human = *m_Avatar->m_Human;
    constexpr int kBodyBones = human::kBoneCount;
    constexpr int kFingerBones = human::kFingerBoneCount;
    if (humanId < kBodyBones)
        return human.m_HumanBoneIndex[humanId];
    if (humanId < kBodyBones + kFingerBones)
        return human.m_LeftHand.IsNull() ? -1 : human.m_LeftHand->m_HandBoneIndex[humanId - kBodyBones];
    if (humanId < kBodyBones + 2 * kFingerBones)
        return human.m_RightHand.IsNull() ? -1
                                          : human.m_RightHand->m_HandBoneIndex[humanId - kBodyBones - kFingerBones];
    return -1;
}

bool Avatar::HasCollider(int humanId) const
{
    return humanId >= 0 && humanId < human::kBoneCount && IsHuman() &&
           m_Avatar->m_Human->m_ColliderIndex[humanId] != -1;
}

// Returns a writable pointer into the constant although the method is const; SetMuscleMinMax edits
// the limits through it. A node index of 0 or more already proves that the avatar is human, so
// m_Human needs no second test. The pointer dies when the constant is replaced.
Axes* Avatar::FindBoneAxes(int humanId) const
{
    const int node = GetHumanBoneNodeIndex(humanId);
    if (node < 0)
        return nullptr;
    Skeleton& skeleton = *m_Avatar->m_Human->m_Skeleton;
    if (UInt32(node) >= skeleton.m_Count)
        return nullptr;
    const SInt32 axesId = skeleton.m_Node[node].m_AxesId;
    if (axesId < 0 || UInt32(axesId) >= skeleton.m_AxesCount)
        return nullptr;
    return &skeleton.m_AxesArray[axesId];
}

float Avatar::GetAxisLength(int humanId) const
{
    const Axes* axes = FindBoneAxes(humanId);
    return axes ? axes->m_Length : 0.0f;
}

Quaternionf Avatar::GetPreRotation(int humanId) const
{
    const Axes* axes = FindBoneAxes(humanId);
    return axes ? ToQuaternion(QuatNormalize(axes->m_PreQ)) : Quaternionf();
}

Quaternionf Avatar::GetPostRotation(int humanId) const
{
    const Axes* axes = FindBoneAxes(humanId);
    return axes ? ToQuaternion(QuatNormalize(axes->m_PostQ)) : Quaternionf();
}

Vector3f Avatar::GetLimitSign(int humanId) const
{
    const Axes* axes = FindBoneAxes(humanId);
    return axes ? Vector3f(axes->m_Sgn.x, axes->m_Sgn.y, axes->m_Sgn.z) : Vector3f(1.0f, 1.0f, 1.0f);
}

// The muscle values become angles through the bone's limits, then half-angle tangents carrying the
// axis signs, from which the rotation is built.
Quaternionf Avatar::GetZYRoll(int humanId, const Vector3f& muscles) const
{
    const Axes* axes = FindBoneAxes(humanId);
    if (!axes)
        return Quaternionf();
    const float4 angles = LimitProject(axes->m_Limit, float4(muscles.x, muscles.y, muscles.z, 0.0f));
    return ToQuaternion(QuatNormalize(ZYRollToQuat(Sign(axes->m_Sgn) * HalfTan(angles))));
}

Quaternionf Avatar::GetZYPostQ(int humanId, const Quaternionf& parentRotation, const Quaternionf& rotation) const
{
    const Axes* axes = FindBoneAxes(humanId);
    if (!axes)
        return Quaternionf();
    const float4 p = FromQuaternion(parentRotation);
    // The parent's conjugate takes the rotation into parent space. There it is split into muscles,
    // the x lane is dropped, and the rest is rebuilt and carried back by p before the post
    // rotation is applied.
    const float4 local = QuatNormalize(QuatMul(QuatConjugate(p), FromQuaternion(rotation)));
    float4 muscles = RotationToMuscles(*axes, local);
    muscles.x = 0.0f;
    const float4 r = MusclesToRotation(*axes, muscles);
    return ToQuaternion(QuatNormalize(QuatMul(QuatMul(p, r), axes->m_PostQ)));
}

void Avatar::SetMuscleMinMax(int muscle, float minDegrees, float maxDegrees)
{
    const int bone = BoneFromMuscle(muscle);
    Axes* axes = bone < 0 ? nullptr : FindBoneAxes(bone);
    if (!axes)
        return;
    for (int lane = 0; lane < 3; ++lane)
        if (MuscleFromBone(bone, lane) == muscle)
        {
            // Lane 0, 1 or 2 picks x, y or z by stepping from the address of x. Limits are stored
            // in radians: -40 and 80 degrees become about -0.698 and 1.396.
            float* min = &axes->m_Limit.m_Min.x;
            float* max = &axes->m_Limit.m_Max.x;
            min[lane] = minDegrees * kDegreesToRadians;
            max[lane] = maxDegrees * kDegreesToRadians;
            return;
        }
}

void Avatar::SetParameter(int parameter, float value)
{
    if (!m_Avatar || m_Avatar->m_Human.IsNull())
        return;
    Human& human = *m_Avatar->m_Human;
    // The position in this array is the parameter number callers pass, so the order must not
    // change: 0 sets m_ArmTwist, 4 m_ArmStretch, 6 m_FeetSpacing. Other numbers are ignored.
    float* const fields[] = {&human.m_ArmTwist,  &human.m_ForeArmTwist, &human.m_UpperLegTwist, &human.m_LegTwist,
                             &human.m_ArmStretch, &human.m_LegStretch,  &human.m_FeetSpacing};
    if (parameter >= 0 && parameter < int(sizeof(fields) / sizeof(fields[0])))
        *fields[parameter] = value;
}

KAVIO_INSTANTIATE_TRANSFER(Avatar)
KAVIO_DEFINE_TRANSFER_REDIRECTS(Avatar)

// ---------------------------------------------------------------------------
// Human traits

void HumanTrait::InitNameTables()
{
    // Both tables are filled in the same call, so testing one covers both.
    if (!s_MuscleNames.empty())
        return;
    for (int m = 0; m < 92; ++m)
        s_MuscleNames.emplace_back(MuscleName(m));
    for (int b = 0; b < 54; ++b)
        s_BoneNames.emplace_back(BoneName(b));
}

std::vector<std::string> HumanTrait::GetMuscleNames()
{
    InitNameTables();
    return s_MuscleNames;
}

std::vector<std::string> HumanTrait::GetBoneNames()
{
    InitNameTables();
    return s_BoneNames;
}

// ---------------------------------------------------------------------------
// Registration

namespace
{
void RegisterClass_Avatar()
{
    // The base class has to be registered before a class that names it as its parent.
    EnsureClassRegistered(int(ClassID::NamedObject));
    Object::RegisterClass(int(ClassID::Avatar), int(ClassID::NamedObject), "Avatar", sizeof(Avatar),
                          ProduceObjectOfClass<Avatar>, false);
}

void InitializeClass_Avatar()
{
    HumanTrait::InitNameTables();
    InitMuscleCurveNames();
    RegisterAvatarConstantFieldRenames();
}
} // namespace

void RegisterAvatarClasses()
{
    RegisterClassImplementation(int(ClassID::Avatar),
                                ClassCallbacks {RegisterClass_Avatar, InitializeClass_Avatar, nullptr, nullptr});
}
