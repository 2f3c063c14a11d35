#pragma once

// BatchRenderer: the render loops hand it every draw of a renderer with an
// active pass. Consecutive draws of one bindings object (compared by
// pointer: the loops pass the same object for a whole pass set-up) and one
// batchable renderer type are collected and drawn together at the next
// flush; anything else is drawn at once. The records are reused from flush
// to flush. Main thread only.
//
// Also here: the immediate mesh draws of scripts and the light pre-pass
// (DrawMeshNow), the procedural draws and SmoothStep.

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Memory/dynamic_array.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"

class BaseRenderer;
class Mesh;
class VertexChannelBindings;

class BatchRenderer
{
public:
    BatchRenderer();

    void Add(BaseRenderer& renderer, int subsetIndex, const VertexChannelBindings* channels, const Matrix4x4f& world,
             int transformType);
    void Flush();
    BatchInstance& AppendInstance();

    size_t GetRecordCount() const { return m_Records.size(); }
    int GetCurrentType() const { return m_CurrentType; }

private:
    dynamic_array<BatchInstance> m_Records;
    const VertexChannelBindings* m_CurrentChannels = nullptr;
    int m_CurrentType = 0;
};

// The draw of a run of two or more collected renderers of one type. Mesh
// renderers batch through MeshRenderer::RenderMultiple; renderer kinds of the
// layers above (sprites) hand theirs in at their class set-up (null: that
// kind draws one at a time).
typedef void (*BatchDrawFunction)(const BatchInstance* instances, size_t count, const VertexChannelBindings& channels);
void SetRendererTypeBatchDraw(RendererType type, BatchDrawFunction draw);

// The world matrix and its transform-kind flags for the next draw.
void SetDeviceWorldMatrix(const Matrix4x4f& world, int transformType);

// Draws the mesh now (subset -1: every sub-mesh) with the current camera's
// view, leaving the device's world and view matrices as they were.
void DrawMeshNow(Mesh& mesh, const VertexChannelBindings& channels, const Matrix4x4f& world, int subsetIndex,
                 int transformType);
void DrawMeshNowMatrix(const VertexChannelBindings& channels, Mesh& mesh, const Matrix4x4f& world, int subsetIndex);
void DrawMeshNowPositionRotation(const VertexChannelBindings& channels, Mesh& mesh, const Vector3f& position,
                                 const Quaternionf& rotation, int subsetIndex);

// Procedural draws: errors in the log, and nothing drawn, where the device
// cannot; `buffer` is the compute buffer's device handle (0: none).
void DrawProcedural(int topology, int vertexCount, int instanceCount);
void DrawProceduralIndirect(int topology, bool hasBuffer, uint32_t buffer, uint32_t argumentOffset);

// Hermite interpolation from `from` to `to`, t clamped to [0, 1].
float SmoothStep(float from, float to, float t);
