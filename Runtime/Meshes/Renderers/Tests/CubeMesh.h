#pragma once

// A cube of side 1 around the origin as code makes it: 8 corners, 12
// triangles, positions and normals (the corner directions). Shared by the
// renderer tests and the batching benchmark.

#include "Runtime/Meshes/Mesh.h"

inline Mesh* NewCubeMesh()
{
    Mesh* mesh = CreateMeshFromCode();
    Vector3f positions[8], normals[8];
    for (int i = 0; i < 8; ++i)
    {
        positions[i] = Vector3f(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f);
        normals[i] = Normalize(positions[i]);
    }
    const uint32_t triangles[36] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                    2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    mesh->SetVertices(positions, 8);
    mesh->SetNormals(normals, 8);
    mesh->SetIndices32(triangles, 36, 0, kTopologyTriangles);
    return mesh;
}
