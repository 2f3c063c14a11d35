#pragma once

// BaseVideoTexture: the texture whose image the CPU writes frame after frame
// (movie textures, web camera textures). It owns the CPU image buffer of
// 32-bit pixels (texture format 5, bytes A, R, G, B in memory), the device
// texture made from it and the play state, converts decoded YUV 4:2:0
// pictures into the buffer, and keeps every live video texture in one
// registry that the frame's video-texture update walks.
//
// The buffer holds one spare row before row 0 (an odd picture height's last
// block writes its second row there) and, when the device texture is larger
// than the picture (no non-power-of-two support), one extra column and row
// that receive copies of the picture's last column and row before each
// upload, so that bilinear filtering at the picture's edge does not blend in
// the cleared padding. A decoded picture's first row lands in the buffer's
// last picture row (the device's origin is the bottom row).
//
// Main thread only.

#include <cstdint>

#include "Runtime/Textures/Texture.h"

// One decoded picture as the converter reads it: three planes (4:2:0), the
// picture's size and offsets inside them and the chroma step per two pixels
// (1 for the layout Theora delivers).
struct YuvPicture
{
    const uint8_t* y = nullptr;
    const uint8_t* u = nullptr;
    const uint8_t* v = nullptr;
    int width = 0;
    int height = 0;
    int lumaStride = 0;
    int chromaStride = 0;
    int offsetX = 0;
    int offsetY = 0;
    int chromaStep = 1;
};

class BaseVideoTexture : public Texture
{
public:
    enum
    {
        kBufferFormat = 5 // ARGB32
    };
    // Opaque black: bytes FF, 00, 00, 00 in memory.
    static constexpr uint32_t kClearedPixel = 255;

    BaseVideoTexture(MemoryLabel label, ObjectCreationMode creationMode);
    // Frees the buffer, leaves the registry and deletes the device texture.
    ~BaseVideoTexture() override;

    int GetDimension() const override;
    int GetDataWidth() const override { return m_VideoWidth; }
    int GetDataHeight() const override { return m_VideoHeight; }
    // Texture width x height x 4.
    int GetRuntimeMemorySize() const override;
    // The picture (video width x height) of the buffer into the image; false
    // without a buffer.
    bool ExtractImage(ImageReference* image, int imageIndex = 0) const override;

    // The video operations. Update advances the picture (a texture that got
    // a new one uploads it); the play state is the base's flag.
    virtual void Update() = 0;
    virtual void Play() { m_IsPlaying = true; }
    virtual void Pause() { m_IsPlaying = false; }
    virtual void Stop() { m_IsPlaying = false; }
    virtual bool IsPlaying() const { return m_IsPlaying; }
    virtual int GetVideoRotationAngle() const { return 0; }
    virtual bool IsVideoVerticallyMirrored() const { return false; }
    virtual int GetBufferTextureFormat() const { return kBufferFormat; }

    // Sizes the buffer and the device texture for a picture and creates the
    // device texture. A buffer whose byte count does not fit 32 bits is
    // refused with "integer overflow in addition" or "integer overflow in
    // multiplication": no buffer, no device texture.
    void InitVideoMemory(int width, int height);
    void ReleaseVideoMemory();
    // The device texture at texture size (the buffer itself when it is as
    // large, else cleared pixels, then the buffer's picture when asked), its
    // sampler settings and the UV scale of the picture inside it.
    void CreateGfxTextureAndUploadData(bool uploadImage);
    void UploadGfxTextureBuffer(const uint32_t* pixels);
    // The buffer's padding column and row from the picture's edges, then one
    // sub-image upload. Without a buffer: did-update = not wanted.
    bool UploadTextureData();
    // One 4:2:0 picture into the buffer, 2 x 2 pixels at a time.
    void YuvToRGB(const YuvPicture& picture);

    // The registry's walks (the audio module's interface calls them): each
    // texture in construction order.
    static void UpdateVideoTextures();
    static void PauseVideoTextures();
    static void StopVideoTextures();
    // The number of live video textures (tests).
    static size_t GetVideoTextureCount();

    int GetVideoWidth() const { return m_VideoWidth; }
    int GetVideoHeight() const { return m_VideoHeight; }
    int GetTextureWidth() const { return m_TextureWidth; }
    int GetTextureHeight() const { return m_TextureHeight; }
    int GetBufferWidth() const { return m_BufferWidth; }
    int GetBufferHeight() const { return m_BufferHeight; }
    // Row 0 of the buffer (row stride buffer width x 4 bytes); null when none.
    uint32_t* GetImageBuffer() const { return m_ImageBuffer; }
    bool DidUpdateThisFrame() const { return m_DidUpdateThisFrame; }
    bool IsImageBufferWanted() const { return m_ImageBufferWanted; }
    void SetImageBufferWanted(bool wanted) { m_ImageBufferWanted = wanted; }

    // The conversion tables (built by the first video texture), for tests
    // that convert pictures by hand: luma, V to red, V to green, U to green,
    // U to blue, and the clamp over indices -384..639.
    static const int* GetYuvTable(int which);
    static const uint8_t* GetClampTable();

protected:
    void DeleteDeviceTexture();

    uint32_t* m_ImageBuffer = nullptr;
    int m_VideoWidth = 16;
    int m_VideoHeight = 16;
    int m_TextureWidth = 16;
    int m_TextureHeight = 16;
    int m_BufferWidth = 0;
    int m_BufferHeight = 0;
    bool m_IsPlaying = false;
    bool m_DidUpdateThisFrame = false;
    bool m_ImageBufferWanted = true;

private:
    // The block the buffer lives in (it starts one row before row 0).
    void* m_ImageBlock = nullptr;
};
