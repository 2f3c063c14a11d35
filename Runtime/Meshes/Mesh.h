#pragma once

// Mesh (class 43, base NamedObject): the geometry asset. Vertex data in up to
// six channels and four streams (VertexData), one 16-bit index buffer shared
// by the submeshes, skin influences and bind poses, blend shapes, local
// bounds, and what is derived from them: skin caches, the device buffer and
// the physics collision meshes.
//
// Life: made through the object registry only (Object::Produce or
// CreateMeshFromCode); a read fills it (MeshTransfer.cpp), AwakeAfterLoad
// uploads it and takes a mesh id, ReleaseMainThreadResources (also run by the
// destructor) tells the users, releases the collision meshes and the device
// buffer and gives the id back.
//
// Edits (MeshEditing.cpp) wait for render-thread use of the data to end
// (WaitOnRenderThreadUse), change the system copy, mark what the device buffer
// must upload again and tell the mesh's users; the buffer is rebuilt lazily by
// GetSharedVBO (MeshBuffers.cpp). Misuse is logged with the engine's fixed
// messages and changes nothing; nothing throws.
//
// Threads: the main thread, except AwakeOnLoadingThread (the loading thread,
// before the mesh is published; it touches only the collision slots).

#include <cstdint>
#include <vector>

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Memory/List.h"
#include "Runtime/Core/Memory/dynamic_array.h"
#include "Runtime/Core/Objects/NamedObject.h"
#include "Runtime/Meshes/MeshRecords.h"
#include "Runtime/Meshes/VertexData.h"

class VBO;
class Mesh;
struct CompressedMesh;
struct MessageIdentifier;

// A component's link in a mesh's list of object users: the user receives
// "OnDidModifyMesh", "OnDidModifyMeshBounds" and "OnDidModifyMeshDelete" with
// the data {class 43, the mesh}. The user owns the node (it unlinks itself
// when destroyed).
class MeshObjectUser : public ListNode
{
public:
    explicit MeshObjectUser(Object* user = nullptr) : m_User(user) {}
    Object* GetUser() const { return m_User; }
    void SetUser(Object* user) { m_User = user; }

private:
    Object* m_User;
};

// A renderer made for one frame's mesh drawing, linked while it draws the
// mesh; it is told when the mesh goes and after every bounds change.
class MeshIntermediateUser : public ListNode
{
public:
    // The mesh released its resources: drop it (unlinking is allowed).
    virtual void OnMeshDeleted(Mesh& mesh) = 0;
    virtual void OnMeshBoundsChanged(Mesh& mesh) = 0;

protected:
    ~MeshIntermediateUser() = default;
};

// Cached physics meshes: between the loading-thread cooking and the awake
// step a slot holds cooked data instead.
struct CollisionMeshData
{
    void* convexMesh = nullptr;
    void* triangleMesh = nullptr;
    bool needsRebuild = false;
    // The slot holds cooked data (released as such), not yet a mesh.
    bool convexIsCooked = false;
    bool triangleIsCooked = false;
};

// Indices flags of Mesh::SetIndices.
enum
{
    kSetIndices16Bit = 1,
    kSetIndicesNoEffect = 4,
    kSetIndicesOnlySize = 8,
    kSetIndicesWholeRangeAndMeshBounds = 16
};

// The strided copies the readers use: `count` packed elements of
// `elementSize` bytes into a channel.
void CopyPackedIntoChannel(const void* source, size_t elementSize, size_t count, const StridedData& target);

class Mesh : public NamedObject
{
public:
    static constexpr ClassID kClassID = ClassID::Mesh;
    static const char* GetClassStringStatic() { return "Mesh"; }
    static const char* GetTypeString() { return "Mesh"; }
    // The vertex limit the scripting edits enforce (the check is against 65535).
    static constexpr uint32_t kMaxEditableVertices = 65535;

    Mesh(MemoryLabel label, ObjectCreationMode creationMode);
    ~Mesh() override;

    // Object slots.
    int GetClassID() const override { return kClassID; }
    bool ReleaseMainThreadResources() override;
    void AwakeAfterLoad(AwakeFromLoadMode awakeMode) override;
    void AwakeOnLoadingThread() override;
    void CheckConsistency() override {}
    void Reset() override {}
    void ResetWithContext() override {}
    int GetRuntimeMemorySize() const override { return 0; }
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    template <class TransferFunction>
    void TransferOldLayout(TransferFunction& transfer);

    // --- Vertex access ----------------------------------------------------
    StridedData GetVertexBegin() const { return m_VertexData.GetChannelBegin(kChannelVertex); }
    StridedData GetNormalBegin() const { return m_VertexData.GetChannelBegin(kChannelNormal); }
    StridedData GetColorBegin() const { return m_VertexData.GetChannelBegin(kChannelColor); }
    StridedData GetUvBegin(int uvIndex = 0) const { return m_VertexData.GetChannelBegin(kChannelTexCoord0 + uvIndex); }
    StridedData GetTangentBegin() const { return m_VertexData.GetChannelBegin(kChannelTangent); }
    StridedData GetVertexEnd() const { return EndOf(GetVertexBegin()); }
    StridedData GetNormalEnd() const { return EndOf(GetNormalBegin()); }
    StridedData GetColorEnd() const { return EndOf(GetColorBegin()); }
    StridedData GetUvEnd(int uvIndex = 0) const { return EndOf(GetUvBegin(uvIndex)); }

    // Packed copies of present channels (3 and 2 floats a vertex).
    void CopyVertices(Vector3f* out) const;
    void CopyUv(int uvIndex, float* out) const;

    uint32_t GetVertexCount() const { return m_VertexData.GetVertexCount(); }
    uint32_t GetAvailableChannels() const { return m_VertexData.GetChannelMask(); }
    const VertexData& GetVertexData() const { return m_VertexData; }
    VertexData& GetVertexDataForTransfer() { return m_VertexData; }
    int GetSubMeshCount() const { return int(m_SubMeshes.size()); }
    const SubMesh& GetSubMesh(int index) const { return m_SubMeshes[index]; }
    // Number of 16-bit indices.
    uint32_t GetIndexBufferSize() const { return uint32_t(m_IndexBuffer.size() / 2); }
    const dynamic_array<UInt8>& GetIndexBuffer() const { return m_IndexBuffer; }
    // The submesh's first index; null when the buffer is empty or the
    // submesh's first byte is not inside it or not on an index boundary.
    const uint16_t* GetSubMeshIndexPointer(int subMesh) const;
    int GetPrimitiveCount() const;

    VertexStreamsLayout GetStreamsLayout() const;
    VertexChannelsLayout GetChannelsLayout() const;
    bool GetIsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool GetKeepVertices() const { return m_KeepVertices; }
    bool GetKeepIndices() const { return m_KeepIndices; }
    void SetKeepVertices(bool keep) { m_KeepVertices = keep; }
    void SetKeepIndices(bool keep) { m_KeepIndices = keep; }
    UInt8 GetMeshCompression() const { return m_MeshCompression; }
    void SetMeshCompression(UInt8 level) { m_MeshCompression = level; }
    UInt8 GetStreamCompression() const { return m_StreamCompression; }
    void SetStreamCompression(UInt8 value) { m_StreamCompression = value; }
    int GetMeshUsageFlags() const { return m_MeshUsageFlags; }
    void SetMeshUsageFlags(int flags) { m_MeshUsageFlags = flags; }
    const AABB& GetBounds() const { return m_LocalAABB; }
    uint32_t GetInternalMeshID() const { return m_InternalMeshID; }
    int GetOwner() const { return m_Owner; }
    bool GetVertexColorsSwizzled() const { return m_VertexColorsSwizzled; }
    // For geometry written straight into the channels already in the device's
    // colour byte order (the UI canvas's batches).
    void SetVertexColorsSwizzled(bool swizzled) { m_VertexColorsSwizzled = swizzled; }
    bool GetVerticesDirty() const { return m_VerticesDirty; }
    bool GetIndicesDirty() const { return m_IndicesDirty; }
    bool IsDynamic() const { return m_IsDynamic; }

    // --- Skin ---------------------------------------------------------------
    const dynamic_array<BoneInfluence>& GetSkin() const { return m_Skin; }
    const dynamic_array<Matrix4x4f>& GetBindPose() const { return m_BindPose; }
    const dynamic_array<UInt32>& GetBoneNameHashes() const { return m_BoneNameHashes; }
    void SetBoneNameHashes(const UInt32* hashes, size_t count) { m_BoneNameHashes.assign(hashes, hashes + count); }
    UInt32 GetRootBoneNameHash() const { return m_RootBoneNameHash; }
    void SetRootBoneNameHash(UInt32 hash) { m_RootBoneNameHash = hash; }
    int GetMaxBoneIndex();
    // The smallest bone index of any influence (0 when none is negative):
    // skinning refuses negative indices like those past the bind poses.
    int GetMinBoneIndex();
    // 1: the cached first bones (int per vertex); 2: the cached two-bone
    // influences; 4: the skin itself; anything else, or no skin: null.
    const void* GetSkinInfluence(int bonesPerVertex);
    const dynamic_array<MinMaxBounds>& GetCachedBonesBounds();
    void ClearSkinCaches();

    // --- Blend shapes -------------------------------------------------------
    const BlendShapeData& GetBlendShapeData() const { return m_Shapes; }
    BlendShapeData& GetBlendShapeDataForEditing() { return m_Shapes; }

    // --- Byte and colour order ---------------------------------------------
    void ByteSwapIndices();
    void SwizzleVertexColorsIfNeeded();

    // --- Layout ---------------------------------------------------------------
    // The channels added; 0 (nothing done) when count, mask and layouts stay.
    uint32_t ResizeVertices(uint32_t vertexCount, uint32_t channelMask, const VertexStreamsLayout& streams,
                            const VertexChannelsLayout& channels);
    uint32_t ResizeVerticesWithLayouts(uint32_t vertexCount, uint32_t channelMask);

    // --- Users ----------------------------------------------------------------
    void AddObjectUser(MeshObjectUser& user);
    void AddIntermediateUser(MeshIntermediateUser& user);
    void NotifyObjectUsers(const MessageIdentifier& message);
    size_t GetObjectUserCount() const { return m_ObjectUsers.size_slow(); }

    // --- Concurrency ----------------------------------------------------------
    // Records a fence after handing the data to the render thread.
    void SetCurrentCPUFence(uint32_t fence)
    {
        m_CurrentCPUFence = fence;
        m_WaitOnCPUFence = true;
    }
    void WaitOnRenderThreadUse();

    // --- Editing (MeshEditing.cpp) -------------------------------------------
    void SetVertices(const Vector3f* positions, size_t count);
    void SetNormals(const Vector3f* normals, size_t count);
    void SetTangents(const Vector4f* tangents, size_t count);
    void SetUv(int uvIndex, const Vector2f* uvs, size_t count);
    void SetColors(const ColorRGBA* colors, size_t count);
    void SetColors32(const ColorRGBA32* colors, size_t count);
    void GetColors(ColorRGBA* out) const;
    void GetColors32(ColorRGBA32* out) const;
    bool SetBoneWeights(const BoneInfluence* influences, size_t count);
    void SetBindposes(const Matrix4x4f* matrices, size_t count);
    void MarkDynamic() { m_IsDynamic = true; }
    void Clear(bool keepVertexLayout);
    // False when the submeshes cannot be had (nothing changed).
    bool SetSubMeshCount(unsigned count);
    bool SetIndices(const void* indices, unsigned count, unsigned subMesh, int topology, int flags);
    bool SetIndices32(const uint32_t* indices, unsigned count, unsigned subMesh, int topology);
    void SetIndicesInternal(const void* indices, unsigned count, unsigned subMesh, int topology, int flags);
    void GetTriangles(std::vector<uint32_t>& out) const;
    void GetTriangles(std::vector<uint32_t>& out, unsigned subMesh) const;
    void AppendTriangles(std::vector<uint32_t>& out, unsigned subMesh) const;
    void GetIndices(std::vector<uint32_t>& out, unsigned subMesh) const;
    bool GetTriangle(unsigned triangle, uint32_t out[3]) const;
    void SetBounds(const AABB& bounds);
    void RecalculateBounds();
    void RecalculateBoundsInternal();
    void RecalculateSubMeshBounds(unsigned subMesh);
    void RecalculateSubMeshVertexRange(unsigned subMesh);
    // The vertex range and bounds of a sub-mesh whose writer knows them (its
    // indices name exactly that range): what the two recalculations give.
    void SetSubMeshVertexRangeAndBounds(unsigned subMesh, uint32_t firstVertex, uint32_t vertexCount,
                                        const AABB& bounds);
    void RecalculateNormals();
    void CopyTransformed(const Mesh& source, const Matrix4x4f& matrix);
    // After a bake into this mesh: the source's channels outside stream 0,
    // its indices, sub-meshes and colour order; everything marked changed.
    void CopyBakedGeometry(const Mesh& source);
    void EnsureColorChannel(uint32_t requiredChannels);
    // The scripting "SetTriangleStrip": the strip as triangles; and
    // "GetTriangleStrip": the submesh's triangles as one strip.
    bool SetTriangleStrip(const uint32_t* strip, unsigned count, unsigned subMesh);
    void GetTriangleStrip(std::vector<uint32_t>& out, unsigned subMesh) const;
    // Marks the mesh modified: dirty flags, stale collision meshes and bone
    // bounds for positions or indices, "OnDidModifyMesh".
    void SetChannelsDirty(uint32_t channels, bool indices);
    void NotifyBoundsChanged();

    // --- Device buffer and life cycle (MeshBuffers.cpp) ------------------------
    VBO* GetSharedVBO(uint32_t requiredChannels);
    void UpdateVBO(uint32_t requiredChannels);
    void GetVertexBufferData(VertexBufferData& out, uint32_t requiredChannels);
    void GetIndexBufferData(IndexBufferData& out) const;
    void UploadToVBO(uint32_t requiredChannels, VBO& target);
    void UploadMeshData(bool markNoLongerReadable);
    void ReformatAndSwizzle();
    uint32_t GetChannelsInVBO() const { return m_ChannelsInVBO; }
    VBO* GetCurrentVBO() const { return m_VBO; }
    void* GetCollisionTriangleMesh();
    void* GetCollisionConvexMesh();
    const CollisionMeshData& GetCollisionMeshData() const { return m_CollisionMesh; }
    void SetOwner(int ownerInstanceID) { m_Owner = ownerInstanceID; }

    // --- Stored form helpers (MeshTransfer.cpp) -------------------------------
    void ConvertStripSubmeshesToLists();
    // Empties what a read left inconsistent (see MeshTransfer.cpp).
    void ValidateAfterRead();

private:
    friend void CompressMesh(CompressedMesh& compressed, Mesh& mesh, int level);
    friend bool DecompressMesh(const CompressedMesh& compressed, Mesh& mesh);

    StridedData EndOf(const StridedData& begin) const
    {
        return begin.pointer ? StridedData(begin.At(GetVertexCount()), begin.stride) : StridedData(nullptr, begin.stride);
    }
    void InitChannelsToDefault(uint32_t begin, uint32_t count, uint32_t channels);
    void SwapColorBytes();
    void MarkCollisionMeshesStale();
    void ComputeBonesBounds();
    void ComputeBoneIndexRange();
    void NotifyIntermediateUsers(bool deleted);
    void ReleaseCollisionMeshes();
    // Sets one non-colour channel from packed values of `elementSize` bytes.
    bool SetChannelData(int channel, const void* values, size_t count, size_t elementSize, const char* name);
    void SetColorsFromRGBA32(const ColorRGBA32* colors, size_t count);
    void ResizeSkinToVertexCount();
    // The tolerant reader's conversions of older class versions
    // (MeshTransfer.cpp): separate channel arrays, LOD data, tangent space,
    // recomputed submesh ranges.
    void ReadSeparateChannelArrays(SafeBinaryRead& transfer);
    void ReadLODData(SafeBinaryRead& transfer);
    void ReadTangentSpace(SafeBinaryRead& transfer);
    void RecomputeSubMeshRangesAndBounds();
    template <class TransferFunction>
    void TransferIndexBuffer(TransferFunction& transfer, dynamic_array<UInt8>& buffer);
    template <class TransferFunction>
    void TransferVertexDataField(TransferFunction& transfer, bool oldLayout);
    template <class TransferFunction>
    void ReadConversionsByVersion(TransferFunction& transfer, bool oldLayout);

    VertexData m_VertexData;
    UInt8 m_MeshCompression = 0;
    UInt8 m_StreamCompression = 0;
    bool m_IsReadable = true;
    bool m_KeepVertices = false;
    bool m_KeepIndices = false;
    UInt32 m_InternalMeshID = 0;
    SInt32 m_MeshUsageFlags = 0;
    dynamic_array<UInt8> m_IndexBuffer = dynamic_array<UInt8>(kMemVertexData);
    dynamic_array<SubMesh> m_SubMeshes = dynamic_array<SubMesh>(kMemGeometry);
    dynamic_array<Matrix4x4f> m_BindPose;
    BlendShapeData m_Shapes;
    dynamic_array<UInt32> m_BoneNameHashes;
    UInt32 m_RootBoneNameHash = 0;
    dynamic_array<MinMaxBounds> m_CachedBonesAABB;
    dynamic_array<BoneInfluence> m_Skin;
    dynamic_array<BoneInfluence2> m_CachedSkin2;
    dynamic_array<SInt32> m_CachedSkin1;
    int m_MaxBoneIndex = -1;
    int m_MinBoneIndex = 0;
    AABB m_LocalAABB;
    CollisionMeshData m_CollisionMesh;
    List<MeshObjectUser> m_ObjectUsers;
    List<MeshIntermediateUser> m_IntermediateUsers;
    uint32_t m_CurrentCPUFence = 0;
    bool m_WaitOnCPUFence = false;
    int m_Owner = 0;
    VBO* m_VBO = nullptr;
    uint32_t m_ChannelsInVBO = 0;
    bool m_VerticesDirty = true;
    bool m_IndicesDirty = true;
    bool m_IsDynamic = false;
    bool m_VertexColorsSwizzled = false;
};

// A new mesh made from code (the scripting "Internal_Create"): produced,
// reset and awakened as made by code (kInstantiateOrCreate, mode 4).
Mesh* CreateMeshFromCode();

// Behind MeshFilter.mesh: the owner's own copy of `mesh` (see MeshEditing.cpp).
Mesh* InstantiateMeshForOwner(Mesh* mesh, Object& owner);

// Hands the class to the class table (replacing its placeholder). Call from
// a ClassStartup's RegisterClassOwners.
void RegisterMeshClass();

// The process-wide mesh id pool: the last released id first, else the lowest
// never given (from 1).
uint32_t AllocateMeshID();
void ReleaseMeshID(uint32_t id);
