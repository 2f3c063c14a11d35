#pragma once

// Owner: render textures (the pool of temporary render textures). Null: no
// pool exists and no render texture is ever made, so there is nothing to
// create, collect, release or delete. Main thread only.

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
};

RenderTextureInterface& GetRenderTextureInterface();
void SetRenderTextureInterface(RenderTextureInterface* owner);
