#pragma once

// The vertices of drawn particles. Quad modes (0 billboard, 1 stretched
// billboard, 2 horizontal, 3 vertical billboard) write four 52-byte
// vertices a particle in view space, so that one draw with an identity view
// matrix covers them; mesh mode (4) writes one copy of a mesh a particle in
// simulation space, drawn with the system's matrix.
//
// Plain functions over the particle arrays and the per-particle colours,
// sizes and sheet frames that the renderer evaluated; they write only the
// output buffers they are given.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"

class ParticleSystemParticles;

// The quad vertex: position (view space), normal, colour, UV0 and in the
// tangent the next sheet tile's UV with the blend towards it.
struct ParticleQuadVertex
{
    Vector3f position;
    Vector3f normal;
    PackedColorRGBA color;
    Vector2f uv;
    Vector4f tangent;
};
static_assert(sizeof(ParticleQuadVertex) == 52, "the particle quad vertex is 13 words");

// Particles per chunk or batch (four vertices each).
constexpr int kMaxParticlesPerChunk = 5333;

// What a draw of one system's quads needs, from the renderer and camera.
struct ParticleQuadParams
{
    int renderMode = 0;
    // World to view, and positions (simulation space) to view.
    Matrix4x4f view = Matrix4x4f::identity;
    Matrix4x4f toView = Matrix4x4f::identity;
    // The largest drawn size at view depth z: z x slope + offset.
    float sizeSlope = 0.0f;
    float sizeOffset = 1e30f;
    // The sheet: tiles across, their total, their reciprocals; frames null
    // when the system has no sheet animation.
    int tilesX = 1;
    float totalTiles = 1.0f;
    float invTilesX = 1.0f;
    float invTilesY = 1.0f;
    // The camera's velocity in view space (stretched mode).
    Vector3f cameraVelocity = Vector3f::zero;
    float velocityScale = 0.0f;
    float lengthScale = 2.0f;
    float cameraVelocityScale = 0.0f;
    // 1: normals face the camera; 0: bent out at the corners.
    float normalDirection = 1.0f;
};

// The billboard axes of modes 2 and 3, in view space.
void GetBillboardAxes(const ParticleQuadParams& params, Vector3f& a, Vector3f& b);

// Four vertices a particle of [from, to) into out (4 x (to - from),
// particle `from` first).
void WriteParticleQuads(const ParticleQuadParams& params, const ParticleSystemParticles& ps,
                        const PackedColorRGBA* colors, const float* sizes, const float* frames, size_t from, size_t to,
                        ParticleQuadVertex* out);

// One mesh of mode 4: its vertices (a null channel reads a constant:
// normal (0, 0, 0)... colour white) and its triangle list.
struct ParticleMeshSource
{
    int vertexCount = 0;
    const Vector3f* positions = nullptr;
    const Vector3f* normals = nullptr;
    const Vector4f* tangents = nullptr;
    const PackedColorRGBA* colors = nullptr;
    const Vector2f* uvs = nullptr;
    const uint16_t* indices = nullptr;
    int indexCount = 0;
};

// Normal and tangent wishes of the pass: 0, normals, or both.
enum ParticleMeshChannels
{
    kParticleMeshNoNormals = 0,
    kParticleMeshNormals = 1,
    kParticleMeshNormalsAndTangents = 2
};

// A chunk's limits: its vertices stay addressable by 16-bit indices.
constexpr int kMaxParticleMeshChunkVertices = 65535;
constexpr int kMaxParticleMeshChunkIndices = 31999;

// Floats a mesh vertex takes: position, (normal), colour, UV0, (tangent).
int ParticleMeshVertexFloats(int channels);

// The mesh a particle draws among `count` (1 to 4) by its random value.
int ChooseParticleMesh(uint32_t randomSeed, int count);

// The particles of the next chunk from `from`: a particle joins while the
// chunk's vertex and index totals with its mesh added stay within the
// limits; a particle whose mesh alone is past them is passed over (it draws
// nothing). Returns the end of the chunk and its totals.
size_t PlanParticleMeshChunk(const ParticleSystemParticles& ps, const ParticleMeshSource* meshes, int meshCount,
                             size_t from, size_t to, int& vertexTotal, int& indexTotal);

// Writes the chunk [from, end) planned above: each particle's mesh moved to
// its position, turned about its axis by its rotation, scaled by its size
// (normals and tangents only turned), tinted by its colour.
void WriteParticleMeshes(const ParticleSystemParticles& ps, const PackedColorRGBA* colors, const float* sizes,
                         const ParticleMeshSource* meshes, int meshCount, int channels, size_t from, size_t end,
                         void* vertices, uint16_t* indices);
