#pragma once

// The plain records a mesh holds besides its vertex data: submeshes, skin
// influences and blend shapes, with their stored forms (each transfer writes
// the fields in the stored order; see MeshTransfer.cpp for the mesh itself).

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Memory/dynamic_array.h"
#include "Runtime/Serialize/SerializationTypes.h"

enum MeshTopology : int
{
    kTopologyTriangles = 0,
    kTopologyTriangleStrip = 1,
    kTopologyQuads = 2,
    kTopologyLines = 3,
    kTopologyLineStrip = 4,
    kTopologyPoints = 5
};

// Primitives drawn by n indices of a topology (integer division; 0 for an
// unknown topology).
int GetPrimitiveCount(int topology, uint32_t indexCount);

// One submesh: a range of the shared 16-bit index buffer. Stored in 44 bytes
// (type version 2; version 1 stored "isTriStrip" and "triangleCount" in place
// of "topology").
struct SubMesh
{
    UInt32 firstByte = 0;
    UInt32 indexCount = 0;
    SInt32 topology = kTopologyTriangles;
    UInt32 firstVertex = 0;
    UInt32 vertexCount = 0;
    AABB localAABB;

    static const char* GetTypeString() { return "SubMesh"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(firstByte, "firstByte");
        transfer.Transfer(indexCount, "indexCount");
        if (transfer.IsOldVersion(1))
        {
            UInt32 isTriStrip = 0, triangleCount = 0;
            transfer.Transfer(isTriStrip, "isTriStrip");
            transfer.Transfer(triangleCount, "triangleCount");
            topology = isTriStrip ? kTopologyTriangleStrip : kTopologyTriangles;
        }
        else
            transfer.Transfer(topology, "topology");
        transfer.Transfer(firstVertex, "firstVertex");
        transfer.Transfer(vertexCount, "vertexCount");
        transfer.Transfer(localAABB, "localAABB");
    }
};

// The submesh of files written by "3.5.0f5" (no version of its own).
struct OldLayoutSubMesh
{
    SubMesh subMesh;

    static const char* GetTypeString() { return "SubMesh"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        UInt32 isTriStrip = subMesh.topology == kTopologyTriangleStrip ? 1 : 0;
        UInt32 triangleCount = UInt32(GetPrimitiveCount(subMesh.topology, subMesh.indexCount));
        transfer.Transfer(subMesh.firstByte, "firstByte");
        transfer.Transfer(subMesh.indexCount, "indexCount");
        transfer.Transfer(isTriStrip, "isTriStrip");
        transfer.Transfer(triangleCount, "triangleCount");
        transfer.Transfer(subMesh.firstVertex, "firstVertex");
        transfer.Transfer(subMesh.vertexCount, "vertexCount");
        transfer.Transfer(subMesh.localAABB, "localAABB");
        if (transfer.IsReading())
            subMesh.topology = isTriStrip ? kTopologyTriangleStrip : kTopologyTriangles;
    }
};

// Four weights, then four bone indices; 32 bytes stored.
struct BoneInfluence
{
    float weight[4] = {0, 0, 0, 0};
    SInt32 boneIndex[4] = {0, 0, 0, 0};

    static const char* GetTypeString() { return "BoneInfluence"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(weight[0], "weight[0]");
        transfer.Transfer(weight[1], "weight[1]");
        transfer.Transfer(weight[2], "weight[2]");
        transfer.Transfer(weight[3], "weight[3]");
        transfer.Transfer(boneIndex[0], "boneIndex[0]");
        transfer.Transfer(boneIndex[1], "boneIndex[1]");
        transfer.Transfer(boneIndex[2], "boneIndex[2]");
        transfer.Transfer(boneIndex[3], "boneIndex[3]");
    }
};

// The cached two-bone form of an influence.
struct BoneInfluence2
{
    float weight[2];
    SInt32 boneIndex[2];
};

// One moved vertex of a blend-shape frame: position, normal and tangent
// deltas and the mesh vertex it moves; 40 bytes stored.
struct BlendShapeVertex
{
    Vector3f vertex;
    Vector3f normal;
    Vector3f tangent;
    UInt32 index = 0;

    static const char* GetTypeString() { return "BlendShapeVertex"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(vertex, "vertex");
        transfer.Transfer(normal, "normal");
        transfer.Transfer(tangent, "tangent");
        transfer.Transfer(index, "index");
    }
};

// One frame of a shape: a run of BlendShapeVertex; 12 bytes stored with pad.
struct MeshBlendShape
{
    UInt32 firstVertex = 0;
    UInt32 vertexCount = 0;
    bool hasNormals = false;
    bool hasTangents = false;

    static const char* GetTypeString() { return "MeshBlendShape"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(firstVertex, "firstVertex");
        transfer.Transfer(vertexCount, "vertexCount");
        transfer.Transfer(hasNormals, "hasNormals");
        transfer.Transfer(hasTangents, "hasTangents");
        transfer.Align();
    }
};

// A named shape: a run of frames.
struct MeshBlendShapeChannel
{
    std::string name;
    UInt32 nameHash = 0;
    SInt32 frameIndex = 0;
    SInt32 frameCount = 0;

    static const char* GetTypeString() { return "MeshBlendShapeChannel"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(nameHash, "nameHash");
        transfer.Transfer(frameIndex, "frameIndex");
        transfer.Transfer(frameCount, "frameCount");
    }
};

struct BlendShapeData
{
    dynamic_array<BlendShapeVertex> vertices;
    dynamic_array<MeshBlendShape> shapes;
    std::vector<MeshBlendShapeChannel> channels;
    dynamic_array<float> fullWeights;

    void Clear()
    {
        vertices.clear();
        shapes.clear();
        channels.clear();
        fullWeights.clear();
    }
    // Every frame's vertices inside `vertices`, every channel's frames inside
    // `shapes`, every moved vertex below vertexCount.
    bool IsValid(uint32_t vertexCount) const;

    static const char* GetTypeString() { return "BlendShapeData"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(vertices, "vertices");
        transfer.Transfer(shapes, "shapes");
        transfer.Transfer(channels, "channels");
        transfer.Transfer(fullWeights, "fullWeights");
    }
};
