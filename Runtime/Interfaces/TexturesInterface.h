#pragma once

// Owner: the textures subsystem (its process-wide filtering and size limits).
// Null: no textures exist, so a changed mode or limit has nothing to apply.
// Main thread only.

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
};

TexturesInterface& GetTexturesInterface();
void SetTexturesInterface(TexturesInterface* owner);
