/*
 * Turns a range of particles into vertex data, either camera-dependent quads or copies of meshes.
 * For quads, the per-draw values (axes, normal bend, the sheet corners when nothing is animated)
 * are worked out once, then each particle picks its corner layout by render mode. For meshes, a
 * planning pass first finds how many particles fit one chunk and its totals, and a writing pass
 * then fills buffers of that size. Both passes pick the mesh from the particle's seed and skip
 * oversized meshes by the same test, so these two rules must stay identical. No state is kept
 * between calls.
 */
#include "Runtime/Particles/ParticleSystemGeometry.h"

#include <cmath>
#include <cstring>

#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Particles/ParticleModule.h"
#include "Runtime/Particles/ParticleSystemParticles.h"

namespace
{
constexpr float kDegToRad = 0.01745329238474369f;

// The rotation part of m applied to v.
inline Vector3f Rotate(const Matrix4x4f& m, const Vector3f& v)
{
    return m.MultiplyVector3(v);
}

// The inverse of the view's rotation (its transpose) applied to v.
inline Vector3f InverseRotate(const Matrix4x4f& m, const Vector3f& v)
{
    // Each component is the dot product of v with one column of m. That undoes the rotation only
    // while the columns are unit length and perpendicular; a scale in the view would carry through
    // to the result.
    return Vector3f(m.Get(0, 0) * v.x + m.Get(1, 0) * v.y + m.Get(2, 0) * v.z,
                    m.Get(0, 1) * v.x + m.Get(1, 1) * v.y + m.Get(2, 1) * v.z,
                    m.Get(0, 2) * v.x + m.Get(1, 2) * v.y + m.Get(2, 2) * v.z);
}

struct SheetCorners
{
    Vector2f uv[4];
    Vector4f tangent[4];
};

// The corners' UVs in corner order (0, 1), (1, 1), (1, 0), (0, 0) of the
// tile, and the next tile's in the tangent with the blend.
void SheetFor(const ParticleQuadParams& p, const float* frames, size_t i, SheetCorners& out)
{
    static const float kCornerU[4] = {0.0f, 1.0f, 1.0f, 0.0f};
    static const float kCornerV[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    // Without sheet animation the quad shows the whole texture, and a blend of 0 gives the second
    // UV no weight.
    if (!frames)
    {
        for (int k = 0; k < 4; ++k)
        {
            out.uv[k] = Vector2f(kCornerU[k], kCornerV[k]);
            out.tangent[k] = Vector4f(kCornerU[k], kCornerV[k], 0.0f, 0.0f);
        }
        return;
    }
    // Frames of damaged particles (NaN ages from scripts) are held to the
    // sheet before the tile is taken: the conversion to int must stay defined.
    float f = frames[i] * p.totalTiles;
    // Written as a negated test so that NaN, which fails every comparison, lands here with the
    // negatives and becomes 0.
    if (!(f >= 0.0f))
        f = 0.0f;
    else if (f > p.totalTiles)
        f = p.totalTiles;
    // In 64 bits: a stored sheet may have more tiles than an int counts.
    const int64_t tile = int64_t(f);
    // With a 4 x 4 sheet and a frame of 0.35, f is 5.6: tile 5 is drawn with a blend of 0.6
    // towards tile 6.
    const float blend = f - float(tile);
    // Tiles count left to right from the top row, while v grows upwards, so rows are subtracted.
    // In a 4 x 4 sheet tile 5 is column 1, row 1, which gives u = 0.25 and v = 0.75 - 0.25 = 0.5.
    // tilesX must not be 0, as it divides an integer.
    const auto corner = [&](int64_t index, float& u, float& v) {
        const int64_t column = index % p.tilesX;
        const int64_t row = index / p.tilesX;
        u = float(column) * p.invTilesX;
        v = (1.0f - p.invTilesY) - float(row) * p.invTilesY;
    };
    float fu, fv, nu, nv;
    corner(tile, fu, fv);
    corner(tile + 1, nu, nv);
    for (int k = 0; k < 4; ++k)
    {
        const float du = kCornerU[k] * p.invTilesX, dv = kCornerV[k] * p.invTilesY;
        out.uv[k] = Vector2f(fu + du, fv + dv);
        out.tangent[k] = Vector4f(nu + du, nv + dv, blend, 0.0f);
    }
}
} // namespace

void GetBillboardAxes(const ParticleQuadParams& params, Vector3f& a, Vector3f& b)
{
    if (params.renderMode == 2)
    {
        a = Vector3f(-1.0f, 0.0f, 0.0f);
        b = Vector3f(0.0f, 0.0f, 1.0f);
    }
    else
    {
        b = Vector3f(0.0f, 1.0f, 0.0f);
        // With y left at 0 the vector is perpendicular to the upright axis b, so the quad stands
        // vertically however the camera pitches. If both entries are 0 there is no direction to
        // normalise and the world x axis stands in.
        const Vector3f flat(params.view.m_Data[10], 0.0f, -params.view.m_Data[8]);
        const float length = Magnitude(flat);
        a = length > 0.0f ? flat / length : Vector3f(1.0f, 0.0f, 0.0f);
    }
    // Both axes were chosen in world space; the corners are built in view space.
    a = Rotate(params.view, a);
    b = Rotate(params.view, b);
}

void WriteParticleQuads(const ParticleQuadParams& p, const ParticleSystemParticles& ps, const PackedColorRGBA* colors,
                        const float* sizes, const float* frames, size_t from, size_t to, ParticleQuadVertex* out)
{
    const int mode = p.renderMode;
    Vector3f axisA(1.0f, 0.0f, 0.0f), axisB(0.0f, 1.0f, 0.0f), facing(0.0f, 0.0f, 1.0f);
    if (mode == 2 || mode == 3)
    {
        GetBillboardAxes(p, axisA, axisB);
        const Vector3f n = Cross(axisA, axisB);
        const float length = Magnitude(n);
        facing = length > 0.0f ? n / length : Vector3f(0.0f, 0.0f, 1.0f);
    }
    // normalDirection 1 gives 90 degrees (sine 1, cosine 0), so only the facing part remains; 0
    // gives the corner direction alone; 0.5 mixes both at about 0.707.
    const float angle = p.normalDirection * 90.0f * kDegToRad;
    const float bendFacing = std::sin(angle);
    // Mode 0's corner directions have length sqrt(2), those of modes 1 to 3 length 1. The factor
    // evens this out, so that the bend is equally strong in each.
    const float bendCorner = std::cos(angle) * (mode == 0 ? 0.7071067690849304f : 1.0f);
    // Normals are written in world space, although the positions beside them are in view space.
    const Vector3f facingWorld = InverseRotate(p.view, facing) * bendFacing;
    // The view axes in world space, scaled by the corner bend: a corner
    // direction turns back into the world as their weighted sum.
    const Vector3f ex = InverseRotate(p.view, Vector3f(1.0f, 0.0f, 0.0f)) * bendCorner;
    const Vector3f ey = InverseRotate(p.view, Vector3f(0.0f, 1.0f, 0.0f)) * bendCorner;
    const Vector3f ez = InverseRotate(p.view, Vector3f(0.0f, 0.0f, 1.0f)) * bendCorner;
    const auto normalOf = [&](const Vector3f& d) { return facingWorld + ex * d.x + ey * d.y + ez * d.z; };
    SheetCorners fixedSheet;
    if (!frames)
        SheetFor(p, nullptr, 0, fixedSheet);

    for (size_t i = from; i < to; ++i, out += 4)
    {
        const Vector3f c = p.toView.MultiplyPoint3(ps.position[i]);
        // The cap is linear in view depth: a slope of -0.5, an offset of 0 and z = -10 limit the
        // size to 5, so a particle of size 8 is drawn at 5. The default slope and offset leave
        // ordinary sizes alone.
        const float limit = c.z * p.sizeSlope + p.sizeOffset;
        const float size = sizes[i] < limit ? sizes[i] : limit;
        const float h = size * 0.5f;
        Vector3f corners[4], directions[4];
        if (mode == 1)
        {
            // Velocities are turned from simulation into view space before the subtraction,
            // because the camera's velocity is already in view space.
            Vector3f v = Rotate(p.toView, ps.velocity[i] + ps.animatedVelocity[i]) - p.cameraVelocity * p.cameraVelocityScale;
            Vector3f tail = c;
            Vector3f side(1.0f, 0.0f, 0.0f);
            const float speedSquared = SqrMagnitude(v);
            // A nearly still particle has no usable direction and would divide by almost 0. Its
            // tail stays on its centre, so the quad has no area.
            if (speedSquared > 1e-05f)
            {
                // A multiplier for v, not a distance. At speed 4, size 1, velocityScale 0.1 and
                // lengthScale 2 it is 0.1 + 2 / 4 = 0.6, which puts the tail 2.4 behind: 0.4 from
                // the speed and 2 from the size.
                const float length = p.velocityScale + p.lengthScale * size / std::sqrt(speedSquared);
                tail = c - v * length;
                // The eye is the view-space origin, so this cross product is perpendicular to the
                // plane holding the eye and the streak. Its x and y give the width direction
                // across the screen; they vanish when the streak points straight at the eye, hence
                // the fallback.
                const Vector3f across = Cross(tail, c);
                const float flat = std::sqrt(across.x * across.x + across.y * across.y);
                side = flat > 0.0f ? Vector3f(across.x / flat, across.y / flat, 0.0f) : Vector3f(1.0f, 0.0f, 0.0f);
            }
            const Vector3f s = side * h;
            corners[0] = c + s;
            corners[1] = tail + s;
            corners[2] = tail - s;
            corners[3] = c - s;
            directions[0] = directions[1] = side;
            directions[2] = directions[3] = -side;
        }
        else if (mode == 2 || mode == 3)
        {
            // The added quarter of pi points the first direction at a corner instead of at the
            // middle of an edge. The directions are unit length, so h is the distance from centre
            // to corner here.
            const float t = ps.rotation[i] + 0.7853981852531433f;
            const float ct = std::cos(t), st = std::sin(t);
            const Vector3f d1 = axisA * ct + axisB * st;
            // d1 turned a further 90 degrees from axisA towards axisB; the other two corners are
            // the opposites of these.
            const Vector3f d2 = axisB * ct - axisA * st;
            directions[0] = d1;
            directions[1] = d2;
            directions[2] = -d1;
            directions[3] = -d2;
            for (int k = 0; k < 4; ++k)
                corners[k] = c + directions[k] * h;
        }
        else
        {
            // At rotation 0 the directions are (-1, 1), (1, 1), (1, -1) and (-1, -1), the order of
            // the sheet's corner UVs. Each coordinate is h from the centre, so the side equals the
            // size. A positive rotation turns the quad clockwise with x right and y up.
            const float sn = std::sin(ps.rotation[i]), cs = std::cos(ps.rotation[i]);
            directions[0] = Vector3f(sn - cs, sn + cs, 0.0f);
            directions[1] = Vector3f(cs + sn, cs - sn, 0.0f);
            directions[2] = -directions[0];
            directions[3] = -directions[1];
            for (int k = 0; k < 4; ++k)
                corners[k] = c + directions[k] * h;
        }
        SheetCorners animated;
        if (frames)
            SheetFor(p, frames, i, animated);
        const SheetCorners& sheet = frames ? animated : fixedSheet;
        for (int k = 0; k < 4; ++k)
        {
            ParticleQuadVertex& vertex = out[k];
            vertex.position = corners[k];
            vertex.normal = normalOf(directions[k]);
            vertex.color = colors[i];
            vertex.uv = sheet.uv[k];
            vertex.tangent = sheet.tangent[k];
        }
    }
}

// --- Meshes ---------------------------------------------------------------------------------------

int ParticleMeshVertexFloats(int channels)
{
    // The colour takes a single float slot for its four bytes. The totals are 6, 9 and 13 floats,
    // and must match what WriteParticleMeshes puts out.
    return 3 + (channels >= kParticleMeshNormals ? 3 : 0) + 1 + 2 + (channels >= kParticleMeshNormalsAndTangents ? 4 : 0);
}

int ChooseParticleMesh(uint32_t randomSeed, int count)
{
    const float r = ParticleRandom(randomSeed, kParticleRandomMesh);
    // The range 0 to 1 is split into equal parts: with 4 meshes, 0.6 picks mesh 2. A value on a
    // boundary goes to the lower mesh, as 0.5 with 2 meshes picks mesh 0.
    for (int k = 0; k < count; ++k)
        if (float(k) / float(count) <= r && r <= float(k + 1) / float(count))
            return k;
    return 0;
}

size_t PlanParticleMeshChunk(const ParticleSystemParticles& ps, const ParticleMeshSource* meshes, int meshCount,
                             size_t from, size_t to, int& vertexTotal, int& indexTotal)
{
    vertexTotal = 0;
    indexTotal = 0;
    size_t i = from;
    for (; i < to; ++i)
    {
        const ParticleMeshSource& mesh = meshes[ChooseParticleMesh(ps.randomSeed[i], meshCount)];
        // Tested before the fit below: an oversized mesh would otherwise end an empty chunk at its
        // own start, and a caller looping over chunks would never advance.
        if (mesh.vertexCount > kMaxParticleMeshChunkVertices || mesh.indexCount > kMaxParticleMeshChunkIndices)
            continue; // draws nothing, in any chunk
        // The particle that does not fit is left uncounted and starts the next chunk. With meshes
        // of 30000 vertices, two join (60000) and the third ends the chunk.
        if (vertexTotal + mesh.vertexCount > kMaxParticleMeshChunkVertices ||
            indexTotal + mesh.indexCount > kMaxParticleMeshChunkIndices)
            break;
        vertexTotal += mesh.vertexCount;
        indexTotal += mesh.indexCount;
    }
    return i;
}

void WriteParticleMeshes(const ParticleSystemParticles& ps, const PackedColorRGBA* colors, const float* sizes,
                         const ParticleMeshSource* meshes, int meshCount, int channels, size_t from, size_t end,
                         void* vertices, uint16_t* indices)
{
    const bool normals = channels >= kParticleMeshNormals;
    const bool tangents = channels >= kParticleMeshNormalsAndTangents;
    float* out = static_cast<float*>(vertices);
    int base = 0;
    for (size_t i = from; i < end; ++i)
    {
        const ParticleMeshSource& mesh = meshes[ChooseParticleMesh(ps.randomSeed[i], meshCount)];
        // These particles are missing from the planned totals, so writing them would overrun
        // buffers sized by those totals.
        if (mesh.vertexCount > kMaxParticleMeshChunkVertices || mesh.indexCount > kMaxParticleMeshChunkIndices)
            continue;
        Vector3f axis = ps.usesAxisOfRotation ? ps.axisOfRotation[i] : Vector3f(0.0f, 1.0f, 0.0f);
        const float axisLength = Magnitude(axis);
        // The quaternion below is a pure rotation only for a unit axis; a zero axis falls back to
        // upright.
        axis = axisLength > 0.0f ? axis / axisLength : Vector3f(0.0f, 1.0f, 0.0f);
        const float half = ps.rotation[i] * 0.5f;
        const float s = std::sin(half);
        const Quaternionf q(axis.x * s, axis.y * s, axis.z * s, std::cos(half));
        Matrix3x3f rotation;
        QuaternionToMatrix3x3(q, rotation);
        const float size = sizes[i];
        const Vector3f position = ps.position[i];
        const PackedColorRGBA tint = colors[i];
        for (int v = 0; v < mesh.vertexCount; ++v)
        {
            const Vector3f p = rotation.MultiplyVector3(mesh.positions[v]) * size + position;
            *out++ = p.x;
            *out++ = p.y;
            *out++ = p.z;
            if (normals)
            {
                // A missing channel still writes its floats, since every vertex of the chunk must
                // have the same stride.
                const Vector3f n = mesh.normals ? rotation.MultiplyVector3(mesh.normals[v]) : Vector3f::zero;
                *out++ = n.x;
                *out++ = n.y;
                *out++ = n.z;
            }
            const PackedColorRGBA meshColor = mesh.colors ? mesh.colors[v] : PackedColorRGBA(255, 255, 255, 255);
            const PackedColorRGBA color = MultiplyPackedColors(tint, meshColor);
            // The colour's bytes are copied as they are; assigning it as a number would convert it
            // to a different bit pattern.
            std::memcpy(out++, &color, sizeof(color));
            const Vector2f uv = mesh.uvs ? mesh.uvs[v] : Vector2f(0.0f, 0.0f);
            *out++ = uv.x;
            *out++ = uv.y;
            if (tangents)
            {
                const Vector4f t = mesh.tangents ? mesh.tangents[v] : Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
                // Only the direction turns with the particle; w is passed on unchanged.
                const Vector3f r = rotation.MultiplyVector3(Vector3f(t.x, t.y, t.z));
                *out++ = r.x;
                *out++ = r.y;
                *out++ = r.z;
                *out++ = t.w;
            }
        }
        // Mesh indices start at 0 for each copy, so they are shifted past the vertices already
        // written: after a 24-vertex mesh, index 3 becomes 27. The chunk's vertex limit keeps the
        // sum within 16 bits.
        for (int k = 0; k < mesh.indexCount; ++k)
            *indices++ = uint16_t(mesh.indices[k] + base);
        base += mesh.vertexCount;
    }
}
