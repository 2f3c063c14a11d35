#pragma once

// Blend-shape application: each active channel of a skinned mesh renderer
// adds one frame, or a blend of two neighbouring frames, of sparse
// per-vertex deltas to a copy of the mesh's skinned stream, before the bones
// are applied (SkinMesh.h). Also the channel lookups by name and name hash.
//
// Inputs come from a mesh whose blend-shape data was validated when it was
// read; what the record says is still checked where a wrong count would
// reach outside a buffer (frames past the data, deltas at or past the vertex
// count are skipped). Any thread; touches only the destination.

#include <cstdint>
#include <string>

#include "Runtime/Meshes/MeshRecords.h"
#include "Runtime/Meshes/SkinningRecord.h"

// Copies the record's source stream into the destination (vertex count x
// source stride bytes) and adds the record's active channels to it.
void ApplyBlendShapes(const SkinningRecord& record, void* destination);
// Adds one frame times factor (nothing at or below 0.0001; above 1 clamped
// to 1).
void ApplyBlendShapeFrame(int frame, const BlendShapeData& data, float factor, const SkinningRecord& record,
                          void* destination);

enum BlendShapeDeltaChannels
{
    kBlendShapePositions,
    kBlendShapePositionsNormals,
    kBlendShapePositionsNormalsTangents
};
// destination vertex d.index += factor x delta for each delta below
// vertexCount (the tangent's w is left alone).
void ApplyBlendShapeDeltas(BlendShapeDeltaChannels channels, const BlendShapeVertex* deltas, int deltaCount,
                           float factor, int normalOffset, int tangentOffset, int stride, int vertexCount,
                           void* destination);

// The smallest k in 0 .. frameCount - 2 with weight <= fullWeights[k + 1];
// frameCount - 1 when the weight is above every full weight after the first.
int FindBlendShapeFrame(int frameCount, const float* fullWeights, float weight);

int GetBlendShapeChannelIndex(const BlendShapeData& data, const std::string& name);
int GetBlendShapeChannelIndexByHash(const BlendShapeData& data, uint32_t hash);
// The empty text for an index outside the channels.
const std::string& GetBlendShapeChannelName(const BlendShapeData& data, int index);
