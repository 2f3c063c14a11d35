#pragma once

// Owner: the scene effects of the lights subsystem (the flare manager, the
// halo manager). Lights feed their halo and lens flare through it, and a
// camera that has drawn its scene without a replacement shader asks it to
// draw the flares of its flare layer.
//
// Null: no effects: no halo or flare entry is ever issued (AddHalo answers
// 0, AddFlare -1), and nothing is drawn. Main thread only; the owner never
// calls back into the caller.

class Object;
struct ColorRGBA;
struct PackedColorRGBA;
struct Vector3f;

class SceneEffectsInterface
{
public:
    virtual ~SceneEffectsInterface() = default;
    // A new halo handle (0: none issued).
    virtual int AddHalo() { return 0; }
    virtual void UpdateHalo(int /*handle*/, const Vector3f& /*position*/, const PackedColorRGBA& /*color*/,
                            float /*size*/, int /*layers*/)
    {
    }
    virtual void DeleteHalo(int /*handle*/) {}
    // A new flare entry (-1: none issued).
    virtual int AddFlare() { return -1; }
    // The flare asset by instance id (0 for none); position is the world
    // direction for a directional source.
    virtual void UpdateFlare(int /*handle*/, int /*flare*/, const Vector3f& /*position*/, bool /*directional*/,
                             float /*brightness*/, const ColorRGBA& /*color*/, float /*fadeSpeed*/, int /*layers*/,
                             int /*ignoredLayers*/)
    {
    }
    virtual void DeleteFlare(int /*handle*/) {}
    // The camera's flares, when its game object has an enabled flare layer.
    virtual void RenderFlares(Object& /*camera*/) {}
};

SceneEffectsInterface& GetSceneEffectsInterface();
void SetSceneEffectsInterface(SceneEffectsInterface* owner);
