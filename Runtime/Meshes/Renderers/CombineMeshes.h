#pragma once

// Merging meshes: every valid entry's vertices (all channels, bone weights
// and bind poses), each transformed by its entry's matrix, then its
// sub-mesh's triangles offset to its place in the merged vertices. The
// scripted Mesh.CombineMeshes checks its inputs first; static batching makes
// a new mesh of many renderers' meshes and gives it one sub-mesh per record.
//
// Indices are 16-bit: a combination of more than 65,536 vertices would wrap
// them, so it is refused with an error naming the destination and changes
// nothing.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"

class Mesh;

struct CombineInstance
{
    Mesh* mesh = nullptr;
    int subMeshIndex = 0;
    Matrix4x4f transform = Matrix4x4f::identity;
    Vector4f lightmapScaleOffset = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    int vertexOffset = 0;
};

// The most vertices 16-bit indices address.
constexpr uint32_t kMaxCombinedVertices = 65536;

// Mesh.CombineMeshes: false (nothing changed) after an error.
bool CombineMeshes(const std::vector<CombineInstance>& entries, Mesh& destination, bool mergeSubMeshes,
                   bool useMatrices);
// The two passes. The vertex pass answers false, changing nothing, when the
// valid entries hold more than kMaxCombinedVertices vertices.
bool CombineMeshVertices(const std::vector<CombineInstance>& entries, const std::string& name, Mesh& destination,
                         bool useTransforms);
void CombineMeshIndices(const std::vector<CombineInstance>& entries, Mesh& destination, bool mergeSubMeshes,
                        bool useGivenVertexOffsets);

// Static batching's two entries: a new mesh from the records' meshes and
// transforms (null when refused), then one sub-mesh per record; the mesh then
// keeps only its device copy and its indices.
Mesh* StaticBatchCombineVertices(const std::vector<CombineInstance>& entries, const std::string& name);
void StaticBatchCombineIndices(const std::vector<CombineInstance>& entries, Mesh& combined);
