#pragma once

// The older particle renderer's geometry, worked out on the CPU for one
// camera: the texture-sheet tiles, the back-to-front order of mode 2 and the
// four view-space corners of every particle's quad (36-byte vertices:
// position, normal (0, 0, 1), colour, texture coordinate).

#include <vector>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Particles/Legacy/ParticleEmitter.h"

struct LegacyParticleVertex
{
    Vector3f position;
    Vector3f normal;
    PackedColorRGBA color;
    Vector2f uv;
};
static_assert(sizeof(LegacyParticleVertex) == 36, "the particle vertex is 36 bytes");

// Tiles below 1 become 1; one tile gives no table; otherwise tile i is
// ((i mod x) / x, 1 - 1/y - (i div x) / y, 1/x, 1/y): top row first.
void BuildLegacyUVTiles(int& xTile, int& yTile, std::vector<Rectf>& tiles);

// The particles in ascending view depth (farthest first), in the order of
// the exchange sort that steps back after each swap (equal depths keep their
// order); depths is scratch that only grows. Main thread.
void SortLegacyParticlesBackToFront(LegacyParticleArray& particles, const Matrix4x4f& modelView,
                                    std::vector<float>& depths);

struct LegacyQuadSettings
{
    int mode = 0; // m_StretchParticles
    Matrix4x4f modelView = Matrix4x4f::identity;
    float lengthScale = 2.0f;
    float velocityScale = 0.0f;
    float cameraVelocityScale = 0.0f;
    Vector3f cameraVelocity = Vector3f::zero;
    // Size limit: perspective -z * limitScale (limitScale = W * maxSize /
    // farClip), orthographic limitScale (W * maxSize).
    bool perspective = true;
    float limitScale = 1e30f;
    Vector3f cameraForward = Vector3f(0.0f, 0.0f, 1.0f); // mode 5
    const Rectf* tiles = nullptr;
    int tileCount = 0;
    float cycles = 1.0f;
    bool swapRedBlue = false;
};

// Four vertices per particle into out (4 * particle count of them).
void BuildLegacyParticleQuads(const LegacyParticleArray& particles, const LegacyQuadSettings& settings,
                              LegacyParticleVertex* out);
