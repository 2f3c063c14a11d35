/*
 * Merges meshes in two passes over one list of entries: the first lays every valid entry's
 * vertices end to end, the second writes triangles shifted to where those vertices landed. Both
 * passes skip entries through IsValid, which keeps the running vertex offsets of the second in
 * step with the layout of the first. CombineMeshes checks its inputs, runs both passes and
 * refreshes the bounds. Static batching runs the passes as separate calls and takes each entry's
 * vertex offset from the caller.
 */
#include "Runtime/Meshes/Renderers/CombineMeshes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Meshes/Mesh.h"

namespace
{
// Used both as an absolute distance from length 1 and as a relative spread between axes: a length
// of 1.000005 counts as unscaled, while axes of 1 and 1.001 do not count as uniform.
constexpr float kScaleTolerance = 0.00001f;

// An entry that fails here adds neither vertices nor indices. Both passes must use the same test,
// or later entries' indices would point at the wrong vertices.
bool IsValid(const CombineInstance& entry)
{
    return entry.mesh && entry.mesh->GetVertexCount() > 0 && entry.subMeshIndex >= 0 &&
           entry.subMeshIndex < entry.mesh->GetSubMeshCount();
}

bool HasChannel(const Mesh& mesh, int channel)
{
    return mesh.GetVertexData().HasChannel(channel);
}

// Copies the bytes instead of casting the pointer, so the element needs no particular alignment
// inside the interleaved vertex data.
template <class T>
T Read(const StridedData& channel, uint32_t vertex)
{
    T value;
    std::memcpy(&value, channel.At(vertex), sizeof value);
    return value;
}

// The normal matrix of a transform and whether its results need normalising:
// no scale or a uniform one (divided out), else the inverse transpose.
struct NormalTransform
{
    Matrix3x3f matrix;
    bool normalize = false;
};

NormalTransform NormalTransformOf(const Matrix4x4f& transform)
{
    NormalTransform out;
    // The axis lengths are the scale along each axis. They carry no sign, so a pure mirror such as
    // (-1, 1, 1) counts as unscaled and keeps its reflection in the matrix.
    const float lengths[3] = {Magnitude(transform.GetAxisX()), Magnitude(transform.GetAxisY()),
                              Magnitude(transform.GetAxisZ())};
    const float smallest = std::min({lengths[0], lengths[1], lengths[2]});
    const float largest = std::max({lengths[0], lengths[1], lengths[2]});
    out.matrix = Matrix3x3f(transform);
    bool none = true;
    for (float length : lengths)
        none = none && std::fabs(length - 1.0f) <= kScaleTolerance;
    if (none)
        return out;
    // The first test guards the division when an axis has collapsed to zero. A uniform scale of 2
    // has lengths 2, 2, 2, and multiplying by 0.5 leaves only the rotation, so no normalising per
    // vertex is needed.
    if (smallest > 0.0f && largest / smallest < 1.0f + kScaleTolerance)
    {
        const float inverse = 1.0f / smallest;
        for (float& value : out.matrix.m_Data)
            value *= inverse;
        return out;
    }
    // Under a scale of (1, 2, 1) normals must shrink along y where positions stretch: the inverse
    // transpose scales them by (1, 0.5, 1). That changes their length, so TransformNormal has to
    // normalise.
    out.matrix.InvertTranspose();
    out.normalize = true;
    return out;
}

Vector3f TransformNormal(const NormalTransform& normal, const Vector3f& n)
{
    const Vector3f v = normal.matrix.MultiplyVector3(n);
    if (!normal.normalize)
        return v;
    const float length = Magnitude(v);
    // A singular transform leaves no direction: the vector stays zero.
    return length > 0.0f ? v / length : Vector3f::zero;
}

// Joins bone weights and bind poses in the same entry order as the vertex pass. The totals must
// come from the same entries, since they size the arrays that the copies below write into. v
// counts the vertices placed so far and b the bind poses.
void CombineSkin(Mesh& destination, const std::vector<CombineInstance>& entries, uint32_t total, uint32_t bindTotal)
{
    std::vector<BoneInfluence> skin(total);
    std::vector<Matrix4x4f> bindPoses(bindTotal);
    std::vector<UInt32> hashes(bindTotal, 0);
    uint32_t v = 0, b = 0;
    for (const CombineInstance& entry : entries)
    {
        if (!IsValid(entry))
            continue;
        const Mesh& mesh = *entry.mesh;
        const dynamic_array<BoneInfluence>& source = mesh.GetSkin();
        const uint32_t count = mesh.GetVertexCount();
        if (!source.empty())
            for (uint32_t j = 0; j < count && j < source.size(); ++j)
            {
                skin[v + j] = source[j];
                // Bone indices are relative to their own mesh's bind poses, so they move up by the
                // poses already placed. After a mesh with 30 poses, bone 2 of the next one becomes
                // 32.
                for (SInt32& bone : skin[v + j].boneIndex)
                    bone += SInt32(b);
            }
        const dynamic_array<Matrix4x4f>& poses = mesh.GetBindPose();
        std::copy(poses.begin(), poses.end(), bindPoses.begin() + b);
        // Hashes are copied only when there is one for each bind pose; otherwise this entry's
        // slots stay 0.
        if (mesh.GetBoneNameHashes().size() == poses.size())
            std::copy(mesh.GetBoneNameHashes().begin(), mesh.GetBoneNameHashes().end(), hashes.begin() + b);
        v += count;
        b += uint32_t(poses.size());
    }
    destination.SetBoneWeights(skin.data(), skin.size());
    destination.SetBindposes(bindPoses.data(), bindPoses.size());
    destination.SetBoneNameHashes(hashes.data(), hashes.size());
    // The root bone comes from the first entry even if that entry was skipped above. The list
    // cannot be empty here, because the caller gets this far only after finding a valid skinned
    // entry.
    const CombineInstance& first = entries.front();
    destination.SetRootBoneNameHash(first.mesh ? first.mesh->GetRootBoneNameHash() : 0);
}
} // namespace

bool CombineMeshVertices(const std::vector<CombineInstance>& entries, const std::string& name, Mesh& destination,
                         bool useTransforms)
{
    // The first loop only measures: it sums the vertices and bind poses and notes which channels
    // at least one entry has. A channel found in one mesh is then written for all of them, with
    // defaults where a mesh lacks it, because a channel must cover every vertex.
    uint32_t total = 0, bindTotal = 0;
    bool normals = false, tangents = false, uv0 = false, uv1 = false, colors = false, skin = false;
    for (const CombineInstance& entry : entries)
    {
        if (!IsValid(entry))
            continue;
        const Mesh& mesh = *entry.mesh;
        total += mesh.GetVertexCount();
        bindTotal += uint32_t(mesh.GetBindPose().size());
        normals = normals || HasChannel(mesh, kChannelNormal);
        tangents = tangents || HasChannel(mesh, kChannelTangent);
        uv0 = uv0 || HasChannel(mesh, kChannelTexCoord0);
        colors = colors || HasChannel(mesh, kChannelColor);
        // A lightmap scale and offset other than the identity needs a second UV set to hold its
        // result, even if no mesh has one.
        uv1 = uv1 || HasChannel(mesh, kChannelTexCoord1) || entry.lightmapScaleOffset != Vector4f(1, 1, 0, 0);
        skin = skin || (!mesh.GetSkin().empty() && !mesh.GetBindPose().empty());
    }
    // Checked before the destination is touched, so a refusal leaves it as it was. Exactly 65536
    // vertices still pass, because their highest index is 65535.
    if (total > kMaxCombinedVertices)
    {
        ErrorStringObject(Format("Cannot combine meshes into %s: %u vertices are more than 16-bit indices can address "
                                 "(65536).",
                                 name.c_str(), total),
                          destination.GetInstanceID());
        return false;
    }

    // Each array in use gains exactly one value per vertex of each valid entry, so the same
    // position in all of them means the same vertex.
    std::vector<Vector3f> positions, normalValues;
    std::vector<Vector4f> tangentValues;
    std::vector<Vector2f> uv0Values, uv1Values;
    std::vector<ColorRGBA32> colorValues;
    for (const CombineInstance& entry : entries)
    {
        if (!IsValid(entry))
            continue;
        const Mesh& mesh = *entry.mesh;
        const uint32_t count = mesh.GetVertexCount();
        const NormalTransform normal = NormalTransformOf(entry.transform);
        const StridedData p = mesh.GetVertexBegin();
        for (uint32_t i = 0; i < count; ++i)
        {
            const Vector3f v = Read<Vector3f>(p, i);
            positions.push_back(useTransforms ? entry.transform.MultiplyPoint3(v) : v);
        }
        if (normals)
        {
            const StridedData n = mesh.GetNormalBegin();
            for (uint32_t i = 0; i < count; ++i)
            {
                // A mesh without normals gets straight up, untransformed.
                if (!n.pointer)
                    normalValues.push_back(Vector3f(0, 1, 0));
                else
                    normalValues.push_back(useTransforms ? TransformNormal(normal, Read<Vector3f>(n, i))
                                                         : Read<Vector3f>(n, i));
            }
        }
        if (tangents)
        {
            const StridedData t = mesh.GetTangentBegin();
            for (uint32_t i = 0; i < count; ++i)
            {
                if (!t.pointer)
                {
                    tangentValues.push_back(Vector4f(1, 0, 0, 1));
                    continue;
                }
                const Vector4f value = Read<Vector4f>(t, i);
                if (!useTransforms)
                {
                    tangentValues.push_back(value);
                    continue;
                }
                // Only the direction is transformed; w is carried over unchanged.
                const Vector3f xyz = TransformNormal(normal, Vector3f(value.x, value.y, value.z));
                tangentValues.push_back(Vector4f(xyz.x, xyz.y, xyz.z, value.w));
            }
        }
        const StridedData u0 = mesh.GetUvBegin(0);
        if (uv0)
            for (uint32_t i = 0; i < count; ++i)
                uv0Values.push_back(u0.pointer ? Read<Vector2f>(u0, i) : Vector2f(0, 0));
        if (uv1)
        {
            const StridedData own = mesh.GetUvBegin(1);
            // A mesh without a second UV set borrows its first, so the lightmap rectangle still
            // has coordinates to act on.
            const StridedData source = own.pointer ? own : u0;
            const Vector4f& st = entry.lightmapScaleOffset;
            const bool identity = st == Vector4f(1, 1, 0, 0);
            for (uint32_t i = 0; i < count; ++i)
            {
                if (!source.pointer)
                {
                    uv1Values.push_back(Vector2f(0, 0));
                    continue;
                }
                const Vector2f uv = Read<Vector2f>(source, i);
                // x and y scale, z and w offset. With (0.5, 0.5, 0.25, 0), the coordinate (1, 1)
                // becomes (0.75, 0.5).
                uv1Values.push_back(identity ? uv : Vector2f(uv.x * st.x + st.z, uv.y * st.y + st.w));
            }
        }
        if (colors)
        {
            if (HasChannel(mesh, kChannelColor))
            {
                const size_t start = colorValues.size();
                // The array grows first so that the mesh can write its colours straight into the
                // new tail.
                colorValues.resize(start + count);
                mesh.GetColors32(colorValues.data() + start);
            }
            else
                colorValues.insert(colorValues.end(), count, ColorRGBA32(255, 255, 255, 255));
        }
    }

    // The channels gathered above are already in local arrays, but CombineSkin still reads the
    // source meshes after this point. The destination must therefore not be one of the entries.
    destination.Clear(true);
    destination.SetName(name.c_str());
    destination.SetVertices(positions.data(), positions.size());
    if (normals)
        destination.SetNormals(normalValues.data(), normalValues.size());
    if (tangents)
        destination.SetTangents(tangentValues.data(), tangentValues.size());
    if (uv0)
        destination.SetUv(0, uv0Values.data(), uv0Values.size());
    if (uv1)
        destination.SetUv(1, uv1Values.data(), uv1Values.size());
    if (colors)
        destination.SetColors32(colorValues.data(), colorValues.size());
    if (skin)
        CombineSkin(destination, entries, total, bindTotal);
    return true;
}

namespace
{
// One entry's triangles, offset to its vertices, reversed under a mirroring
// transform (which would otherwise turn every face inside out).
void AppendCombinedIndices(std::vector<uint16_t>& out, const CombineInstance& entry, bool useGivenOffset,
                           uint32_t& runningOffset)
{
    const uint32_t base = useGivenOffset ? uint32_t(entry.vertexOffset) : runningOffset;
    // Advances by the whole mesh, not just the chosen sub-mesh, because the vertex pass copies all
    // of an entry's vertices. After a mesh of 100 vertices, index 5 of the next entry becomes 105.
    runningOffset += entry.mesh->GetVertexCount();
    std::vector<uint32_t> triangles;
    entry.mesh->AppendTriangles(triangles, unsigned(entry.subMeshIndex));
    const Matrix4x4f& m = entry.transform;
    // The sign of this triple product tells whether the transform mirrors. A scale of (-1, 1, 1)
    // gives -1.
    const float determinant = Dot(m.GetAxisZ(), Cross(m.GetAxisX(), m.GetAxisY()));
    if (determinant < 0.0f)
        std::reverse(triangles.begin(), triangles.end());
    for (uint32_t index : triangles)
        out.push_back(uint16_t(base + index));
}
} // namespace

// Needs the vertex pass to have filled the destination first. With running offsets, the entries
// must be the same ones in the same order.
void CombineMeshIndices(const std::vector<CombineInstance>& entries, Mesh& destination, bool mergeSubMeshes,
                        bool useGivenVertexOffsets)
{
    // Without merging, null and invalid entries still take a sub-mesh slot, so sub-mesh i belongs
    // to entry i.
    destination.SetSubMeshCount(mergeSubMeshes ? 1u : unsigned(entries.size()));
    uint32_t running = 0;
    std::vector<uint16_t> merged;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const CombineInstance& entry = entries[i];
        if (mergeSubMeshes)
        {
            if (IsValid(entry))
                AppendCombinedIndices(merged, entry, useGivenVertexOffsets, running);
            continue;
        }
        if (!entry.mesh)
            continue;
        std::vector<uint16_t> own;
        if (IsValid(entry))
            AppendCombinedIndices(own, entry, useGivenVertexOffsets, running);
        // An entry that has a mesh but is invalid gets an empty index list here.
        destination.SetIndices(own.data(), unsigned(own.size()), unsigned(i), kTopologyTriangles, kSetIndices16Bit);
    }
    if (mergeSubMeshes)
        destination.SetIndices(merged.data(), unsigned(merged.size()), 0, kTopologyTriangles, kSetIndices16Bit);
}

bool CombineMeshes(const std::vector<CombineInstance>& entries, Mesh& destination, bool mergeSubMeshes,
                   bool useMatrices)
{
    if (!destination.GetIsReadable())
    {
        ErrorStringObject(Format("Cannot combine into mesh that does not allow access: %s", destination.GetName()),
                          destination.GetInstanceID());
        return false;
    }
    // All entries are checked before anything is changed. A null mesh or a bad sub-mesh index only
    // warns, and the entry is left out later; an unreadable mesh or the destination itself among
    // the inputs stops the whole operation.
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const CombineInstance& entry = entries[i];
        if (!entry.mesh)
        {
            WarningStringObject(Format("Combine mesh instance %zu is null.", i), 0);
            continue;
        }
        if (entry.subMeshIndex < 0 || entry.subMeshIndex >= entry.mesh->GetSubMeshCount())
            WarningStringObject(Format("Submesh index %d is invalid for mesh %s.", entry.subMeshIndex,
                                       entry.mesh->GetName()),
                                entry.mesh->GetInstanceID());
        if (!entry.mesh->GetIsReadable())
        {
            ErrorStringObject(Format("Cannot combine mesh that does not allow access: %s", entry.mesh->GetName()),
                              entry.mesh->GetInstanceID());
            return false;
        }
        if (entry.mesh == &destination)
        {
            ErrorStringObject(Format("Cannot combine into a mesh that is also in the CombineInstances input: %s",
                                     entry.mesh->GetName()),
                              entry.mesh->GetInstanceID());
            return false;
        }
    }
    if (!CombineMeshVertices(entries, destination.GetName(), destination, useMatrices))
        return false;
    // The vertex pass has just laid the entries out in this order, so running offsets are correct
    // and the entries' own vertexOffset is ignored.
    CombineMeshIndices(entries, destination, mergeSubMeshes, false);
    destination.RecalculateBounds();
    destination.ReformatAndSwizzle();
    return true;
}

Mesh* StaticBatchCombineVertices(const std::vector<CombineInstance>& entries, const std::string& name)
{
    Mesh* mesh = CreateMeshFromCode();
    if (!CombineMeshVertices(entries, name, *mesh, true))
    {
        // On refusal the mesh created above has no other owner, so it is destroyed here.
        Object::DestroyByInstanceID(mesh->GetInstanceID());
        return nullptr;
    }
    return mesh;
}

void StaticBatchCombineIndices(const std::vector<CombineInstance>& entries, Mesh& combined)
{
    // Each entry supplies its own vertexOffset as the base, so its indices do not depend on its
    // place in this list.
    CombineMeshIndices(entries, combined, false, true);
    // Both flags are set before the awake call, so that it runs with them in place, and after the
    // indices have been written.
    combined.SetIsReadable(false);
    combined.SetKeepIndices(true);
    combined.AwakeAfterLoad(AwakeFromLoadMode::kDefault);
}
