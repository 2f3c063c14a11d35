#pragma once

// The batches of one canvas: its ordered draw items merged into as few
// draws as overlap order allows, all in one mesh named "BatchedMesh" (hide
// flags 13) with one sub-mesh per batch, and per batch the material, an
// optional property block naming the texture as "_MainTex", and whether the
// batch stands for a nested canvas.
//
// Items may move past each other to bring equal materials and textures
// together, never in front of an earlier item they overlap. Vertices take
// the item's matrix and colour and the canvas alpha as a tint; a vertex
// count that is not a whole number of quads is cut to whole quads.
//
// 16-bit indices: a mesh holds at most 65,536 vertices. At that bound the
// set continues in a further mesh; a batch never spans two meshes (one that
// would is split, at a quad, into two batches of the same material).
//
// Owns its meshes (deleted by Clear) and property blocks. Main thread only.

#include <cstdint>
#include <vector>

#include "Runtime/UI/UIDrawItem.h"

class Mesh;
class MaterialPropertyBlock;

class UIBatchSet
{
public:
    // The largest vertex count one batched mesh takes (16-bit indices).
    static constexpr int kMaxMeshVertices = 65536;

    UIBatchSet() = default;
    // Frees the property blocks; the meshes are objects of the registry and
    // go with Clear (which the owner calls before it is destroyed).
    ~UIBatchSet();
    UIBatchSet(const UIBatchSet&) = delete;
    UIBatchSet& operator=(const UIBatchSet&) = delete;

    // Rebuilds every batch from the items. The meshes of an earlier build
    // are reused (they are emptied and refilled, keeping their objects).
    void Build(const UIDrawItem* items, int count, float alpha, bool normals, bool positionUVs);
    // Deletes the meshes, frees the property blocks, empties the arrays.
    void Clear();

    int GetBatchCount() const { return int(m_Batches.size()); }
    int GetMaterial(int batch) const { return m_Batches[size_t(batch)].material; }
    // Null when the batch has no texture.
    const MaterialPropertyBlock* GetPropertyBlock(int batch) const { return m_Batches[size_t(batch)].properties; }
    bool IsCanvasBatch(int batch) const { return m_Batches[size_t(batch)].isCanvas; }
    // The mesh holding the batch and its sub-mesh there; null for a nested
    // canvas's batch.
    Mesh* GetBatchMesh(int batch, int& subMesh) const;
    // The first mesh ("BatchedMesh"), null before a build with vertices.
    Mesh* GetMesh() const;
    int GetMeshCount() const { return int(m_Meshes.size()); }
    Mesh* GetMeshAt(int index) const;
    // The index of the batch's first item in the built item array.
    int GetBatchFirstItem(int batch) const { return m_Batches[size_t(batch)].firstItem; }
    // The vertices of the batch (0 for a nested canvas).
    int GetBatchVertexCount(int batch) const { return m_Batches[size_t(batch)].vertexCount; }
    // The alpha of the last build; -1 before any.
    float GetAlpha() const { return m_Alpha; }

private:
    struct Batch
    {
        int material = 0;
        int texture = 0;
        int firstItem = -1;
        MaterialPropertyBlock* properties = nullptr;
        bool isCanvas = false;
        int mesh = -1; // index into m_Meshes
        int subMesh = 0;
        int vertexCount = 0;
    };
    void ClearBatches();
    Mesh* MakeMesh();

    std::vector<Batch> m_Batches;
    std::vector<int> m_Meshes; // instance ids
    float m_Alpha = -1.0f;
};
