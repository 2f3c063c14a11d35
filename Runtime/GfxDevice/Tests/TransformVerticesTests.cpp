// Vertex transformation into packed output: positions by the whole matrix,
// directions by its 3 x 3 part rescaled by the first column's length, the
// other channels copied; sprite vertices into a mask-driven layout.

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/TransformVertices.h"
#include "Runtime/GfxDevice/VBO.h"

namespace
{
// One source vertex of every channel, interleaved as a mesh stream holds it.
struct SourceVertex
{
    // Offsets are 0, 12, 24, 28, 36 and 44, 60 bytes in all with no padding, since every member
    // aligns to 4 or less. The packed output with all channels present uses the same order and
    // size.
    float position[3];
    float normal[3];
    uint8_t color[4];
    float uv0[2];
    float uv1[2];
    float tangent[4];
};

// The offset is in bytes and the count in floats. The caller must keep offset + count * 4 within
// the buffer, as nothing here checks it. The copy avoids reading floats through a byte pointer.
std::vector<float> ReadFloats(const std::vector<uint8_t>& bytes, size_t offset, int count)
{
    std::vector<float> out(static_cast<size_t>(count));
    std::memcpy(out.data(), bytes.data() + offset, size_t(count) * 4);
    return out;
}

// Scale applies before translation: a point p ends up at (sx * px + tx, sy * py + ty, sz * pz +
// tz).
Matrix4x4f ScaleTranslate(float sx, float sy, float sz, float tx, float ty, float tz)
{
    Matrix4x4f m;
    m.SetScale(Vector3f(sx, sy, sz));
    m.SetPosition(Vector3f(tx, ty, tz));
    return m;
}
} // namespace

TEST(TransformVerticesStrided, UniformScaleMovesPositionsAndKeepsDirectionLengths)
{
    SourceVertex v[2] = {{{1, 0, 0}, {1, 0, 0}, {1, 2, 3, 4}, {0.25f, 0.5f}, {0.75f, 1}, {0, 1, 0, -1}},
                         {{0, 1, 0}, {0, 0, 1}, {5, 6, 7, 8}, {1, 2}, {3, 4}, {1, 0, 0, 1}}};
    const size_t stride = sizeof(SourceVertex);
    const size_t size = GetTransformedVertexSize(true, true, true, true, true);
    // Position 12, normal 12, colour 4, two coordinate pairs 8 each, tangent 16. This is an ASSERT
    // because the fixed offsets read below rely on that size.
    ASSERT_EQ(size, 60u);
    std::vector<uint8_t> out(size * 2, 0xCD);
    TransformVerticesStrided({v[0].position, stride}, {v[0].normal, stride}, {v[0].color, stride},
                             {v[0].uv0, stride}, {v[0].uv1, stride}, {v[0].tangent, stride}, out.data(),
                             ScaleTranslate(2, 2, 2, 1, 2, 3), 2);

    // (1, 0, 0) doubled is (2, 0, 0), plus (1, 2, 3) gives (3, 2, 3). Exact float comparison works
    // because these values have exact binary forms.
    EXPECT_EQ(ReadFloats(out, 0, 3), (std::vector<float>{3, 2, 3}));
    // The 3 x 3 part gives (2, 0, 0); dividing by the first column's length, 2, restores length 1.
    // The translation plays no part.
    EXPECT_EQ(ReadFloats(out, 12, 3), (std::vector<float>{1, 0, 0}));
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 24, out.begin() + 28), (std::vector<uint8_t>{1, 2, 3, 4}));
    // The two coordinate pairs sit next to each other at 28 and 36, so one read covers both.
    EXPECT_EQ(ReadFloats(out, 28, 4), (std::vector<float>{0.25f, 0.5f, 0.75f, 1}));
    EXPECT_EQ(ReadFloats(out, 44, 4), (std::vector<float>{0, 1, 0, -1})); // w kept
    EXPECT_EQ(ReadFloats(out, size, 3), (std::vector<float>{1, 4, 3}));
    EXPECT_EQ(ReadFloats(out, size + 12, 3), (std::vector<float>{0, 0, 1}));
    EXPECT_EQ(ReadFloats(out, size + 44, 4), (std::vector<float>{1, 0, 0, 1}));
}

TEST(TransformVerticesStrided, NonUniformScaleIsNotRenormalised)
{
    const float position[3] = {1, 1, 1};
    const float normal[3] = {0, 1, 0};
    std::vector<uint8_t> out(24);
    TransformVerticesStrided({position, 12}, {normal, 12}, {}, {}, {}, {}, out.data(),
                             ScaleTranslate(2, 1, 1, 0, 0, 0), 1);
    // The first column's length is 2, and that one factor rescales every axis. The normal's y,
    // scaled by 1, therefore comes out as 1 / 2 = 0.5 rather than at unit length.
    EXPECT_EQ(ReadFloats(out, 0, 3), (std::vector<float>{2, 1, 1}));
    EXPECT_EQ(ReadFloats(out, 12, 3), (std::vector<float>{0, 0.5f, 0}));
}

TEST(TransformVerticesStrided, AbsentChannelsTakeNoRoomAndAZeroFirstColumnLeavesDirectionsUnscaled)
{
    // Positions and first texture coordinates only: 20 bytes a vertex.
    SourceVertex v[3] = {};
    for (int i = 0; i < 3; ++i)
    {
        v[i].position[0] = float(i);
        v[i].uv0[1] = float(10 + i);
    }
    EXPECT_EQ(GetTransformedVertexSize(false, false, true, false, false), 20u);
    // Three vertices of 20 bytes, plus four guard bytes that must keep their fill value.
    std::vector<uint8_t> out(60 + 4, 0xEE);
    TransformVerticesStrided({v[0].position, sizeof(SourceVertex)}, {}, {}, {v[0].uv0, sizeof(SourceVertex)}, {},
                             {}, out.data(), Matrix4x4f::identity, 3);
    // With no normal or colour, the coordinates follow the position at byte 12. Vertex 2 reads (2,
    // 0, 0, 0, 12).
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ReadFloats(out, size_t(i) * 20, 5), (std::vector<float>{float(i), 0, 0, 0, float(10 + i)}));
    EXPECT_EQ(out[60], 0xEE); // nothing past the last vertex

    // First column zero: s = 1, so D is the 3 x 3 part as it is.
    Matrix4x4f flat = ScaleTranslate(0, 3, 1, 0, 0, 0);
    const float normal[3] = {0, 1, 0};
    const float position[3] = {0, 0, 0};
    std::vector<uint8_t> one(24);
    // Dividing by the zero column length would give non-finite values; with s = 1 the normal's y
    // is just multiplied by 3.
    TransformVerticesStrided({position, 12}, {normal, 12}, {}, {}, {}, {}, one.data(), flat, 1);
    EXPECT_EQ(ReadFloats(one, 12, 3), (std::vector<float>{0, 3, 0}));
}

TEST(TransformSpriteVertices, WritesTheMaskedChannelsAndOffsetsIndices)
{
    // Each sprite vertex is five floats: position, then one texture coordinate pair.
    const float source[2][5] = {{1, 2, 3, 0.25f, 0.75f}, {-1, 0, 0, 1, 0}};
    const uint16_t indices[3] = {0, 1, 1};
    const uint32_t mask = kShaderChannelsVertex | kShaderChannelsNormal | kShaderChannelsColor |
                          kShaderChannelsTexCoord0 | kShaderChannelsTangent;
    const size_t stride = size_t(GetChannelStride(mask));
    // 12 + 12 + 4 + 8 + 16: the second coordinate pair is not in the mask, so the tangent starts
    // at 36 instead of 44.
    ASSERT_EQ(stride, 52u);
    std::vector<uint8_t> out(stride * 2);
    uint16_t written[3] = {};
    TransformSpriteVertices(out.data(), written, mask, ScaleTranslate(1, 1, 1, 10, 0, 0), source, 2, indices, 3,
                            0x11223344u, 7);
    EXPECT_EQ(ReadFloats(out, 0, 3), (std::vector<float>{11, 2, 3}));
    // The sprite source has no normal or tangent, so these values come from the function itself.
    EXPECT_EQ(ReadFloats(out, 12, 3), (std::vector<float>{0, 0, -1}));
    uint32_t color = 0;
    // Read back as a whole 32-bit value, so the check does not depend on byte order.
    std::memcpy(&color, out.data() + 24, 4);
    EXPECT_EQ(color, 0x11223344u);
    EXPECT_EQ(ReadFloats(out, 28, 2), (std::vector<float>{0.25f, 0.75f}));
    EXPECT_EQ(ReadFloats(out, 36, 4), (std::vector<float>{1, 0, 0, -1}));
    EXPECT_EQ(ReadFloats(out, stride, 3), (std::vector<float>{9, 0, 0}));
    // The base vertex 7 is added to every index: 0, 1, 1 become 7, 8, 8.
    EXPECT_EQ(std::vector<uint16_t>(written, written + 3), (std::vector<uint16_t>{7, 8, 8}));

    // Position and texture coordinate only, base vertex 0: a plain copy.
    std::vector<uint8_t> small(40);
    TransformSpriteVertices(small.data(), written, kShaderChannelsVertex | kShaderChannelsTexCoord0,
                            Matrix4x4f::identity, source, 2, indices, 3, 0, 0);
    EXPECT_EQ(ReadFloats(small, 0, 5), (std::vector<float>{1, 2, 3, 0.25f, 0.75f}));
    EXPECT_EQ(ReadFloats(small, 20, 5), (std::vector<float>{-1, 0, 0, 1, 0}));
    EXPECT_EQ(std::vector<uint16_t>(written, written + 3), (std::vector<uint16_t>{0, 1, 1}));
}
