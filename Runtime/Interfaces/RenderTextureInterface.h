#pragma once

// Owner: render textures (the pool of temporary render textures). Null: no
// pool exists and no render texture is ever made, so there is nothing to
// create, collect, release or delete, and render textures are unavailable
// (grab passes are unsupported). Main thread only.

class Texture;

class RenderTextureInterface
{
public:
    virtual ~RenderTextureInterface() = default;
    // The pool's life: created by the engine start-up, deleted by its
    // shut-down.
    virtual void CreateTemporaryPool() {}
    virtual void DeleteTemporaryPool() {}
    // Releases the temporary textures not used in the given frame (a scene
    // load calls it with 0).
    virtual void CollectTemporary(int /*frame*/) {}
    // Releases every temporary texture (the shut-down's object destruction).
    virtual void ReleaseAllTemporary() {}
    // After a device or context loss: the device surfaces of every render
    // texture are released; each is made again when next used.
    virtual void ReleaseAllRenderTextures() {}

    // --- what passes that copy the screen use (grab passes) ----------------
    // Render textures can be made on this device.
    virtual bool IsEnabled() { return false; }
    // A temporary render texture from the pool (the pool's request: width,
    // height, depth format, colour format, flags, read/write mode,
    // anti-aliasing), as the texture it is; null when none is made.
    virtual Texture* GetTempBuffer(int /*width*/, int /*height*/, int /*depthFormat*/, int /*colorFormat*/,
                                   int /*flags*/, int /*readWrite*/, int /*antiAliasing*/)
    {
        return nullptr;
    }
    // Gives a texture of GetTempBuffer back to the pool.
    virtual void ReleaseTempBuffer(Texture* /*texture*/) {}
    // Copies the current render target's rectangle into the render texture.
    virtual void GrabFromCurrentTarget(Texture* /*texture*/, int /*x*/, int /*y*/, int /*width*/, int /*height*/) {}
    // On devices whose render textures are flipped, gives the vertical texel
    // size the asked sign.
    virtual void CorrectVerticalTexelSize(Texture* /*texture*/, bool /*positive*/) {}
    // The size of the active render texture; false while drawing to the
    // screen.
    virtual bool GetActiveRenderTextureSize(int& /*width*/, int& /*height*/) { return false; }
};

RenderTextureInterface& GetRenderTextureInterface();
void SetRenderTextureInterface(RenderTextureInterface* owner);
