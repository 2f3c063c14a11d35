/*
 * Transforms vertices on the CPU into tightly packed output. Both entry points first turn the
 * matrix into an AffineMatrix, then walk the vertices once, moving the output pointer past each
 * part they write, so an absent part leaves no gap. Positions go through the full affine transform
 * and supplied normals and tangents through the rescaled direction part, while colours and texture
 * coordinates are copied as bytes. The sprite path writes a constant normal and tangent instead,
 * and finishes by rebasing the indices.
 */
#include "Runtime/GfxDevice/TransformVertices.h"

#include <cmath>
#include <cstring>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/VBO.h"

// The loops copy the matrix into locals once per call and read each source
// element once; every output value is stored with memcpy, so neither the
// sources nor the output need any alignment.

namespace
{
// Holds the matrix column by column: the element at a row and column is m[column * 4 + row], which
// puts the translation in m[12] to m[14]. The bottom row is copied but not used, so there is no
// perspective divide.
struct AffineMatrix
{
    float m[16];
    // The direction part: the upper 3 x 3, rescaled by the first column's length.
    float d[9];

    explicit AffineMatrix(const Matrix4x4f& matrix)
    {
        std::memcpy(m, matrix.GetPtr(), sizeof(m));
        // Only the first column is measured, so the scale is taken to be uniform. A scale of 2 on
        // all axes gives s = 0.5 and unscaled directions; a scale of (2, 1, 1) also gives 0.5,
        // which halves directions along y and z.
        const float length = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
        // A collapsed first column would make the division blow up, so the factor falls back to 1.
        const float s = length > 0.000001f ? 1.0f / length : 1.0f;
        for (int column = 0; column < 3; ++column)
            for (int row = 0; row < 3; ++row)
                d[column * 3 + row] = m[column * 4 + row] * s;
    }
    // The input is read again for each row after earlier results are stored, so p and out must not
    // overlap. The same holds for Direction.
    void Point(const float* p, float* out) const
    {
        for (int row = 0; row < 3; ++row)
            out[row] = p[0] * m[row] + p[1] * m[4 + row] + p[2] * m[8 + row] + m[12 + row];
    }
    void Direction(const float* v, float* out) const
    {
        for (int row = 0; row < 3; ++row)
            out[row] = v[0] * d[row] + v[1] * d[3 + row] + v[2] * d[6 + row];
    }
};

// An absent channel yields a null pointer, which the vertex loop uses as its test for presence.
inline const uint8_t* Bytes(const StridedChannel& channel)
{
    return static_cast<const uint8_t*>(channel.pointer);
}
} // namespace

size_t GetTransformedVertexSize(bool normals, bool colors, bool texCoords0, bool texCoords1, bool tangents)
{
    // Must stay in step with the parts written per vertex below, since it is what a buffer can be
    // sized by: position, normal and one texture coordinate give 12 + 12 + 8 = 32 bytes.
    return 12 + (normals ? 12 : 0) + (colors ? 4 : 0) + (texCoords0 ? 8 : 0) + (texCoords1 ? 8 : 0) +
           (tangents ? 16 : 0);
}

void TransformVerticesStrided(const StridedChannel& positions, const StridedChannel& normals,
                              const StridedChannel& colors, const StridedChannel& texCoords0,
                              const StridedChannel& texCoords1, const StridedChannel& tangents, void* output,
                              const Matrix4x4f& matrix, int vertexCount)
{
    if (!positions.IsPresent() || vertexCount <= 0)
        return;
    const AffineMatrix transform(matrix);
    const uint8_t* position = Bytes(positions);
    const uint8_t* normal = Bytes(normals);
    const uint8_t* color = Bytes(colors);
    const uint8_t* uv0 = Bytes(texCoords0);
    const uint8_t* uv1 = Bytes(texCoords1);
    const uint8_t* tangent = Bytes(tangents);
    uint8_t* out = static_cast<uint8_t*>(output);

    // Each source advances by its own stride, so channels may be interleaved or in separate
    // arrays, and a stride of 0 repeats one element for every vertex.
    for (int i = 0; i < vertexCount; ++i)
    {
        float in[4];
        float result[3];
        std::memcpy(in, position, 12);
        transform.Point(in, result);
        std::memcpy(out, result, 12);
        out += 12;
        position += positions.stride;
        if (normal)
        {
            std::memcpy(in, normal, 12);
            transform.Direction(in, result);
            std::memcpy(out, result, 12);
            out += 12;
            normal += normals.stride;
        }
        if (color)
        {
            std::memcpy(out, color, 4);
            out += 4;
            color += colors.stride;
        }
        if (uv0)
        {
            std::memcpy(out, uv0, 8);
            out += 8;
            uv0 += texCoords0.stride;
        }
        if (uv1)
        {
            std::memcpy(out, uv1, 8);
            out += 8;
            uv1 += texCoords1.stride;
        }
        if (tangent)
        {
            std::memcpy(in, tangent, 16);
            transform.Direction(in, result);
            std::memcpy(out, result, 12);
            // The fourth tangent component bypasses the matrix and is copied bit for bit from the
            // source.
            std::memcpy(out + 12, in + 3, 4);
            out += 16;
            tangent += tangents.stride;
        }
    }
}

void TransformSpriteVertices(void* vertexMemory, uint16_t* indexMemory, uint32_t channelMask,
                             const Matrix4x4f& matrix, const void* sourceVertices, int vertexCount,
                             const uint16_t* sourceIndices, int indexCount, uint32_t packedColor, int baseVertex)
{
    // These constants are written as they stand and are not turned by the matrix.
    static const float kNormal[3] = {0.0f, 0.0f, -1.0f};
    static const float kTangent[4] = {1.0f, 0.0f, 0.0f, -1.0f};
    const AffineMatrix transform(matrix);
    const uint8_t* source = static_cast<const uint8_t*>(sourceVertices);
    uint8_t* out = static_cast<uint8_t*>(vertexMemory);
    // The source moves on by 20 bytes per vertex whatever the mask selects, while the output moves
    // only by the channels written.
    for (int i = 0; i < vertexCount; ++i, source += 20)
    {
        if (channelMask & kShaderChannelsVertex)
        {
            float in[3];
            float result[3];
            std::memcpy(in, source, 12);
            transform.Point(in, result);
            std::memcpy(out, result, 12);
            out += 12;
        }
        if (channelMask & kShaderChannelsNormal)
        {
            std::memcpy(out, kNormal, 12);
            out += 12;
        }
        if (channelMask & kShaderChannelsColor)
        {
            std::memcpy(out, &packedColor, 4);
            out += 4;
        }
        if (channelMask & kShaderChannelsTexCoord0)
        {
            std::memcpy(out, source + 12, 8);
            out += 8;
        }
        if (channelMask & kShaderChannelsTexCoord1)
        {
            std::memcpy(out, source + 12, 8);
            out += 8;
        }
        if (channelMask & kShaderChannelsTangent)
        {
            std::memcpy(out, kTangent, 16);
            out += 16;
        }
    }

    // Reached even when there are no vertices, so indices can be written on their own.
    if (indexCount <= 0 || !indexMemory || !sourceIndices)
        return;
    if (baseVertex == 0)
    {
        std::memcpy(indexMemory, sourceIndices, size_t(indexCount) * 2);
        return;
    }
    // The sum is cut to 16 bits, so it must not pass 65535: index 10 with a baseVertex of 65530
    // would be stored as 4.
    for (int i = 0; i < indexCount; ++i)
        indexMemory[i] = uint16_t(sourceIndices[i] + baseVertex);
}
