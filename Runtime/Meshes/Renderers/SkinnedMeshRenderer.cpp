/*
 * Deforms a mesh by bones and blend shapes and draws the result. PrepareSkin turns a renderer's
 * state into a SkinningRecord, Skin runs or queues that record, and Render draws the vertex
 * buffer, skinning on the spot if the batch update has not done so. m_SkinPending and m_MeshDirty
 * carry the need for new work between these steps. Bones come from the renderer's own list or,
 * when that is empty, from an Animator found up the hierarchy. The rest keeps bounds and list
 * membership current and lets animation curves drive blend-shape weights.
 */
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"

// Notes on skinning a frame.
//
// UpdateAllSkinnedMeshes prepares one record a visible renderer on the main
// thread (bone matrices, blend weights, the stream to read), lets the
// animator compute the matrices of renderers bound to it in one job group,
// then queues a device skin job per record: the device maps the renderer's
// vertex buffer and runs SkinMesh on a worker (or on the render thread when
// the device is threaded), and the frame's CPU fence recorded on each mesh
// keeps the mesh from changing its data until that is done. The device copies
// the SkinMeshInfo it is given, so each queued record is a heap copy that the
// release function frees with its matrix block.
//
// The bone indices of the mesh's influences are checked against the bind
// poses before any record is made (the kernels index the matrices
// unchecked): an index past the bind poses and a negative one are both
// refused with "Bone influences do not match bones.".

#include <algorithm>
#include <cstring>

#include "Runtime/Camera/Intersection.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/MessageIdentifier.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Interfaces/PhysicsInterface.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Core/Threads/JobScheduler.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuSkinner.h"
#include "Runtime/GfxDevice/SkinMeshInfo.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Interfaces/AnimatorBindingInterface.h"
#include "Runtime/Interfaces/PlayerSettingsInterface.h"
#include "Runtime/Interfaces/QualitySettingsInterface.h"
#include "Runtime/Meshes/BlendShapes.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Meshes/SkinMesh.h"
#include "Runtime/Meshes/SkinningRecord.h"
#include "Runtime/Serialize/Bundles/CRC32.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"

template <>
struct PPtrClassName<Transform>
{
    static const char* Get() { return "Transform"; }
};

namespace
{
constexpr float kMinimumBlendWeight = 0.0001f;
// Bone matrix temporaries below this live on the stack.
constexpr size_t kStackMatrixBytes = 2000;
constexpr uint32_t kSkinnedStreamChannels = 0x23; // positions, normals, tangents

// A function-local static, so the list exists from its first use whatever the order of static
// set-up. Renderers link their m_VisibleNode into it and must unlink it before they die.
List<VisibleSkinnedMeshNode>& VisibleList()
{
    static List<VisibleSkinnedMeshNode> s_List;
    return s_List;
}

SkinnedMeshBlendShapeBinding* s_BlendShapeBinding = nullptr;

// Bone matrices for a call: on the stack when small, else temporary memory.
class BoneMatrixBuffer
{
public:
    // A negative count is taken as zero. With 64-byte matrices, 31 bones need 1984 bytes and stay
    // on the stack, while 32 need 2048 and go to temporary memory.
    explicit BoneMatrixBuffer(int count)
    {
        const size_t bytes = size_t(count > 0 ? count : 0) * sizeof(Matrix4x4f);
        m_Heap = bytes > kStackMatrixBytes;
        m_Matrices = m_Heap ? static_cast<Matrix4x4f*>(KAVIO_MALLOC(kMemTempAlloc, bytes))
                            : reinterpret_cast<Matrix4x4f*>(m_Stack);
    }
    ~BoneMatrixBuffer()
    {
        if (m_Heap)
            KAVIO_FREE(kMemTempAlloc, m_Matrices);
    }
    // m_Matrices may point into the object's own m_Stack, and a heap block is freed by the
    // destructor, so a copy would point at the wrong storage or free the block twice.
    BoneMatrixBuffer(const BoneMatrixBuffer&) = delete;
    BoneMatrixBuffer& operator=(const BoneMatrixBuffer&) = delete;
    Matrix4x4f* Get() { return m_Matrices; }

private:
    alignas(64) unsigned char m_Stack[kStackMatrixBytes];
    Matrix4x4f* m_Matrices;
    bool m_Heap;
};

// The device's skin jobs: meshData is a heap copy of the record.
void RunQueuedSkinJob(SkinMeshInfo& info)
{
    SkinningRecord& record = *static_cast<SkinningRecord*>(info.meshData);
    // A destination given by the device replaces the one in the record; without one the record's
    // own destination stands.
    if (info.outVertices)
        record.destinationVertices = info.outVertices;
    SkinMeshJob(record);
}

// Counterpart of the KAVIO_NEW in Skin, so the memory label must match. The buffers go before the
// record that points to them, and clearing meshData makes a second call return early.
void ReleaseQueuedSkinJob(SkinMeshInfo& info)
{
    SkinningRecord* record = static_cast<SkinningRecord*>(info.meshData);
    if (!record)
        return;
    record->ReleaseBuffers();
    KAVIO_DELETE(record, kMemRenderer);
    info.meshData = nullptr;
}

// Job entry point: data is one AnimatorSkinningJob from the vector in UpdateAllSkinnedMeshes,
// which outlives the job because that function waits for the group.
int RunAnimatorSkinningJob(void* data)
{
    if (AnimatorBindingInterface* animator = GetAnimatorBindingInterface())
        animator->RunSkinningJob(*static_cast<AnimatorSkinningJob*>(data));
    return 0;
}

// userData is the renderer that BindToAnimator passed to AddEvent. RemoveEvent names the same
// function and pointer, so both calls have to change together.
void OnAnimatorEventCallback(void* userData, Object*, int eventCode)
{
    static_cast<SkinnedMeshRenderer*>(userData)->OnAnimatorEvent(eventCode);
}

Matrix4x4f TranslateRotate(const Vector3f& position, const Quaternionf& rotation)
{
    Matrix4x4f m;
    m.SetTR(position, rotation);
    return m;
}
} // namespace

SkinnedMeshRenderer::SkinnedMeshRenderer(MemoryLabel label, ObjectCreationMode creationMode)
    : Renderer(kRendererSkinnedMesh, label, creationMode), m_BlendShapeWeights(label), m_MeshNode(this),
      m_VisibleNode(this)
{
}

SkinnedMeshRenderer::~SkinnedMeshRenderer()
{
    // A device destroyed first took its buffers and skinners with it.
    if (IsGfxDevice())
    {
        // Runs while the skinner still exists, since DeleteVBO detaches the buffer from it first.
        DeleteVBO();
        if (m_GpuSkinner)
            GetGfxDevice().DeleteGpuSkinner(m_GpuSkinner);
    }
    m_GpuSkinner = nullptr;
    m_VBO = nullptr;
    m_MeshNode.RemoveFromList();
    m_VisibleNode.RemoveFromList();
    // Takes the callback off the animator, which would otherwise keep a pointer to a destroyed
    // renderer.
    ClearAnimatorBinding();
}

// The order, names and alignment of these calls define the serialized layout. Moving a field or
// dropping an Align changes how stored data is read.
template <class TransferFunction>
void SkinnedMeshRenderer::Transfer(TransferFunction& transfer)
{
    Renderer::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Quality, "m_Quality", TransferMetaFlags(0x800));
    transfer.Transfer(m_UpdateWhenOffscreen, "m_UpdateWhenOffscreen", TransferMetaFlags(0x800));
    transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(m_Bones, "m_Bones", TransferMetaFlags(1));
    transfer.Align();
    transfer.Transfer(m_BlendShapeWeights, "m_BlendShapeWeights");
    transfer.Transfer(m_RootBone, "m_RootBone");
    transfer.Transfer(m_AABB, "m_AABB");
    transfer.Transfer(m_DirtyAABB, "m_DirtyAABB", TransferMetaFlags(1));
    transfer.Align();
}

KAVIO_INSTANTIATE_TRANSFER(SkinnedMeshRenderer)
KAVIO_DEFINE_TRANSFER_REDIRECTS(SkinnedMeshRenderer)

// --- Object slots ----------------------------------------------------------------------------------

bool SkinnedMeshRenderer::IsGameObjectActive() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject && gameObject->IsActive();
}

void SkinnedMeshRenderer::AwakeAfterLoad(AwakeFromLoadMode awakeMode)
{
    // Components made without a device (the data-folder writer) have none.
    if (!m_GpuSkinner && IsGfxDevice())
        m_GpuSkinner = GetGfxDevice().CreateGpuSkinner();
    Renderer::AwakeAfterLoad(awakeMode);
    // Comes before the steps below because it sets m_CachedMesh and the channel count, on which
    // the bounds and the weight resize depend.
    UpdateCachedMesh();
    UpdateVisibleListMembership(IsGameObjectActive());
    TransformChanged();
    // Fits the weights to the mesh: two stored weights on a mesh with five channels gain three
    // zeros, and surplus ones are cut.
    if (m_BlendShapeWeights.size() != size_t(m_BlendShapeChannelCount))
        m_BlendShapeWeights.resize_initialized(size_t(m_BlendShapeChannelCount), 0.0f);
}

void SkinnedMeshRenderer::Reset()
{
    Renderer::Reset();
    m_Quality = 0;
    m_UpdateWhenOffscreen = false;
    m_AABB = AABB(Vector3f::zero, Vector3f::zero);
}

void SkinnedMeshRenderer::Deactivate(DeactivateMode deactivateMode)
{
    Renderer::Deactivate(deactivateMode);
    // Leaves the visible list directly, without asking UpdateVisibleListMembership, so a batch
    // update no longer picks up this renderer.
    m_VisibleNode.RemoveFromList();
    ClearAnimatorBinding();
}

// --- Mesh and bones ----------------------------------------------------------------------------------

void SkinnedMeshRenderer::SetMesh(Mesh* mesh)
{
    // Only the instance ID is stored here; UpdateCachedMesh resolves it to the raw pointer that
    // the rest of the class uses.
    m_Mesh = PPtr<Mesh>(mesh ? mesh->GetInstanceID() : 0);
    UpdateCachedMesh();
}

void SkinnedMeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = m_Mesh.Resolve();
    if (mesh != m_CachedMesh)
    {
        m_MeshDirty = true;
        m_CachedMesh = mesh;
        BoundsChanged();
        m_TransformDirty = true;
        // The node is unlinked from the old mesh's user list before it joins the new one, because
        // the same node serves for both.
        m_MeshNode.RemoveFromList();
        if (mesh)
            mesh->AddObjectUser(m_MeshNode);
    }
    // Done even when the pointer is unchanged: the mesh may have gained or lost channels or bones,
    // and skeleton indices mapped from its old bone names would no longer fit.
    m_BlendShapeChannelCount = mesh ? int(mesh->GetBlendShapeData().channels.size()) : 0;
    ClearAnimatorBinding();
}

// Drops the raw pointer but leaves m_Mesh as it is, so a later UpdateCachedMesh can resolve the ID
// again. With m_CachedMesh null, Render and PrepareSkin return early.
void SkinnedMeshRenderer::OnDidModifyMeshDelete()
{
    m_CachedMesh = nullptr;
    m_BlendShapeChannelCount = 0;
}

void SkinnedMeshRenderer::SetBones(const dynamic_array<PPtr<Transform>>& bones)
{
    m_Bones = bones;
    // An explicit bone list takes precedence over the animator, so the mapping is given up. An
    // empty list leaves it in place, as that is the case in which it is used.
    if (!m_Bones.empty())
        ClearAnimatorBinding();
}

// Without a resolvable root bone the renderer's own transform serves as root. BakeMesh relies on
// this fallback.
Transform& SkinnedMeshRenderer::GetRootBoneTransform() const
{
    if (Transform* root = m_RootBone.Resolve())
        return *root;
    return GetTransformForRendering();
}

// True when the renderer has no bone list although its mesh has bind poses; the matrices then come
// from the animator's skeleton, found through the hashed bone names.
bool SkinnedMeshRenderer::UsesAnimatorBinding() const
{
    return m_Bones.empty() && m_CachedMesh && !m_CachedMesh->GetBindPose().empty();
}

void SkinnedMeshRenderer::BindToAnimator()
{
    ClearAnimatorBinding();
    Mesh* mesh = m_CachedMesh;
    if (!mesh)
        return;
    const dynamic_array<UInt32>& hashes = mesh->GetBoneNameHashes();
    // Hash i names the bone of bind pose i, so differing counts leave no valid mapping.
    if (hashes.size() != mesh->GetBindPose().size())
    {
        ErrorStringObject("Bones do not match bindpose.", mesh->GetInstanceID());
        return;
    }
    Object* animator = nullptr;
    // Walks from the renderer's own transform towards the top and stops at the first Animator, so
    // the nearest one wins. The class must match exactly.
    for (const Transform* t = &static_cast<const Transform&>(*GetGameObject().QueryTransform()); t && !animator;
         t = t->GetParent())
        animator = t->GetGameObject().QueryComponentExactClassID(int(ClassID::Animator));
    AnimatorBindingInterface* binding = GetAnimatorBindingInterface();
    if (!animator || !binding)
        return;
    // The animator stays bound even if the name mapping fails. The index table is then empty,
    // which makes GetSkeletonIndices try again at its next call.
    m_BoundAnimator = animator;
    m_SkeletonIndices.resize_uninitialized(hashes.size());
    if (!binding->MapBoneNameHashes(*animator, hashes.data(), int(hashes.size()), m_SkeletonIndices.data()))
        m_SkeletonIndices.free_and_clear();
    // From here on the animator can call back into this renderer, so each way of letting go of it
    // has to remove the event, except when the animator itself is being destroyed.
    animator->AddEvent(OnAnimatorEventCallback, this);
}

void SkinnedMeshRenderer::OnAnimatorEvent(int eventCode)
{
    if (eventCode == kAnimatorClearEvent)
        ClearAnimatorBinding();
    else if (eventCode == kWillDestroyEvent)
    {
        // The animator goes and empties its event list itself: the renderer
        // must not keep (or later unlink from) the dead object.
        m_SkeletonIndices.free_and_clear();
        m_BoundAnimator = nullptr;
    }
}

void SkinnedMeshRenderer::ClearAnimatorBinding()
{
    if (!m_BoundAnimator)
        return;
    m_BoundAnimator->RemoveEvent(OnAnimatorEventCallback, this);
    m_SkeletonIndices.free_and_clear();
    m_BoundAnimator = nullptr;
}

// An empty table means not mapped yet. The result can still be empty after the attempt, so callers
// have to test it.
const dynamic_array<int32_t>& SkinnedMeshRenderer::GetSkeletonIndices()
{
    if (m_SkeletonIndices.empty())
        BindToAnimator();
    return m_SkeletonIndices;
}

Object* SkinnedMeshRenderer::GetBoundAnimator()
{
    if (!m_BoundAnimator)
        BindToAnimator();
    return m_BoundAnimator;
}

// --- Settings ----------------------------------------------------------------------------------------

int SkinnedMeshRenderer::GetBonesPerVertex() const
{
    // A quality of 0 means that the project-wide blend weight setting decides; another value
    // overrides it for this renderer.
    return m_Quality != 0 ? m_Quality : GetQualitySettingsInterface().GetBlendWeights();
}

void SkinnedMeshRenderer::SetUpdateWhenOffscreen(bool update)
{
    m_UpdateWhenOffscreen = update;
    SetUpdateListMembership(IsGameObjectActive());
    // The flag selects which box counts as the bounds, so the ones worked out earlier no longer
    // hold.
    BoundsChanged();
}

AABB SkinnedMeshRenderer::GetLocalBounds()
{
    // With m_UpdateWhenOffscreen set, the box follows the bones and lies in m_TransformInfo, which
    // must be refreshed before it is read.
    RefreshTransformInfoIfDirty();
    return m_UpdateWhenOffscreen ? m_TransformInfo.localAABB : m_AABB;
}

void SkinnedMeshRenderer::SetLocalBounds(const AABB& bounds)
{
    m_AABB = bounds;
    // Marks the box as given by the caller; while the flag is set, UpdateTransformInfo would
    // replace it with a computed one.
    m_DirtyAABB = false;
}

// --- Blend shapes ------------------------------------------------------------------------------------

void SkinnedMeshRenderer::SetBlendShapeWeight(int index, float weight)
{
    // The limit is the mesh's channel count, not the array size, as the array can be shorter after
    // a mesh change. It is then grown with zeros before the write.
    if (index >= 0 && index < m_BlendShapeChannelCount)
    {
        if (size_t(index) >= m_BlendShapeWeights.size())
            m_BlendShapeWeights.resize_initialized(size_t(m_BlendShapeChannelCount), 0.0f);
        m_BlendShapeWeights[size_t(index)] = weight;
        return;
    }
    ErrorStringObject(Format("Array index (%d) is out of bounds (size=%d)", index, int(m_BlendShapeWeights.size())),
                      GetInstanceID());
}

float SkinnedMeshRenderer::GetBlendShapeWeight(int index) const
{
    // The array and the mesh can disagree in length after a mesh change, so only indices valid in
    // both are read; others give 0.
    const int count = std::min(int(m_BlendShapeWeights.size()), m_BlendShapeChannelCount);
    return index >= 0 && index < count ? m_BlendShapeWeights[size_t(index)] : 0.0f;
}

// Gives the length of the leading run that reaches the last weight above the threshold, not the
// number of such weights. Weights of 0, 50, 0, 0 give 2, so zeros in front are included. The
// result never exceeds the stored weights, which PrepareSkin relies on when it copies them.
int SkinnedMeshRenderer::GetActiveBlendShapeCount() const
{
    for (int i = std::min(int(m_BlendShapeWeights.size()), m_BlendShapeChannelCount) - 1; i >= 0; --i)
        if (m_BlendShapeWeights[size_t(i)] > kMinimumBlendWeight)
            return i + 1;
    return 0;
}

// --- Visibility and updates ----------------------------------------------------------------------------

void SkinnedMeshRenderer::UpdateVisibleListMembership(bool active)
{
    const bool wanted = m_Visible && m_Enabled && active;
    // Leaves when the node is already in the wanted state, so it is not pushed a second time.
    if (wanted == m_VisibleNode.IsInList())
        return;
    if (wanted)
        VisibleList().push_back(m_VisibleNode);
    else
        m_VisibleNode.RemoveFromList();
}

void SkinnedMeshRenderer::BecameVisible()
{
    m_Visible = true;
    // In these cases the root or the bounds can move without the renderer's own transform
    // changing, so the cached transform info may be old.
    if (m_UpdateWhenOffscreen || m_RootBone.GetInstanceID() != 0)
        m_TransformDirty = true;
    UpdateVisibleListMembership(IsGameObjectActive());
    // Makes the next Render skin the mesh unless a batch update prepares it first, since the
    // buffer may hold an earlier pose.
    m_SkinPending = true;
}

void SkinnedMeshRenderer::BecameInvisible()
{
    m_Visible = false;
    UpdateVisibleListMembership(IsGameObjectActive());
}

void SkinnedMeshRenderer::UpdateRenderer()
{
    const bool active = IsGameObjectActive();
    // Bones can move without a change to this renderer's transform, so transform and bounds are
    // marked as changed at each update when they depend on bones or on a separate root bone.
    if (m_Enabled && active && (m_UpdateWhenOffscreen || m_RootBone.GetInstanceID() != 0))
    {
        SetUpdateListMembership(true);
        TransformChanged();
    }
    UpdateVisibleListMembership(active);
    UpdateSceneRegistration();
}

size_t GetVisibleSkinnedMeshCountForTests()
{
    return VisibleList().size_slow();
}

// --- Bones and bounds ----------------------------------------------------------------------------------

bool SkinnedMeshRenderer::GetBoneWorldMatrices(Matrix4x4f* out, int count)
{
    if (UsesAnimatorBinding())
    {
        const dynamic_array<int32_t>& indices = GetSkeletonIndices();
        AnimatorBindingInterface* binding = GetAnimatorBindingInterface();
        // The table must cover at least the count asked for, or the binding would read past its
        // end.
        if (indices.empty() || !m_BoundAnimator || !binding || int(indices.size()) < count)
            return false;
        return binding->GetBoneWorldMatrices(*m_BoundAnimator, indices.data(), count, out);
    }
    if (int(m_Bones.size()) < count)
        return false;
    // Missing bones get the identity matrix so that the others can still be used. The call fails
    // only if no bone resolves, which includes a count of 0.
    bool any = false;
    for (int i = 0; i < count; ++i)
    {
        if (const Transform* bone = m_Bones[size_t(i)].Resolve())
        {
            bone->GetWorldMatrix(out[i]);
            any = true;
        }
        else
            out[i] = Matrix4x4f::identity;
    }
    return any;
}

bool SkinnedMeshRenderer::CalculateSkinningMatrices(const Matrix4x4f& root, Matrix4x4f* out, int count)
{
    if (!GetBoneWorldMatrices(out, count))
        return false;
    const dynamic_array<Matrix4x4f>& bindPoses = m_CachedMesh->GetBindPose();
    // Read from the right: the bind pose takes a vertex from mesh space to bone space, the bone
    // matrix takes it to world space, and root takes it to the space of the output. The world
    // matrices are overwritten in place.
    for (int i = 0; i < count; ++i)
        out[i] = root * out[i] * bindPoses[size_t(i)];
    return true;
}

// Leaves out the bind poses because its results are applied to per-bone boxes, which already lie
// in bone space.
bool SkinnedMeshRenderer::GetBoneMatricesRelative(const Matrix4x4f& relativeTo, Matrix4x4f* out, int count)
{
    if (!GetBoneWorldMatrices(out, count))
        return false;
    for (int i = 0; i < count; ++i)
        out[i] = relativeTo * out[i];
    return true;
}

bool SkinnedMeshRenderer::CalculateBoundsFromBonePoses(const Matrix4x4f* boneMatrices, int count, MinMaxBounds& out)
{
    Mesh* mesh = m_CachedMesh;
    // Each bone used by the mesh needs a matrix in the array, so a highest index equal to count is
    // refused.
    if (!mesh || mesh->GetMaxBoneIndex() >= count)
        return false;
    const dynamic_array<MinMaxBounds>& bones = mesh->GetCachedBonesBounds();
    if (int(bones.size()) < count)
        return false;
    out.Init();
    for (int i = 0; i < count; ++i)
    {
        const MinMaxBounds& box = bones[size_t(i)];
        // Skips a box that is inverted on some axis, or holds NaN, as it has no extent to add. The
        // function still returns true if each box is skipped, which is why callers also test
        // IsValid.
        if (!(box.m_Min.x <= box.m_Max.x && box.m_Min.y <= box.m_Max.y && box.m_Min.z <= box.m_Max.z))
            continue;
        AABB local;
        local.SetFromMinMax(box);
        out.EncapsulateAABB(TransformAABB(local, boneMatrices[i]));
    }
    return true;
}

bool SkinnedMeshRenderer::CalculateBoneBasedBounds(AABB& out)
{
    if (!m_CachedMesh)
        return false;
    const int count = int(m_CachedMesh->GetBindPose().size());
    BoneMatrixBuffer matrices(count);
    // Root space, scale included, is the space m_AABB is kept in; UpdateTransformInfo applies the
    // root's scale again when it transforms that box.
    const Matrix4x4f worldToLocal = GetRootBoneTransform().GetWorldToLocalMatrix();
    if (!GetBoneMatricesRelative(worldToLocal, matrices.Get(), count))
        return false;
    MinMaxBounds bounds;
    if (!CalculateBoundsFromBonePoses(matrices.Get(), count, bounds) || !bounds.IsValid())
        return false;
    out.SetFromMinMax(bounds);
    return true;
}

void SkinnedMeshRenderer::UpdateTransformInfo()
{
    Transform& root = GetRootBoneTransform();
    Vector3f p;
    Quaternionf q;
    const int kind = int(root.GetPositionAndRotationWithKind(p, q));
    Mesh* mesh = m_CachedMesh;
    // Also true without a mesh. A false value therefore implies a mesh, which the call to
    // mesh->GetBounds below depends on.
    const bool boneWeights = !mesh || !mesh->GetSkin().empty();
    TransformInfo& info = m_TransformInfo;
    // Bone-weighted vertices take their scale from the bone matrices, as PrepareSkin uses a root
    // matrix without scale. Only position and rotation go into the world matrix, since drawing
    // with the scale too would apply it twice.
    if (boneWeights || kind == 0)
    {
        info.worldMatrix = TranslateRotate(p, q);
        info.transformType = kind & kOddNegativeScaleTransform;
        info.invScale = 1.0f;
    }
    else
    {
        // A mesh with blend shapes only keeps its vertices in unscaled mesh space, so the full
        // matrix is needed. A uniform scale of 2 gives an invScale of 0.5.
        info.worldMatrix = root.GetLocalToWorldMatrix();
        float uniformScale = 1.0f;
        info.transformType = ClassifyMatrixScale(info.worldMatrix, uniformScale, 0.00001f);
        info.invScale = 1.0f / uniformScale;
    }

    // Bounds that follow the pose: the bone boxes are joined in world space and the local box is
    // derived from the result. If that fails, control falls through to the stored m_AABB.
    if (m_UpdateWhenOffscreen && boneWeights && mesh)
    {
        const int count = int(mesh->GetBindPose().size());
        BoneMatrixBuffer matrices(count);
        MinMaxBounds world;
        if (GetBoneWorldMatrices(matrices.Get(), count) && CalculateBoundsFromBonePoses(matrices.Get(), count, world) &&
            world.IsValid())
        {
            AABB worldBox;
            worldBox.SetFromMinMax(world);
            info.worldAABB = worldBox;
            info.localAABB = InverseTransformAABBByPositionRotation(worldBox, p, q);
            return;
        }
    }
    // The box is computed until it succeeds once and is then kept. On failure it becomes a zero
    // box and the flag stays set, so the next refresh tries again.
    if (m_DirtyAABB)
    {
        if (!boneWeights)
        {
            m_AABB = mesh->GetBounds();
            m_DirtyAABB = false;
        }
        else if (CalculateBoneBasedBounds(m_AABB))
            m_DirtyAABB = false;
        else
            m_AABB = AABB(Vector3f::zero, Vector3f::zero);
    }
    if (kind == 0)
    {
        info.localAABB = m_AABB;
        info.worldAABB = TransformAABBByPositionRotation(m_AABB, p, q);
        return;
    }
    const Matrix4x4f withScale = root.GetLocalToWorldMatrix();
    info.worldAABB = TransformAABB(m_AABB, withScale);
    // Taking position and rotation out of the full matrix leaves the scale in the local box. With
    // a scale of 2 and no rotation, half extents of 1 become 2.
    Matrix4x4f unrotate = TranslateRotate(p, q);
    unrotate.Invert_Full();
    info.localAABB = TransformAABB(m_AABB, unrotate * withScale);
}

// --- Skinning --------------------------------------------------------------------------------------------

void SkinnedMeshRenderer::CreateVBO(bool gpu)
{
    GfxDevice& device = GetGfxDevice();
    m_VBO = device.CreateVBO();
    // Remembers the kind of buffer so that PrepareVBO can notice when skinning moves between GPU
    // and CPU.
    m_VBOIsStreamOutput = gpu;
    if (!m_VBO)
        return;
    if (gpu)
        m_VBO->UseAsStreamOutput();
    else
    {
        // CPU skinning rewrites the vertices repeatedly while the indices stay as uploaded, so
        // only the vertex stream is dynamic.
        m_VBO->SetVertexStreamMode(0, kStreamModeDynamic);
        m_VBO->SetIndicesDynamic(false);
    }
}

void SkinnedMeshRenderer::DeleteVBO()
{
    if (!m_VBO)
        return;
    // The skinner must not keep a destination that is about to be deleted.
    if (m_GpuSkinner && m_GpuSkinner->GetDestVBO() == m_VBO)
        m_GpuSkinner->SetDestVBO(nullptr);
    GetGfxDevice().DeleteVBO(m_VBO);
    m_VBO = nullptr;
    // Forces PrepareSkinGPU to set up the skinner again, including its destination, once a new
    // buffer exists.
    m_GpuSkinnerHasSource = false;
}

// Makes sure that a vertex buffer of the right kind exists and holds the current mesh. With
// kSkinNoOwnVBO none is created, but one that already exists is still used. False means that there
// is nothing to deform or that the device gave no buffer.
bool SkinnedMeshRenderer::PrepareVBO(bool hasSkin, bool hasBlend, bool gpu, int flags)
{
    const bool own = (flags & kSkinNoOwnVBO) == 0;
    if (!hasSkin && !hasBlend)
        return false;
    bool created = false;
    if (!hasBlend)
    {
        // A skinned mesh without active shapes can run on either path, and the two need different
        // buffers, so a change of path drops the old one.
        if (m_VBO && m_VBOIsStreamOutput != gpu)
            DeleteVBO();
        if (own && !m_VBO)
        {
            CreateVBO(gpu);
            created = true;
        }
    }
    else if (own && !m_VBO)
    {
        CreateVBO(false);
        created = true;
    }
    if (own && !m_VBO)
        return false;
    if (!gpu)
    {
        // Uploads only for a new buffer, a changed mesh or lost contents. Without a buffer, as
        // when baking, there is nothing to fill.
        if (!created && (!m_VBO || (!m_MeshDirty && !m_VBO->IsVertexBufferLost())))
            return true;
        m_CachedMesh->UploadToVBO(m_Channels, *m_VBO);
        m_MeshDirty = false;
        return true;
    }
    // m_MeshDirty stays set on this path because PrepareSkinGPU still reads it to refresh the
    // skinner's source and clears it afterwards.
    if (created || (own && m_MeshDirty))
        m_CachedMesh->UploadToVBO(m_Channels, *m_VBO);
    return true;
}

// Fills the record with what skinning needs and returns false when nothing can be skinned. Given a
// job and an animator binding, it stores only the inputs for the matrices, which are computed
// later; otherwise they are ready on return. The record points into the mesh and the renderer, so
// both must stay unchanged until the skinning has run.
bool SkinnedMeshRenderer::PrepareSkin(uint32_t requestedChannels, int flags, SkinningRecord& record,
                                      AnimatorSkinningJob* job)
{
    // Cleared here so that a renderer handled by the batch update is not skinned again by Render.
    m_SkinPending = false;
    Mesh* mesh = m_CachedMesh;
    if (!mesh || mesh->GetSubMeshCount() == 0)
        return false;
    const int boneCount = int(mesh->GetBindPose().size());
    const int active = GetActiveBlendShapeCount();
    bool hasSkin = false, hasBlend = false;
    if (boneCount > 0)
    {
        // Beyond the index range, a skin array that is present must have an entry for each vertex,
        // because skinning goes through the vertices one by one.
        if (mesh->GetMaxBoneIndex() >= boneCount || mesh->GetMinBoneIndex() < 0 ||
            (!mesh->GetSkin().empty() && mesh->GetSkin().size() < mesh->GetVertexCount()))
        {
            ErrorStringObject("Bone influences do not match bones.", GetInstanceID());
            return false;
        }
        hasSkin = !mesh->GetSkin().empty();
        // With bone weights, shapes count only when one is active, which keeps the GPU path open
        // for a neutral face. Without them, existing channels are enough, so that the buffer is
        // still filled when the weights are zero.
        hasBlend = hasSkin ? active > 0 : m_BlendShapeChannelCount != 0;
    }
    else
        hasBlend = m_BlendShapeChannelCount != 0;

    // The GPU path takes plain bone skinning only. Cloth is excluded because its vertices are
    // handed on from the CPU skin buffer.
    const bool gpu = !m_Cloth && m_GpuSkinner && GetPlayerSettingsInterface().GetGpuSkinning() &&
                     (flags & kSkinAllowGPU) && hasSkin && !hasBlend;
    // Must precede GetAvailableChannels, so that a colour channel added on request is part of the
    // upload.
    mesh->EnsureColorChannel(requestedChannels);
    m_Channels = mesh->GetAvailableChannels();
    if (!PrepareVBO(hasSkin, hasBlend, gpu, flags))
        return false;

    // The counts have to be set before AllocateBuffers, which has nothing else to size the block
    // by. From there on, a failing path must release the buffers.
    record.boneCount = hasSkin ? boneCount : 0;
    record.activeBlendShapeCount = hasBlend ? active : 0;
    record.vertexCount = int(mesh->GetVertexCount());
    record.gpu = gpu;
    record.AllocateBuffers();

    if (hasSkin)
    {
        record.bonesPerVertex = GetBonesPerVertex();
        record.influences = mesh->GetSkinInfluence(record.bonesPerVertex);
        const Transform& root = GetRootBoneTransform();
        Matrix4x4f rootMatrix;
        // World-aligned output moves the root to the origin but keeps the world axes: with the
        // root at (5,0,0), a point at (7,0,0) ends at (2,0,0). The other case expresses it in the
        // root's own axes as well.
        if (flags & kSkinWorldAligned)
            rootMatrix.SetTranslate(-root.GetPosition());
        else
            rootMatrix = root.GetWorldToLocalMatrixNoScale();
        bool ready = false;
        if (job && UsesAnimatorBinding())
        {
            if (GetSkeletonIndices().empty())
            {
                record.ReleaseBuffers();
                return false;
            }
            AnimatorBindingInterface* binding = GetAnimatorBindingInterface();
            const void* pose = binding && m_BoundAnimator ? binding->GetSkeletonPose(*m_BoundAnimator) : nullptr;
            // The job's pointers refer to the index table, the bind poses and the record's matrix
            // block, none of which may be freed or resized before the job group ends. Without a
            // pose, the matrices are computed directly below.
            if (pose)
            {
                job->skeletonPose = pose;
                job->skeletonIndices = m_SkeletonIndices.data();
                job->rootMatrix = rootMatrix;
                job->boneCount = boneCount;
                job->bindPoses = mesh->GetBindPose().data();
                job->skinningMatrices = record.skinningMatrices;
                ready = true;
            }
        }
        // Covers explicit bones, calls without a job and an animator without a pose. If no
        // matrices can be had, the block is freed before leaving.
        if (!ready && !CalculateSkinningMatrices(rootMatrix, record.skinningMatrices, boneCount))
        {
            record.ReleaseBuffers();
            return false;
        }
    }
    // With active at 0 no shape data is set, so the vertices are only skinned or copied.
    if (hasBlend && active > 0)
    {
        std::memcpy(record.blendWeights, m_BlendShapeWeights.data(), size_t(active) * sizeof(float));
        record.blendShapeData = &mesh->GetBlendShapeData();
    }

    const VertexData& vertices = mesh->GetVertexData();
    const StreamInfo& stream = vertices.GetStream(0);
    record.sourceVertices = vertices.GetDataPtr() + stream.offset;
    // Source and destination share one stride, so the output keeps the layout of stream 0.
    record.sourceStride = record.destinationStride = int(stream.stride);
    if (stream.channelMask & ~kSkinnedStreamChannels)
        ErrorStringObject(Format("Skinned mesh stream should contain only positions, normals and tangents. "
                                 "channelMask was %x",
                                 stream.channelMask),
                          GetInstanceID());
    // The GPU skinner gets its layout from a channel map in PrepareSkinGPU, so the offsets below
    // matter to CPU skinning only.
    if (gpu)
        return true;
    const ChannelInfo& normal = vertices.GetChannel(kChannelNormal);
    const ChannelInfo& tangent = vertices.GetChannel(kChannelTangent);
    // Normals and tangents are skinned only if they lie in stream 0, since the offsets are applied
    // to that stream.
    record.hasNormals = normal.dimension != 0 && normal.stream == 0;
    record.hasTangents = tangent.dimension != 0 && tangent.stream == 0;
    record.normalOffset = normal.offset;
    record.tangentOffset = tangent.offset;
    if (flags & kSkinToCPUBuffer)
    {
        // One stride for each vertex: 1000 vertices of 40 bytes need 40000 bytes. The contents may
        // start undefined because skinning writes them before they are read.
        m_CPUSkinBuffer.resize_uninitialized(size_t(record.vertexCount) * size_t(record.sourceStride));
        record.destinationVertices = m_CPUSkinBuffer.data();
    }
    return true;
}

bool SkinnedMeshRenderer::PrepareSkinGPU(uint32_t requestedChannels, int flags, SkinningRecord& record,
                                         AnimatorSkinningJob* job)
{
    if (!PrepareSkin(requestedChannels, flags, record, job))
        return false;
    // A record for the CPU path is complete already.
    if (!record.gpu)
        return true;
    // The source vertices and influences stay with the skinner between frames, so they are sent
    // again only after a mesh change or a new buffer. Skin supplies the bone matrices for each
    // run.
    if (!m_GpuSkinnerHasSource || m_MeshDirty)
    {
        // The skinned stream: stream 0's channels and stride.
        m_GpuSkinner->SetVertexCount(record.vertexCount);
        m_GpuSkinner->SetChannelMap(m_CachedMesh->GetVertexData().GetStream(0).channelMask & kSkinnedStreamChannels);
        m_GpuSkinner->SetSourceStride(record.sourceStride);
        m_GpuSkinner->SetDestVBO(m_VBO);
        m_GpuSkinner->SetBonesPerVertex(GetBonesPerVertex());
        GetGfxDevice().SetGpuSkinnerSource(m_GpuSkinner, record.sourceVertices, record.influences, m_MeshDirty);
        m_GpuSkinnerHasSource = true;
    }
    record.gpuSkinner = m_GpuSkinner;
    // Cleared only after the source call above, which takes the flag as an argument.
    m_MeshDirty = false;
    return true;
}

// Carries out one prepared record. Afterwards the record no longer owns its matrix block: it was
// released here or handed to the queued copy, so a later ReleaseBuffers by the caller frees
// nothing twice.
void SkinnedMeshRenderer::Skin(SkinningRecord& record, bool lastGPURecord, uint32_t fence, int flags)
{
    GfxDevice& device = GetGfxDevice();
    if (record.gpu)
    {
        // The matrices must reach the device before the block is released on the next line.
        device.SetGpuSkinnerBones(record.gpuSkinner, record.boneCount, record.skinningMatrices);
        record.ReleaseBuffers();
        device.RunGpuSkinner(record.gpuSkinner, lastGPURecord);
        return;
    }
    // Set before the work starts, so that code about to change the mesh can tell that it has to
    // wait.
    m_CachedMesh->SetCurrentCPUFence(fence);
    if (flags & kSkinToCPUBuffer)
    {
        // The destination is the renderer's own buffer: no map is needed.
        SkinMeshJob(record);
        record.ReleaseBuffers();
        return;
    }
    SkinMeshInfo info;
    info.meshData = KAVIO_NEW(SkinningRecord, kMemRenderer, record);
    info.vertexCount = record.vertexCount;
    info.outStride = record.destinationStride;
    // The copy owns the block now.
    record.matrixBlock = nullptr;
    record.skinningMatrices = nullptr;
    record.blendWeights = nullptr;
    device.QueueSkinJob(info, m_VBO);
}

// Skins this one renderer during drawing. Flags of 0 rule out the GPU, and the null job makes the
// bone matrices be computed on this thread. FinishSkinJobs and InsertCPUFence also run after a
// failed preparation, because StartSkinJobs was already called.
bool SkinnedMeshRenderer::SkinImmediately(uint32_t requestedChannels)
{
    GfxDevice& device = GetGfxDevice();
    const uint32_t fence = device.GetNextCPUFence();
    device.StartSkinJobs(1);
    SkinningRecord record;
    const bool prepared = PrepareSkinGPU(requestedChannels, 0, record, nullptr);
    if (prepared)
        Skin(record, false, fence, 0);
    record.ReleaseBuffers();
    device.FinishSkinJobs();
    device.InsertCPUFence();
    return prepared;
}

// Mode 1 takes the visible renderers without cloth and may use the GPU. Other modes take those
// with cloth and skin into CPU buffers, and mode 0 also hands the results to physics. If out is
// given, it receives the renderers that were prepared.
void SkinnedMeshRenderer::UpdateAllSkinnedMeshes(int mode, dynamic_array<SkinnedMeshRenderer*>* out)
{
    // The player always plays: mode 0 (cloth) adds the world-aligned flag.
    const int flags = mode == 1 ? kSkinAllowGPU : (kSkinToCPUBuffer | kSkinWorldAligned);
    // Works on a snapshot, so changes to the visible list during preparation do not disturb the
    // loop.
    std::vector<SkinnedMeshRenderer*> candidates;
    for (VisibleSkinnedMeshNode& node : VisibleList())
        candidates.push_back(node.GetOwner());
    const size_t n = candidates.size();
    if (n == 0)
    {
        if (out)
            out->clear();
        return;
    }
    std::vector<SkinnedMeshRenderer*> processed;
    // Sized up front, because the job threads get pointers to elements of jobs and a growing
    // vector would move them.
    std::vector<SkinningRecord> records(n);
    std::vector<AnimatorSkinningJob> jobs(n);
    processed.reserve(n);
    size_t jobCount = 0;
    int lastGPU = -1;
    for (SkinnedMeshRenderer* r : candidates)
    {
        const bool takesPart = mode == 1 ? !r->m_Cloth : r->m_Cloth != nullptr;
        if (!takesPart)
            continue;
        // A slot is taken for good only when preparation succeeds. If A, B and C are candidates
        // and B fails, C reuses records[1], so records[i] still belongs to processed[i]. The reset
        // clears what the failed one left.
        SkinningRecord& record = records[processed.size()];
        record = SkinningRecord();
        AnimatorSkinningJob& job = jobs[jobCount];
        job = AnimatorSkinningJob();
        if (!r->PrepareSkinGPU(r->m_Channels, flags, record, &job))
            continue;
        // A job slot is used up only if PrepareSkin filled it; otherwise the next renderer gets
        // the same slot.
        if (job.skinningMatrices)
            ++jobCount;
        if (record.gpu)
            lastGPU = int(processed.size());
        processed.push_back(r);
    }
    if (jobCount > 0 && GetAnimatorBindingInterface())
    {
        JobScheduler* scheduler = GetJobScheduler();
        // Without a scheduler the group is -1 and the same function runs inline, one job after
        // another.
        const int group = scheduler ? scheduler->BeginGroup(int(jobCount)) : -1;
        for (size_t j = 0; j < jobCount; ++j)
        {
            if (group >= 0)
                scheduler->SubmitJob(group, RunAnimatorSkinningJob, &jobs[j], nullptr);
            else
                RunAnimatorSkinningJob(&jobs[j]);
        }
        // Skin reads the matrices that these jobs write, so it must not start earlier.
        if (group >= 0)
            scheduler->WaitForGroup(group);
    }
    if (!processed.empty())
    {
        GfxDevice& device = GetGfxDevice();
        // One fence serves the whole batch: it is fetched before the jobs start, recorded on the
        // meshes, and inserted after the last job is queued.
        const uint32_t fence = device.GetNextCPUFence();
        device.StartSkinJobs(int(processed.size()));
        for (size_t i = 0; i < processed.size(); ++i)
            processed[i]->Skin(records[i], int(i) == lastGPU, fence, flags);
        device.FinishSkinJobs();
        device.InsertCPUFence();
    }
    for (SkinningRecord& record : records)
        record.ReleaseBuffers();
    if (mode == 0)
    {
        // Each cloth takes its renderer's freshly skinned vertices from the
        // CPU skin buffer before the cloth jobs run.
        PhysicsInterface* physics = GetPhysicsInterface();
        for (size_t i = 0; i < processed.size() && physics; ++i)
        {
            // The records' buffers are released by now; only plain fields such as offsets and
            // stride are read from here on.
            SkinnedMeshRenderer& r = *processed[i];
            const SkinningRecord& record = records[i];
            if (!r.m_Cloth || r.m_CPUSkinBuffer.empty())
                continue;
            uint8_t* base = r.m_CPUSkinBuffer.data();
            physics->SetSkinnedClothVertices(*static_cast<Kavio::Component*>(r.m_Cloth), base,
                                             record.hasNormals ? base + record.normalOffset : nullptr,
                                             record.hasTangents ? base + record.tangentOffset : nullptr,
                                             int(record.sourceStride));
        }
    }
    if (out)
        out->assign(processed.data(), processed.data() + processed.size());
}

void SkinnedMeshRenderer::CopyClothSkinningResults(const dynamic_array<SkinnedMeshRenderer*>& list)
{
    for (SkinnedMeshRenderer* r : list)
    {
        if (!r || !r->m_Cloth || !r->m_VBO || r->m_CPUSkinBuffer.empty() || !r->m_CachedMesh)
            continue;
        VertexStreamData stream;
        if (!r->m_VBO->MapVertexStream(stream, 0))
            continue;
        // The skin buffer has the skinned stream's layout: stream 0's stride.
        const size_t bytes =
            std::min(r->m_CPUSkinBuffer.size(), size_t(std::max(stream.stride, 0)) * size_t(std::max(stream.vertexCount, 0)));
        std::memcpy(stream.buffer, r->m_CPUSkinBuffer.data(), bytes);
        r->m_VBO->UnmapVertexStream(0);
        // Keeps Render from skinning again and replacing the cloth's vertices.
        r->m_SkinPending = false;
    }
}

void SkinnedMeshRenderer::Render(int subsetIndex, const VertexChannelBindings& channels)
{
    Mesh* mesh = m_CachedMesh;
    if (!mesh)
        return;
    if (mesh->GetSkin().empty() && mesh->GetBlendShapeData().channels.empty())
    {
        ErrorStringObject("SkinnedMeshRenderer requires a mesh with skinning or blendshape information.",
                          GetInstanceID());
        return;
    }
    // Skins here when the batch update did not cover this renderer, the mesh changed since, or the
    // buffer is missing or lost.
    if (m_SkinPending || m_MeshDirty || !m_VBO || m_VBO->IsVertexBufferLost())
    {
        // Requests what the shader channels read, plus normals for cloth.
        uint32_t requested = channels.GetSourceMap();
        if (m_Cloth)
            requested |= kNormalBit;
        if (!SkinImmediately(requested))
            return;
    }
    if (!m_VBO)
        return;
    if (m_CustomProperties)
        GetGfxDevice().SetMaterialProperties(*m_CustomProperties);
    DrawMeshRaw(*m_VBO, *mesh, channels, subsetIndex);
}

void SkinnedMeshRenderer::BakeMesh(Mesh& target)
{
    Mesh* mesh = m_CachedMesh;
    if (!mesh)
        return;
    const PPtr<Transform> savedRoot = m_RootBone;
    // With no root bone, GetRootBoneTransform falls back to the renderer's own transform, so the
    // baked vertices are relative to the renderer. The saved value is put back at the end, also
    // when preparation fails.
    m_RootBone = PPtr<Transform>();
    SkinningRecord record;
    if (PrepareSkin(mesh->GetAvailableChannels(), kSkinNoOwnVBO, record, nullptr))
    {
        // The render thread may still be reading the target's old data, so the wait comes before
        // the first change to it.
        target.WaitOnRenderThreadUse();
        target.SetBoneWeights(nullptr, 0);
        target.ResizeVertices(mesh->GetVertexCount(), mesh->GetAvailableChannels(), mesh->GetStreamsLayout(),
                              mesh->GetChannelsLayout());
        const VertexData& targetData = target.GetVertexData();
        // Taken after ResizeVertices, which sets up the storage that this pointer refers to.
        record.destinationVertices = targetData.GetDataPtr() + targetData.GetStream(0).offset;
        // Runs directly on this thread, so the vertices are finished before the geometry copy and
        // the bounds.
        SkinMesh(record);
        record.ReleaseBuffers();
        target.CopyBakedGeometry(*mesh);

        const int count = int(mesh->GetBindPose().size());
        BoneMatrixBuffer matrices(count);
        MinMaxBounds bounds;
        if (count > 0 &&
            GetBoneMatricesRelative(GetTransformForRendering().GetWorldToLocalMatrixNoScale(), matrices.Get(), count) &&
            CalculateBoundsFromBonePoses(matrices.Get(), count, bounds) && bounds.IsValid())
        {
            AABB box;
            box.SetFromMinMax(bounds);
            target.SetBounds(box);
        }
    }
    m_RootBone = savedRoot;
}

// --- Blend-shape binding ---------------------------------------------------------------------------------

namespace
{
constexpr char kBlendShapePrefix[] = "blendShape.";
constexpr char kWeightsPathPrefix[] = "m_BlendShapeWeights.Array.data[";
constexpr int kBlendShapeCurveFloat = 100002;

SkinnedMeshRenderer* AsSkinnedMeshRenderer(Object* object)
{
    return object && object->IsDerivedFrom(ClassID::SkinnedMeshRenderer) ? static_cast<SkinnedMeshRenderer*>(object)
                                                                         : nullptr;
}
} // namespace

// bound.attribute is a channel index here, because BindValue has replaced the name hash with it.
// Values read or written before binding would use the hash as an index.
float SkinnedMeshBlendShapeBinding::GetFloatValue(const CustomBoundValue& bound)
{
    SkinnedMeshRenderer* r = AsSkinnedMeshRenderer(bound.targetObject);
    return r ? r->GetBlendShapeWeight(int(bound.attribute)) : 0.0f;
}

void SkinnedMeshBlendShapeBinding::SetFloatValue(const CustomBoundValue& bound, float value)
{
    if (SkinnedMeshRenderer* r = AsSkinnedMeshRenderer(bound.targetObject))
        r->SetBlendShapeWeight(int(bound.attribute), value);
}

bool SkinnedMeshBlendShapeBinding::GenerateBinding(const std::string& path, bool isObjectReferenceCurve,
                                                   uint32_t& outAttribute)
{
    // Only float curves named with the prefix are accepted. For "blendShape.Smile" the hash covers
    // "Smile" alone, and it must be formed in the same way as the channel hashes that BindValue
    // searches.
    if (isObjectReferenceCurve || path.compare(0, sizeof(kBlendShapePrefix) - 1, kBlendShapePrefix) != 0)
        return false;
    const std::string name = path.substr(sizeof(kBlendShapePrefix) - 1);
    outAttribute = Crc32Finish(Crc32Update(0xFFFFFFFFu, reinterpret_cast<const uint8_t*>(name.data()),
                                           uint32_t(name.size())));
    return true;
}

int SkinnedMeshBlendShapeBinding::BindValue(Object& target, CustomBoundValue& bound)
{
    SkinnedMeshRenderer* r = AsSkinnedMeshRenderer(&target);
    Mesh* mesh = r ? r->GetCachedMesh() : nullptr;
    if (!mesh)
        return -1;
    const int index = GetBlendShapeChannelIndexByHash(mesh->GetBlendShapeData(), bound.attribute);
    if (index < 0)
        return -1;
    // Turns the hash into an index once, so that playing the curve needs no search: the hash of
    // the third channel becomes 2. A result of -1 means that the target has no mesh or no such
    // channel.
    bound.attribute = uint32_t(index);
    return kBlendShapeCurveFloat;
}

std::string SkinnedMeshBlendShapeBinding::SerializedPropertyPathToCurveAttribute(Object& target,
                                                                                 const std::string& path)
{
    if (path.compare(0, sizeof(kWeightsPathPrefix) - 1, kWeightsPathPrefix) != 0)
        return std::string();
    SkinnedMeshRenderer* r = AsSkinnedMeshRenderer(&target);
    Mesh* mesh = r ? r->GetCachedMesh() : nullptr;
    if (!mesh)
        return std::string();
    // Parsing stops at the closing bracket: "m_BlendShapeWeights.Array.data[2]" gives 2, and the
    // result is the prefix followed by the name of channel 2.
    const long index = std::strtol(path.c_str() + sizeof(kWeightsPathPrefix) - 1, nullptr, 10);
    const BlendShapeData& data = mesh->GetBlendShapeData();
    if (index < 0 || size_t(index) >= data.channels.size())
        return std::string();
    return kBlendShapePrefix + GetBlendShapeChannelName(data, int(index));
}

// Reverse of the function above, for a bound value: attribute 2 gives
// "m_BlendShapeWeights.Array.data[2]".
std::string SkinnedMeshBlendShapeBinding::CurveAttributeToSerializedPath(Object&, const CustomBoundValue& bound)
{
    return kWeightsPathPrefix + std::to_string(bound.attribute) + "]";
}

// --- Class ------------------------------------------------------------------------------------------------

namespace
{
void OnSkinnedBecameVisible(Object* receiver, int, MessageData&)
{
    static_cast<SkinnedMeshRenderer*>(receiver)->BecameVisible();
}
void OnSkinnedBecameInvisible(Object* receiver, int, MessageData&)
{
    static_cast<SkinnedMeshRenderer*>(receiver)->BecameInvisible();
}
void OnSkinnedMeshDelete(Object* receiver, int, MessageData&)
{
    static_cast<SkinnedMeshRenderer*>(receiver)->OnDidModifyMeshDelete();
}
void OnSkinnedMeshModified(Object* receiver, int, MessageData&)
{
    static_cast<SkinnedMeshRenderer*>(receiver)->OnDidModifyMesh();
}

void RegisterClass_SkinnedMeshRenderer()
{
    // The base class has to be in the class table before a class that names it as parent.
    EnsureClassRegistered(int(ClassID::Renderer));
    Object::RegisterClass(int(ClassID::SkinnedMeshRenderer), int(ClassID::Renderer), "SkinnedMeshRenderer",
                          int(sizeof(SkinnedMeshRenderer)), ProduceObjectOfClass<SkinnedMeshRenderer>, false);
}

void InitializeClass_SkinnedMeshRenderer()
{
    const int id = int(ClassID::SkinnedMeshRenderer);
    RegisterMessageHandler(id, kBecameVisible, OnSkinnedBecameVisible, kMessageNoParameter);
    RegisterMessageHandler(id, kBecameInvisible, OnSkinnedBecameInvisible, kMessageNoParameter);
    RegisterMessageHandler(id, kDidDeleteMesh, OnSkinnedMeshDelete, kDidDeleteMesh.parameterKind);
    RegisterMessageHandler(id, kDidModifyMesh, OnSkinnedMeshModified, kDidModifyMesh.parameterKind);
    // Lets data stored under the field name m_LodMesh load into m_Mesh.
    SafeBinaryRead::RegisterFieldRename("SkinnedMeshRenderer", "m_LodMesh", "m_Mesh");
    SafeBinaryRead::RegisterFieldRename("SkinnedMeshRenderer", "m_Animation", "m_DisableAnimationWhenOffscreen");
    // The registry is given a pointer, so the object is static and remains valid until
    // CleanupClass unregisters it.
    static SkinnedMeshBlendShapeBinding s_Binding;
    s_BlendShapeBinding = &s_Binding;
    GetAnimationBindingRegistryInterface().RegisterCustomBinding(id, kSkinnedMeshBlendShapeBinding, s_BlendShapeBinding);
    // Installs the pair that runs and frees the records queued by Skin, so it must be in place
    // before the first skin job.
    SetSkinMeshFunctions(RunQueuedSkinJob, ReleaseQueuedSkinJob);
}

void CleanupClass_SkinnedMeshRenderer()
{
    GetAnimationBindingRegistryInterface().UnregisterCustomBinding(kSkinnedMeshBlendShapeBinding, s_BlendShapeBinding);
    s_BlendShapeBinding = nullptr;
    SetSkinMeshFunctions(nullptr, nullptr);
}
} // namespace

void RegisterSkinnedMeshRendererClass()
{
    RegisterClassImplementation(int(ClassID::SkinnedMeshRenderer),
                                ClassCallbacks {RegisterClass_SkinnedMeshRenderer, InitializeClass_SkinnedMeshRenderer,
                                                nullptr, CleanupClass_SkinnedMeshRenderer});
}
