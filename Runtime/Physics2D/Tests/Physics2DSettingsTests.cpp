// The 2D settings: the stored form typed by hand from the field list, the
// clamps of the setters, the tuning values as the library receives them, and
// the layer matrix with its error texts.

#include "Runtime/Physics2D/Tests/Physics2DTestFixture.h"

namespace physics2dtest
{
namespace
{
// The fields in transfer order: gravity (1.5, -20), no default material
// (file id 0, path id 0), 6 and 2 iterations, the ten solver values 2, 0.5,
// 10, 50, 180, 0.25, 0.5, 1, 0.02, 4, queries ignore triggers (one byte and
// three of padding), and a matrix of only two entries: layer 0 does not
// collide with layer 3, layer 1 collides with all.
const std::vector<uint32_t> kStoredWords = {
    0x3FC00000, 0xC1A00000, 0x00000000, 0x00000000, 0x00000006, 0x00000002, 0x40000000, 0x3F000000,
    0x41200000, 0x42480000, 0x43340000, 0x3E800000, 0x3F000000, 0x3F800000, 0x3CA3D70A, 0x40800000,
    0x00000000, 0x00000002, 0xFFFFFFF7, 0xFFFFFFFF};
} // namespace

TEST_F(Physics2DTest, StoredSettingsReadInBothByteOrdersAndAShortMatrixCollidesWithAllBeyondIt)
{
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        Physics2DSettings& settings = *m_Settings;
        settings.Reset();
        ASSERT_TRUE(ReadInByteOrder(settings, Bytes(kStoredWords, bigEndian), bigEndian));
        EXPECT_EQ(settings.GetGravity(), Vector2f(1.5f, -20.0f));
        EXPECT_TRUE(settings.GetDefaultMaterial().IsNull());
        EXPECT_EQ(settings.GetVelocityIterations(), 6);
        EXPECT_EQ(settings.GetPositionIterations(), 2);
        EXPECT_EQ(settings.GetVelocityThreshold(), 2.0f);
        EXPECT_EQ(settings.GetMaxLinearCorrection(), 0.5f);
        EXPECT_EQ(settings.GetMaxAngularCorrection(), 10.0f);
        EXPECT_EQ(settings.GetMaxTranslationSpeed(), 50.0f);
        EXPECT_EQ(settings.GetMaxRotationSpeed(), 180.0f);
        EXPECT_EQ(settings.GetBaumgarteScale(), 0.25f);
        EXPECT_EQ(settings.GetBaumgarteTimeOfImpactScale(), 0.5f);
        EXPECT_EQ(settings.GetTimeToSleep(), 1.0f);
        EXPECT_EQ(settings.GetLinearSleepTolerance(), 0.02f);
        EXPECT_EQ(settings.GetAngularSleepTolerance(), 4.0f);
        EXPECT_FALSE(settings.GetRaycastsHitTriggers());

        // Two stored entries: the lookups of every layer read 32, and the 30
        // the file lacks collide with all.
        ASSERT_EQ(settings.GetLayerCollisionMatrix().size(), 32u);
        EXPECT_TRUE(settings.GetIgnoreLayerCollision(0, 3));
        EXPECT_FALSE(settings.GetIgnoreLayerCollision(1, 3));
        for (int layer = 2; layer < 32; ++layer)
            EXPECT_EQ(settings.GetLayerCollisionMatrix()[size_t(layer)], 0xFFFFFFFFu) << layer;
        EXPECT_FALSE(settings.GetIgnoreLayerCollision(31, 31));
    }
}

TEST_F(Physics2DTest, SettingsWrittenByTheTransferAreTheFieldsInOrderWithTheFullMatrix)
{
    Physics2DSettings& settings = *m_Settings;
    settings.Reset();
    std::vector<UInt8> written;
    WriteObjectToBytes(settings, written);
    // Defaults: gravity (0, -9.81), no material, 8 and 3, the solver's
    // defaults, triggers hit, 32 all-collide entries.
    std::vector<uint32_t> words = {0x00000000, 0xC11CF5C3, 0, 0, 8, 3, 0x3F800000, 0x3E4CCCCD, 0x41000000,
                                   0x42C80000, 0x43B40000, 0x3E4CCCCD, 0x3F400000, 0x3F000000, 0x3C23D70A,
                                   0x40000000, 0x00000001, 32};
    words.insert(words.end(), 32, 0xFFFFFFFFu);
    EXPECT_EQ(written, Bytes(words, false));
}

TEST_F(Physics2DTest, IterationsAndSolverValuesAreClampedAndReachTheLibraryInRadians)
{
    Physics2DSettings& settings = *m_Settings;
    struct Case
    {
        int given, stored;
    };
    for (const Case& c : {Case {0, 1}, Case {-5, 1}, Case {1, 1}, Case {2, 2}, Case {12, 12}})
    {
        settings.SetVelocityIterations(c.given);
        settings.SetPositionIterations(c.given);
        EXPECT_EQ(settings.GetVelocityIterations(), c.stored) << c.given;
        EXPECT_EQ(settings.GetPositionIterations(), c.stored) << c.given;
    }

    settings.SetTimeToSleep(0.0f);
    EXPECT_EQ(settings.GetTimeToSleep(), 0.0001f);
    EXPECT_EQ(b2_timeToSleep, 0.0001f);
    settings.SetTimeToSleep(2e6f);
    EXPECT_EQ(settings.GetTimeToSleep(), 1000000.0f);
    EXPECT_EQ(b2_timeToSleep, 1000000.0f);

    settings.Reset();
    // 8 degrees and 360 degrees per step by the factor 0.017453292 and the
    // square, all in single precision: 0.13962634 and 39.47842, each one
    // unit in the last place from the decimal figures 0.13962635 and
    // 39.478416 (which are 8 / 180 x pi and (2 pi) squared rounded once);
    // 6.2831855 exactly.
    EXPECT_FLOAT_EQ(b2_maxAngularCorrection, 0.13962635f);
    EXPECT_EQ(b2_maxAngularCorrection, 8.0f * 0.017453292f);
    EXPECT_EQ(b2_maxRotation, 6.2831855f);
    EXPECT_FLOAT_EQ(b2_maxRotationSquared, 39.478416f);
    EXPECT_EQ(b2_maxRotationSquared, 6.2831855f * 6.2831855f);
    EXPECT_EQ(b2_maxTranslation, 100.0f);
    EXPECT_EQ(b2_maxTranslationSquared, 10000.0f);
    EXPECT_EQ(b2_angularSleepTolerance, 2.0f * 0.017453292f);
    EXPECT_EQ(b2_velocityThreshold, 1.0f);
    EXPECT_EQ(b2_toiBaugarte, 0.75f);

    settings.SetMaxTranslationSpeed(3.0f);
    EXPECT_EQ(b2_maxTranslationSquared, 9.0f);
    // Stored values are not clamped while read; CheckConsistency clamps them.
    ASSERT_TRUE(ReadInByteOrder(settings,
                                Bytes({0, 0, 0, 0, 0xFFFFFFFB, 0, 0xBF800000, 0x7FC00000, 0x4B000000, 0x4B000000,
                                       0x4B000000, 0, 0, 0, 0, 0, 1, 0},
                                      false),
                                false));
    EXPECT_EQ(settings.GetVelocityIterations(), -5);
    settings.CheckConsistency();
    EXPECT_EQ(settings.GetVelocityIterations(), 1);
    EXPECT_EQ(settings.GetPositionIterations(), 1);
    EXPECT_EQ(settings.GetVelocityThreshold(), 0.0001f);
    EXPECT_EQ(settings.GetMaxLinearCorrection(), 0.0001f); // NaN
    EXPECT_EQ(settings.GetMaxAngularCorrection(), 1000000.0f);
}

TEST_F(Physics2DTest, LayerMatrixIsSymmetricAndLayersOutsideTheRangeAreErrors)
{
    Physics2DSettings& settings = *m_Settings;
    settings.IgnoreLayerCollision(3, 5, true);
    EXPECT_TRUE(settings.GetIgnoreLayerCollision(5, 3));
    EXPECT_TRUE(settings.GetIgnoreLayerCollision(3, 5));
    EXPECT_FALSE(settings.GetIgnoreLayerCollision(3, 4));
    settings.IgnoreLayerCollision(5, 3, false);
    EXPECT_FALSE(settings.GetIgnoreLayerCollision(3, 5));

    const std::vector<UInt32> before = settings.GetLayerCollisionMatrix();
    settings.IgnoreLayerCollision(32, 0, true);
    settings.IgnoreLayerCollision(0, -1, true);
    EXPECT_EQ(settings.GetLayerCollisionMatrix(), before);
    EXPECT_EQ(m_Log.Count("Failed IgnoreLayerCollision : layer numbers must be between 0 and 31"), 2u);
    EXPECT_FALSE(settings.GetIgnoreLayerCollision(0, 32));
    EXPECT_EQ(m_Log.Count("Failed GetIgnoreLayerCollision : layer numbers must be between 0 and 31"), 1u);
}

TEST_F(Physics2DTest, GravityWakesSleepingDynamicBodiesWithGravityButNotKinematicOnesNorForZero)
{
    Rigidbody2D& dynamic = NewBox("Dynamic", Vector3f(0, 0, 0));
    Rigidbody2D& floating = NewBox("Floating", Vector3f(5, 0, 0));
    floating.SetGravityScale(0.0f);
    Rigidbody2D& kinematic = NewBox("Kinematic", Vector3f(10, 0, 0));
    kinematic.SetIsKinematic(true);
    for (Rigidbody2D* body : {&dynamic, &floating, &kinematic})
        body->Sleep();

    m_Settings->SetGravity(Vector2f(0.0f, 0.0f));
    EXPECT_TRUE(dynamic.IsSleeping());
    m_Settings->SetGravity(Vector2f(0.0f, -1.0f));
    EXPECT_FALSE(dynamic.IsSleeping());
    EXPECT_TRUE(floating.IsSleeping());
    EXPECT_TRUE(kinematic.IsSleeping());
    EXPECT_EQ(World().GetGravity().y, -1.0f);
}
} // namespace physics2dtest
