#pragma once

// A terrain's elevation: a square grid of 16-bit samples (0 .. 32766 for the
// normalized heights 0 .. 1), the world size of a sample step and of the full
// height, and per patch of the level-of-detail quad tree the largest height
// error the patch makes when drawn at its own level and its lowest and
// highest vertex. Patches are numbered level by level from the finest (level
// 0), row by row with x fastest, the root patch last; the patch renderer
// numbers its nodes the same way. The heightmap also feeds the physics kit
// the height field the terrain colliders stand on. Main thread only.

#include <cstdint>
#include <vector>

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Memory/List.h"
#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/Interfaces/TerrainInterface.h"

class PhysicMaterial;
class TerrainData;
class TerrainRenderer;
namespace PhysicsKit
{
class HeightField;
struct HeightFieldDesc;
} // namespace PhysicsKit

// The stored sample standing for the full height (normalized 1).
constexpr float kHeightmapMaxSample = 32766.0f;
constexpr int kPatchVertices = 17;
// Levels beyond this would make grids no 32-bit index reaches.
constexpr int kMaxHeightmapLevels = 10;

class Heightmap
{
public:
    explicit Heightmap(TerrainData* owner);
    virtual ~Heightmap();
    Heightmap(const Heightmap&) = delete;
    Heightmap& operator=(const Heightmap&) = delete;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    static const char* GetTypeString() { return "Heightmap"; }

    // ---- queries ----
    Vector3f GetSize() const;
    const Vector3f& GetScale() const { return m_Scale; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetLevels() const { return m_Levels; }
    // The stored sample with both indices clamped into the grid.
    int GetRawHeight(int x, int z) const;
    float GetHeight(int x, int z) const;
    float GetInterpolatedHeight(float x, float z) const;
    void GetHeights(int xBase, int zBase, int width, int height, float* out) const;
    Vector3f GetInterpolatedNormal(float x, float z) const;
    float GetSteepness(float x, float z) const;
    // The Sobel normal of sample (x, z).
    Vector3f CalculateNormalSobel(int x, int z) const;
    static int GetAdjustedSize(int size);
    int GetPatchCount() const { return GetPatchIndex(0, 0, m_Levels) + 1; }
    int GetPatchIndex(int x, int z, int level) const;
    float GetPatchError(int x, int z, int level) const;
    AABB GetPatchBounds(int x, int z, int level) const;
    float GetHeightRespectingNeighbors(int x, int z, const TerrainRenderer* renderer) const;
    Vector3f ComputeNormalRespectingNeighbors(int x, int z, const TerrainRenderer* renderer) const;
    PhysicsKit::HeightField* GetPhysicsHeightField();
    int GetMaterialIndex() const;
    PPtr<PhysicMaterial> GetDefaultPhysicMaterial() const { return m_DefaultPhysicMaterial; }

    const std::vector<int16_t>& GetRawHeights() const { return m_Heights; }
    const std::vector<float>& GetPrecomputedErrors() const { return m_PrecomputedError; }
    const std::vector<float>& GetMinMaxPatchHeights() const { return m_MinMaxPatchHeights; }

    // ---- edits ----
    void SetHeights(int xBase, int zBase, int width, int height, const float* heights, bool delayLod);
    void SetSize(const Vector3f& size);
    void SetResolution(int size);
    void SetDefaultPhysicMaterial(PPtr<PhysicMaterial> material);
    void RecomputeInvalidPatches(std::vector<int>& out);
    void AwakeFromLoad();

    // ---- the patch geometry the patch renderer draws ----
    // 289 vertices of 32 bytes: position, normal, texture coordinate.
    void FillPatchVertices(float* out, int x, int z, int level, const TerrainRenderer* renderer) const;
    // The largest |true - drawn| height of the patch drawn at its level.
    float ComputeMaximumHeightError(int x, int z, int level) const;
    void RecomputePatchMinMax(int x, int z, int level);

    // ---- the terrain colliders using the height field ----
    void AddCollider(TerrainColliderLink& link) { m_Colliders.push_back(link); }
    // The words of the kit's height-field description (the documented sample
    // layout) for every sample, row by row along x.
    void BuildHeightFieldSamples(std::vector<uint32_t>& out) const;
    void BuildHeightFieldDesc(PhysicsKit::HeightFieldDesc& desc, std::vector<uint32_t>& samples) const;

private:
    void RepairAfterRead();
    void ResetToResolution(int size);
    void UpdatePatchErrors(int xBase, int zBase, int width, int height, bool delayLod);
    void CreatePhysicsHeightField();
    void RebuildColliders();
    void NotifyOwner(int flags);
    void ReleasePhysicsHeightField();
    int ClampedSample(int x, int z) const;
    // The world heights of the patch's own 17 x 17 vertices.
    void FillCoarseGrid(int x, int z, int level, float grid[kPatchVertices][kPatchVertices]) const;
    uint32_t SampleWord(int16_t height) const;

    TerrainData* m_Owner;
    std::vector<int16_t> m_Heights;
    std::vector<float> m_PrecomputedError;
    std::vector<float> m_MinMaxPatchHeights;
    List<TerrainColliderLink> m_Colliders;
    int m_Width = 0;
    int m_Height = 0;
    int m_Levels = 0;
    Vector3f m_Scale = Vector3f(1.0f, 1.0f, 1.0f);
    PPtr<PhysicMaterial> m_DefaultPhysicMaterial;
    PhysicsKit::HeightField* m_PhysicsHeightField = nullptr;
};
