// The OpenGL ES 2.0 device's texture operations: GL names made on first
// request and registered under their TextureID, uploads through the shared
// level steps (GLESTextures.h) with the texture's bytes recorded, sub-image
// updates, deletion and sampler parameters.

#include <cmath>
#include <cstdint>
#include <vector>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/OpenGL/GfxDeviceGLES20.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Textures/Images/Image.h"

// Textures are known to callers by TextureID and to GL by a name, and TextureIdMap joins the two:
// EnsureGLTexture adds the entry and DeleteTexture removes it. The upload methods bind the texture
// on unit 0 through SetTexture, which keeps the device's stage records in step with GL, and then
// send the pixels. Full uploads replace the byte count held in m_TextureMemory and in the
// allocation records, while sub-image updates need existing storage and leave the count alone.
const void* TextureMemoryKeyGLES(TextureID texture)
{
    // Tagged so that the records never meet those of real allocations.
    return reinterpret_cast<const void*>((uintptr_t(0x5445) << 32) | uintptr_t(uint32_t(texture.m_ID)));
}

void GfxDeviceGLES20::TrackTextureMemory(TextureID texture, int bytes)
{
    // Removes any earlier record first, so uploading a texture again replaces its size and does
    // not register the same key twice.
    DropTextureMemory(texture);
    m_TextureMemory[texture.m_ID] = bytes;
    RegisterAllocation(TextureMemoryKeyGLES(texture), size_t(bytes), nullptr, __FILE__, __LINE__);
}

void GfxDeviceGLES20::DropTextureMemory(TextureID texture)
{
    auto it = m_TextureMemory.find(texture.m_ID);
    // A texture with no record is skipped, so the allocation is unregistered exactly once for each
    // time it was registered.
    if (it == m_TextureMemory.end())
        return;
    m_TextureMemory.erase(it);
    UnregisterAllocation(TextureMemoryKeyGLES(texture));
}

// Returns the registered GL name, or makes and registers one. It neither binds the texture nor
// gives it storage.
GLuint GfxDeviceGLES20::EnsureGLTexture(TextureID texture)
{
    GLuint name = GLuint(TextureIdMap::Query(texture));
    if (name == 0)
    {
        gGLES.GenTextures(1, &name);
        TextureIdMap::Register(texture, intptr_t(name));
    }
    return name;
}

void GfxDeviceGLES20::UploadTexture2D(TextureID texture, int dimension, const uint8_t* srcData, int srcSize,
                                      int width, int height, int format, int mipCount, uint32_t uploadFlags,
                                      int skipMipLevels, int usageMode, int colorSpace)
{
    if (dimension != kTexDim2D)
    {
        ErrorString(Format("Incorrect texture dimension! (dimension = %d)", dimension));
        return;
    }
    DropTextureMemory(texture);
    EnsureGLTexture(texture);
    SetTexture(kShaderFragment, 0, 0, texture, kTexDim2D, INFINITY);
    gGLES.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const int bytes =
        UploadTextureLevelsGLES(GL_TEXTURE_2D, srcData, width, height, format, mipCount, skipMipLevels, colorSpace, true);
    TrackTextureMemory(texture, bytes);
}

void GfxDeviceGLES20::UploadTextureCube(TextureID texture, const uint8_t* srcData, int srcSize, int faceDataSize,
                                        int faceSize, int format, int mipCount, uint32_t uploadFlags, int colorSpace)
{
    DropTextureMemory(texture);
    EnsureGLTexture(texture);
    SetTexture(kShaderFragment, 0, 0, texture, kTexDimCube, INFINITY);
    gGLES.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    int bytes = 0;
    // The faces lie one after another in the source, faceDataSize bytes apart: with 1000 bytes a
    // face, face 3 starts at byte 3000. The sizes of all six add up to one record.
    for (int face = 0; face < 6; ++face)
        bytes += UploadTextureLevelsGLES(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face),
                                         srcData + size_t(face) * size_t(faceDataSize), faceSize, faceSize, format,
                                         mipCount, 0, colorSpace, false);
    TrackTextureMemory(texture, bytes);
}

void GfxDeviceGLES20::UploadTextureSubData2D(TextureID texture, const uint8_t* srcData, int srcSize, int mipLevel,
                                             int x, int y, int width, int height, int format, int colorSpace)
{
    // Without a GL name there is no storage to update, so the call does nothing and does not
    // create the texture.
    if (TextureIdMap::Query(texture) == 0)
        return;
    SetTexture(kShaderFragment, 0, 0, texture, kTexDim2D, INFINITY);
    // glTexSubImage2D writes to the texture on the active unit, so unit 0 is made active, and
    // m_ActiveUnit has to follow GL's state.
    if (m_ActiveUnit != 0)
    {
        gGLES.ActiveTexture(GL_TEXTURE0);
        m_ActiveUnit = 0;
    }
    gGLES.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    bool decompress = false, compressed = false;
    const int upload = ChooseUploadFormatGLES(format, decompress, compressed);
    const uint8_t* pixels = srcData;
    std::vector<uint8_t> converted;
    // A format that GL cannot take as it is gets converted into a temporary buffer, which must
    // live until the upload call has read it.
    if (upload != format)
    {
        converted.resize(size_t(CalculateImageSize(width, height, upload)));
        ImageReference source(width, height, CalculateImageSize(width, 1, format), TextureFormat(format),
                              const_cast<uint8_t*>(srcData));
        ImageReference destination(width, height, CalculateImageSize(width, 1, upload), TextureFormat(upload),
                                   converted.data());
        destination.BlitImage(source);
        pixels = converted.data();
    }
    const TextureFormatGLES& entry = GetTextureFormatGLES(upload);
    // Colour spaces 1 and 2 both select the sRGB variant of the format. It has to agree with the
    // format the storage was created with, or GL rejects the update.
    const bool srgb = colorSpace == 1 || colorSpace == 2;
    gGLES.TexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, srgb ? entry.srgbFormat : entry.format,
                        entry.type, pixels);
    if (gGraphicsCaps.gles.isAdrenoTexture)
        gGLES.Flush();
}

void GfxDeviceGLES20::UploadTexture3D(TextureID, const uint8_t*, int, int, int, int, int, int, uint32_t)
{
    ErrorString("3D textures are not supported by OpenGLES!");
}

void GfxDeviceGLES20::DeleteTexture(TextureID texture)
{
    const GLuint name = GLuint(TextureIdMap::Query(texture));
    if (name == 0)
        return;
    DropTextureMemory(texture);
    gGLES.DeleteTextures(1, &name);
    // GL may give the freed name to the next texture. A stage record still holding it would make
    // that new texture look bound already.
    ResetStageRecordsOfTexture(name);
    TextureIdMap::Unregister(texture);
}

void GfxDeviceGLES20::SetTextureParams(TextureID texture, int dimension, int filter, int wrap, int anisoLevel,
                                       bool hasMipMap, int colorSpace)
{
    EnsureGLTexture(texture);
    SetTexture(kShaderFragment, 0, 0, texture, dimension, INFINITY);
    SetSamplerParametersGLES(dimension == kTexDimCube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, filter, wrap, anisoLevel,
                             hasMipMap);
    // Leaves the unit empty, so later code cannot change this texture through a leftover binding.
    SetTexture(kShaderFragment, 0, 0, TextureID(0), kTexDim2D, INFINITY);
}
