// The animator's side of the skinned meshes' animator binding interface, and
// the search for the avatar root below an animator.
//
// Bones bind to an animator only in optimized mode: the mesh's bone name
// hashes are the avatar skeleton's node ids. A node index outside the
// skeleton pose gives an identity matrix, so no matrix is ever read outside
// the pose.

#include <cmath>
#include <vector>

#include "Runtime/Animator/Animator.h"
#include "Runtime/Animator/Avatar.h"
#include "Runtime/Animator/Core/CRC32OfString.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Interfaces/AnimatorBindingInterface.h"

namespace
{
// The node's global TRS matrix, the identity for a node outside the pose.
inline void MatrixOf(const SkeletonPose& pose, int32_t node, Matrix4x4f& m)
{
    if (node < 0 || UInt32(node) >= pose.m_Count)
    {
        m.SetIdentity();
        return;
    }
    const xform& x = pose.m_X[node];
    // The rotation is brought to unit length first, so that its length cannot leak into the matrix
    // as scale. (0, 0, 0, 2) gives d = 4 and r = 0.5, hence (0, 0, 0, 1); an all-zero rotation
    // would divide by zero and gets the default Quaternionf instead.
    const float d = x.q.x * x.q.x + x.q.y * x.q.y + x.q.z * x.q.z + x.q.w * x.q.w;
    const float r = d > 0.0f ? 1.0f / std::sqrt(d) : 0.0f;
    const Quaternionf q = d > 0.0f ? Quaternionf(x.q.x * r, x.q.y * r, x.q.z * r, x.q.w * r) : Quaternionf();
    m.SetTRS(Vector3f(x.t.x, x.t.y, x.t.z), q, Vector3f(x.s.x, x.s.y, x.s.z));
}

void MatricesOf(const SkeletonPose& pose, const int32_t* nodes, int count, Matrix4x4f* out)
{
    for (int i = 0; i < count; ++i)
        MatrixOf(pose, nodes[i], out[i]);
}

// Keeps no state of its own, so one instance serves every animator. The Object parameters are cast
// without a check: the caller must pass an Animator.
class AnimatorSkinBinding : public AnimatorBindingInterface
{
public:
    const void* GetSkeletonPose(Object& object) override
    {
        return static_cast<Animator&>(object).GetSkeletonPoseOutput();
    }

    // Uses the animator's output pose if there is one, and otherwise builds a pose that lives for
    // this call only. When it returns false, out has not been written.
    bool GetBoneWorldMatrices(Object& object, const int32_t* nodes, int count, Matrix4x4f* out) override
    {
        Animator& animator = static_cast<Animator&>(object);
        if (const SkeletonPose* pose = animator.GetSkeletonPoseOutput())
        {
            MatricesOf(*pose, nodes, count, out);
            return true;
        }
        const AvatarConstant* constant = animator.GetBindingSet().avatarConstant;
        if (!constant || !constant->m_AvatarSkeleton.Get())
        {
            const Avatar* avatar = animator.GetAvatar();
            constant = avatar ? avatar->GetAsset() : nullptr;
        }
        const Skeleton* skeleton = constant ? constant->m_AvatarSkeleton.Get() : nullptr;
        const SkeletonPose* rest = constant ? constant->m_DefaultPose.Get() : nullptr;
        if (!skeleton)
            return false;
        // The default pose placed at the animator's transform.
        // Both poses in one chunk: a pose reaches its transforms by a 32-bit
        // offset.
        ChainedBlockAllocator allocator;
        allocator.Reserve(UInt32(2 * (sizeof(SkeletonPose) + skeleton->m_Count * sizeof(xform)) + 256));
        SkeletonPose* local = CreateSkeletonPose(*skeleton, allocator);
        SkeletonPose* global = CreateSkeletonPose(*skeleton, allocator);
        if (!local || !global)
        {
            DestroySkeletonPose(local, allocator);
            DestroySkeletonPose(global, allocator);
            return false;
        }
        if (rest)
            for (UInt32 i = 0; i < local->m_Count && i < rest->m_Count; ++i)
                local->m_X[i] = rest->m_X[i];
        if (local->m_Count > 0)
        {
            // Node 0 is overwritten, not multiplied, so its default transform is dropped.
            // LocalToGlobal then carries the animator's position, rotation and scale down to the
            // other nodes, which makes the results world matrices.
            const Transform& t = *animator.GetGameObject().QueryTransform();
            const Vector3f p = t.GetPosition(), s = t.GetWorldScaleLossy();
            const Quaternionf q = t.GetRotation();
            local->m_X[0] = xform(float4(p.x, p.y, p.z, 0.0f), float4(q.x, q.y, q.z, q.w), float4(s.x, s.y, s.z, 1.0f));
        }
        LocalToGlobal(*skeleton, *local, *global);
        MatricesOf(*global, nodes, count, out);
        DestroySkeletonPose(local, allocator);
        DestroySkeletonPose(global, allocator);
        return true;
    }

    // Works from the job record alone and does not touch the Animator, so the pose and the arrays
    // the record points to must stay alive until it returns.
    void RunSkinningJob(AnimatorSkinningJob& job) override
    {
        const SkeletonPose* pose = static_cast<const SkeletonPose*>(job.skeletonPose);
        if (!pose || !job.skinningMatrices)
            return;
        // Each bone's matrix straight into the record, then root x bone x
        // bind pose in place.
        for (int i = 0; i < job.boneCount; ++i)
        {
            Matrix4x4f& out = job.skinningMatrices[i];
            MatrixOf(*pose, job.skeletonIndices[i], out);
            MultiplyMatrices4x4(&out, &job.rootMatrix, &out);
            MultiplyMatrices4x4(&job.bindPoses[i], &out, &out);
        }
    }

    // The first hash without a node logs an error and ends the mapping. Entries before it are
    // already written by then and its own is -1, so out is usable only when the result is true.
    bool MapBoneNameHashes(Object& object, const uint32_t* hashes, int count, int32_t* out) override
    {
        Animator& animator = static_cast<Animator&>(object);
        if (animator.GetHasTransformHierarchy())
            return false;
        const AvatarConstant* constant = animator.GetBoundAvatarConstant();
        const Skeleton* skeleton = constant ? constant->m_AvatarSkeleton.Get() : nullptr;
        if (!skeleton)
            return false;
        for (int i = 0; i < count; ++i)
        {
            out[i] = FindNodeById(*skeleton, hashes[i]);
            if (out[i] != -1)
                continue;
            const Avatar* avatar = animator.GetAvatar();
            ErrorStringObject(
                Format("The input bones do not match the skeleton of the Avatar(%s).\nPlease check if the Avatar is "
                       "generated in optimized mode, or if the Avatar is valid for the attached SkinnedMeshRenderer.",
                       avatar ? avatar->GetName() : ""),
                avatar ? avatar->GetInstanceID() : 0);
            return false;
        }
        return true;
    }
};

AnimatorSkinBinding* s_Binding = nullptr;

// The skeleton match below a candidate with a hierarchy: every node found
// under its parent's transform by path hash, trying the children from the
// position given by the matches already made under that parent.
int MatchBelow(const Skeleton& skeleton, Transform& transform, UInt32 state, int node, std::vector<int>& made)
{
    int score = 0;
    // Starting at node + 1 relies on parents standing before their children in m_Node. A node
    // without a match loses its whole branch, since the recursion passes only through matched
    // transforms.
    for (UInt32 i = UInt32(node) + 1; i < skeleton.m_Count; ++i)
    {
        if (skeleton.m_Node[i].m_ParentId != node)
            continue;
        const int children = transform.GetChildCount();
        for (int k = 0; k < children; ++k)
        {
            // Siblings stored in skeleton order match on the first try: after one match among
            // three children, the next search tries 1, 2, 0. With no children the loop has no
            // steps, so the modulo never divides by zero.
            Transform* child = transform.GetChildPtr((made[size_t(node)] + k) % children);
            if (!child || !child->GetGameObjectPtr())
                continue;
            // The parent's unfinished hash state is extended by this name, and only a finished
            // copy is compared, so childState can be extended again for the grandchildren.
            const UInt32 childState = AppendPathHash(state, child->GetGameObject().GetName());
            if (CRC32Finish(childState) != skeleton.m_ID[i])
                continue;
            ++made[size_t(node)];
            score += 1 + MatchBelow(skeleton, *child, childState, int(i), made);
            break;
        }
    }
    return score;
}

void CollectDepthFirst(Transform& transform, std::vector<Transform*>& out)
{
    out.push_back(&transform);
    for (int i = 0; i < transform.GetChildCount(); ++i)
        if (Transform* child = transform.GetChildPtr(i))
            CollectDepthFirst(*child, out);
}
} // namespace

// Scores transforms from start downward as possible roots and returns the best, or null if nothing
// matches. With a hierarchy the score counts skeleton nodes found below the candidate; without one
// it counts direct children whose name hash is in nameIds.
Transform* FindAvatarRoot(const Skeleton& skeleton, const UInt32* nameIds, UInt32 nameIdCount, Transform& start,
                          bool hasHierarchy)
{
    std::vector<Transform*> candidates;
    CollectDepthFirst(start, candidates);
    Transform* best = nullptr;
    int bestScore = 0;
    for (size_t c = 0; c < candidates.size(); ++c)
    {
        // The list is depth first, so whatever lies below candidate c comes after it, which bounds
        // the score still to be had. With 10 candidates and a best score of 4, the search ends at
        // c = 6.
        if (bestScore > 0 && size_t(bestScore) >= candidates.size() - c)
            break;
        Transform& candidate = *candidates[c];
        int score = 0;
        if (hasHierarchy)
        {
            // The match counts start at zero for each candidate. The candidate stands for node 0,
            // and its own name is neither compared nor part of the path hash.
            std::vector<int> made(skeleton.m_Count, 0);
            if (skeleton.m_Count > 0)
                score = MatchBelow(skeleton, candidate, kCRC32InitialState, 0, made);
        }
        else
            for (int i = 0; i < candidate.GetChildCount(); ++i)
            {
                Transform* child = candidate.GetChildPtr(i);
                if (!child || !child->GetGameObjectPtr())
                    continue;
                const UInt32 hash = CRC32OfString(child->GetGameObject().GetName());
                for (UInt32 n = 0; nameIds && n < nameIdCount; ++n)
                    if (nameIds[n] == hash)
                        ++score;
            }
        // Strictly greater: on a tie the candidate met first wins, so an ancestor beats its
        // descendants.
        if (score > bestScore)
        {
            bestScore = score;
            best = &candidate;
        }
    }
    return bestScore > 0 ? best : nullptr;
}

void InstallAnimatorBindingInterface()
{
    if (!s_Binding)
        s_Binding = new AnimatorSkinBinding();
    SetAnimatorBindingInterface(s_Binding);
}

void RemoveAnimatorBindingInterface()
{
    // Another interface registered in the meantime is left in place. Unregistering comes before
    // the delete, so the registry never keeps a pointer to the freed object.
    if (GetAnimatorBindingInterface() == s_Binding)
        SetAnimatorBindingInterface(nullptr);
    delete s_Binding;
    s_Binding = nullptr;
}
