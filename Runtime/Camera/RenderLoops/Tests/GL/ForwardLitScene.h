#pragma once

// What the lit-frame tests and the lit-frame benchmark draw with: the
// forward shader of LitFrameFormulas.h and a unit cube with a normal per
// face.

#include <cstdint>

#include "Runtime/Camera/RenderLoops/Tests/GL/LitFrameFormulas.h"

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Meshes/Mesh.h"

namespace renderlooptest
{
// A unit cube with a normal per face (24 vertices), front faces clockwise
// seen from outside: for each face the axes u and v satisfy u x v = -n.
inline Mesh* NewFaceNormalCube()
{
    const Vector3f x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    const Vector3f faces[6][3] = {{-z, x, y}, {z, y, x}, {-x, y, z}, {x, z, y}, {-y, z, x}, {y, x, z}};
    Vector3f positions[24], normals[24];
    uint32_t triangles[36];
    for (int f = 0; f < 6; ++f)
    {
        const Vector3f& n = faces[f][0];
        const Vector3f& u = faces[f][1];
        const Vector3f& v = faces[f][2];
        const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
        for (int c = 0; c < 4; ++c)
        {
            positions[f * 4 + c] = (n + u * corners[c][0] + v * corners[c][1]) * 0.5f;
            normals[f * 4 + c] = n;
        }
        const uint32_t order[6] = {0, 1, 2, 2, 1, 3};
        for (int k = 0; k < 6; ++k)
            triangles[f * 6 + k] = uint32_t(f * 4) + order[k];
    }
    Mesh* mesh = CreateMeshFromCode();
    mesh->SetVertices(positions, 24);
    mesh->SetNormals(normals, 24);
    mesh->SetIndices32(triangles, 36, 0, kTopologyTriangles);
    return mesh;
}

} // namespace renderlooptest
