/*
 * Places newly emitted particles on an ellipsoid shell or on a mesh and gives them their starting
 * velocity. Both SetupParticles methods work on the array from firstIndex to its end: the common
 * start sets up the particle, an offset in the emitter's space is turned and added to the
 * position, the velocity is built up, and FinishParticle runs before the bounds grow. The mesh
 * variant first lets DescribeMesh check the mesh, so the loop can read vertices and indices
 * without further checks. Random numbers come from one generator per class, so the order of the
 * draws is part of the result.
 */
#include "Runtime/Particles/Legacy/LegacyEmitters.h"

#include <cmath>
#include <cstring>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Math/VectorFunctions.h"
#include "Runtime/Interfaces/TimeInterface.h"
#include "Runtime/Meshes/Mesh.h"

namespace
{
// Copies the bytes instead of casting the pointer, so the channel need not be aligned for
// Vector3f. The index is not checked here: callers keep it below vertexCount.
Vector3f ReadMeshVector(const StridedData& channel, uint32_t index)
{
    Vector3f v;
    std::memcpy(&v, channel.At(index), sizeof(v));
    return v;
}

// What the mesh emitter reads of its mesh: usable only when every read it
// makes stays inside the mesh's arrays.
struct MeshSource
{
    bool usable = false;
    uint32_t vertexCount = 0;
    StridedData positions;
    StridedData normals;
    // Points into the mesh's own index buffer, so a MeshSource must not outlive that buffer or a
    // change to it.
    const uint8_t* indices = nullptr;
    uint32_t indexCount = 0;
    int topology = kTopologyTriangles;
    bool hasStripTriangle = false;

    // Indices are 16 bits wide and i counts from the start of submesh 0. The byte offset is
    // computed in size_t so that doubling a large i cannot wrap.
    uint32_t Index(uint32_t i) const
    {
        uint16_t v;
        std::memcpy(&v, indices + 2 * size_t(i), 2);
        return v;
    }
    // Strip triangle i is made of the three indices ending at i, so i must be at least 2. Indices
    // 4, 5, 5 repeat a vertex and span no area.
    bool StripDegenerate(uint32_t i) const
    {
        const uint32_t a = Index(i - 2), b = Index(i - 1), c = Index(i);
        return a == b || b == c || a == c;
    }
};

// Only submesh 0 supplies indices, while vertexCount covers the whole mesh, so the vertex modes
// can reach vertices that submesh 0 does not use. Each early return hands back a source whose
// usable flag is still false. Missing normals do not make a mesh unusable.
MeshSource DescribeMesh(Mesh* mesh)
{
    MeshSource source;
    if (!mesh || mesh->GetSubMeshCount() < 1)
        return source;
    const SubMesh& sub = mesh->GetSubMesh(0);
    source.vertexCount = mesh->GetVertexCount();
    source.positions = mesh->GetVertexBegin();
    source.normals = mesh->GetNormalBegin();
    source.topology = sub.topology;
    const dynamic_array<UInt8>& buffer = mesh->GetIndexBuffer();
    // The end of the index range is computed in 64 bits, so large stored values cannot wrap round
    // and pass the test. A start at byte 4 with 6 indices needs a buffer of at least 16 bytes.
    if (sub.indexCount == 0 || source.vertexCount == 0 || !source.positions.pointer ||
        uint64_t(sub.firstByte) + 2ull * sub.indexCount > buffer.size())
        return source;
    source.indices = buffer.data() + sub.firstByte;
    source.indexCount = sub.indexCount;
    // An index past the vertices would be read from outside the vertex data.
    for (uint32_t i = 0; i < source.indexCount; ++i)
        if (source.Index(i) >= source.vertexCount)
            return source;
    // One triangle with area is enough, so the scan stops there. The redraw loop in SetupParticles
    // relies on this: without such a triangle it would never end.
    if (source.topology == kTopologyTriangleStrip)
        for (uint32_t i = 2; i < source.indexCount && !source.hasStripTriangle; ++i)
            source.hasStripTriangle = !source.StripDegenerate(i);
    source.usable = true;
    // Triangles that cannot be formed (fewer than three indices, or a strip
    // of degenerate triangles only) leave the mesh without usable triangles.
    if (source.topology == kTopologyTriangles && source.indexCount < 3)
        source.usable = false;
    if (source.topology == kTopologyTriangleStrip && !source.hasStripTriangle)
        source.usable = false;
    return source;
}
} // namespace

EllipsoidParticleEmitter::EllipsoidParticleEmitter(MemoryLabel label, ObjectCreationMode creationMode)
    : ParticleEmitter(label, creationMode)
{
}

template <class TransferFunction>
void EllipsoidParticleEmitter::Transfer(TransferFunction& transfer)
{
    // The reading and writing transfers share this one function, so the order of the calls is the
    // field order for both.
    ParticleEmitter::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(ellipsoid, "m_Ellipsoid", TransferMetaFlags(0x800));
    transfer.Transfer(minEmitterRange, "m_MinEmitterRange");
}

KAVIO_INSTANTIATE_TRANSFER(EllipsoidParticleEmitter)
KAVIO_DEFINE_TRANSFER_REDIRECTS(EllipsoidParticleEmitter)

void EllipsoidParticleEmitter::SetupParticles(LegacyParticleArray& particles, const Vector3f& baseVelocity,
                                              const Matrix3x3f& R, int firstIndex)
{
    const float deltaTime = GetTimeInterface().GetDeltaTime();
    XorshiftRandom& random = LegacyRandom::Ellipsoid();
    // Entries before firstIndex are particles that already exist and stay untouched.
    for (size_t i = size_t(firstIndex); i < particles.size(); ++i)
    {
        LegacyParticle& p = particles[i];
        StartParticle(random, p, baseVelocity, deltaTime);
        // The point stays in the emitter's unrotated space because the tangent directions below
        // are derived from it; R is applied to each result separately. It is drawn before the
        // random velocity, and swapping the two would change both.
        const Vector3f shape = LegacyRandom::PointInsideEllipsoid(random, ellipsoid, minEmitterRange);
        p.position += R.MultiplyVector3(shape);
        p.velocity = baseVelocity + R.MultiplyVector3(Scale(LegacyRandom::PointInsideUnitSphere(random), rndVelocity));
        // Lies in the horizontal plane at a right angle to shape: a shape of (1, 0, 0) gives (0,
        // 0, -1). A tangentVelocity.x therefore swirls particles about the emitter's local y axis.
        const Vector3f a = NormalizeSafeVector3f(Vector3f(shape.z, 0.0f, -shape.x));
        const Vector3f b = NormalizeSafeVector3f(Vector3f(shape.x, 0.0f, -shape.y));
        // Points from the centre out through the particle, so a positive tangentVelocity.z pushes
        // it outwards.
        const Vector3f c = NormalizeSafeVector3f(shape);
        p.velocity += R.MultiplyVector3(a * tangentVelocity.x);
        p.velocity += R.MultiplyVector3(b * tangentVelocity.y);
        p.velocity += R.MultiplyVector3(c * tangentVelocity.z);
        FinishParticle(random, p);
        GetPrivateInfo().aabb.Encapsulate(p.position);
    }
}

MeshParticleEmitter::MeshParticleEmitter(MemoryLabel label, ObjectCreationMode creationMode)
    : ParticleEmitter(label, creationMode)
{
}

template <class TransferFunction>
void MeshParticleEmitter::Transfer(TransferFunction& transfer)
{
    ParticleEmitter::Transfer(transfer);
    transfer.Transfer(interpolateTriangles, "m_InterpolateTriangles");
    transfer.Transfer(systematic, "m_Systematic");
    transfer.Align();
    transfer.Transfer(minNormalVelocity, "m_MinNormalVelocity");
    transfer.Transfer(maxNormalVelocity, "m_MaxNormalVelocity");
    transfer.Transfer(m_Mesh, "m_Mesh");
}

KAVIO_INSTANTIATE_TRANSFER(MeshParticleEmitter)
KAVIO_DEFINE_TRANSFER_REDIRECTS(MeshParticleEmitter)

void MeshParticleEmitter::Reset()
{
    // m_NextVertex is not touched either, so a systematic emitter continues from the vertex it had
    // reached.
    ParticleEmitter::Reset();
    interpolateTriangles = false;
    systematic = false;
    minNormalVelocity = 0.0f;
    maxNormalVelocity = 0.0f;
}

void MeshParticleEmitter::SetMesh(Mesh* mesh)
{
    // The vertex cursor is kept; SetupParticles restarts it if it lies outside the new mesh.
    m_Mesh = mesh;
}

Mesh* MeshParticleEmitter::GetMesh() const
{
    return static_cast<Mesh*>(m_Mesh);
}

void MeshParticleEmitter::SetupParticles(LegacyParticleArray& particles, const Vector3f& baseVelocity,
                                         const Matrix3x3f& R, int firstIndex)
{
    const float deltaTime = GetTimeInterface().GetDeltaTime();
    XorshiftRandom& random = LegacyRandom::MeshEmitter();

    Matrix4x4f scale4;
    scale4.SetIdentity();
    Kavio::GameObject* go = GetGameObjectPtr();
    if (Transform* transform = go ? go->QueryTransform() : nullptr)
        transform->GetWorldScaleMatrix(scale4);
    // Scale applies first, then rotation. Normals need the inverse transpose to stay perpendicular
    // under uneven scale: with scale (2, 1, 1) a normal (1, 1, 0) becomes (0.5, 1, 0) before
    // rotation, which is why it is normalised again below.
    const Matrix3x3f M = R * Matrix3x3f(scale4);
    Matrix3x3f N = M;
    N.InvertTranspose();

    // Done once per call because the check walks the whole index range of submesh 0.
    const MeshSource mesh = DescribeMesh(static_cast<Mesh*>(m_Mesh));
    const bool hasNormals = mesh.usable && mesh.normals.pointer != nullptr;
    // Another topology cannot be interpolated: the new particles stay as
    // created (zero energy, removed by the animator in the same frame).
    if (mesh.usable && !systematic && interpolateTriangles && mesh.topology != kTopologyTriangles &&
        mesh.topology != kTopologyTriangleStrip)
        return;

    for (size_t i = size_t(firstIndex); i < particles.size(); ++i)
    {
        LegacyParticle& p = particles[i];
        Vector3f v(0.0f, 0.0f, 0.0f), n(0.0f, 0.0f, 0.0f);
        // With no usable mesh, v and n stay zero, so particles still appear, at the emitter and
        // without a push along a normal.
        if (!mesh.usable)
        {
            StartParticle(random, p, baseVelocity, deltaTime);
        }
        else if (systematic)
        {
            StartParticle(random, p, baseVelocity, deltaTime);
            // The cursor outlives the call, and the mesh may have changed since: a cursor of 10 on
            // a mesh of 4 vertices restarts at 0.
            if (uint32_t(m_NextVertex) >= mesh.vertexCount || m_NextVertex < 0)
                m_NextVertex = 0;
            v = ReadMeshVector(mesh.positions, uint32_t(m_NextVertex));
            if (hasNormals)
                n = ReadMeshVector(mesh.normals, uint32_t(m_NextVertex));
            if (uint32_t(++m_NextVertex) >= mesh.vertexCount)
                m_NextVertex = 0;
        }
        else if (interpolateTriangles)
        {
            uint32_t a = 0, b = 0, c = 0;
            if (mesh.topology == kTopologyTriangles)
            {
                // The triangle is drawn between the energy and the position, so the start is
                // spelled out here; calling StartParticle would shift the random sequence.
                InitParticleEnergy(random, p, deltaTime);
                // The upper end is exclusive and leftover indices are ignored: 7 indices give 2
                // triangles, so t is 0 or 1.
                const uint32_t t = uint32_t(LegacyRandom::Range(random, 0, int(mesh.indexCount / 3)));
                // The common start's remaining steps.
                p.position = GetPrevEmitterPos();
                // Two separate draws spread the particles over the frame: one for the time
                // travelled at baseVelocity, one for the place between the previous and the
                // current emitter position.
                p.position += baseVelocity * ((1.0f - LegacyRandom::Unit(random)) * deltaTime);
                p.position += (GetEmitterPos() - GetPrevEmitterPos()) * LegacyRandom::Unit(random);
                a = mesh.Index(3 * t);
                b = mesh.Index(3 * t + 1);
                c = mesh.Index(3 * t + 2);
            }
            else
            {
                StartParticle(random, p, baseVelocity, deltaTime);
                const int count = int(mesh.indexCount);
                // k names the last index of a strip triangle, so it starts at 2 to keep k - 2 in
                // range.
                uint32_t k = uint32_t(LegacyRandom::Range(random, 2, count));
                // A degenerate hit causes a new draw, then steps forward to the next triangle with
                // area. For the strip 0, 1, 2, 2, 3 only k = 2 will do: a redraw of 3 steps to 4,
                // the last index, fails the outer test there and draws again.
                while (mesh.StripDegenerate(k))
                {
                    k = uint32_t(LegacyRandom::Range(random, 2, count));
                    // Stepping stops at the last index: the triangle there
                    // is tested, never one past the end.
                    while (k + 1 < mesh.indexCount && mesh.StripDegenerate(k))
                        ++k;
                }
                a = mesh.Index(k - 2);
                b = mesh.Index(k - 1);
                c = mesh.Index(k);
            }
            // The weights add up to 1, so the point lies inside the triangle; the normal is
            // blended with the same weights.
            const Vector3f w = LegacyRandom::BarycentricCoord(random);
            v = ReadMeshVector(mesh.positions, a) * w.x + ReadMeshVector(mesh.positions, b) * w.y +
                ReadMeshVector(mesh.positions, c) * w.z;
            if (hasNormals)
                n = ReadMeshVector(mesh.normals, a) * w.x + ReadMeshVector(mesh.normals, b) * w.y +
                    ReadMeshVector(mesh.normals, c) * w.z;
        }
        else
        {
            // The vertex is drawn before the common start here, and this order fixes which random
            // values each of them receives.
            const uint32_t vertex = uint32_t(LegacyRandom::Range(random, 0, int(mesh.vertexCount)));
            StartParticle(random, p, baseVelocity, deltaTime);
            v = ReadMeshVector(mesh.positions, vertex);
            if (hasNormals)
                n = ReadMeshVector(mesh.normals, vertex);
        }
        p.position += M.MultiplyVector3(v);
        const Vector3f turned = N.MultiplyVector3(n);
        const float length = Magnitude(turned);
        // Without normals the length is zero, and the test then avoids a division by zero and
        // drops the push.
        const Vector3f normal = length > 0.0f ? turned / length : Vector3f(0.0f, 0.0f, 0.0f);
        // Drawn even when there is no normal, so the sequence does not depend on the mesh having
        // them. With r = 0.25, a minimum of 1 and a maximum of 5 the speed is 0.75 * 5 + 0.25 * 1
        // = 4.
        const float r = LegacyRandom::Unit(random);
        p.velocity = baseVelocity + normal * ((1.0f - r) * maxNormalVelocity + r * minNormalVelocity);
        // Uses R rather than M, so the transform's scale does not stretch the random velocity.
        p.velocity += R.MultiplyVector3(Scale(LegacyRandom::PointInsideUnitSphere(random), rndVelocity));
        FinishParticle(random, p);
        GetPrivateInfo().aabb.Encapsulate(p.position);
    }
}
