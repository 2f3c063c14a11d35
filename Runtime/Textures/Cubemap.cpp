/*
 * Keeps six square face images as one cube texture: it accepts or rejects their sizes, rebuilds
 * their mip levels, blends their seams and sends them to the device together. Seam blending works
 * on float copies: SmoothEdges unpacks all six faces of a level, FixupCubeEdges changes them in
 * place, and the result is packed back before the next level starts. Two tables of cube geometry,
 * neighbouring edges and shared corners, drive that blending and must agree with each other.
 * Smoothing and mip rebuilding need the pixels in memory, so they come before an upload that drops
 * them.
 */
#include "Runtime/Textures/Cubemap.h"

#include <algorithm>

#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Textures/Images/ImageOperations.h"
#include "Runtime/Textures/Images/ImagePixels.h"

namespace
{
// The numbers matter beyond naming: they index the columns of kNeighbours, and FixupCubeEdges does
// arithmetic on them to find a seam's direction.
enum
{
    kEdgeLeft = 0,
    kEdgeRight = 1,
    kEdgeTop = 2,
    kEdgeBottom = 3
};

// One side of a seam, as a face index 0 to 5 and an edge number from the enum above.
struct FaceEdge
{
    int face;
    int edge;
};

// For face f and edge e: the neighbouring face and its edge that touches e.
const FaceEdge kNeighbours[6][4] = {
    {{4, 1}, {5, 0}, {2, 1}, {3, 1}}, {{5, 1}, {4, 0}, {2, 0}, {3, 0}}, {{1, 2}, {0, 2}, {5, 2}, {4, 2}},
    {{1, 3}, {0, 3}, {4, 3}, {5, 3}}, {{1, 1}, {0, 0}, {2, 3}, {3, 2}}, {{0, 1}, {1, 0}, {2, 2}, {3, 3}},
};

// The cube corner of each face's corner texels: top-left, top-right,
// bottom-left, bottom-right.
const int kCorners[6][4] = {{7, 6, 5, 4}, {2, 3, 0, 1}, {2, 6, 3, 7}, {1, 5, 0, 4}, {3, 7, 1, 5}, {6, 2, 4, 0}};

// Each of the twelve seams once, named from one of its two sides; a seam listed twice would be
// blended twice. The order affects the result near corners, where the bands of two edges overlap
// and the later one starts from texels the earlier one changed.
const FaceEdge kEdgeOrder[12] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 1},
                                 {1, 2}, {1, 3}, {4, 2}, {4, 3}, {5, 2}, {5, 3}};

// A walk along one face edge: texel k of the edge is start + k * along, and
// its inward texels follow at + i * inward.
struct EdgeWalk
{
    int startX, startY, alongX, alongY, inwardX, inwardY;
};

// Gives the walk along an edge of an n x n face, from the top or the left end unless reversed. The
// inward step points to the opposite edge.
EdgeWalk WalkOf(int edge, int n, bool reversed)
{
    EdgeWalk walk {};
    switch (edge)
    {
    case kEdgeLeft: walk = {0, 0, 0, 1, 1, 0}; break;
    case kEdgeRight: walk = {n - 1, 0, 0, 1, -1, 0}; break;
    case kEdgeTop: walk = {0, 0, 1, 0, 0, 1}; break;
    default: walk = {0, n - 1, 1, 0, 0, -1}; break;
    }
    // Starts at the last texel and steps backwards. For the top edge with n = 4, start (0, 0) and
    // step (1, 0) become start (3, 0) and step (-1, 0); the inward direction stays.
    if (reversed)
    {
        walk.startX += walk.alongX * (n - 1);
        walk.startY += walk.alongY * (n - 1);
        walk.alongX = -walk.alongX;
        walk.alongY = -walk.alongY;
    }
    return walk;
}

// Address of the first channel of a texel. The indices are widened before multiplying, and x and y
// must lie inside the face.
float* Texel(CubeFaceData& face, int x, int y)
{
    return face.data + (size_t(y) * size_t(face.width) + size_t(x)) * size_t(face.channels);
}
} // namespace

// Works in three stages: corners first, then the seam texels, then a band of texels inward from
// each seam. All faces must have the width and channel count of face 0, which is the one read.
void FixupCubeEdges(CubeFaceData faces[6], int fixupKind, int fixupWidth)
{
    if (fixupKind == 0 || fixupWidth == 0)
        return;
    const int n = faces[0].width, channels = faces[0].channels;
    // A one-texel face is its own corner and edge on every side, so the steps below cannot treat
    // them apart. All six texels get one common mean instead.
    if (n == 1)
    {
        for (int c = 0; c < channels; ++c)
        {
            float sum = 0.0f;
            for (int f = 0; f < 6; ++f)
                sum += faces[f].data[c];
            const float mean = sum / 6.0f;
            for (int f = 0; f < 6; ++f)
                faces[f].data[c] = mean;
        }
        return;
    }

    // Corners: the three texels meeting at each cube corner get their mean.
    const int cornerX[4] = {0, n - 1, 0, n - 1}, cornerY[4] = {0, 0, n - 1, n - 1};
    // Each corner number stands in kCorners for exactly three faces, so the search fills all three
    // pointers; the test on found keeps the array from overrunning if the table is edited.
    for (int corner = 0; corner < 8; ++corner)
    {
        float* texels[3];
        int found = 0;
        for (int f = 0; f < 6; ++f)
            for (int k = 0; k < 4; ++k)
                if (kCorners[f][k] == corner && found < 3)
                    texels[found++] = Texel(faces[f], cornerX[k], cornerY[k]);
        for (int c = 0; c < channels; ++c)
        {
            const float mean = (texels[0][c] + texels[1][c] + texels[2][c]) * 0.33333334f;
            for (float* texel : texels)
                texel[c] = mean;
        }
    }

    // At most half a face, so bands from opposite edges do not cross. With n = 8 and width 10 the
    // band is 4: the seam texel and three inward ones. A band of 1 changes the seam alone.
    const int band = std::min(n / 2, fixupWidth);
    for (const FaceEdge& edgeA : kEdgeOrder)
    {
        const FaceEdge edgeB = kNeighbours[edgeA.face][edgeA.edge];
        // Tells whether the two edges run in opposite directions. The top of face 0 goes from
        // corner 7 to 6, while the right edge of face 2 goes from 6 to 7 (2 + 1 = 3), so the
        // second walk is reversed to make texel k the same place on both.
        const bool reversed = edgeB.edge == edgeA.edge || edgeA.edge + edgeB.edge == 3;
        const EdgeWalk walkA = WalkOf(edgeA.edge, n, false), walkB = WalkOf(edgeB.edge, n, reversed);
        CubeFaceData& faceA = faces[edgeA.face];
        CubeFaceData& faceB = faces[edgeB.face];
        // Leaves out both ends: the corners already hold a mean of three faces, and walking inward
        // from them would run along another edge.
        for (int k = 1; k < n - 1; ++k)
        {
            const int ax = walkA.startX + k * walkA.alongX, ay = walkA.startY + k * walkA.alongY;
            const int bx = walkB.startX + k * walkB.alongX, by = walkB.startY + k * walkB.alongY;
            float* a = Texel(faceA, ax, ay);
            float* b = Texel(faceB, bx, by);
            for (int c = 0; c < channels; ++c)
            {
                // With a = 0.8 and b = 0.4 both become 0.6, and the differences to spread inward
                // are 0.2 and -0.2. They are taken before the texels are overwritten.
                const float mean = 0.5f * (a[c] + b[c]);
                float differenceA = a[c] - mean, differenceB = b[c] - mean;
                a[c] = mean;
                b[c] = mean;
                for (int i = 1; i < band; ++i)
                {
                    const float t = float(band - i) / float(band);
                    // The weight falls from near 1 beside the seam towards 0 at the band's end.
                    // For a band of 4, t is 0.75, 0.5, 0.25; the smooth step makes that about
                    // 0.84, 0.5, 0.16.
                    const float weight = (fixupKind == 1 || fixupKind == 3) ? t : t * t * (3.0f - 2.0f * t);
                    float* inA = Texel(faceA, ax + i * walkA.inwardX, ay + i * walkA.inwardY);
                    float* inB = Texel(faceB, bx + i * walkB.inwardX, by + i * walkB.inwardY);
                    // Kinds 3 and 4 pull each texel towards the seam mean; the others shift it by
                    // the seam's own difference, which keeps local detail. An inward 0.9 with mean
                    // 0.6, seam difference 0.2 and weight 0.75 becomes 0.675 or 0.75.
                    if (fixupKind == 3 || fixupKind == 4)
                    {
                        differenceA = inA[c] - mean;
                        differenceB = inB[c] - mean;
                    }
                    inA[c] -= weight * differenceA;
                    inB[c] -= weight * differenceB;
                }
            }
        }
    }
}

// Starts with one source texture slot for each face.
Cubemap::Cubemap(MemoryLabel label, ObjectCreationMode creationMode)
    : Texture2D(label, creationMode), m_SourceTextures(6)
{
}

// The image count passed in is ignored: the base always gets six. Both checks come before the base
// call, so a rejected size leaves the texture as it was.
bool Cubemap::InitTexture(int width, int height, TextureFormat format, int flags, int, intptr_t nativeTexture)
{
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height))
    {
        ErrorStringObject("Texture has non-power of two size", GetInstanceID());
        return false;
    }
    if (width != height)
    {
        ErrorStringObject("Cubemap faces must be square", GetInstanceID());
        return false;
    }
    return Texture2D::InitTexture(width, width, format, flags, 6, nativeTexture);
}

void Cubemap::RebuildMipMaps()
{
    if (!CanRebuildMipMaps())
        return;
    if (m_ImageCount != 6)
    {
        ErrorStringObject("Cubemap must have 6 faces", GetInstanceID());
        return;
    }
    // Each face has its own mip chain, built from its largest level as a flat image of depth 1.
    for (int face = 0; face < 6; ++face)
        CreateMipMap(GetRawImageData(face), m_Width, m_Width, 1, m_TextureFormat);
}

// The early returns leave m_TextureUploaded alone, so a cube not yet sent still counts as new next
// time.
void Cubemap::UploadTexture(bool newTexture)
{
    if (!m_TexData)
    {
        ErrorStringObject("No Texture memory available to upload", GetInstanceID());
        return;
    }
    // The device reads six faces of the device size with every level: a
    // cube that does not hold them (a stored one that is not square, has
    // another face count, or is smaller than its device size) stays off the
    // device.
    if (GetGLWidth() != GetGLHeight() || m_ImageCount != 6)
    {
        ErrorStringObject("GetGLWidth() != GetGLHeight() || m_ImageCount != 6", GetInstanceID());
        return;
    }
    if (m_Width == 0)
        return;
    const int mipCount = CountMipmaps();
    // Bytes one face needs at the device size, with its mip chain if there is one. It is compared
    // with the stored bytes of one face, so the device cannot read past a face's data.
    const int deviceFaceSize = m_MipMap ? CalculateMipMapOffset(GetGLWidth(), GetGLWidth(), m_TextureFormat, mipCount)
                                        : CalculateImageSize(GetGLWidth(), GetGLWidth(), m_TextureFormat);
    if (deviceFaceSize > m_CompleteImageSize || !IsGfxDevice())
        return;
    // Set for a new texture and for the first upload, clear when an uploaded one is refreshed.
    const uint32_t flags = (newTexture || !m_TextureUploaded) ? 1u : 0u;
    GetGfxDevice().UploadTextureCube(m_TexID, m_TexData, m_CompleteImageSize * 6, m_CompleteImageSize, GetGLWidth(),
                                     m_TextureFormat, mipCount, flags, GetActiveTextureColorSpace());
    AddToTextureMap(m_TexID, this);
    m_TextureSettings.m_WrapMode = 1;
    ApplySettings();
    m_TextureUploaded = true;
    if (!m_IsReadable)
    {
        // Must follow the upload, which reads both the pixels and the face size cleared here.
        DeleteData();
        m_CompleteImageSize = 0;
    }
}

// The width is in texels of each level, so the blended part covers a larger share of the smaller
// levels, up to the half face FixupCubeEdges allows.
void Cubemap::SmoothEdges(int width)
{
    // A stored cube that is not six square faces has no seams to match.
    if (!HasPixels() || !m_MipMap || m_Width != m_Height || m_ImageCount != 6)
        return;
    const int size = m_Width;
    // Sized for the largest level with four floats a texel and reused for the smaller ones, which
    // fill only the front.
    std::vector<float> buffers[6];
    for (std::vector<float>& buffer : buffers)
        buffer.resize(size_t(size) * size_t(size) * 4);
    const int levels = CountMipmaps();
    for (int level = 0; level < levels; ++level)
    {
        const int n = std::max(size >> level, 1);
        ImageReference references[6];
        CubeFaceData faces[6];
        for (int face = 0; face < 6; ++face)
        {
            // A failure ends the work here; levels already written back stay smoothed.
            if (!GetWriteImageReference(&references[face], face, level))
            {
                ErrorStringObject("Can't draw into cubemap", GetInstanceID());
                return;
            }
            faces[face] = CubeFaceData {n, n, 4, buffers[face].data()};
            float* out = faces[face].data;
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x, out += 4)
                {
                    const ColorRGBA32 c =
                        GetImagePixel32(references[face].GetImageData(), n, n, m_TextureFormat, x, y, true);
                    for (int channel = 0; channel < 4; ++channel)
                        out[channel] = float(c[channel]) / 255.0f;
                }
        }
        // Needs all six faces of the level unpacked, since every seam reads and writes two of
        // them.
        FixupCubeEdges(faces, 4, width);
        for (int face = 0; face < 6; ++face)
        {
            const float* in = faces[face].data;
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x, in += 4)
                    SetImagePixel(references[face].GetImageData(), n, n, m_TextureFormat, x, y, true,
                                  ColorRGBA(in[0], in[1], in[2], in[3]));
        }
    }
}

// The order of these calls is the stored layout, so moving one would misread existing streamed
// data.
template <class TransferFunction>
void Cubemap::Transfer(TransferFunction& transfer)
{
    Texture2D::Transfer(transfer);
    transfer.Transfer(m_SourceTextures, "m_SourceTextures");
    transfer.Align();
}

KAVIO_INSTANTIATE_TRANSFER(Cubemap)
KAVIO_DEFINE_TRANSFER_REDIRECTS(Cubemap)
