#pragma once

// What a particle system asks of the ParticleSystemRenderer on its game
// object: whether there is one and is registered in the scene (culling by
// visibility needs both), its render mode and stretch scales (the bounds
// and the procedural mode depend on them), and where the system's bounds go
// at the end of its update.
//
// Null: the game object has no particle renderer. The renderer class
// installs its own. Main thread only.

namespace Kavio
{
class GameObject;
}
class ParticleSystem;

struct ParticleSystemRendererInfo
{
    bool present = false;
    bool registeredInScene = false;
    // 0 billboard, 1 stretched billboard, 2 horizontal, 3 vertical, 4 mesh
    int renderMode = 0;
    float velocityScale = 0.0f;
    float lengthScale = 0.0f;
};

class ParticleSystemRendererLink
{
public:
    virtual ~ParticleSystemRendererLink() = default;
    virtual ParticleSystemRendererInfo GetRendererInfo(Kavio::GameObject& /*gameObject*/)
    {
        return ParticleSystemRendererInfo();
    }
    // The system finished an update: its renderer takes the bounds it
    // computes from the system (and its renderer-less children).
    virtual void UpdateRendererBounds(ParticleSystem& /*system*/) {}
};

ParticleSystemRendererLink& GetParticleSystemRendererLink();
// Null restores the absent link.
void SetParticleSystemRendererLink(ParticleSystemRendererLink* link);
