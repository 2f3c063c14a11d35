#pragma once

// The compressed form of a mesh (m_MeshCompression 1, 2 or 3): eleven
// bit-packed vectors carried in the stored form in place of the index
// buffer, skin and vertex data. CompressMesh runs when a compressed mesh is
// written, DecompressMesh when one is read.
//
// Bits per item by level: positions 20, 16, 10; texture coordinates 16, 10, 8
// (adjusted by their range); normals and tangents 8, 8, 6. Integer vectors
// take the bit length of their largest item. Only levels 1-3 compress: the
// mesh transfers store a mesh of any other level uncompressed (a level of 4
// or more would pack 0 bits and could not be read back).
//
// Main thread (the mesh's transfers); no state.

#include "Runtime/Meshes/PackedBitVector.h"

class Mesh;

struct CompressedMesh
{
    PackedFloatVector m_Vertices;
    PackedFloatVector m_UV;
    PackedFloatVector m_BindPoses;
    PackedFloatVector m_Normals;
    PackedFloatVector m_Tangents;
    PackedIntVector m_Weights;
    PackedIntVector m_NormalSigns;
    PackedIntVector m_TangentSigns;
    PackedIntVector m_BoneIndices;
    PackedIntVector m_Triangles;
    PackedIntVector m_Colors;

    static const char* GetTypeString() { return "CompressedMesh"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferVector(transfer, m_Vertices, "m_Vertices");
        TransferVector(transfer, m_UV, "m_UV");
        TransferVector(transfer, m_BindPoses, "m_BindPoses");
        TransferVector(transfer, m_Normals, "m_Normals");
        TransferVector(transfer, m_Tangents, "m_Tangents");
        TransferVector(transfer, m_Weights, "m_Weights");
        TransferVector(transfer, m_NormalSigns, "m_NormalSigns");
        TransferVector(transfer, m_TangentSigns, "m_TangentSigns");
        TransferVector(transfer, m_BoneIndices, "m_BoneIndices");
        TransferVector(transfer, m_Triangles, "m_Triangles");
        TransferVector(transfer, m_Colors, "m_Colors");
    }

private:
    // Every packed vector node carries the aligned flag.
    template <class TransferFunction, class Vector>
    static void TransferVector(TransferFunction& transfer, Vector& vector, const char* name)
    {
        transfer.Transfer(vector, name);
        transfer.Align();
    }
};

// Whether a level compresses (1-3).
inline bool IsMeshCompressionLevel(int level)
{
    return level >= 1 && level <= 3;
}

// The largest vertex count a compressed mesh may decompress to: what 16-bit
// indices can address.
enum { kMaxDecompressedVertices = 65536 };

// Fills `compressed` from the mesh at `level`.
void CompressMesh(CompressedMesh& compressed, Mesh& mesh, int level);
// Rebuilds the mesh's index buffer, vertex data, bind poses and skin. False
// when the vectors do not describe one mesh (a vector that is not
// consistent, channel or sign counts that are not those of the vertices,
// weights and bone indices that do not describe exactly the vertices, more
// than kMaxDecompressedVertices vertices): the mesh is then left without
// vertices, indices and skin.
bool DecompressMesh(const CompressedMesh& compressed, Mesh& mesh);
