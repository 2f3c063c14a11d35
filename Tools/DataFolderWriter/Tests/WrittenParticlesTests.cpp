// Particle systems of a game description: the particlesystem statement's
// rate, lifetime, bursts and seed arrive in the loaded component (the other
// modules at the class's defaults), and statements that cannot be used are
// refused at their line.

#include <gtest/gtest.h>

#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Serialize/Loading/LoadingClassStartup.h"
#include "Tools/DataFolderWriter/Tests/WrittenFolderTest.h"

namespace
{
class WrittenParticlesTest : public WrittenFolderTest
{
protected:
    WrittenParticlesTest() : WrittenFolderTest("writtenparticles") {}
};

TEST_F(WrittenParticlesTest, TheStatementsFieldsArriveInTheLoadedSystem)
{
    ASSERT_NO_FATAL_FAILURE(Write(R"(
scene mainData
object Fountain
  particlesystem rate 12.5 lifetime 2 burst 0.5 30 burst 1.25 7 seed 99
object Plain
  particlesystem
)"));
    struct Startup : LoadingClassStartup
    {
        void RegisterClassOwners() override
        {
            LoadingClassStartup::RegisterClassOwners();
            RegisterParticleSystemClass();
        }
    } startup;
    RunClassStartup(startup);
    StartLoading();
    const std::vector<ParticleSystem*> systems = Loaded<ParticleSystem>();
    ASSERT_EQ(systems.size(), 2u);
    const ParticleSystem& fountain = *systems[0];
    EXPECT_EQ(fountain.GetEmissionRate(), 12.5f);
    EXPECT_EQ(fountain.GetStartLifetime(), 2.0f);
    EXPECT_EQ(fountain.GetRandomSeed(), 99u);
    const EmissionData& emission = fountain.GetEmissionModule().GetData();
    ASSERT_EQ(emission.burstCount, 2);
    EXPECT_EQ(emission.burstTime[1], 1.25f);
    EXPECT_EQ(emission.burstParticleCount[1], 7);
    EXPECT_EQ(fountain.GetLengthInSec(), 5.0f);
    EXPECT_TRUE(fountain.GetLoop());
    const ParticleSystem& plain = *systems[1];
    EXPECT_EQ(plain.GetEmissionRate(), 1.0f);
    EXPECT_EQ(plain.GetStartLifetime(), 1.0f);
    EXPECT_EQ(plain.GetEmissionModule().GetData().burstCount, 0);
}

TEST(WrittenParticlesDescription, StatementsThatCannotBeUsedNameTheirLine)
{
    const char* const options = "line 3: a particle system's options are 'rate', 'lifetime', 'seed' with a number and "
                                "'burst' with a time and a count";
    const struct
    {
        const char* text;
        std::string error;
    } cases[] = {
        {"scene mainData\nparticlesystem\n", "line 2: 'particlesystem' belongs to a game object"},
        {"scene mainData\nobject A\n  particlesystem rate -1\n",
         "line 3: a particle system's rate is a number not below 0"},
        {"scene mainData\nobject A\n  particlesystem burst 0.5\n", options},
        {"scene mainData\nobject A\n  particlesystem burst 0.5 70000\n",
         "line 3: a burst is 'burst TIME COUNT': a time not below 0 and a count from 0 to 65535"},
        {"scene mainData\nobject A\n  particlesystem burst 0 1 burst 0 1 burst 0 1 burst 0 1 burst 0 1\n",
         "line 3: a particle system has at most four bursts"},
        {"scene mainData\nobject A\n  particlesystem speed 3\n", options},
    };
    for (const auto& c : cases)
    {
        DataFolderDescription description;
        std::string error;
        EXPECT_FALSE(ReadGameDescription(c.text, "/tmp", description, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}
} // namespace
