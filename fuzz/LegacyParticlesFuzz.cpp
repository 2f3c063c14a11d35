// The older particle components on arbitrary input. The first byte chooses:
// bit 7 clear, a mesh made from the bytes through the editing calls (any
// vertex count, topology and index count, indices set unchecked: odd
// counts, short or degenerate strips and indices past the vertices come
// through) handed to a mesh emitter that emits by vertex, systematically and
// by triangle; bit 7 set, the rest read as a stored ellipsoid emitter, mesh
// emitter, animator or world collider (bits 0-1), or with bit 3 a stored
// particle renderer, in either byte order (bit 2), and then stepped (the
// renderer corrected, its tiles built and its particles' quads written).
// Particles stay within the cap and the heaps whole.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/Memory/DualThreadAllocator.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Particles/Legacy/LegacyEmitters.h"
#include "Runtime/Particles/Legacy/LegacyParticleGeometry.h"
#include "Runtime/Particles/Legacy/ParticleAnimator.h"
#include "Runtime/Particles/Legacy/ParticleRenderer.h"
#include "Runtime/Particles/Legacy/WorldParticleCollider.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"
#include "fuzz/FuzzSupport.h"

namespace
{
struct LegacyStartup : GameObjectClassStartup
{
    void RegisterClassOwners() override
    {
        GameObjectClassStartup::RegisterClassOwners();
        RegisterMeshClass();
        RegisterLegacyParticleClasses();
    }
};

class Input
{
public:
    Input(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    uint8_t U8() { return m_At < m_Size ? m_Data[m_At++] : 0; }
    uint16_t U16()
    {
        const uint16_t low = U8();
        return uint16_t(low | uint16_t(U8()) << 8);
    }
    float F32()
    {
        uint32_t bits = 0;
        for (int i = 0; i < 4; ++i)
            bits |= uint32_t(U8()) << (8 * i);
        float value;
        std::memcpy(&value, &bits, 4);
        return value;
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_At = 0;
};

Object* Produce(ClassID id)
{
    Object* object = Object::Produce(id, 0, kMemBaseObject, kCreateObjectDefault);
    object->Reset();
    return object;
}

void CheckHeaps()
{
    for (int i = 0; i < GetMemoryManager().GetFamilyCount(); ++i)
        FUZZ_CHECK(GetMemoryManager().GetFamily(i)->CheckIntegrity());
}

void EmitOnMesh(Input& in)
{
    Mesh* mesh = CreateMeshFromCode();
    const uint32_t vertexCount = in.U8();
    const uint8_t flags = in.U8();
    const int topology = in.U8() % 8;
    const uint16_t indexCount = in.U8();
    std::vector<uint16_t> indices(indexCount);
    for (uint16_t& index : indices)
        index = uint16_t(in.U8() % 300);
    std::vector<Vector3f> positions(vertexCount);
    for (Vector3f& p : positions)
        p = Vector3f(in.F32(), in.F32(), in.F32());
    if (vertexCount > 0)
        mesh->SetVertices(positions.data(), positions.size());
    if ((flags & 1) && vertexCount > 0)
        mesh->SetNormals(positions.data(), positions.size());
    if (!(flags & 8))
        mesh->SetIndicesInternal(indices.data(), unsigned(indices.size()), 0, topology, kSetIndices16Bit);

    auto* emitter = static_cast<MeshParticleEmitter*>(Produce(ClassID::MeshParticleEmitter));
    emitter->SetMesh(mesh);
    emitter->minNormalVelocity = in.F32();
    emitter->maxNormalVelocity = in.F32();
    for (int pass = 0; pass < 3; ++pass)
    {
        emitter->systematic = pass == 1;
        emitter->interpolateTriangles = pass == 2;
        emitter->EmitFromScript(int(in.U8()));
        FUZZ_CHECK(emitter->GetParticles().size() <= size_t(ParticleEmitter::kMaxParticles));
    }
    Object::Delete(emitter);
    Object::DestroyByInstanceID(mesh->GetInstanceID());
}

// The renderer's corrected settings drive the quads of a few particles of
// every life stage; the tile table comes from its stored counts.
void ReadStoredRenderer(uint8_t mode, const uint8_t* data, size_t size)
{
    auto* renderer = static_cast<ParticleRenderer*>(Produce(ClassID::ParticleRenderer));
    const std::vector<UInt8> bytes(data, data + size);
    if (mode & 4)
        ReadFromBytes<true>(bytes, *renderer);
    else
        ReadFromBytes<false>(bytes, *renderer);
    renderer->CheckConsistency();
    // A table is 16 bytes a tile, up to 2 GB of them, more than the fuzzer's
    // memory limit: counts of more than a million tiles stop here (the
    // geometry test covers the refusal of tables past 2 GB).
    if (int64_t(renderer->GetUVAnimationXTile()) * renderer->GetUVAnimationYTile() > (int64_t(1) << 20))
    {
        Object::Delete(renderer);
        return;
    }
    renderer->BuildUVTiles();
    const std::vector<Rectf>& tiles = renderer->GetUVTiles();
    FUZZ_CHECK(tiles.size() == size_t(renderer->GetUVAnimationXTile()) * size_t(renderer->GetUVAnimationYTile()) ||
               tiles.empty());
    LegacyParticleArray particles(kMemParticles);
    for (int i = 0; i < 6; ++i)
    {
        LegacyParticle p {};
        p.position = Vector3f(float(i), 0.0f, -5.0f);
        p.velocity = Vector3f(0.0f, float(i % 3) - 1.0f, 0.0f);
        p.size = 1.0f;
        p.rotation = i == 5 ? 1.0f : 0.0f;
        p.energy = float(i) - 1.0f;
        p.startEnergy = float(i % 4) - 1.0f;
        particles.push_back(p);
    }
    LegacyQuadSettings settings;
    settings.mode = renderer->GetRenderMode();
    settings.lengthScale = renderer->GetLengthScale();
    settings.velocityScale = renderer->GetVelocityScale();
    settings.cameraVelocityScale = renderer->GetCameraVelocityScale();
    settings.limitScale = renderer->GetMaxParticleSize();
    settings.tiles = tiles.empty() ? nullptr : tiles.data();
    settings.tileCount = int(tiles.size());
    settings.cycles = renderer->GetUVAnimationCycles();
    std::vector<LegacyParticleVertex> vertices(4 * particles.size());
    BuildLegacyParticleQuads(particles, settings, vertices.data());
    Object::Delete(renderer);
}

void ReadStored(uint8_t mode, const uint8_t* data, size_t size)
{
    if (mode & 8)
    {
        ReadStoredRenderer(mode, data, size);
        return;
    }
    static const ClassID kClasses[4] = {ClassID::EllipsoidParticleEmitter, ClassID::MeshParticleEmitter,
                                        ClassID::ParticleAnimator, ClassID::WorldParticleCollider};
    Object* object = Produce(kClasses[mode & 3]);
    const std::vector<UInt8> bytes(data, data + size);
    if (mode & 4)
        ReadFromBytes<true>(bytes, *object);
    else
        ReadFromBytes<false>(bytes, *object);
    LegacyParticleArray particles(kMemParticles);
    PrivateParticleInfo info;
    if (auto* emitter = dynamic_cast<ParticleEmitter*>(object))
    {
        emitter->EmitFromScript(64);
        FUZZ_CHECK(emitter->GetParticles().size() <= 64u);
    }
    else if (auto* animator = dynamic_cast<ParticleAnimator*>(object))
    {
        for (int i = 0; i < 8; ++i)
        {
            LegacyParticle p {};
            p.energy = float(i) - 2.0f;
            p.startEnergy = float(i % 3) - 1.0f;
            particles.push_back(p);
        }
        animator->Update(particles, info, 0.02f);
        FUZZ_CHECK(particles.size() <= 8u);
    }
    else if (auto* collider = static_cast<WorldParticleCollider*>(object))
    {
        collider->Update(particles, info, 0.02f);
    }
    Object::Delete(object);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    LegacyStartup startup;
    RunClassStartup(startup);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    if (mode & 0x80)
        ReadStored(mode, data + 1, size - 1);
    else
    {
        Input in(data + 1, size - 1);
        EmitOnMesh(in);
    }
    CheckHeaps();
    return 0;
}
