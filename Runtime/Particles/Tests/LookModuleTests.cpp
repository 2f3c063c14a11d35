// The modules that change how particles look and spin: colour over
// lifetime and by speed, size over lifetime and by speed, rotation over
// lifetime and by speed, and the texture-sheet frames, against values
// worked out by hand from their formulas.

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Particles/ColorModule.h"
#include "Runtime/Particles/ParticleSystemGeometry.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/RotationModule.h"
#include "Runtime/Particles/SizeModule.h"
#include "Runtime/Particles/Tests/ParticleTestFixture.h"
#include "Runtime/Particles/UVModule.h"

using namespace particletest;

namespace lookmoduletests
{
// Particles at rest of life 1 and the given ages (fractions of life) and
// speeds along x; colour white, size 1.
ParticleSystemParticles Store(std::initializer_list<float> ages, std::initializer_list<float> speeds = {})
{
    ParticleSystemParticles ps;
    ps.Resize(ages.size());
    size_t i = 0;
    for (float age : ages)
    {
        ps.position[i] = Vector3f::zero;
        ps.velocity[i] = Vector3f::zero;
        ps.animatedVelocity[i] = Vector3f::zero;
        ps.rotation[i] = 0.0f;
        ps.size[i] = 1.0f;
        ps.color[i] = PackedColorRGBA(255, 255, 255, 255);
        ps.randomSeed[i] = uint32_t(1000 + 77 * i);
        ps.startLifetime[i] = 1.0f;
        ps.lifetime[i] = 1.0f - age;
        ++i;
    }
    i = 0;
    for (float speed : speeds)
    {
        // Half of it as animated velocity: the modules use the sum.
        ps.velocity[i] = Vector3f(speed * 0.5f, 0.0f, 0.0f);
        ps.animatedVelocity[i] = Vector3f(speed * 0.5f, 0.0f, 0.0f);
        ++i;
    }
    return ps;
}

// A curve straight from (0, a) to (1, b).
void SetLine(MinMaxCurve& curve, float a, float b)
{
    Keyframe k0(0.0f, a), k1(1.0f, b);
    k0.inSlope = k0.outSlope = k1.inSlope = k1.outSlope = b - a;
    const Keyframe keys[2] = {k0, k1};
    curve.maxCurve.Assign(keys, keys + 2);
    curve.minMaxState = kMMCCurve;
    curve.scalar = 1.0f;
    curve.Refresh();
}

// A gradient from black at 0 to white at 1, opaque.
void SetBlackToWhite(MinMaxGradient& gradient)
{
    const Gradient::ColorKey keys[2] = {{ColorRGBA(0, 0, 0, 1), 0.0f}, {ColorRGBA(1, 1, 1, 1), 1.0f}};
    gradient.maxGradient.SetColorKeys(keys, 2);
    gradient.minMaxState = kMMGGradient;
}

TEST(ColorModulesTest, AWhiteGradientLeavesColoursAndOtherColoursMultiplyByGPlusOne)
{
    ParticleSystemParticles ps = Store({0.0f, 0.5f});
    std::vector<PackedColorRGBA> colors = {PackedColorRGBA(10, 20, 30, 40), PackedColorRGBA(200, 255, 1, 0)};
    ColorModule module;
    for (int state : {kMMGColor, kMMGGradient})
    {
        module.GetGradient().minMaxState = SInt16(state);
        module.Update(ps, colors.data(), 0, 2);
        EXPECT_EQ(colors[0], PackedColorRGBA(10, 20, 30, 40));
        EXPECT_EQ(colors[1], PackedColorRGBA(200, 255, 1, 0));
    }
    // ((128 + 1) x 200) >> 8 = 100; (1 x 255) >> 8 = 0.
    module.GetGradient().minMaxState = kMMGColor;
    module.GetGradient().maxColor = PackedColorRGBA(128, 0, 255, 128);
    module.Update(ps, colors.data(), 1, 2);
    EXPECT_EQ(colors[1], PackedColorRGBA(100, 0, 1, 0));
    EXPECT_EQ(colors[0], PackedColorRGBA(10, 20, 30, 40)); // outside [first, end)
}

TEST(ColorModulesTest, ASpeedAtRangeXMapsToZeroAtRangeYToOneAndOutsideClamps)
{
    float scale = 0.0f, offset = 0.0f;
    SpeedRangeMapping(Vector2f(2.0f, 4.0f), scale, offset);
    EXPECT_EQ(scale, 0.5f);
    EXPECT_EQ(offset, -1.0f);

    ColorBySpeedModule module;
    module.SetRange(Vector2f(2.0f, 4.0f));
    SetBlackToWhite(module.GetGradient());
    ParticleSystemParticles ps = Store({0, 0, 0, 0}, {2.0f, 4.0f, 0.5f, 9.0f});
    std::vector<PackedColorRGBA> colors(4, PackedColorRGBA(255, 255, 255, 255));
    module.Update(ps, colors.data(), 0, 4);
    EXPECT_EQ(colors[0], PackedColorRGBA(0, 0, 0, 255));
    EXPECT_EQ(colors[1], PackedColorRGBA(255, 255, 255, 255));
    EXPECT_EQ(colors[2], PackedColorRGBA(0, 0, 0, 255));
    EXPECT_EQ(colors[3], PackedColorRGBA(255, 255, 255, 255));
}

TEST(ColorModulesTest, StateTwoGivesEachParticleAGreyOfItsSeedThatLastsItsLife)
{
    ColorModule module;
    module.GetGradient().minMaxState = kMMGRandomBetweenTwoColors;
    module.GetGradient().minColor = PackedColorRGBA(0, 0, 0, 0);
    module.GetGradient().maxColor = PackedColorRGBA(255, 255, 255, 255);
    for (float age : {0.1f, 0.9f})
    {
        ParticleSystemParticles ps = Store({age});
        PackedColorRGBA color(255, 255, 255, 255);
        module.Update(ps, &color, 0, 1);
        // Byte lerp 0 -> 255 by k: floor(255 k / 256); then times 256 / 256.
        const uint32_t k = ParticleRandomByte(ps.randomSeed[0], 0x591BC05Cu);
        const uint8_t grey = uint8_t((((255u * k) >> 8) + 1) * 255u >> 8);
        EXPECT_EQ(color, PackedColorRGBA(grey, grey, grey, grey));
    }
}

// The draw values of a system: the colour module multiplies first (255 x 2
// >> 8 = 1, then 1 x 255 >> 8 = 0; the other order would give 1), the size
// modules multiply the drawn size, and the stored values stay.
class RenderDataTest : public ParticleTest
{
};

TEST_F(RenderDataTest, BothColourModulesMultiplyColourFirstAndSizeCurvesScaleOnlyTheDrawnSize)
{
    ParticleSystem& system = NewSystem();
    ParticleSystemParticles& ps = system.GetParticles();
    ps = Store({0.5f, 0.5f}, {0.0f, 1.0f});
    ps.size[0] = ps.size[1] = 3.0f;
    system.GetColorModule().SetEnabled(true);
    system.GetColorModule().GetGradient().maxColor = PackedColorRGBA(1, 1, 1, 1);
    system.GetColorBySpeedModule().SetEnabled(true);
    system.GetColorBySpeedModule().GetGradient().maxColor = PackedColorRGBA(254, 254, 254, 254);
    // Over lifetime: 2 at every age; by speed: 0.5 at speed 0, -1 at speed 1.
    system.GetSizeModule().SetEnabled(true);
    system.GetSizeModule().GetCurve().SetScalar(2.0f);
    system.GetSizeBySpeedModule().SetEnabled(true);
    SetLine(system.GetSizeBySpeedModule().GetCurve(), 0.5f, -1.0f);

    PackedColorRGBA colors[2];
    float sizes[2];
    float frames[2] = {7.0f, 7.0f};
    system.EvaluateRenderData(ps, colors, sizes, frames, 0, 2);
    EXPECT_EQ(colors[0], PackedColorRGBA(0, 0, 0, 0));
    EXPECT_FLOAT_EQ(sizes[0], 3.0f * 2.0f * 0.5f);
    // A negative curve draws size 0 and keeps the stored size.
    EXPECT_EQ(sizes[1], 0.0f);
    EXPECT_EQ(ps.size[1], 3.0f);
    EXPECT_EQ(ps.color[0], PackedColorRGBA(255, 255, 255, 255));
    // Without the UV module the frames are zeroed.
    EXPECT_EQ(frames[0], 0.0f);
    EXPECT_EQ(frames[1], 0.0f);
}

TEST(SizeModulesTest, ANegativeCurveDrawsZeroAndSpeedOutsideTheRangeTakesTheCurveEnds)
{
    SizeModule size;
    size.GetCurve().SetScalar(-0.25f);
    ParticleSystemParticles ps = Store({0.0f, 0.5f}, {0.0f, 5.0f});
    float sizes[2] = {2.0f, 2.0f};
    size.Update(ps, sizes, 0, 2);
    EXPECT_EQ(sizes[0], 0.0f);
    EXPECT_EQ(sizes[1], 0.0f);

    // Range (1, 3) on a line from 2 to 4: speed 0 takes 2, speed 5 takes 4.
    SizeBySpeedModule bySpeed;
    bySpeed.SetRange(Vector2f(1.0f, 3.0f));
    SetLine(bySpeed.GetCurve(), 2.0f, 4.0f);
    float more[2] = {1.0f, 1.0f};
    bySpeed.Update(ps, more, 0, 2);
    EXPECT_NEAR(more[0], 2.0f, 1e-5f);
    EXPECT_NEAR(more[1], 4.0f, 1e-5f);
}

TEST(SizeModulesTest, TwoConstantsUseTheParticlesOwnRandomValueWhichDiffersBetweenModules)
{
    SizeModule size;
    size.GetCurve().SetTwoConstants(1.0f, 3.0f);
    SizeBySpeedModule bySpeed;
    bySpeed.GetCurve().SetTwoConstants(1.0f, 3.0f);
    ParticleSystemParticles ps = Store({0.2f});
    float a = 1.0f, b = 1.0f;
    size.Update(ps, &a, 0, 1);
    bySpeed.Update(ps, &b, 0, 1);
    // min x (1 - r) + max x r with r the first float of seed + K.
    const float r1 = XorshiftRandom(ps.randomSeed[0] + uint32_t(-1926462415)).GetFloat();
    const float r2 = XorshiftRandom(ps.randomSeed[0] + uint32_t(-209354897)).GetFloat();
    EXPECT_NEAR(a, 1.0f * (1.0f - r1) + 3.0f * r1, 1e-5f);
    EXPECT_NEAR(b, 1.0f * (1.0f - r2) + 3.0f * r2, 1e-5f);
    EXPECT_NE(a, b);
}

TEST(RotationModulesTest, TheCurveAddsToTheRotationalSpeedOnlyWhereParticlesCarryIt)
{
    ParticleSystemParticles ps = Store({0.5f}, {10.0f});
    RotationModule rotation;
    rotation.GetCurve().SetScalar(2.0f);
    rotation.Update(ps, 0, 1); // no rotational-speed channel: nothing to do
    EXPECT_FALSE(ps.usesRotationalSpeed);
    ps.EnsureRotationalSpeed();
    rotation.Update(ps, 0, 1);
    EXPECT_EQ(ps.rotationalSpeed[0], 2.0f);

    // Faster than range.y: the curve at t = 1, a line from 1 to 5.
    RotationBySpeedModule bySpeed;
    bySpeed.SetRange(Vector2f(0.0f, 4.0f));
    SetLine(bySpeed.GetCurve(), 1.0f, 5.0f);
    bySpeed.Update(ps, 0, 1);
    EXPECT_NEAR(ps.rotationalSpeed[0], 2.0f + 5.0f, 1e-5f);
}

TEST(RotationModulesTest, TheProceduralFormAddsTheAngularVelocityTimesTheElapsedLife)
{
    // Life 4 at half of it under w = 3: rotation 0.25 + 3 x 4 / 2.
    ParticleSystemParticles ps = Store({0.5f});
    ps.startLifetime[0] = 4.0f;
    ps.lifetime[0] = 2.0f;
    ps.rotation[0] = 0.25f;
    RotationModule rotation;
    rotation.GetCurve().SetScalar(3.0f);
    rotation.GetCurve().Refresh();
    rotation.IntegrateElapsed(ps);
    EXPECT_NEAR(ps.rotation[0], 0.25f + 6.0f, 1e-5f);
}

class RotationSystemTest : public ParticleTest
{
};

TEST_F(RotationSystemTest, AConstantCurveOfTwoOverOneSecondTurnsAParticleByTwo)
{
    ParticleSystem& system = NewSystem();
    system.GetEmissionModule().SetEnabled(false);
    system.GetRotationModule().SetEnabled(true);
    system.GetRotationModule().GetCurve().SetScalar(2.0f);
    system.GetInitialModule().GetLifeTimeCurve().SetScalar(10.0f);
    system.GetInitialModule().GetRotationCurve().SetScalar(0.0f);
    g_IsApplicationPlaying = true;
    system.Emit(1);
    for (int frame = 0; frame < 50; ++frame)
        RunFrame(0.02f);
    ASSERT_EQ(system.GetParticleCount(), 1);
    EXPECT_NEAR(system.GetParticles().rotation[0], 2.0f, 1e-4f);
}

TEST(UVModuleTest, StoredValuesAreCorrectedCyclesTruncatedAndTheRowIndexKeptInTheSheet)
{
    struct Case
    {
        float cycles;
        int rowIndex, tilesY;
        float expectedCycles;
        int expectedRow;
    } cases[] = {{2.7f, 0, 4, 2.0f, 0}, {0.5f, 0, 4, 1.0f, 0}, {1.0f, 5, 4, 1.0f, 3}, {3.0f, -2, 0, 3.0f, 0}};
    for (const Case& c : cases)
    {
        UVModule module;
        module.SetCycles(c.cycles);
        module.SetTiles(4, c.tilesY);
        module.SetRowIndex(c.rowIndex);
        module.CheckConsistency();
        EXPECT_EQ(module.GetCycles(), c.expectedCycles);
        EXPECT_EQ(module.GetRowIndex(), c.expectedRow);
    }
}

TEST(UVModuleTest, SheetPositionsOverTheWholeSheetWithinARowAndAtTheWrap)
{
    ParticleSystemParticles ps = Store({0.0f, 0.5f});
    float frames[2];

    // 4 x 4, a line from 0 to 1, one cycle: half life is position 0.5.
    UVModule sheet;
    sheet.SetTiles(4, 4);
    SetLine(sheet.GetCurve(), 0.0f, 1.0f);
    sheet.Update(ps, frames, 0, 2);
    EXPECT_NEAR(frames[1], 0.5f, 1e-6f);

    // Row 5 of 4 rows is row 3: positions [0.75, 1).
    UVModule row;
    row.SetTiles(4, 4);
    row.SetAnimationType(1);
    row.SetRandomRow(false);
    row.SetRowIndex(5);
    row.CheckConsistency();
    SetLine(row.GetCurve(), 0.0f, 1.0f);
    row.Update(ps, frames, 0, 2);
    EXPECT_NEAR(frames[0], 0.75f, 1e-6f);
    EXPECT_NEAR(frames[1], 0.875f, 1e-6f);

    // A constant 1 with one cycle wraps to 0; 0.25 with two cycles is 0.5.
    UVModule wrap;
    wrap.GetCurve().SetScalar(1.0f);
    wrap.Update(ps, frames, 0, 2);
    EXPECT_EQ(frames[0], 0.0f);
    wrap.GetCurve().SetScalar(0.25f);
    wrap.SetCycles(2.0f);
    wrap.Update(ps, frames, 0, 2);
    EXPECT_EQ(frames[1], 0.5f);
}

// Tile counts of any size (the product past an int) give positions in the
// sheet, and the quad writer takes the tile in 64 bits.
TEST(UVModuleTest, SheetsOfMoreTilesThanAnIntCountsStayDefined)
{
    UVModule module;
    module.SetTiles(84222755, 31232);
    module.SetAnimationType(1);
    module.SetRandomRow(false);
    module.SetRowIndex(7);
    module.CheckConsistency();
    SetLine(module.GetCurve(), 0.0f, 1.0f);
    ParticleSystemParticles ps = Store({0.5f});
    float frame = -1.0f;
    module.Update(ps, &frame, 0, 1);
    EXPECT_GE(frame, 0.0f);
    EXPECT_LE(frame, 1.0f);

    ParticleQuadParams params;
    params.tilesX = 84222755;
    params.totalTiles = 84222755.0f * 31232.0f;
    params.invTilesX = 1.0f / 84222755.0f;
    params.invTilesY = 1.0f / 31232.0f;
    std::vector<ParticleQuadVertex> quads(4);
    WriteParticleQuads(params, ps, ps.color.data(), ps.size.data(), &frame, 0, 1, quads.data());
    EXPECT_GE(quads[3].uv.y, 0.0f);
    const float broken = std::nanf("");
    WriteParticleQuads(params, ps, ps.color.data(), ps.size.data(), &broken, 0, 1, quads.data());
    EXPECT_EQ(quads[3].uv, Vector2f(0.0f, 1.0f - 1.0f / 31232.0f)); // a NaN frame is the first tile
}

TEST(UVModuleTest, ARandomRowIsKeptForLifeAndParticlesSpreadOverTheRows)
{
    UVModule module;
    module.SetTiles(2, 4);
    module.SetAnimationType(1);
    SetLine(module.GetCurve(), 0.0f, 1.0f);
    std::vector<int> rowsSeen(4, 0);
    for (uint32_t seed = 0; seed < 64; ++seed)
    {
        int row = -1;
        for (float age : {0.0f, 0.3f, 0.9f})
        {
            ParticleSystemParticles ps = Store({age});
            ps.randomSeed[0] = seed * 7919u;
            float frame = 0.0f;
            module.Update(ps, &frame, 0, 1);
            const int now = int(std::floor(frame * 4.0f));
            // The row from q of seed - 1353703356.
            const float q = XorshiftRandom(ps.randomSeed[0] + uint32_t(-1353703356)).GetFloat();
            EXPECT_EQ(now, int(std::floor(q * 4.0f)));
            if (row >= 0)
                EXPECT_EQ(now, row);
            row = now;
        }
        ++rowsSeen[size_t(row)];
    }
    for (int seen : rowsSeen)
        EXPECT_GT(seen, 0);
}
} // namespace lookmoduletests
