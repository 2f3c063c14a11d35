#include "Runtime/Animator/AvatarEvaluation.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Animator/Core/EvaluationRecords.h"
#include "Runtime/Animator/Core/HumanIK.h"

// Named: the unity build joins this file with others.
namespace avatar_evaluation_detail
{
constexpr float kHoldSpeed = 0.1f;
constexpr float kFastSpeed = 1.0f;
constexpr float kHoldAngularSpeed = 0.17453292f; // 10 degrees a second
constexpr float kFastAngularSpeed = 1.7453293f;  // 100 degrees a second

// A rotation's angle vector: twice the arc tangent of each vector lane over w.
float4 AngleVector(const float4& q)
{
    const float w = q.w == 0.0f ? 0.000001f : q.w;
    return float4(2.0f * std::atan(q.x / w), 2.0f * std::atan(q.y / w), 2.0f * std::atan(q.z / w), 0.0f);
}

float4 FromAngleVector(const float4& v)
{
    return QuatFromTan(float4(std::tan(v.x * 0.5f), std::tan(v.y * 0.5f), std::tan(v.z * 0.5f), 0.0f));
}

float Length3(const float4& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

float4 LaneOr(const ValueArray& values, const SInt32* indices, UInt32 node, const OffsetPtr<float4>& lanes,
              UInt32 count, const float4& fallback)
{
    if (!indices || indices[node] < 0 || UInt32(indices[node]) >= count)
        return fallback;
    return lanes[indices[node]];
}

void SetLane(const SInt32* indices, UInt32 node, OffsetPtr<float4>& lanes, UInt32 count, const float4& value)
{
    if (indices && indices[node] >= 0 && UInt32(indices[node]) < count)
        lanes[indices[node]] = value;
}

// The root-motion bone's node in the root-motion skeleton: the one mapped
// to the avatar's bone, the chain's end otherwise.
int RootMotionNode(const AvatarConstant& avatar)
{
    const Skeleton& skeleton = *avatar.m_RootMotionSkeleton;
    for (UInt32 i = 0; i < avatar.m_RootMotionSkeletonIndexCount && i < skeleton.m_Count; ++i)
        if (avatar.m_RootMotionSkeletonIndexArray[i] == avatar.m_RootMotionBoneIndex)
            return int(i);
    return int(skeleton.m_Count) - 1;
}

void ChainBelowMotion(const AvatarConstant& avatar, const SkeletonValueIndices& indices, const xform& motion,
                      ValueArray& values, SkeletonPose& local, SkeletonPose& global)
{
    const Skeleton& skeleton = *avatar.m_RootMotionSkeleton;
    const int bone = RootMotionNode(avatar);
    if (bone < 0)
        return;
    ValuesToSkeletonPose(skeleton, *avatar.m_RootMotionSkeletonPose, values, indices, local, nullptr, false);
    LocalToGlobal(skeleton, local, global);
    global.m_X[0] = motion;
    GlobalToLocalChain(skeleton, global, local, bone, 0);
    local.m_X[0] = xform();
    // Only the chain is written back.
    SkeletonValueIndices chain = indices;
    for (int node = bone; node >= 0; node = skeleton.m_Node[node].m_ParentId)
    {
        if (UInt32(node) >= indices.m_Count)
            continue;
        const UInt32 n = UInt32(node);
        SetLane(chain.m_Position, n, values.m_PositionValues, values.m_PositionCount, local.m_X[n].t);
        SetLane(chain.m_Rotation, n, values.m_QuaternionValues, values.m_QuaternionCount, local.m_X[n].q);
        SetLane(chain.m_Scale, n, values.m_ScaleValues, values.m_ScaleCount, local.m_X[n].s);
    }
}

SkeletonPose* PoseOf(const Skeleton* skeleton, BlobAllocator& allocator)
{
    return skeleton ? CreateSkeletonPose(*skeleton, allocator) : nullptr;
}
} // namespace avatar_evaluation_detail

using namespace avatar_evaluation_detail;

void ApplyRootMotionToAvatar(const AvatarConstant& avatar, const AvatarInput&, const AvatarOutput& output,
                             AvatarMemory& memory, AvatarWorkspace&)
{
    const bool human = IsHumanAvatar(avatar);
    if ((!human && avatar.m_RootMotionBoneIndex < 0) || !output.m_MotionOutput)
        return;
    xform dx = output.m_MotionOutput->m_DX;
    if (human)
        dx.t = dx.t * avatar.m_Human->m_Scale;
    memory.m_AvatarX = XformMul(memory.m_AvatarX, dx);
}

void PrepareHumanIK(const AvatarConstant& avatar, const AvatarInput& input, AvatarOutput& output,
                    AvatarMemory& memory, AvatarWorkspace& workspace, UInt32 layerCount)
{
    if (!IsHumanAvatar(avatar) || !output.m_HumanPoseOutput || !output.m_HumanPoseBaseOutput ||
        !workspace.m_BodySkeletonPoseWs || !workspace.m_BodySkeletonPoseWsA || !workspace.m_HumanPoseWs)
        return;
    const Human& human = *avatar.m_Human;
    HumanPose& blended = *output.m_HumanPoseOutput;
    const HumanPose* b = nullptr;
    if (input.m_LayersAffectMassCenter)
        HumanPoseCopy(*output.m_HumanPoseBaseOutput, blended);
    else if (layerCount > 1)
    {
        HumanPoseCopy(*workspace.m_HumanPoseWs, blended);
        b = workspace.m_HumanPoseWs;
    }
    HumanPoseToSkeleton(human, *output.m_HumanPoseBaseOutput, b, memory.m_AvatarX, blended,
                        *workspace.m_BodySkeletonPoseWs, *workspace.m_BodySkeletonPoseWsA);
    if (workspace.m_IKOnFeet)
    {
        StabilizeFoot(true, avatar, input, memory, workspace, output);
        StabilizeFoot(false, avatar, input, memory, workspace, output);
    }
}

void StabilizeFoot(bool left, const AvatarConstant& avatar, const AvatarInput& input, AvatarMemory& memory,
                   AvatarWorkspace& workspace, AvatarOutput& output)
{
    if (!IsHumanAvatar(avatar) || !output.m_HumanPoseOutput)
        return;
    HumanGoal& goal = output.m_HumanPoseOutput->m_GoalArray[left ? 0 : 1];
    goal.m_WeightT = 1.0f;
    goal.m_WeightR = 1.0f;
    const float dt = input.m_DeltaTime;
    if (input.m_StabilizeFeet && !memory.m_FirstEval && dt > 0.0f)
    {
        const xform root = XformInvMul(memory.m_AvatarX, workspace.m_AvatarX);
        const float rootSpeedT = Length3(root.t) / dt;
        const float rootSpeedQ = Length3(AngleVector(root.q)) / dt;
        float allowedT = (left ? workspace.m_LeftFootSpeedT : workspace.m_RightFootSpeedT) + rootSpeedT;
        float allowedQ = (left ? workspace.m_LeftFootSpeedQ : workspace.m_RightFootSpeedQ) + rootSpeedQ;
        xform& previous = left ? memory.m_LeftFootX : memory.m_RightFootX;
        xform step = XformInvMul(previous, goal.m_X);
        const float length = Length3(step.t);
        if (length > 0.0f)
        {
            if (!(allowedT > kHoldSpeed))
                allowedT = 0.0f;
            else if (allowedT > kFastSpeed)
                allowedT *= 2.0f;
            const float speed = length / dt;
            step.t = step.t * (std::min(allowedT, speed) / speed);
        }
        const float4 angles = AngleVector(step.q);
        const float angle = Length3(angles);
        if (angle > 0.0f)
        {
            if (!(allowedQ > kHoldAngularSpeed))
                allowedQ = 0.0f;
            else if (allowedQ > kFastAngularSpeed)
                allowedQ *= 2.0f;
            const float speed = angle / dt;
            step.q = FromAngleVector(angles * (std::min(allowedQ, speed) / speed));
        }
        previous = XformMul(previous, step);
        goal.m_X = previous;
    }
    // Feet spacing, sideways in the foot's frame, kept on the ground plane.
    const Human& human = *avatar.m_Human;
    const float side = left ? -1.0f : 1.0f;
    float4 offset = QuatRotate(goal.m_X.q, float4(0.0f, 0.0f, side * human.m_Scale * human.m_FeetSpacing, 0.0f));
    offset.y = 0.0f;
    offset.w = 0.0f;
    goal.m_X.t = goal.m_X.t + offset * memory.m_AvatarX.s;
}

void RunIKPass(const AvatarConstant& avatar, const AvatarInput&, AvatarOutput& output, AvatarMemory& memory,
               AvatarWorkspace& workspace, bool enabled)
{
    if (!enabled || !IsHumanAvatar(avatar) || !output.m_HumanPoseOutput || !workspace.m_BodySkeletonPoseWs ||
        !workspace.m_BodySkeletonPoseWsA || !workspace.m_BodySkeletonPoseWsB)
        return;
    const Human& human = *avatar.m_Human;
    HumanPose& pose = *output.m_HumanPoseOutput;
    SkeletonPose& local = *workspace.m_BodySkeletonPoseWs;
    local.m_X[0] = pose.m_RootX;
    bool weighted = pose.m_LookAtWeight.x > 0.0f;
    for (const HumanGoal& goal : pose.m_GoalArray)
        weighted = weighted || goal.m_WeightT > 0.0f || goal.m_WeightR > 0.0f;
    if (weighted)
    {
        LocalToGlobal(*human.m_Skeleton, local, *workspace.m_BodySkeletonPoseWsA);
        SolveHumanIK(human, pose, local, *workspace.m_BodySkeletonPoseWsA, *workspace.m_BodySkeletonPoseWsB);
    }
    memory.m_LeftFootX = pose.m_GoalArray[0].m_X;
    memory.m_RightFootX = pose.m_GoalArray[1].m_X;
    // Weights are inputs of one evaluation.
    pose.m_LookAtWeight.x = 0.0f;
    for (HumanGoal& goal : pose.m_GoalArray)
        goal.m_WeightT = goal.m_WeightR = 0.0f;
}

void HumanPoseToSkeletonPose(const AvatarConstant& avatar, const AvatarInput&, AvatarOutput& output,
                             AvatarMemory& memory, AvatarWorkspace& workspace)
{
    if (!IsHumanAvatar(avatar) || !output.m_SkeletonPoseOutput || !workspace.m_BodySkeletonPoseWs ||
        !workspace.m_BodySkeletonPoseWsA || !workspace.m_BodySkeletonPoseWsB || avatar.m_AvatarSkeleton.IsNull() ||
        avatar.m_AvatarSkeletonPose.IsNull() || avatar.m_HumanSkeletonIndexCount == 0)
        return;
    const Human& human = *avatar.m_Human;
    const Skeleton& humanSkeleton = *human.m_Skeleton;
    const Skeleton& avatarSkeleton = *avatar.m_AvatarSkeleton;
    SkeletonPose& out = *output.m_SkeletonPoseOutput;
    SkeletonPose& copy = *workspace.m_BodySkeletonPoseWsA;
    const int n = avatar.m_HumanSkeletonIndexArray[0];
    CopyPose(*workspace.m_BodySkeletonPoseWs, copy);
    ApplyTwist(human, copy, *workspace.m_BodySkeletonPoseWsB);

    CopyPose(*avatar.m_AvatarSkeletonPose, out);
    out.m_X[0] = memory.m_AvatarX;
    if (n >= 0 && UInt32(n) < out.m_Count && humanSkeleton.m_Count > 1)
    {
        // The hips below the avatar's own node of the human root.
        LocalToGlobalChain(avatarSkeleton, out, out, n, 0);
        LocalToGlobalChain(humanSkeleton, copy, copy, 1, 1);
        copy.m_X[0] = out.m_X[n];
        GlobalToLocalChain(avatarSkeleton, out, out, n, 0);
        GlobalToLocalChain(humanSkeleton, copy, copy, 1, 1);
        copy.m_X[0] = out.m_X[n];
    }
    CopyPoseByIndex(copy, out, std::min(avatar.m_HumanSkeletonIndexCount, copy.m_Count),
                    avatar.m_HumanSkeletonIndexArray.Get());
    memory.m_SkeletonPoseOutputReady = true;
}

void ValuesToSkeletonPose(const Skeleton& skeleton, const SkeletonPose& defaultPose, const ValueArray& values,
                          const SkeletonValueIndices& indices, SkeletonPose& pose, const bool* skip, bool skipRoot)
{
    const UInt32 count = std::min(std::min(skeleton.m_Count, pose.m_Count), defaultPose.m_Count);
    for (UInt32 node = skipRoot ? 1 : 0; node < count; ++node)
    {
        if (skip && skip[node])
            continue;
        const xform& fallback = defaultPose.m_X[node];
        const bool known = node < indices.m_Count;
        xform& x = pose.m_X[node];
        x.t = known ? LaneOr(values, indices.m_Position, node, values.m_PositionValues, values.m_PositionCount,
                             fallback.t)
                    : fallback.t;
        x.q = known ? LaneOr(values, indices.m_Rotation, node, values.m_QuaternionValues, values.m_QuaternionCount,
                             fallback.q)
                    : fallback.q;
        x.s = known ? LaneOr(values, indices.m_Scale, node, values.m_ScaleValues, values.m_ScaleCount, fallback.s)
                    : fallback.s;
    }
}

void SkeletonPoseToValues(UInt32 nodeCount, const SkeletonPose& pose, const SkeletonValueIndices& indices,
                          ValueArray& values)
{
    const UInt32 count = std::min(std::min(nodeCount, pose.m_Count), indices.m_Count);
    for (UInt32 node = 0; node < count; ++node)
    {
        SetLane(indices.m_Position, node, values.m_PositionValues, values.m_PositionCount, pose.m_X[node].t);
        SetLane(indices.m_Rotation, node, values.m_QuaternionValues, values.m_QuaternionCount, pose.m_X[node].q);
        SetLane(indices.m_Scale, node, values.m_ScaleValues, values.m_ScaleCount, pose.m_X[node].s);
    }
}

void RootMotionBoneToValues(const AvatarConstant& avatar, const SkeletonValueIndices& indices,
                            const MotionOutput& motion, ValueArray* start, ValueArray* stop, ValueArray& values,
                            SkeletonPose& localScratch, SkeletonPose& globalScratch)
{
    if (avatar.m_RootMotionBoneIndex < 0 || avatar.m_RootMotionSkeleton.IsNull() ||
        avatar.m_RootMotionSkeletonPose.IsNull() || avatar.m_RootMotionSkeleton->m_Count == 0 ||
        localScratch.m_Count < avatar.m_RootMotionSkeleton->m_Count ||
        globalScratch.m_Count < avatar.m_RootMotionSkeleton->m_Count ||
        avatar.m_RootMotionSkeletonPose->m_Count < avatar.m_RootMotionSkeleton->m_Count)
        return;
    ChainBelowMotion(avatar, indices, motion.m_MotionX, values, localScratch, globalScratch);
    if (start)
        ChainBelowMotion(avatar, indices, motion.m_MotionStartX, *start, localScratch, globalScratch);
    if (stop)
        ChainBelowMotion(avatar, indices, motion.m_MotionStopX, *stop, localScratch, globalScratch);
}

AvatarMemory* CreateAvatarMemory(BlobAllocator& allocator)
{
    return NewRuntimeRecord<AvatarMemory>(allocator);
}

void DestroyAvatarMemory(AvatarMemory* memory, BlobAllocator& allocator)
{
    allocator.Deallocate(memory);
}

AvatarWorkspace* CreateAvatarWorkspace(const AvatarConstant& avatar, BlobAllocator& allocator)
{
    AvatarWorkspace* workspace = NewRuntimeRecord<AvatarWorkspace>(allocator);
    if (!workspace)
        return nullptr;
    const bool human = IsHumanAvatar(avatar);
    const Skeleton* body = human ? avatar.m_Human->m_Skeleton.Get() : avatar.m_AvatarSkeleton.Get();
    workspace->m_BodySkeletonPoseWs = PoseOf(body, allocator);
    workspace->m_BodySkeletonPoseWsA = PoseOf(body, allocator);
    workspace->m_BodySkeletonPoseWsB = PoseOf(body, allocator);
    if (!human && avatar.m_RootMotionBoneIndex >= 0)
    {
        workspace->m_RootMotionSkeletonPoseWsA = PoseOf(avatar.m_RootMotionSkeleton.Get(), allocator);
        workspace->m_RootMotionSkeletonPoseWsB = PoseOf(avatar.m_RootMotionSkeleton.Get(), allocator);
    }
    if (human)
        workspace->m_HumanPoseWs = NewRuntimeRecord<HumanPose>(allocator);
    return workspace;
}

void DestroyAvatarWorkspace(AvatarWorkspace* workspace, BlobAllocator& allocator)
{
    if (!workspace)
        return;
    allocator.Deallocate(workspace->m_HumanPoseWs);
    DestroySkeletonPose(workspace->m_RootMotionSkeletonPoseWsB, allocator);
    DestroySkeletonPose(workspace->m_RootMotionSkeletonPoseWsA, allocator);
    DestroySkeletonPose(workspace->m_BodySkeletonPoseWsB, allocator);
    DestroySkeletonPose(workspace->m_BodySkeletonPoseWsA, allocator);
    DestroySkeletonPose(workspace->m_BodySkeletonPoseWs, allocator);
    allocator.Deallocate(workspace);
}

AvatarOutput* CreateAvatarOutput(const AvatarConstant& avatar, const ValueArrayConstant* values,
                                 BlobAllocator& allocator)
{
    AvatarOutput* output = NewRuntimeRecord<AvatarOutput>(allocator);
    if (!output)
        return nullptr;
    const bool human = IsHumanAvatar(avatar);
    if (values)
        output->m_DynamicValuesOutput = CreateValueArray(*values, allocator);
    output->m_SkeletonPoseOutput = PoseOf(avatar.m_AvatarSkeleton.Get(), allocator);
    if (human || avatar.m_RootMotionBoneIndex >= 0)
        output->m_MotionOutput = NewRuntimeRecord<MotionOutput>(allocator);
    if (human)
    {
        output->m_HumanPoseBaseOutput = NewRuntimeRecord<HumanPose>(allocator);
        output->m_HumanPoseOutput = NewRuntimeRecord<HumanPose>(allocator);
    }
    return output;
}

void DestroyAvatarOutput(AvatarOutput* output, BlobAllocator& allocator)
{
    if (!output)
        return;
    allocator.Deallocate(output->m_HumanPoseOutput);
    allocator.Deallocate(output->m_HumanPoseBaseOutput);
    allocator.Deallocate(output->m_MotionOutput);
    DestroySkeletonPose(output->m_SkeletonPoseOutput, allocator);
    DestroyValueArray(output->m_DynamicValuesOutput, allocator);
    allocator.Deallocate(output);
}
