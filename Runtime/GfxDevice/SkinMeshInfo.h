#pragma once

// The CPU skin job record the device's skinning slots take. The mesh code
// owns what it describes (source vertices, bones, counts); the device only
// fills in the destination with the mapped stream of the target buffer
// before the job runs. The skinning kernel and the release of a record are
// the mesh code's, installed through SetSkinMeshFunctions; until they are,
// jobs run nothing and records own nothing.

struct SkinMeshInfo
{
    void* meshData = nullptr;    // the mesh code's own description of the job
    int vertexCount = 0;         // vertices the job writes
    int outStride = 0;           // bytes per skinned vertex
    void* outVertices = nullptr; // the destination, set by the device
};

typedef void (*SkinMeshJobFunction)(SkinMeshInfo& info);
typedef void (*SkinMeshReleaseFunction)(SkinMeshInfo& info);

// Null restores the do-nothing pair.
void SetSkinMeshFunctions(SkinMeshJobFunction job, SkinMeshReleaseFunction release);
void RunSkinMeshJob(SkinMeshInfo& info);
void ReleaseSkinMeshInfo(SkinMeshInfo& info);
