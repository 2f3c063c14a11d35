// Textures on desktop OpenGL: a TextureID becomes a GL texture object on
// first use; uploads go level by level.

#include "Runtime/GfxDevice/OpenGL/GfxDeviceGL.h"

void GfxDeviceGL::UploadTexture2D(TextureID texture, int dimension, const uint8_t* srcData, int srcSize, int width,
                                  int height, int format, int mipCount, uint32_t uploadFlags, int skipMipLevels,
                                  int usageMode, int colorSpace)
{
    // CALL POINT (texture formats): the upload steps need the format tables
    // (image sizes, compression, the blitter) of the texture layer.
    (void)texture, (void)dimension, (void)srcData, (void)srcSize, (void)width, (void)height, (void)format;
    (void)mipCount, (void)uploadFlags, (void)skipMipLevels, (void)usageMode, (void)colorSpace;
}

void GfxDeviceGL::UploadTextureSubData2D(TextureID texture, const uint8_t* srcData, int srcSize, int mipLevel, int x,
                                         int y, int width, int height, int format, int colorSpace)
{
    // CALL POINT (texture formats): as UploadTexture2D.
    (void)texture, (void)srcData, (void)srcSize, (void)mipLevel, (void)x, (void)y, (void)width, (void)height;
    (void)format, (void)colorSpace;
}

void GfxDeviceGL::UploadTextureCube(TextureID texture, const uint8_t* srcData, int srcSize, int faceDataSize,
                                    int faceSize, int format, int mipCount, uint32_t uploadFlags, int colorSpace)
{
    // CALL POINT (texture formats): as UploadTexture2D.
    (void)texture, (void)srcData, (void)srcSize, (void)faceDataSize, (void)faceSize, (void)format, (void)mipCount;
    (void)uploadFlags, (void)colorSpace;
}

void GfxDeviceGL::UploadTexture3D(TextureID texture, const uint8_t* srcData, int srcSize, int width, int height,
                                  int depth, int format, int mipCount, uint32_t uploadFlags)
{
    // CALL POINT (texture formats): as UploadTexture2D.
    (void)texture, (void)srcData, (void)srcSize, (void)width, (void)height, (void)depth, (void)format;
    (void)mipCount, (void)uploadFlags;
}

void GfxDeviceGL::DeleteTexture(TextureID texture)
{
    const GLuint name = GLuint(TextureIdMap::Query(texture));
    if (name == 0)
        return;
    gGL.DeleteTextures(1, &name);
    // Every unit that held it sends its state again.
    for (TextureUnitStateGL& unit : m_State.textures)
        if (unit.texture == int(name))
            unit.Invalidate();
    TextureIdMap::Unregister(texture);
}
