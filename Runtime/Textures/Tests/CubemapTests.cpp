// Cubemap: its initialisation rules, the six-face upload, mip rebuilding,
// and the edge smoothing, checked on values worked out from the neighbour
// and corner tables.

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Tests/TextureTestDevice.h"

namespace
{
class CubemapTest : public TextureObjectTest
{
};

// Six faces of n x n texels of one channel, face f texel (x, y) holding
// value(f, x, y).
struct Faces
{
    std::vector<float> data[6];
    CubeFaceData faces[6];
    Faces(int n, float (*value)(int, int, int))
    {
        for (int f = 0; f < 6; ++f)
        {
            data[f].resize(size_t(n) * size_t(n));
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                    data[f][size_t(y * n + x)] = value(f, x, y);
            faces[f] = CubeFaceData {n, n, 1, data[f].data()};
        }
    }
    float At(int f, int x, int y) const { return data[f][size_t(y * faces[0].width + x)]; }
};

TEST_F(CubemapTest, FacesMustBeSquarePowersOfTwo)
{
    Cubemap* cube = Make<Cubemap>();
    EXPECT_FALSE(cube->InitTexture(64, 32, kTexFormatRGBA32));
    EXPECT_EQ(TextureTestLog::Only(), "Cubemap faces must be square");
    TextureTestLog::Clear();
    EXPECT_FALSE(cube->InitTexture(48, 48, kTexFormatRGBA32));
    EXPECT_EQ(TextureTestLog::Only(), "Texture has non-power of two size");
    // Whatever image count is asked, a cube has six.
    ASSERT_TRUE(cube->InitTexture(8, 8, kTexFormatRGBA32, Texture2D::kMipmapMask, 1));
    EXPECT_EQ(cube->GetImageCount(), 6);
    EXPECT_EQ(cube->GetDimension(), kTexDimCube);
    EXPECT_EQ(cube->GetSourceTextures().size(), 6u);
}

TEST_F(CubemapTest, UploadSendsAllFacesAndClamps)
{
    Cubemap* cube = Make<Cubemap>();
    ASSERT_TRUE(cube->InitTexture(4, 4, kTexFormatRGBA32));
    EXPECT_EQ(cube->GetWrapMode(), 0);
    cube->UploadTexture(false);
    const std::vector<TextureCall> uploads = Device().Calls("uploadcube");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].id, cube->GetTextureID().m_ID);
    EXPECT_EQ(uploads[0].faceSize, 84);
    EXPECT_EQ(uploads[0].size, 6 * 84);
    EXPECT_EQ(uploads[0].width, 4);
    EXPECT_EQ(uploads[0].mipCount, 3);
    EXPECT_EQ(uploads[0].flags, 1u);
    EXPECT_EQ(cube->GetWrapMode(), 1);
    ASSERT_FALSE(Device().Calls("params").empty());
    EXPECT_EQ(Device().Calls("params").back().wrap, 1);
    EXPECT_EQ(Device().Calls("params").back().dimension, kTexDimCube);
    EXPECT_EQ(Texture::FindTextureByID(cube->GetTextureID()), cube);
    EXPECT_TRUE(Device().Calls("upload2d").empty());
}

TEST_F(CubemapTest, RebuildingMipsWorksFacePerFace)
{
    Cubemap* cube = Make<Cubemap>();
    ASSERT_TRUE(cube->InitTexture(2, 2, kTexFormatAlpha8));
    for (int face = 0; face < 6; ++face)
        std::memset(cube->GetRawImageData(face), 10 * face, 4);
    cube->RebuildMipMaps();
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(cube->GetRawImageData(face)[4], 10 * face) << face;

    ASSERT_TRUE(cube->InitTexture(4, 4, kTexFormatDXT1));
    cube->RebuildMipMaps();
    EXPECT_EQ(TextureTestLog::Only(), "Rebuilding mipmaps of compressed textures is not supported");
}

TEST_F(CubemapTest, SmoothingNeedsMipsAndUncompressedFaces)
{
    Cubemap* cube = Make<Cubemap>();
    ASSERT_TRUE(cube->InitTexture(4, 4, kTexFormatRGBA32, 0));
    std::memset(cube->GetRawImageData(), 0, size_t(cube->GetCompleteImageSize()) * 6);
    cube->GetRawImageData(1)[0] = 255;
    cube->SmoothEdges(1);
    EXPECT_EQ(cube->GetRawImageData(1)[0], 255) << "no mips: nothing smoothed";

    ASSERT_TRUE(cube->InitTexture(4, 4, kTexFormatDXT1));
    cube->SmoothEdges(1);
    EXPECT_EQ(TextureTestLog::Only(), "Can't draw into cubemap");
}

TEST_F(CubemapTest, FacesOfOneTexelBecomeTheirMean)
{
    Cubemap* cube = Make<Cubemap>();
    ASSERT_TRUE(cube->InitTexture(1, 1, kTexFormatRGBA32));
    const uint8_t red[6] = {0, 60, 0, 0, 0, 90}; // mean 25
    for (int face = 0; face < 6; ++face)
    {
        uint8_t* texel = cube->GetRawImageData(face);
        texel[0] = red[face];
        texel[1] = uint8_t(face); // mean 2.5: stored as 3 (2.5 / 255 x 255 + 0.5)
        texel[2] = 255;
        texel[3] = 255;
    }
    cube->SmoothEdges(4);
    for (int face = 0; face < 6; ++face)
    {
        const uint8_t* texel = cube->GetRawImageData(face);
        EXPECT_EQ(texel[0], 25) << face;
        EXPECT_EQ(texel[1], 3) << face;
        EXPECT_EQ(texel[2], 255) << face;
    }
}

TEST_F(CubemapTest, TwoTexelFacesChangeOnlyAtTheCorners)
{
    // Face f is f + 1 everywhere: each corner texel becomes the mean of the
    // three faces meeting there (the corner table), and with n = 2 there are
    // no inner edge texels and no band.
    Faces faces(2, [](int f, int, int) { return float(f + 1); });
    FixupCubeEdges(faces.faces, 1, 5);
    // Face 0's top-left is corner 7, shared with face 2's bottom-right and
    // face 4's top-right: (1 + 3 + 5) / 3.
    EXPECT_FLOAT_EQ(faces.At(0, 0, 0), (1.0f + 3.0f + 5.0f) * 0.33333334f);
    // Face 1's bottom-left is corner 0: faces 1, 3 (bottom-left), 5
    // (bottom-right): (2 + 4 + 6) / 3.
    EXPECT_FLOAT_EQ(faces.At(1, 0, 1), (2.0f + 4.0f + 6.0f) * 0.33333334f);
    EXPECT_FLOAT_EQ(faces.At(3, 0, 1), faces.At(1, 0, 1));
    EXPECT_FLOAT_EQ(faces.At(5, 1, 1), faces.At(1, 0, 1));
}

TEST_F(CubemapTest, SeamTexelsMeetTheirNeighboursAlongTheTable)
{
    // n = 4, width 1: only the seams' inner texels change, each to the mean
    // of the two texels the neighbour table pairs, walking the neighbour's
    // edge backwards where the table says so.
    auto value = [](int f, int x, int y) { return float(100 * f + 10 * y + x); };
    Faces faces(4, value);
    FixupCubeEdges(faces.faces, 1, 1);
    // Face 0's top edge meets face 2's right edge, walked from its bottom:
    // face 0 (1, 0) pairs with face 2 (3, 2).
    EXPECT_FLOAT_EQ(faces.At(0, 1, 0), 0.5f * (value(0, 1, 0) + value(2, 3, 2)));
    EXPECT_FLOAT_EQ(faces.At(2, 3, 2), faces.At(0, 1, 0));
    // Face 0's left edge meets face 4's right edge in the same direction:
    // face 0 (0, 1) pairs with face 4 (3, 1).
    EXPECT_FLOAT_EQ(faces.At(0, 0, 1), 0.5f * (value(0, 0, 1) + value(4, 3, 1)));
    // Face 1's top edge meets face 2's left edge (edges 2 and 0: forwards):
    // face 1 (2, 0) pairs with face 2 (0, 2).
    EXPECT_FLOAT_EQ(faces.At(1, 2, 0), 0.5f * (value(1, 2, 0) + value(2, 0, 2)));
    // Inner texels stay.
    EXPECT_FLOAT_EQ(faces.At(3, 1, 1), value(3, 1, 1));
    EXPECT_FLOAT_EQ(faces.At(0, 2, 2), value(0, 2, 2));
}

TEST_F(CubemapTest, TheBandBlendsInwardAndIsAtMostHalfAFace)
{
    // Face 0 all 0, face 4 all 1, the rest 0. Along face 0's left edge
    // (neighbour: face 4's right edge) the seam goes to 0.5; with kind 1
    // and band 2 the next texel inward moves by t = 1/2 of its difference.
    auto value = [](int f, int, int) { return f == 4 ? 1.0f : 0.0f; };
    Faces faces(4, value);
    FixupCubeEdges(faces.faces, 1, 2);
    EXPECT_FLOAT_EQ(faces.At(0, 0, 1), 0.5f);
    EXPECT_FLOAT_EQ(faces.At(0, 1, 1), 0.25f); // 0 - 0.5 x (0 - 0.5)
    EXPECT_FLOAT_EQ(faces.At(0, 2, 1), 0.0f);  // beyond the band
    EXPECT_FLOAT_EQ(faces.At(4, 3, 1), 0.5f);

    // A width beyond n / 2 smooths exactly as n / 2.
    Faces wide(4, value);
    FixupCubeEdges(wide.faces, 1, 50);
    for (int f = 0; f < 6; ++f)
        EXPECT_EQ(wide.data[f], faces.data[f]) << f;

    // Kind 0 or width 0 change nothing.
    Faces untouched(4, value);
    FixupCubeEdges(untouched.faces, 0, 2);
    FixupCubeEdges(untouched.faces, 4, 0);
    EXPECT_FLOAT_EQ(untouched.At(0, 0, 1), 0.0f);
}
} // namespace
