#pragma once

// SkinnedMeshRenderer (class 137, a Renderer of type 2): draws a mesh bent by
// bones and blend shapes. Every frame the renderers some camera sees are
// skinned (UpdateAllSkinnedMeshes): on the CPU by jobs that write into a
// vertex buffer the renderer owns, blend shapes first, or on the device's GPU
// skinner when the player allows it and no blend shape is active. Bones come
// from m_Bones or, when that is empty, from the nearest Animator's skeleton
// (AnimatorBindingInterface), matched through the mesh's bone name hashes.
// The renderer draws at its root bone's position and rotation; its bounds
// are m_AABB or, with m_UpdateWhenOffscreen, recomputed from the bone poses.
//
// Main thread only; the skinning jobs it queues read the mesh's data, which
// the mesh's CPU fence keeps unchanged until the device is done with it.

#include <cstdint>

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Memory/List.h"
#include "Runtime/Core/Memory/dynamic_array.h"
#include "Runtime/Interfaces/AnimationBindingInterface.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/Renderer.h"

class GpuSkinner;
class VBO;
class Transform;
struct SkinningRecord;
struct AnimatorSkinningJob;

class SkinnedMeshRenderer;

// A renderer's link in the list of visible skinned mesh renderers.
class VisibleSkinnedMeshNode : public ListNode
{
public:
    explicit VisibleSkinnedMeshNode(SkinnedMeshRenderer* owner) : m_Owner(owner) {}
    SkinnedMeshRenderer* GetOwner() const { return m_Owner; }

private:
    SkinnedMeshRenderer* m_Owner;
};

// PrepareSkin flags.
enum
{
    kSkinNoOwnVBO = 1,        // baking: the caller gives the destination
    kSkinToCPUBuffer = 2,     // output into the CPU skin buffer (cloth)
    kSkinWorldAligned = 4,    // root matrix: minus the root position only
    kSkinAllowGPU = 8
};

class SkinnedMeshRenderer : public Renderer
{
public:
    static constexpr ClassID kClassID = ClassID::SkinnedMeshRenderer;
    static const char* GetClassStringStatic() { return "SkinnedMeshRenderer"; }
    static const char* GetTypeString() { return "SkinnedMeshRenderer"; }

    SkinnedMeshRenderer(MemoryLabel label, ObjectCreationMode creationMode);
    ~SkinnedMeshRenderer() override;

    int GetClassID() const override { return kClassID; }
    void AwakeAfterLoad(AwakeFromLoadMode awakeMode) override;
    void Reset() override;
    void Deactivate(DeactivateMode deactivateMode) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // 27, 28, 29
    void UpdateRenderer() override;
    virtual void BecameVisible();
    virtual void BecameInvisible();

    // BaseRenderer.
    void Render(int subsetIndex, const VertexChannelBindings& channels) override;
    void UpdateTransformInfo() override;

    // Mesh and bones.
    Mesh* GetMesh() const { return m_Mesh.Resolve(); }
    PPtr<Mesh> GetMeshPPtr() const { return m_Mesh; }
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    void SetMesh(Mesh* mesh);
    void UpdateCachedMesh();
    const dynamic_array<PPtr<Transform>>& GetBones() const { return m_Bones; }
    void SetBones(const dynamic_array<PPtr<Transform>>& bones);
    PPtr<Transform> GetRootBone() const { return m_RootBone; }
    void SetRootBone(PPtr<Transform> root) { m_RootBone = root; }
    Transform& GetRootBoneTransform() const;
    bool UsesAnimatorBinding() const;
    void BindToAnimator();
    void ClearAnimatorBinding();
    void OnAnimatorEvent(int eventCode);
    const dynamic_array<int32_t>& GetSkeletonIndices();
    Object* GetBoundAnimator();

    // Settings.
    int GetQuality() const { return m_Quality; }
    void SetQuality(int quality) { m_Quality = quality; }
    int GetBonesPerVertex() const;
    bool GetUpdateWhenOffscreen() const { return m_UpdateWhenOffscreen; }
    void SetUpdateWhenOffscreen(bool update);
    AABB GetLocalBounds();
    void SetLocalBounds(const AABB& bounds);
    bool GetDirtyAABB() const { return m_DirtyAABB; }

    // Blend shapes.
    void SetBlendShapeWeight(int index, float weight);
    float GetBlendShapeWeight(int index) const;
    int GetActiveBlendShapeCount() const;
    int GetBlendShapeChannelCount() const { return m_BlendShapeChannelCount; }
    const dynamic_array<float>& GetBlendShapeWeights() const { return m_BlendShapeWeights; }

    // Skinning.
    bool PrepareSkin(uint32_t requestedChannels, int flags, SkinningRecord& record, AnimatorSkinningJob* job);
    bool PrepareSkinGPU(uint32_t requestedChannels, int flags, SkinningRecord& record, AnimatorSkinningJob* job);
    void Skin(SkinningRecord& record, bool lastGPURecord, uint32_t fence, int flags);
    bool SkinImmediately(uint32_t requestedChannels);
    bool CalculateSkinningMatrices(const Matrix4x4f& root, Matrix4x4f* out, int count);
    bool GetBoneWorldMatrices(Matrix4x4f* out, int count);
    // Bone world matrices carried into `relativeTo`'s space.
    bool GetBoneMatricesRelative(const Matrix4x4f& relativeTo, Matrix4x4f* out, int count);
    bool CalculateBoundsFromBonePoses(const Matrix4x4f* boneMatrices, int count, MinMaxBounds& out);
    bool CalculateBoneBasedBounds(AABB& out);
    void BakeMesh(Mesh& target);
    static void UpdateAllSkinnedMeshes(int mode, dynamic_array<SkinnedMeshRenderer*>* out = nullptr);
    // After the cloth step: each listed renderer's CPU skin buffer (its
    // cloth's written-back vertices) into its vertex buffer for drawing.
    static void CopyClothSkinningResults(const dynamic_array<SkinnedMeshRenderer*>& list);

    bool IsVisible() const { return m_Visible; }
    bool IsInVisibleList() const { return m_VisibleNode.IsInList(); }
    bool IsSkinPending() const { return m_SkinPending; }
    VBO* GetSkinnedVBO() const { return m_VBO; }
    GpuSkinner* GetGpuSkinner() const { return m_GpuSkinner; }
    const dynamic_array<uint8_t>& GetCPUSkinBuffer() const { return m_CPUSkinBuffer; }
    void SetCloth(Object* cloth) { m_Cloth = cloth; }

    // The mesh messages.
    void OnDidModifyMeshDelete();
    void OnDidModifyMesh() { m_MeshDirty = true; }

private:
    bool PrepareVBO(bool hasSkin, bool hasBlend, bool gpu, int flags);
    void CreateVBO(bool gpu);
    void DeleteVBO();
    void UpdateVisibleListMembership(bool active);
    bool IsGameObjectActive() const;

    PPtr<Mesh> m_Mesh;
    Mesh* m_CachedMesh = nullptr;
    dynamic_array<PPtr<Transform>> m_Bones;
    PPtr<Transform> m_RootBone;
    dynamic_array<int32_t> m_SkeletonIndices;
    Object* m_BoundAnimator = nullptr;
    int m_BlendShapeChannelCount = 0;
    dynamic_array<float> m_BlendShapeWeights;
    AABB m_AABB = AABB(Vector3f::zero, Vector3f::zero);
    int m_Quality = 0;
    bool m_UpdateWhenOffscreen = false;
    bool m_DirtyAABB = true;
    bool m_Visible = false;
    VBO* m_VBO = nullptr;
    bool m_VBOIsStreamOutput = false;
    dynamic_array<uint8_t> m_CPUSkinBuffer;
    uint32_t m_Channels = 0;
    bool m_MeshDirty = false;
    bool m_SkinPending = false;
    Object* m_Cloth = nullptr;
    GpuSkinner* m_GpuSkinner = nullptr;
    bool m_GpuSkinnerHasSource = false;
    MeshObjectUser m_MeshNode;
    VisibleSkinnedMeshNode m_VisibleNode;
};

// The blend-shape weights of skinned mesh renderers as animation sees them
// (custom binding type 20): curves "blendShape.<channel name>".
class SkinnedMeshBlendShapeBinding : public CustomBindingHandler
{
public:
    float GetFloatValue(const CustomBoundValue& bound) override;
    void SetFloatValue(const CustomBoundValue& bound, float value) override;
    void SetPPtrValue(const CustomBoundValue&, int) override {}
    int GetPPtrValue(const CustomBoundValue&) override { return 0; }
    bool GenerateBinding(const std::string& path, bool isObjectReferenceCurve, uint32_t& outAttribute) override;
    int BindValue(Object& target, CustomBoundValue& bound) override;
    std::string SerializedPropertyPathToCurveAttribute(Object& target, const std::string& path) override;
    std::string CurveAttributeToSerializedPath(Object& target, const CustomBoundValue& bound) override;
};

// The binding type of blend-shape weights.
constexpr int kSkinnedMeshBlendShapeBinding = 20;

size_t GetVisibleSkinnedMeshCountForTests();

void RegisterSkinnedMeshRendererClass();
