/*
 * Produces new texture objects and fills the first level of existing ones by calling a routine for
 * each texel. The three creation functions share one template, and the two Texture2D fills share
 * another that differs only in the texel's pointer type. The fills write to the texture's memory
 * and call neither a mip rebuild nor an upload, so both are left to the caller.
 */
#include "Runtime/Textures/TextureCreation.h"

#include <cmath>

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture3D.h"

namespace
{
template <class T>
T* NewTextureObject(AwakeFromLoadMode mode, MemoryLabel label)
{
    // The cast is unchecked and holds because the id asked for is T's own kClassID.
    T* texture = static_cast<T*>(Object::Produce(T::kClassID, 0, label, kCreateObjectDefault));
    if (!texture)
        return nullptr;
    // Reset comes before the awakening, so AwakeAfterLoad already finds the default settings.
    texture->Reset();
    texture->AwakeAfterLoad(mode);
    return texture;
}

template <class Texel, class Routine>
void FillLevel0(Texture2D& texture, uint8_t* data, Routine routine)
{
    if (!data)
        return;
    const int width = texture.GetDataWidth(), height = texture.GetDataHeight();
    // The step is in bytes and the pointer moves as uint8_t, whatever Texel is. Rows have no gap:
    // in a 4 texel wide RGB24 image, texel (1, 2) lies at (2 * 4 + 1) * 3 = 27. Compressed formats
    // have a step of 0, so a fill needs an uncompressed one.
    const int step = GetBytesPerPixel(texture.GetTextureFormat());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, data += step)
            routine(&texture, reinterpret_cast<Texel*>(data), x, y, width, height);
}

// The direction through a texel centre of a face; (s, t) in (-1, 1) across
// the face, t growing with the row.
Vector3f FaceDirection(int face, float s, float t)
{
    Vector3f d;
    switch (face)
    {
    case 0: d = Vector3f(1.0f, -t, -s); break;
    case 1: d = Vector3f(-1.0f, -t, s); break;
    case 2: d = Vector3f(s, 1.0f, t); break;
    case 3: d = Vector3f(s, -1.0f, -t); break;
    case 4: d = Vector3f(s, -t, 1.0f); break;
    default: d = Vector3f(-s, -t, -1.0f); break;
    }
    // One component is always 1 or -1, so the length is at least 1 and the division cannot meet
    // zero.
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    return Vector3f(d.x / length, d.y / length, d.z / length);
}
} // namespace

Texture2D* NewTexture2D(AwakeFromLoadMode mode, MemoryLabel label)
{
    return NewTextureObject<Texture2D>(mode, label);
}

Cubemap* NewCubemap(AwakeFromLoadMode mode, MemoryLabel label)
{
    return NewTextureObject<Cubemap>(mode, label);
}

Texture3D* NewTexture3D(AwakeFromLoadMode mode, MemoryLabel label)
{
    return NewTextureObject<Texture3D>(mode, label);
}

void FillTexturePixels(Texture2D& texture, TexelFillRoutine routine)
{
    FillLevel0<uint8_t>(texture, texture.GetRawImageData(), routine);
}

void FillTexturePixels(Texture2D& texture, TexelFillRoutine16 routine)
{
    FillLevel0<uint16_t>(texture, texture.GetRawImageData(), routine);
}

void FillTexturePixels(Texture3D& texture, VolumeTexelFillRoutine routine)
{
    uint8_t* data = texture.GetData();
    if (!data)
        return;
    const int width = texture.GetDataWidth(), height = texture.GetDataHeight(), depth = texture.GetDepth();
    const int step = GetBytesPerPixel(texture.GetFormat());
    // Slices follow each other without gaps, so one running pointer covers the whole level and
    // stops before the smaller mips.
    for (int z = 0; z < depth; ++z)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x, data += step)
                routine(&texture, data, x, y, z, width, height, depth);
}

void FillTexturePixels(Cubemap& texture, CubemapTexelFillRoutine routine)
{
    const int size = texture.GetDataWidth();
    const int step = GetBytesPerPixel(texture.GetTextureFormat());
    for (int face = 0; face < texture.GetImageCount(); ++face)
    {
        uint8_t* data = texture.GetRawImageData(face);
        // A face without data ends the whole fill; the faces after it are not tried.
        if (!data)
            return;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x, data += step)
            {
                // The half texel moves the sample to the centre, so s never reaches the face's
                // edge: with size 2, x = 0 gives -0.5 and x = 1 gives 0.5.
                const float s = 2.0f * (float(x) + 0.5f) / float(size) - 1.0f;
                const float t = 2.0f * (float(y) + 0.5f) / float(size) - 1.0f;
                routine(&texture, data, FaceDirection(face, s, t));
            }
    }
}
