// The Graphics unit's Mesh, MeshFilter, CombineInstance and
// StaticBatchingUtility calls.
//
// Mesh data scripts may not access (m_IsReadable clear) is neither read nor
// written: the guarded calls log the row's text with the mesh's name and
// answer an empty array or nothing. Channel and index arrays cross as whole
// blocks (element 0 and the length); the engine's setters check lengths.
// Main thread.

#include <cstring>
#include <vector>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Meshes/BlendShapes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/CombineMeshes.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/VertexFormatConversion.h"
#include "artifacts/StandalonePlayerGenerated/GraphicsUnit.h"
#include "artifacts/StandalonePlayerGenerated/RenderBindingSupport.h"

namespace KavioEngineGraphicsBindings
{
using Scripting::GetReceiver;

namespace
{
// Slots of CommonScriptingClasses the mesh calls make arrays of.
enum : int
{
    // Each slot must fit the element size used where its array is filled: 4 bytes for kSlotInt32
    // and kSlotColor32, 16 for kSlotColor, 64 for kSlotMatrix4x4. Changing one without the other
    // would make the copy write the wrong number of bytes.
    kSlotMatrix4x4 = 9,
    kSlotColor = 13,
    kSlotColor32 = 14,
    kSlotInt32 = 32,
    kSlotBoneWeight = 67,
};

// The managed records of combining and static batching (sequential, 4-byte
// fields only, so the native twins have the same layout).
struct ManagedCombineInstance
{
    // Meshes cross as instance IDs, not pointers; MeshOfInstanceID turns them into objects, with 0
    // for none.
    int meshInstanceID;
    int subMeshIndex;
    Matrix4x4f transform;
};
// Two 4-byte ints and a 64-byte matrix make 4 + 4 + 64 = 72. The managed array is indexed as this
// struct, so another size would misread the records after the first.
static_assert(sizeof(ManagedCombineInstance) == 72, "CombineInstance as the managed struct lays it out");

// One source mesh for the vertex step of static batching, with the lightmap tiling and offset that
// go with its vertices.
struct ManagedMeshInstance
{
    int meshInstanceID;
    Matrix4x4f transform;
    Vector4f lightmapTilingOffset;
};
// 4 for the ID, 64 for the matrix and 16 for the vector make 84.
static_assert(sizeof(ManagedMeshInstance) == 84, "StaticBatchingUtility.MeshInstance as laid out");

// One submesh for the index step of static batching. The assert below catches a changed size but
// not two swapped ints, so the field order has to be kept in step with the managed struct by hand.
struct ManagedSubMeshInstance
{
    int meshInstanceID;
    int vertexOffset;
    int gameObjectInstanceID;
    int subMeshIndex;
    Matrix4x4f transform;
};
// Four ints and the matrix: 16 + 64 = 80, with the transform starting at byte 16.
static_assert(sizeof(ManagedSubMeshInstance) == 80, "StaticBatchingUtility.SubMeshInstance as laid out");

// The mesh of a receiver when scripts may access it; otherwise the refusal
// is logged (when a message is given, with the mesh's name) and null
// answered.
Mesh* AccessibleMesh(MonoObject* self, const char* format)
{
    Mesh* mesh = GetReceiver<Mesh>(self);
    // Null here means the receiver was missing, which GetReceiver has already raised, so nothing
    // more is logged. Callers can't tell this null from a refusal and treat both as nothing to do.
    if (!mesh || mesh->GetIsReadable())
        return mesh;
    // The format must hold exactly one %s, which takes the mesh's name. The instance ID ties the
    // log entry to the mesh.
    if (format)
        ErrorStringObject(Format(format, mesh->GetName()), mesh->GetInstanceID());
    return nullptr;
}

// Copies unsigned engine indices bit for bit into a managed int array. An empty list gives an
// array of length 0, never a null of its own; null comes back only if the array can't be made.
MonoArray* IntArray(const std::vector<uint32_t>& values)
{
    MonoArray* array = Scripting::NewArray(Scripting::CommonClass(kSlotInt32), int(values.size()));
    // An empty array has no element 0 to take the address of, so the copy is skipped.
    if (array && !values.empty())
        std::memcpy(Scripting::GetArrayElementAddress(array, 4, 0), values.data(), values.size() * 4);
    return array;
}

// Gives the script array's own storage, not a copy, or null when the array is missing or empty. T
// must match the managed element's size, since it also serves as the element stride.
template <class T>
const T* Elements(MonoArray* array)
{
    return Scripting::GetArrayLengthOrZero(array) > 0
               ? static_cast<const T*>(Scripting::GetArrayElementAddress(array, int(sizeof(T)), 0))
               : nullptr;
}

// Pairs with Elements: whenever this is 0 that pointer is null, so callers can pass both on, or
// loop up to this length, without a check of their own.
size_t Length(MonoArray* array)
{
    return size_t(Scripting::GetArrayLengthOrZero(array));
}

// A channel as a new array of vertex-count elements; an absent channel
// gives an empty array.
MonoArray* ChannelArray(const Mesh& mesh, int channel, int components)
{
    // The stride is the distance between two vertices in the mesh's own buffer, which may hold
    // other channels in between. With a stride of 32, positions are read at bytes 0, 32, 64 and so
    // on and come out as adjacent Vector3 elements.
    const StridedData data = mesh.GetVertexData().GetChannelBegin(channel);
    const int count = data.pointer ? int(mesh.GetVertexCount()) : 0;
    // The component count picks the managed element type; any value other than 2 or 4 is treated
    // as 3.
    switch (components)
    {
    case 2:
        return Scripting::StridedToVector2Array(data.pointer, count, int(data.stride));
    case 4:
        return Scripting::StridedToVector4Array(data.pointer, count, int(data.stride));
    default:
        return Scripting::StridedToVector3Array(data.pointer, count, int(data.stride));
    }
}

// Answers null for ID 0, for an ID that resolves to nothing and for an object that isn't a mesh.
// The class check has to come before the static_cast, which checks nothing itself.
Mesh* MeshOfInstanceID(int instanceID)
{
    Object* object = instanceID ? ResolveInstanceID(instanceID) : nullptr;
    return object && object->IsDerivedFrom(ClassID::Mesh) ? static_cast<Mesh*>(object) : nullptr;
}
} // namespace

// ---- Creation and state --------------------------------------------------------------

void Mesh_Internal_Create(MonoObject* wrapper)
{
    Scripting::CreateObjectForWrapper(wrapper, int(ClassID::Mesh), AwakeFromLoadMode::kInstantiateOrCreate);
}

void Mesh_Clear(MonoObject* self, bool keepVertexLayout)
{
    if (Mesh* mesh = GetReceiver<Mesh>(self))
        mesh->Clear(keepVertexLayout);
}

// Asks the receiver directly and not through AccessibleMesh, since asking whether a mesh is
// readable must not log a refusal.
bool Mesh_get_isReadable(MonoObject* self)
{
    Mesh* mesh = GetReceiver<Mesh>(self);
    return mesh && mesh->GetIsReadable();
}

int Mesh_get_vertexCount(MonoObject* self)
{
    Mesh* mesh = GetReceiver<Mesh>(self);
    return mesh ? int(mesh->GetVertexCount()) : 0;
}

int Mesh_get_subMeshCount(MonoObject* self)
{
    Mesh* mesh = GetReceiver<Mesh>(self);
    return mesh ? mesh->GetSubMeshCount() : 0;
}

// A negative count is refused before the receiver is even looked up.
void Mesh_set_subMeshCount(MonoObject* self, int count)
{
    // Without this check the cast to unsigned below would turn -1 into 4294967295 submeshes.
    if (count < 0)
    {
        ErrorString("subMeshCount can't be set to negative value");
        return;
    }
    Mesh* mesh = GetReceiver<Mesh>(self);
    // A false result is reported to the script as an ArgumentException; a missing receiver skips
    // this, as it has raised its own exception.
    if (mesh && !mesh->SetSubMeshCount(unsigned(count)))
        Scripting::RaiseArgumentException("subMeshCount: not enough memory for %d submeshes", count);
}

void Mesh_INTERNAL_get_bounds(MonoObject* self, AABB* value)
{
    // With a missing receiver the output is left as the caller passed it.
    if (Mesh* mesh = GetReceiver<Mesh>(self))
        *value = mesh->GetBounds();
}

void Mesh_INTERNAL_set_bounds(MonoObject* self, const AABB* value)
{
    if (Mesh* mesh = GetReceiver<Mesh>(self))
        mesh->SetBounds(*value);
}

void Mesh_RecalculateBounds(MonoObject* self)
{
    if (Mesh* mesh = AccessibleMesh(self, "Not allowed to call RecalculateBounds() on mesh '%s'"))
        mesh->RecalculateBounds();
}

void Mesh_RecalculateNormals(MonoObject* self)
{
    if (Mesh* mesh = AccessibleMesh(self, "Not allowed to call RecalculateNormals() on mesh '%s'"))
        mesh->RecalculateNormals();
}

void Mesh_MarkDynamic(MonoObject* self)
{
    // With no format given, a mesh scripts may not access is skipped silently. Mesh_UploadMeshData
    // does the same.
    if (Mesh* mesh = AccessibleMesh(self, nullptr))
        mesh->MarkDynamic();
}

void Mesh_UploadMeshData(MonoObject* self, bool markNoLongerReadable)
{
    if (Mesh* mesh = AccessibleMesh(self, nullptr))
        mesh->UploadMeshData(markNoLongerReadable);
}

// ---- Vertex channels -------------------------------------------------------------------

MonoArray* Mesh_get_vertices(MonoObject* self)
{
    Mesh* mesh = AccessibleMesh(self, "Not allowed to access vertices on mesh '%s'");
    // A refused mesh still gives a new empty array, so a script sees length 0 and not null. The
    // other channel getters keep to this as well.
    return mesh ? ChannelArray(*mesh, kChannelVertex, 3) : Scripting::StridedToVector3Array(nullptr, 0, 0);
}

MonoArray* Mesh_get_normals(MonoObject* self)
{
    Mesh* mesh = AccessibleMesh(self, "Not allowed to access normals on mesh '%s'");
    return mesh ? ChannelArray(*mesh, kChannelNormal, 3) : Scripting::StridedToVector3Array(nullptr, 0, 0);
}

MonoArray* Mesh_get_tangents(MonoObject* self)
{
    Mesh* mesh = AccessibleMesh(self, "Not allowed to access tangents on mesh '%s'");
    // Tangents have four components, so both branches use the Vector4 converter; the empty array
    // must have the same element type as the filled one.
    return mesh ? ChannelArray(*mesh, kChannelTangent, 4) : Scripting::StridedToVector4Array(nullptr, 0, 0);
}

MonoArray* Mesh_get_uv(MonoObject* self)
{
    Mesh* mesh = AccessibleMesh(self, "Not allowed to access uv on mesh '%s'");
    return mesh ? ChannelArray(*mesh, kChannelTexCoord0, 2) : Scripting::StridedToVector2Array(nullptr, 0, 0);
}

MonoArray* Mesh_get_uv2(MonoObject* self)
{
    Mesh* mesh = AccessibleMesh(self, "Not allowed to access uv2 on mesh '%s'");
    return mesh ? ChannelArray(*mesh, kChannelTexCoord1, 2) : Scripting::StridedToVector2Array(nullptr, 0, 0);
}

MonoArray* Mesh_get_colors(MonoObject* self)
{
    Mesh* mesh = AccessibleMesh(self, "Not allowed to access colors on mesh '%s'");
    // The count is above 0 only if the mesh exists, may be accessed and has a colour channel. The
    // fill below relies on this when it uses the mesh without another null check.
    const int count = mesh && (mesh->GetAvailableChannels() & kColorBit) ? int(mesh->GetVertexCount()) : 0;
    MonoArray* array = Scripting::NewArray(Scripting::CommonClass(kSlotColor), count);
    // The engine writes straight into the new array, 16 bytes for each vertex: four floats.
    if (array && count > 0)
        mesh->GetColors(static_cast<ColorRGBA*>(Scripting::GetArrayElementAddress(array, 16, 0)));
    return array;
}

MonoArray* Mesh_get_colors32(MonoObject* self)
{
    Mesh* mesh = AccessibleMesh(self, "Not allowed to access colors on mesh '%s'");
    const int count = mesh && (mesh->GetAvailableChannels() & kColorBit) ? int(mesh->GetVertexCount()) : 0;
    MonoArray* array = Scripting::NewArray(Scripting::CommonClass(kSlotColor32), count);
    // Here a colour takes 4 bytes, so 100 vertices fill 400 bytes where the float form fills 1600.
    if (array && count > 0)
        mesh->GetColors32(static_cast<ColorRGBA32*>(Scripting::GetArrayElementAddress(array, 4, 0)));
    return array;
}

void Mesh_set_vertices(MonoObject* self, MonoArray* values)
{
    // A null or empty array arrives as a null pointer with length 0. The setter gets the length
    // along with the data so that it can check it against the mesh; the other channel setters pass
    // their arrays the same way.
    if (Mesh* mesh = AccessibleMesh(self, "Not allowed to access vertices on mesh '%s'"))
        mesh->SetVertices(Elements<Vector3f>(values), Length(values));
}

void Mesh_set_normals(MonoObject* self, MonoArray* values)
{
    if (Mesh* mesh = AccessibleMesh(self, "Not allowed to access normals on mesh '%s'"))
        mesh->SetNormals(Elements<Vector3f>(values), Length(values));
}

void Mesh_set_tangents(MonoObject* self, MonoArray* values)
{
    if (Mesh* mesh = AccessibleMesh(self, "Not allowed to access tangents on mesh '%s'"))
        mesh->SetTangents(Elements<Vector4f>(values), Length(values));
}

void Mesh_set_uv(MonoObject* self, MonoArray* values)
{
    // UV sets count from 0, so uv is set 0 and uv2 is set 1.
    if (Mesh* mesh = AccessibleMesh(self, "Not allowed to access uv on mesh '%s'"))
        mesh->SetUv(0, Elements<Vector2f>(values), Length(values));
}

void Mesh_set_uv2(MonoObject* self, MonoArray* values)
{
    if (Mesh* mesh = AccessibleMesh(self, "Not allowed to access uv2 on mesh '%s'"))
        mesh->SetUv(1, Elements<Vector2f>(values), Length(values));
}

void Mesh_set_colors(MonoObject* self, MonoArray* values)
{
    if (Mesh* mesh = AccessibleMesh(self, "Not allowed to access colors on mesh '%s'"))
        mesh->SetColors(Elements<ColorRGBA>(values), Length(values));
}

void Mesh_set_colors32(MonoObject* self, MonoArray* values)
{
    if (Mesh* mesh = AccessibleMesh(self, "Not allowed to access colors on mesh '%s'"))
        mesh->SetColors32(Elements<ColorRGBA32>(values), Length(values));
}

// ---- Indices ---------------------------------------------------------------------------

MonoArray* Mesh_get_triangles(MonoObject* self)
{
    Mesh* mesh = AccessibleMesh(self, "Not allowed to access triangles on mesh '%s'");
    std::vector<uint32_t> triangles;
    // On a refusal the list stays empty, and IntArray turns that into an empty array.
    // Mesh_GetTriangles and Mesh_GetIndices work the same way.
    if (mesh)
        mesh->GetTriangles(triangles);
    return IntArray(triangles);
}

void Mesh_set_triangles(MonoObject* self, MonoArray* triangles)
{
    Mesh* mesh = AccessibleMesh(self, "Not allowed to access triangles on mesh '%s'");
    if (!mesh)
        return;
    // The property replaces the whole index data with one triangle list. The count is set first so
    // that submesh 0 exists when the indices are written and no further submesh from before is
    // left over.
    mesh->SetSubMeshCount(1);
    mesh->SetIndices32(Elements<uint32_t>(triangles), unsigned(Length(triangles)), 0, kTopologyTriangles);
}

MonoArray* Mesh_GetTriangles(MonoObject* self, int subMesh)
{
    Mesh* mesh = AccessibleMesh(self, "Not allowed to call GetTriangles() on mesh '%s'");
    std::vector<uint32_t> triangles;
    if (mesh)
        mesh->GetTriangles(triangles, unsigned(subMesh));
    return IntArray(triangles);
}

void Mesh_SetTriangles(MonoObject* self, MonoArray* triangles, int subMesh)
{
    // Writes one submesh and leaves the submesh count alone, unlike the triangles property, which
    // cuts it to 1.
    if (Mesh* mesh = AccessibleMesh(self, "Not allowed to call SetTriangles() on mesh '%s'"))
        mesh->SetIndices32(Elements<uint32_t>(triangles), unsigned(Length(triangles)), unsigned(subMesh), kTopologyTriangles);
}

MonoArray* Mesh_GetIndices(MonoObject* self, int subMesh)
{
    Mesh* mesh = AccessibleMesh(self, "Not allowed to call GetIndices() on mesh '%s'");
    std::vector<uint32_t> indices;
    if (mesh)
        mesh->GetIndices(indices, unsigned(subMesh));
    return IntArray(indices);
}

void Mesh_SetIndices(MonoObject* self, MonoArray* indices, int topology, int subMesh)
{
    // The general form of Mesh_SetTriangles: the topology comes from the script where that call
    // fixes it to triangles.
    if (Mesh* mesh = AccessibleMesh(self, "Not allowed to call SetIndices() on mesh '%s'"))
        mesh->SetIndices32(Elements<uint32_t>(indices), unsigned(Length(indices)), unsigned(subMesh), topology);
}

int Mesh_GetTopology(MonoObject* self, int subMesh)
{
    Mesh* mesh = GetReceiver<Mesh>(self);
    if (!mesh)
        return 0;
    // The unsigned comparison covers both ends of the range: -1 becomes 4294967295 and fails
    // against any real count. With two submeshes only 0 and 1 pass. An index out of range is
    // logged and answered with 0, not raised.
    if (unsigned(subMesh) >= unsigned(mesh->GetSubMeshCount()))
    {
        ErrorStringObject("Failed getting topology. Submesh index is out of bounds.", mesh->GetInstanceID());
        return 0;
    }
    return mesh->GetSubMesh(subMesh).topology;
}

void Mesh_SetTriangleStrip(MonoObject* self, MonoArray* strip, int subMesh)
{
    if (Mesh* mesh = GetReceiver<Mesh>(self))
        mesh->SetTriangleStrip(Elements<uint32_t>(strip), unsigned(Length(strip)), unsigned(subMesh));
}

MonoArray* Mesh_GetTriangleStrip(MonoObject* self, int subMesh)
{
    Mesh* mesh = GetReceiver<Mesh>(self);
    std::vector<uint32_t> strip;
    if (mesh)
        mesh->GetTriangleStrip(strip, unsigned(subMesh));
    return IntArray(strip);
}

// ---- Skinning and blend shapes -----------------------------------------------------------

MonoArray* Mesh_get_boneWeights(MonoObject* self)
{
    Mesh* mesh = GetReceiver<Mesh>(self);
    // The length is that of the skin data, not the vertex count, so a mesh without skin gives an
    // empty array.
    const int count = mesh ? int(mesh->GetSkin().size()) : 0;
    MonoArray* array = Scripting::NewArray(Scripting::CommonClass(kSlotBoneWeight), count);
    // A raw copy, which holds only while BoneInfluence has the same layout as the managed
    // BoneWeight.
    if (array && count > 0)
        std::memcpy(Scripting::GetArrayElementAddress(array, int(sizeof(BoneInfluence)), 0), mesh->GetSkin().data(),
                    size_t(count) * sizeof(BoneInfluence));
    return array;
}

void Mesh_set_boneWeights(MonoObject* self, MonoArray* weights)
{
    if (Mesh* mesh = GetReceiver<Mesh>(self))
        mesh->SetBoneWeights(Elements<BoneInfluence>(weights), Length(weights));
}

MonoArray* Mesh_get_bindposes(MonoObject* self)
{
    Mesh* mesh = GetReceiver<Mesh>(self);
    const int count = mesh ? int(mesh->GetBindPose().size()) : 0;
    MonoArray* array = Scripting::NewArray(Scripting::CommonClass(kSlotMatrix4x4), count);
    // Each bind pose is a matrix of 16 floats, 64 bytes, copied without any conversion of element
    // order.
    if (array && count > 0)
        std::memcpy(Scripting::GetArrayElementAddress(array, 64, 0), mesh->GetBindPose().data(), size_t(count) * 64);
    return array;
}

void Mesh_set_bindposes(MonoObject* self, MonoArray* poses)
{
    if (Mesh* mesh = GetReceiver<Mesh>(self))
        mesh->SetBindposes(Elements<Matrix4x4f>(poses), Length(poses));
}

int Mesh_get_blendShapeCount(MonoObject* self)
{
    Mesh* mesh = GetReceiver<Mesh>(self);
    return mesh ? int(mesh->GetBlendShapeData().channels.size()) : 0;
}

MonoString* Mesh_GetBlendShapeName(MonoObject* self, int index)
{
    Mesh* mesh = GetReceiver<Mesh>(self);
    if (!mesh)
        return nullptr;
    const BlendShapeData& data = mesh->GetBlendShapeData();
    // The sign is tested before the cast to size_t, so a negative index is caught as such. With
    // three channels, 0 to 2 are valid; anything else raises and answers null.
    if (index < 0 || size_t(index) >= data.channels.size())
    {
        Scripting::RaiseArgumentException("Blend shape data index out of range.");
        return nullptr;
    }
    return Scripting::StringToManaged(GetBlendShapeChannelName(data, index));
}

int Mesh_GetBlendShapeIndex(MonoObject* self, MonoString* name)
{
    Mesh* mesh = GetReceiver<Mesh>(self);
    // A missing receiver gives -1, which can't be mistaken for the index of a first shape.
    return mesh ? GetBlendShapeChannelIndex(mesh->GetBlendShapeData(), Scripting::ToStdString(name)) : -1;
}

// ---- Combining ---------------------------------------------------------------------------

void Mesh_CombineMeshes(MonoObject* self, MonoArray* combine, bool mergeSubMeshes, bool useMatrices)
{
    // The managed records are turned into native entries, with IDs resolved to meshes, before the
    // receiver is looked up. With a null or empty array the records pointer is null, but the loop
    // doesn't run and the combine gets an empty list.
    std::vector<CombineInstance> entries(Length(combine));
    const ManagedCombineInstance* records = Elements<ManagedCombineInstance>(combine);
    for (size_t i = 0; i < entries.size(); ++i)
    {
        // An ID that leads to no mesh leaves a null mesh in its entry; the entry is kept, so the
        // positions in the list still match the script's array.
        entries[i].mesh = MeshOfInstanceID(records[i].meshInstanceID);
        entries[i].subMeshIndex = records[i].subMeshIndex;
        entries[i].transform = records[i].transform;
    }
    if (Mesh* mesh = GetReceiver<Mesh>(self))
        CombineMeshes(entries, *mesh, mergeSubMeshes, useMatrices);
}

MonoObject* CombineInstance_InternalGetMesh(int instanceID)
{
    // ID 0 stands for no mesh and is answered with null without a lookup.
    return instanceID ? Scripting::ScriptingWrapperFor(ResolveInstanceID(instanceID)) : nullptr;
}

// First step of static batching: makes the combined mesh from the source vertices and hands its
// wrapper back to the script, which passes it on to InternalCombineIndices.
MonoObject* StaticBatchingUtility_InternalCombineVertices(MonoArray* meshes, MonoString* name)
{
    std::vector<CombineInstance> entries(Length(meshes));
    const ManagedMeshInstance* records = Elements<ManagedMeshInstance>(meshes);
    for (size_t i = 0; i < entries.size(); ++i)
    {
        // Only mesh, transform and lightmap values are filled in; submesh index and vertex offset
        // belong to the index step.
        entries[i].mesh = MeshOfInstanceID(records[i].meshInstanceID);
        entries[i].transform = records[i].transform;
        entries[i].lightmapScaleOffset = records[i].lightmapTilingOffset;
    }
    return Scripting::ScriptingWrapperFor(StaticBatchCombineVertices(entries, Scripting::ToStdString(name)));
}

// The combined mesh is the one InternalCombineVertices made; a null or
// missing one leaves nothing to fill.
void StaticBatchingUtility_InternalCombineIndices(MonoArray* subMeshes, MonoObject* combinedMesh)
{
    Mesh* combined = Scripting::GetObjectArgument<Mesh>(combinedMesh);
    // Tested before the records are converted, so no instance ID is resolved for a combine that
    // has no target.
    if (!combined)
        return;
    std::vector<CombineInstance> entries(Length(subMeshes));
    const ManagedSubMeshInstance* records = Elements<ManagedSubMeshInstance>(subMeshes);
    for (size_t i = 0; i < entries.size(); ++i)
    {
        entries[i].mesh = MeshOfInstanceID(records[i].meshInstanceID);
        entries[i].subMeshIndex = records[i].subMeshIndex;
        entries[i].transform = records[i].transform;
        // Where this mesh's vertices begin in the combined mesh. If the offset is 24, for example,
        // the source index 5 refers to combined vertex 29.
        entries[i].vertexOffset = records[i].vertexOffset;
    }
    StaticBatchCombineIndices(entries, *combined);
}

// ---- MeshFilter --------------------------------------------------------------------------

MonoObject* MeshFilter_get_sharedMesh(MonoObject* self)
{
    MeshFilter* filter = GetReceiver<MeshFilter>(self);
    return filter ? Scripting::ScriptingWrapperFor(filter->GetMeshPPtr().Resolve()) : nullptr;
}

void MeshFilter_set_sharedMesh(MonoObject* self, MonoObject* mesh)
{
    // Stores a reference by instance ID without resolving the mesh here; the getter above resolves
    // it on each read.
    if (MeshFilter* filter = GetReceiver<MeshFilter>(self))
        filter->SetSharedMesh(PPtr<Mesh>(Scripting::GetReferenceArgument(mesh)));
}

MonoObject* MeshFilter_get_mesh(MonoObject* self)
{
    MeshFilter* filter = GetReceiver<MeshFilter>(self);
    // Goes through GetInstantiatedMesh and not the stored reference, so the result need not be the
    // mesh that sharedMesh answers.
    return filter ? Scripting::ScriptingWrapperFor(filter->GetInstantiatedMesh()) : nullptr;
}

void MeshFilter_set_mesh(MonoObject* self, MonoObject* mesh)
{
    // Unlike the sharedMesh setter, this resolves the argument to a mesh object first and hands
    // the filter that pointer.
    if (MeshFilter* filter = GetReceiver<MeshFilter>(self))
        filter->SetMeshObject(Scripting::GetObjectArgument<Mesh>(mesh));
}
} // namespace KavioEngineGraphicsBindings
