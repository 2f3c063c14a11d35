#pragma once

// Vertex transformation over raw strided vertex memory, for the device's
// dynamic batching and for the geometry builders above the device (meshes,
// sprites, the UI canvas): a run of vertices transformed by one matrix into
// a packed interleaved output.
//
// Contract: nothing here allocates, logs or keeps state; callable from any
// thread on distinct memory. The output is written strictly front to back,
// so it may be write-only (a mapped dynamic buffer). The caller sizes the
// output: the packed vertex size is the sum of the parts present (see each
// function).

#include <cstddef>
#include <cstdint>

class Matrix4x4f;

// One vertex channel in strided memory: the first element and the bytes from
// one element to the next. A null pointer means the channel is absent.
struct StridedChannel
{
    const void* pointer = nullptr;
    size_t stride = 0;

    StridedChannel() = default;
    StridedChannel(const void* inPointer, size_t inStride) : pointer(inPointer), stride(inStride) {}
    bool IsPresent() const { return pointer != nullptr; }
};

// Writes, per vertex and packed one after another: the position M x p
// (affine, 3 floats); when given, the normal D x n (3 floats), the 4 colour
// bytes as they are, the first and the second texture coordinates (2 floats
// each, unchanged) and the tangent D x (x, y, z) with w kept (4 floats). D is
// the upper 3 x 3 part of M divided by the length of M's first column (when
// that length is above 0.000001; otherwise D is that part as it is), so a
// rotation with uniform scale turns directions without scaling them;
// directions are not renormalised per vertex. The positions must be given.
// Output vertex size: 12 + 12 (normal) + 4 (colour) + 8 + 8 + 16 (tangent)
// over the parts present.
void TransformVerticesStrided(const StridedChannel& positions, const StridedChannel& normals,
                              const StridedChannel& colors, const StridedChannel& texCoords0,
                              const StridedChannel& texCoords1, const StridedChannel& tangents, void* output,
                              const Matrix4x4f& matrix, int vertexCount);

// The packed vertex size TransformVerticesStrided writes for these parts.
size_t GetTransformedVertexSize(bool normals, bool colors, bool texCoords0, bool texCoords1, bool tangents);

// Sprite-style vertices (each a position Vector3f followed by a texture
// coordinate Vector2f, 20 bytes) into vertex memory laid out by channelMask
// (ShaderChannelMask bits, in channel order position, normal, colour, first
// and second texture coordinates, tangent; each present when its bit is
// set): the position transformed by the matrix (affine), the normal
// (0, 0, -1), the packed colour on every vertex, the source texture
// coordinate in both texture-coordinate channels, the tangent (1, 0, 0, -1).
// Channels outside the mask are not written. The indices are copied with
// baseVertex added (a plain copy when it is 0); indexMemory may be null when
// indexCount is 0.
void TransformSpriteVertices(void* vertexMemory, uint16_t* indexMemory, uint32_t channelMask,
                             const Matrix4x4f& matrix, const void* sourceVertices, int vertexCount,
                             const uint16_t* sourceIndices, int indexCount, uint32_t packedColor, int baseVertex);
