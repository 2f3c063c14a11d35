// The older particle renderer's geometry against corners and texture
// coordinates worked out by hand from the particles' numbers.

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Particles/Legacy/LegacyParticleGeometry.h"

namespace legacygeometrytests
{
LegacyParticle Particle(const Vector3f& position, float size, float energy = 1.0f, float startEnergy = 1.0f)
{
    LegacyParticle p {};
    p.position = position;
    p.size = size;
    p.energy = energy;
    p.startEnergy = startEnergy;
    p.color = PackedColorRGBA(10, 20, 30, 40);
    return p;
}

void ExpectCorners(const LegacyParticleVertex* v, std::initializer_list<Vector3f> corners)
{
    int k = 0;
    for (const Vector3f& c : corners)
    {
        EXPECT_NEAR(v[k].position.x, c.x, 1e-5f) << "corner " << k;
        EXPECT_NEAR(v[k].position.y, c.y, 1e-5f) << "corner " << k;
        EXPECT_NEAR(v[k].position.z, c.z, 1e-5f) << "corner " << k;
        EXPECT_EQ(v[k].normal, Vector3f(0, 0, 1));
        ++k;
    }
}

TEST(LegacyGeometryTest, TilesRunLeftToRightFromTheTopRow)
{
    std::vector<Rectf> tiles;
    int x = 4, y = 2;
    BuildLegacyUVTiles(x, y, tiles);
    ASSERT_EQ(tiles.size(), 8u);
    EXPECT_EQ(tiles[0].x, 0.0f);
    EXPECT_EQ(tiles[0].y, 0.5f);
    EXPECT_EQ(tiles[0].width, 0.25f);
    EXPECT_EQ(tiles[0].height, 0.5f);
    EXPECT_EQ(tiles[5].x, 0.25f); // second row
    EXPECT_EQ(tiles[5].y, 0.0f);
    x = 0;
    y = 1;
    BuildLegacyUVTiles(x, y, tiles);
    EXPECT_EQ(x, 1);
    EXPECT_TRUE(tiles.empty());
}

TEST(LegacyGeometryTest, BillboardsAreSquaresAroundTheViewPositionWithinTheSizeLimit)
{
    LegacyParticleArray particles(kMemParticles);
    particles.push_back(Particle(Vector3f(1, 2, -10), 2.0f));
    particles.push_back(Particle(Vector3f(0, 0, -10), 100.0f));
    LegacyQuadSettings s;
    s.mode = 0;
    // W x maxSize / farClip = 0.05: at depth 10 no wider than 0.5.
    s.limitScale = 0.05f;
    std::vector<LegacyParticleVertex> v(8);
    BuildLegacyParticleQuads(particles, s, v.data());
    ExpectCorners(&v[0], {{0.75f, 2.25f, -10}, {1.25f, 2.25f, -10}, {1.25f, 1.75f, -10}, {0.75f, 1.75f, -10}});
    ExpectCorners(&v[4], {{-0.25f, 0.25f, -10}, {0.25f, 0.25f, -10}, {0.25f, -0.25f, -10}, {-0.25f, -0.25f, -10}});
    EXPECT_EQ(v[0].uv, Vector2f(0, 1));
    EXPECT_EQ(v[2].uv, Vector2f(1, 0));
    EXPECT_EQ(v[0].color, PackedColorRGBA(10, 20, 30, 40));
    s.swapRedBlue = true;
    BuildLegacyParticleQuads(particles, s, v.data());
    EXPECT_EQ(v[0].color, PackedColorRGBA(30, 20, 10, 40));
}

TEST(LegacyGeometryTest, HalfLifeWithTwoCyclesOfEightTilesShowsTileZero)
{
    std::vector<Rectf> tiles;
    int x = 4, y = 2;
    BuildLegacyUVTiles(x, y, tiles);
    LegacyParticleArray particles(kMemParticles);
    particles.push_back(Particle(Vector3f(0, 0, -5), 1.0f, 1.0f, 2.0f));   // life 0.5: frame 8 of 16, tile 0
    particles.push_back(Particle(Vector3f(0, 0, -5), 1.0f, 1.5f, 2.0f));   // life 0.75: frame 4, tile 4
    LegacyQuadSettings s;
    s.tiles = tiles.data();
    s.tileCount = int(tiles.size());
    s.cycles = 2.0f;
    std::vector<LegacyParticleVertex> v(8);
    BuildLegacyParticleQuads(particles, s, v.data());
    EXPECT_EQ(v[0].uv, Vector2f(0.0f, 1.0f));
    EXPECT_EQ(v[1].uv, Vector2f(0.25f, 1.0f));
    EXPECT_EQ(v[2].uv, Vector2f(0.25f, 0.5f));
    EXPECT_EQ(v[3].uv, Vector2f(0.0f, 0.5f));
    EXPECT_EQ(v[4].uv, Vector2f(0.0f, 0.5f)); // tile 4: (0, 0, 0.25, 0.5)
    EXPECT_EQ(v[6].uv, Vector2f(0.25f, 0.0f));
}

// Stored tile counts and cycles may be anything: a table too big for a
// 32-bit byte size stays empty (the full texture), and cycles or energies
// past an int's range pick a tile of the table rather than converting out
// of range.
TEST(LegacyGeometryTest, HugeTileCountsAndCyclesStayDefined)
{
    std::vector<Rectf> tiles;
    int x = 100000, y = 100000;
    BuildLegacyUVTiles(x, y, tiles);
    EXPECT_TRUE(tiles.empty());
    x = 2, y = 2;
    BuildLegacyUVTiles(x, y, tiles);
    ASSERT_EQ(tiles.size(), 4u);
    LegacyParticleArray particles(kMemParticles);
    particles.push_back(Particle(Vector3f(0, 0, -5), 1.0f, 0.5f, 1.0f));
    particles.push_back(Particle(Vector3f(0, 0, -5), 1.0f, std::nanf(""), 1.0f));
    LegacyQuadSettings s;
    s.tiles = tiles.data();
    s.tileCount = int(tiles.size());
    for (float cycles : {1e30f, std::numeric_limits<float>::infinity(), std::nanf("")})
    {
        s.cycles = cycles;
        std::vector<LegacyParticleVertex> v(8);
        BuildLegacyParticleQuads(particles, s, v.data());
        for (const LegacyParticleVertex& vertex : v)
        {
            EXPECT_TRUE(vertex.uv.x == 0.0f || vertex.uv.x == 0.5f || vertex.uv.x == 1.0f) << cycles;
            EXPECT_TRUE(vertex.uv.y == 0.0f || vertex.uv.y == 0.5f || vertex.uv.y == 1.0f) << cycles;
        }
    }
}

TEST(LegacyGeometryTest, StretchedQuadsRunAlongTheVelocityAndAStillParticleHasNoArea)
{
    LegacyParticleArray particles(kMemParticles);
    LegacyParticle moving = Particle(Vector3f(0, 0, -10), 1.0f);
    moving.velocity = Vector3f(1, 0, 0);
    particles.push_back(moving);
    particles.push_back(Particle(Vector3f(3, 3, -10), 1.0f));
    LegacyQuadSettings s;
    s.mode = 1;
    s.lengthScale = 2.0f; // tail 2 x size / speed = 2 units long
    std::vector<LegacyParticleVertex> v(8);
    BuildLegacyParticleQuads(particles, s, v.data());
    ExpectCorners(&v[0], {{0, 0.5f, -10}, {2, 0.5f, -10}, {2, -0.5f, -10}, {0, -0.5f, -10}});
    // Still: both ends at (3, 3); d falls back to (1, 0), so the quad is a
    // vertical segment of no width.
    EXPECT_EQ(v[4].position, v[5].position);
    EXPECT_EQ(v[6].position, v[7].position);
}

TEST(LegacyGeometryTest, ModeTwoLeavesTheParticlesSortedBackToFront)
{
    LegacyParticleArray particles(kMemParticles);
    // x tells the equal depths apart: they keep their order.
    const float zs[] = {-1.0f, -5.0f, -3.0f, -9.0f, -3.0f, -2.0f};
    for (int i = 0; i < 6; ++i)
        particles.push_back(Particle(Vector3f(float(i), 0, zs[i]), 1.0f));
    std::vector<float> depths;
    SortLegacyParticlesBackToFront(particles, Matrix4x4f::identity, depths);
    std::vector<float> xs;
    for (const LegacyParticle& p : particles)
        xs.push_back(p.position.x);
    EXPECT_EQ(xs, (std::vector<float> {3, 1, 2, 4, 5, 0}));
}

TEST(LegacyGeometryTest, HorizontalQuadsLieInXZAndRotationTurnsBillboards)
{
    LegacyParticleArray particles(kMemParticles);
    particles.push_back(Particle(Vector3f(0, 0, 0), 2.0f));
    LegacyQuadSettings s;
    s.mode = 4;
    s.perspective = false;
    std::vector<LegacyParticleVertex> v(4);
    BuildLegacyParticleQuads(particles, s, v.data());
    ExpectCorners(&v[0], {{-1, 0, 1}, {1, 0, 1}, {1, 0, -1}, {-1, 0, -1}});

    // A quarter turn: c0 = p + (h sn - h cs, h sn + h cs) = (1, 1) for h 1.
    particles[0].rotation = 1.5707964f;
    particles[0].position = Vector3f(0, 0, -4);
    s.mode = 0;
    BuildLegacyParticleQuads(particles, s, v.data());
    ExpectCorners(&v[0], {{1, 1, -4}, {1, -1, -4}, {-1, -1, -4}, {-1, 1, -4}});
}
} // namespace legacygeometrytests
