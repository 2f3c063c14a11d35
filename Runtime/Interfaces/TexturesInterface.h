#pragma once

// Owner: the textures subsystem (its process-wide filtering and size limits).
// Null: no textures exist, so a changed mode or limit has nothing to apply
// and a video image is uploaded nowhere.
// Main thread only.

#include <cstdint>

class Object;

class TexturesInterface
{
public:
    virtual ~TexturesInterface() = default;
    // The anisotropy mode of every texture (0..3); textures re-apply their
    // filtering only when the mode changes.
    virtual void SetAnisotropyMode(int /*mode*/) {}
    // The master texture limit (mip levels dropped, 0..10); textures are
    // reloaded when it changes.
    virtual void SetMasterTextureLimit(int /*limit*/) {}
    // After a device or context loss: every loaded texture leaves the device
    // (all of them when forceUnloadAll, else those that can be re-uploaded)
    // and is uploaded again.
    virtual void ReloadAllTextures(bool /*unload*/, bool /*upload*/, bool /*forceUnloadAll*/) {}
    // A video texture's CPU image has new pixels: width x height pixels of
    // the texture format, rows rowBytes apart, go to its device texture.
    virtual void UploadVideoTextureImage(Object* /*texture*/, const uint8_t* /*pixels*/, int /*width*/,
                                         int /*height*/, int /*rowBytes*/, int /*format*/)
    {
    }
};

TexturesInterface& GetTexturesInterface();
void SetTexturesInterface(TexturesInterface* owner);
