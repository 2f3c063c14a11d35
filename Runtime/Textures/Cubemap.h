#pragma once

// Cubemap (class 89, base Texture2D): a Texture2D whose six images are the
// faces of a cube (+X, -X, +Y, -Y, +Z, -Z), square with a power-of-two
// side. It keeps the 2D data, loading and pixel access (the image index is
// the face) and changes initialisation, mip rebuilding and the upload,
// which sends all six faces at once and no prepared copies.
//
// Face texels: rows from the top edge (edge 2) to the bottom edge (edge 3),
// columns from the left edge (edge 0) to the right edge (edge 1). Edge
// smoothing blends the texels along the seams of neighbouring faces so that
// filtering across a seam shows no step.
//
// Stored form: the Texture2D fields, then "m_SourceTextures" (a vector of
// PPtr<Texture2D>), then alignment to 4. Main thread only.

#include <vector>

#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/Textures/Texture2D.h"

class Cubemap : public Texture2D
{
public:
    static constexpr ClassID kClassID = ClassID::Cubemap;
    static const char* GetClassStringStatic() { return "Cubemap"; }
    static const char* GetTypeString() { return "Cubemap"; }

    Cubemap(MemoryLabel label, ObjectCreationMode creationMode);

    int GetClassID() const override { return kClassID; }
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    int GetDimension() const override { return kTexDimCube; }
    // All six faces at once (the wrap mode becomes clamp). A cube whose
    // device size is not square or that has not six faces is reported and
    // not uploaded.
    void UploadTexture(bool newTexture) override;
    // Square power-of-two faces only; always six images.
    bool InitTexture(int width, int height, TextureFormat format, int flags = kMipmapMask, int imageCount = 6,
                     intptr_t nativeTexture = 0) override;
    void RebuildMipMaps() override;

    // Blends `width` texels on each side of every seam, on every mip level.
    void SmoothEdges(int width);

    std::vector<PPtr<Texture2D>>& GetSourceTextures() { return m_SourceTextures; }

private:
    std::vector<PPtr<Texture2D>> m_SourceTextures;
};

// One face of FixupCubeEdges: square, `channels` floats a texel, rows from
// the top, x fastest.
struct CubeFaceData
{
    int width;
    int height;
    int channels;
    float* data;
};

// The edge smoothing over six faces of one size: kind 0 does nothing; kinds
// 1 and 3 blend linearly inward, 2 and 4 with a smooth step; 3 and 4 measure
// each inward texel's own difference to the seam value.
void FixupCubeEdges(CubeFaceData faces[6], int fixupKind, int fixupWidth);

void RegisterClass_Cubemap();
