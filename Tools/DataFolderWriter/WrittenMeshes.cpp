/*
 * Builds the vertex and triangle lists of the named shapes, checks a description's lists against
 * each other, and loads either kind into a Mesh. FillWrittenMesh drives the rest: it runs the
 * check, makes the shape if one is named, and only then touches the mesh, so a refused description
 * leaves it unchanged. The lists are flat arrays of numbers, three per position, normal and
 * triangle and two per uv.
 */
#include "Tools/DataFolderWriter/WrittenMeshes.h"

#include <cmath>

#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Meshes/Mesh.h"

namespace
{
// Extends all three lists together, which keeps entry n of each describing the same vertex.
void AddVertex(MeshAssetDescription& out, const Vector3f& position, const Vector3f& normal, float u, float v)
{
    out.positions.insert(out.positions.end(), {position.x, position.y, position.z});
    out.normals.insert(out.normals.end(), {normal.x, normal.y, normal.z});
    out.uvs.insert(out.uvs.end(), {u, v});
}

// A square of side 1 centred on `centre`, facing `normal`: seen from the
// front, `right` points right and `up` up, and both triangles run clockwise.
void AddFace(MeshAssetDescription& out, const Vector3f& centre, const Vector3f& normal, const Vector3f& right,
             const Vector3f& up)
{
    // Taken before the corners are added, so the triangles below can count from it; the second
    // face of a cube starts at 4.
    const int first = int(out.positions.size() / 3);
    for (int corner = 0; corner < 4; ++corner)
    {
        // Bit 0 of the corner chooses right and bit 1 chooses up: 0 is bottom left, 1 bottom
        // right, 2 top left, 3 top right. Adding 0.5 below turns the offsets into uvs from 0 to 1.
        const float r = (corner & 1) ? 0.5f : -0.5f;
        const float t = (corner & 2) ? 0.5f : -0.5f;
        AddVertex(out, centre + right * r + up * t, normal, r + 0.5f, t + 0.5f);
    }
    out.triangles.insert(out.triangles.end(), {first, first + 2, first + 1, first + 2, first + 3, first + 1});
}

// Six faces with corners of their own, 24 vertices and 36 indices, because corners shared between
// faces could not carry a different normal for each.
void MakeCube(MeshAssetDescription& out)
{
    const Vector3f axes[3] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    for (int axis = 0; axis < 3; ++axis)
    {
        for (float sign : {1.0f, -1.0f})
        {
            const Vector3f normal = axes[axis] * sign;
            // Up must not lie along the normal, or the cross product would be zero; the two y
            // faces therefore use z.
            const Vector3f up = axis == 1 ? axes[2] : axes[1];
            // The cross product gives the face's right: normal -z with up y gives +x, the same
            // frame the quad passes by hand.
            AddFace(out, normal * 0.5f, normal, Cross(normal, up), up);
        }
    }
}

void MakeSphere(MeshAssetDescription& out)
{
    const int around = 24, rings = 16;
    const float pi = 3.14159265358979f;
    // Both loops include their last value: 17 rings of 25 vertices make 425. The 25th vertex of a
    // ring repeats the place of the first with u = 1 instead of 0, so the last column's uvs do not
    // run backwards.
    for (int ring = 0; ring <= rings; ++ring)
    {
        const float theta = pi * float(ring) / float(rings);
        for (int step = 0; step <= around; ++step)
        {
            const float phi = 2.0f * pi * float(step) / float(around);
            const Vector3f normal(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
            AddVertex(out, normal * 0.5f, normal, float(step) / float(around), 1.0f - float(ring) / float(rings));
        }
    }
    // Each cell: a (top left), c (top right), b and d below them; the
    // triangles a-c-b and c-d-b face outwards. The poles' cells keep only
    // their one triangle that is not a point.
    const int row = around + 1;
    for (int ring = 0; ring < rings; ++ring)
    {
        for (int step = 0; step < around; ++step)
        {
            // With 25 vertices a row, ring 1, step 0 gives a = 25, c = 26, b = 50, d = 51.
            const int a = ring * row + step, c = a + 1, b = a + row, d = b + 1;
            if (ring > 0)
                out.triangles.insert(out.triangles.end(), {a, c, b});
            if (ring < rings - 1)
                out.triangles.insert(out.triangles.end(), {c, d, b});
        }
    }
}
} // namespace

bool MakeMeshShape(const std::string& shape, MeshAssetDescription& out)
{
    // Built aside so that an unknown name leaves the caller's lists alone.
    MeshAssetDescription made;
    if (shape == "cube")
        MakeCube(made);
    else if (shape == "quad")
        AddFace(made, Vector3f(0, 0, 0), Vector3f(0, 0, -1), Vector3f(1, 0, 0), Vector3f(0, 1, 0));
    else if (shape == "sphere")
        MakeSphere(made);
    else
        return false;
    // Only the four lists are exchanged; the caller's shape name, compression, readability and
    // skin stay.
    out.positions.swap(made.positions);
    out.normals.swap(made.normals);
    out.uvs.swap(made.uvs);
    out.triangles.swap(made.triangles);
    return true;
}

std::string CheckMeshAssetDescription(const MeshAssetDescription& description)
{
    const MeshAssetDescription& d = description;
    if (!d.shape.empty() && !(d.positions.empty() && d.normals.empty() && d.uvs.empty() && d.triangles.empty()))
        return "a mesh is a shape or lists, not both";
    if (d.compression < 0 || d.compression > 3)
        return "a mesh's compression is 0 (none) to 3 (high)";
    const size_t vertices = d.positions.size() / 3;
    // The remainders are tested before the counts are compared, since division drops them: 10
    // normal numbers would otherwise pass for three normals.
    if (d.positions.size() % 3 || d.normals.size() % 3 || d.uvs.size() % 2 || d.triangles.size() % 3)
        return "vertices and normals are three numbers each, uvs two, triangles three vertex numbers";
    if (vertices > Mesh::kMaxEditableVertices)
        return Format("a mesh has at most %u vertices", unsigned(Mesh::kMaxEditableVertices));
    if (!d.normals.empty() && d.normals.size() / 3 != vertices)
        return Format("the mesh has %zu vertices and %zu normals; give every vertex one, or none",
                      vertices, d.normals.size() / 3);
    if (!d.uvs.empty() && d.uvs.size() / 2 != vertices)
        return Format("the mesh has %zu vertices and %zu uvs; give every vertex one, or none", vertices,
                      d.uvs.size() / 2);
    // With no vertices every index is refused. The sign is tested before the conversion to an
    // unsigned type.
    for (int index : d.triangles)
        if (index < 0 || size_t(index) >= vertices)
            return Format("a triangle names vertex %d; the mesh's vertices are numbered 0 to %d", index,
                          int(vertices) - 1);
    // A shape's vertices are not made yet at this point, so its skin is checked against a count of
    // 0.
    return CheckMeshSkin(d.skin, d.shape.empty() ? vertices : 0);
}

bool FillWrittenMesh(Mesh& mesh, const MeshAssetDescription& description, std::string& error)
{
    MeshAssetDescription shape;
    // Points at the caller's lists, or at the local shape once that is made; compression,
    // readability and skin are read from the description in both cases.
    const MeshAssetDescription* lists = &description;
    error = CheckMeshAssetDescription(description);
    if (error.empty() && !description.shape.empty())
    {
        if (!MakeMeshShape(description.shape, shape))
            error = "no mesh shape is named '" + description.shape + "' (cube, quad, sphere)";
        lists = &shape;
    }
    if (!error.empty())
        return false;
    const size_t count = lists->positions.size() / 3;
    // The casts below read the flat floats as vectors, which works only if the vector types have
    // no padding.
    static_assert(sizeof(Vector3f) == 3 * sizeof(float) && sizeof(Vector2f) == 2 * sizeof(float), "packed");
    mesh.SetVertices(reinterpret_cast<const Vector3f*>(lists->positions.data()), count);
    if (!lists->normals.empty())
        mesh.SetNormals(reinterpret_cast<const Vector3f*>(lists->normals.data()), count);
    if (!lists->uvs.empty())
        mesh.SetUv(0, reinterpret_cast<const Vector2f*>(lists->uvs.data()), count);
    const std::vector<uint32_t> indices(lists->triangles.begin(), lists->triangles.end());
    if (!indices.empty())
        mesh.SetIndices32(indices.data(), unsigned(indices.size()), 0, kTopologyTriangles);
    FillWrittenSkin(mesh, description.skin);
    // Comes after the vertices are set, because the bounds are worked out from them.
    mesh.RecalculateBounds();
    mesh.SetMeshCompression(UInt8(description.compression));
    mesh.SetIsReadable(description.readable);
    return true;
}
