// Particle systems of a game description: the particlesystem statement's
// rate, lifetime, bursts and seed, and the shape, force, sub-emitter and
// wind-zone lines, arrive in the loaded components (the other modules at
// the class's defaults), and statements that cannot be used are refused at
// their line.

#include <gtest/gtest.h>

#include "Runtime/Camera/WindZone.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Serialize/Loading/LoadingClassStartup.h"
#include "Tools/DataFolderWriter/Tests/WrittenFolderTest.h"

namespace
{
// Unlike a fixture with a shared start helper, this one leaves the startup to the tests, because
// they need different classes registered.
class WrittenParticlesTest : public WrittenFolderTest
{
protected:
    WrittenParticlesTest() : WrittenFolderTest("writtenparticles") {}
};

TEST_F(WrittenParticlesTest, TheStatementsFieldsArriveInTheLoadedSystem)
{
    // The raw text begins with an empty line, which the reader has to skip. 'burst' stands twice
    // with its own time and count, so the option has to add to a list and not replace the earlier
    // value.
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
            // Called first so that the owners needed for loading are kept; the particle class is
            // added to them.
            LoadingClassStartup::RegisterClassOwners();
            RegisterParticleSystemClass();
        }
    } startup;
    // The classes are registered before loading starts, and only after that are the objects asked
    // for.
    RunClassStartup(startup);
    StartLoading();
    const std::vector<ParticleSystem*> systems = Loaded<ParticleSystem>();
    // The systems are taken by position, in the order of their objects, so their number has to be
    // right before systems[1] is read.
    ASSERT_EQ(systems.size(), 2u);
    const ParticleSystem& fountain = *systems[0];
    // Exact comparison is fine here: 12.5, 2 and 1.25 have exact binary forms, so reading them
    // from text does not round.
    EXPECT_EQ(fountain.GetEmissionRate(), 12.5f);
    EXPECT_EQ(fountain.GetStartLifetime(), 2.0f);
    EXPECT_EQ(fountain.GetRandomSeed(), 99u);
    const EmissionData& emission = fountain.GetEmissionModule().GetData();
    // Stops the test on a wrong count, since the second burst is read next. Checking that one
    // shows that both were kept, and in the order of the text.
    ASSERT_EQ(emission.burstCount, 2);
    EXPECT_EQ(emission.burstTime[1], 1.25f);
    EXPECT_EQ(emission.burstParticleCount[1], 7);
    // Length and looping have no option in the statement, so these are the defaults of the class,
    // which the writer has to store unchanged.
    EXPECT_EQ(fountain.GetLengthInSec(), 5.0f);
    EXPECT_TRUE(fountain.GetLoop());
    const ParticleSystem& plain = *systems[1];
    // A bare statement is valid as well: rate and lifetime are then 1 and there are no bursts.
    EXPECT_EQ(plain.GetEmissionRate(), 1.0f);
    EXPECT_EQ(plain.GetStartLifetime(), 1.0f);
    EXPECT_EQ(plain.GetEmissionModule().GetData().burstCount, 0);
}

TEST_F(WrittenParticlesTest, ShapeForceSubEmitterAndWindLinesArriveInTheLoadedComponents)
{
    // Fountain names Sparks and Trail before their objects appear, so the names can be resolved
    // only after the whole scene is known. In 'particleshape mesh mesh Rock' the first 'mesh' is
    // the kind of shape and the second the option that names the asset.
    ASSERT_NO_FATAL_FAILURE(Write(R"(
scene mainData shared sharedassets0.assets
asset Mesh Rock cube
object Fountain
  particlesystem rate 10 wind 0.5
  particleshape conevolume radius 0.5 angle 15 length 2 randomdirection
  particleforce 0 -9.81 1 world
  subemitter death Sparks
  subemitter birth Trail
  subemitter death Trail
object Sparks
  particlesystem rate 0 burst 0 3
  particleshape mesh mesh Rock placement triangle
object Trail
  particlesystem
  particleshape none
object Wind
  windzone mode sphere strength 2.5 radius 8 pulse 0 0.5
)"));
    struct Startup : LoadingClassStartup
    {
        void RegisterClassOwners() override
        {
            LoadingClassStartup::RegisterClassOwners();
            // Mesh is registered too because the shape of Sparks refers to the asset Rock, which
            // is resolved further down.
            RegisterMeshClass();
            RegisterWindZoneClass();
            RegisterParticleSystemClass();
        }
    } startup;
    RunClassStartup(startup);
    StartLoading();
    const std::vector<ParticleSystem*> systems = Loaded<ParticleSystem>();
    ASSERT_EQ(systems.size(), 3u);
    ParticleSystem& fountain = *systems[0];
    ParticleSystem& sparks = *systems[1];
    ParticleSystem& trail = *systems[2];
    // The single option 'wind 0.5' does two things: it switches the external forces on and sets
    // their multiplier.
    EXPECT_TRUE(fountain.GetExternalForcesModule().GetEnabled());
    EXPECT_EQ(fountain.GetExternalForcesModule().GetMultiplier(), 0.5f);
    const ShapeModule& shape = fountain.GetShapeModule();
    EXPECT_TRUE(shape.GetEnabled());
    EXPECT_EQ(shape.GetType(), ShapeModule::kConeVolume);
    EXPECT_EQ(shape.GetRadius(), 0.5f);
    EXPECT_EQ(shape.GetAngle(), 15.0f);
    EXPECT_EQ(shape.GetLength(), 2.0f);
    EXPECT_TRUE(shape.GetRandomDirection());
    ForceModule& force = fountain.GetForceModule();
    EXPECT_TRUE(force.GetEnabled());
    EXPECT_EQ(force.GetY().scalar, -9.81f);
    EXPECT_EQ(force.GetZ().scalar, 1.0f);
    // The trailing word 'world' sets this flag; the three numbers before it are the force along x,
    // y and z.
    EXPECT_TRUE(force.GetInWorldSpace());
    const SubModule& sub = fountain.GetSubModule();
    EXPECT_TRUE(sub.GetEnabled());
    // Each kind has two slots side by side, in the order birth, collision, death, so death uses 4
    // and 5. Within a kind the order of the lines decides: Sparks is named first and gets 4, Trail
    // gets 5. Slot 2 belongs to collision and stays empty.
    EXPECT_EQ(sub.GetSubEmitterSlot(0).GetInstanceID(), trail.GetInstanceID()); // birth
    EXPECT_EQ(sub.GetSubEmitterSlot(4).GetInstanceID(), sparks.GetInstanceID()); // death
    EXPECT_EQ(sub.GetSubEmitterSlot(5).GetInstanceID(), trail.GetInstanceID()); // death 1
    EXPECT_EQ(sub.GetSubEmitterSlot(2).GetInstanceID(), 0);

    EXPECT_EQ(sparks.GetShapeModule().GetType(), ShapeModule::kMesh);
    EXPECT_EQ(sparks.GetShapeModule().GetPlacementMode(), ShapeModule::kPlaceTriangle);
    // The shape stores a reference, and resolving it has to give the loaded asset; the name shows
    // that it is the right one.
    const Mesh* rock = sparks.GetShapeModule().GetMesh().Resolve();
    ASSERT_NE(rock, nullptr);
    EXPECT_STREQ(rock->GetName(), "Rock");
    // Sparks has no 'subemitter' line, so its module stays off.
    EXPECT_FALSE(sparks.GetSubModule().GetEnabled());
    // 'none' is not a shape of its own but switches the module off.
    EXPECT_FALSE(trail.GetShapeModule().GetEnabled());

    const std::vector<WindZone*> zones = Loaded<WindZone>();
    ASSERT_EQ(zones.size(), 1u);
    // The stored mode is a number, and 'sphere' is written as 1.
    EXPECT_EQ(zones[0]->GetMode(), 1);
    EXPECT_EQ(zones[0]->GetWindMain(), 2.5f);
    EXPECT_EQ(zones[0]->GetRadius(), 8.0f);
    // The two numbers after 'pulse' are magnitude and frequency. As one is 0 and the other is not,
    // swapping them would be noticed.
    EXPECT_EQ(zones[0]->GetWindPulseMagnitude(), 0.0f);
    EXPECT_EQ(zones[0]->GetWindPulseFrequency(), 0.5f);
}

TEST_F(WrittenParticlesTest, ASubEmitterNamingNoParticleSystemFailsTheWrite)
{
    DataFolderDescription description;
    std::string error;
    // Object B exists but has no particle system. The reader accepts the name, as it may belong to
    // a later object, so the fault comes to light only when the writer resolves it.
    ASSERT_TRUE(ReadGameDescription("scene mainData\nobject A\n  particlesystem\n  subemitter death B\nobject B\n",
                                    m_Folder, description, error))
        << error;
    description.builtinResources = false;
    EXPECT_FALSE(WriteDataFolder(m_Folder, description));
}

// No fixture is needed because nothing is written or loaded: the messages come from the reader
// alone, and the folder passed to it is not used by these statements.
TEST(WrittenParticlesDescription, StatementsThatCannotBeUsedNameTheirLine)
{
    // Shared by two cases: an option that does not exist, and a 'burst' that lacks its count and
    // so does not match the form of the option either.
    const char* const options = "line 3: a particle system's options are 'rate', 'lifetime', 'seed', 'wind' with a "
                                "number and 'burst' with a time and a count";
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
        {"scene mainData\nobject A\n  particleshape cone\n",
         "line 3: 'particleshape' follows the 'particlesystem' line of its game object"},
        {"scene mainData\nobject A\n  particlesystem\n  particleshape torus\n",
         "line 4: a particle shape is one of sphere, sphereshell, hemisphere, hemisphereshell, cone, box, mesh, "
         "coneshell, conevolume, conevolumeshell or none"},
        {"scene mainData\nobject A\n  particlesystem\n  particleshape mesh mesh Nothing\n",
         "line 4: a particle shape's mesh is a Mesh asset of the scene"},
        {"scene mainData\nobject A\n  particlesystem\n  particleshape cone radius -1\n",
         "line 4: a particle shape's radius is a number not below 0"},
        {"scene mainData\nobject A\n  particlesystem\n  particleforce 0 1\n",
         "line 4: a particle force is 'particleforce X Y Z [world]'"},
        {"scene mainData\nobject A\n  particlesystem\n  subemitter landing B\n",
         "line 4: a sub-emitter is 'subemitter birth|collision|death OBJECT'"},
        {"scene mainData\nobject A\n  particlesystem\n  subemitter death B\n  subemitter death B\n  subemitter "
         "death B\n",
         "line 6: a particle system has at most two sub-emitters of a kind"},
        {"scene mainData\nwindzone\n", "line 2: 'windzone' belongs to a game object"},
        {"scene mainData\nobject A\n  windzone mode spiral\n",
         "line 3: a wind zone's options are 'mode directional|sphere', 'strength', 'radius' with a number and 'pulse' "
         "with two"},
        {"scene mainData\nobject A\n  particlecollision world\n",
         "line 3: 'particlecollision' follows the 'particlesystem' line of its game object"},
        {"scene mainData\nobject A\n  particlesystem\n  particlecollision sky\n",
         "line 4: a particle collision is 'particlecollision planes|world' with options"},
        {"scene mainData\nobject A\n  particlesystem\n  particlecollision world quality 3\n",
         "line 4: a particle collision's quality is 0, 1 or 2"},
        {"scene mainData\nobject A\n  legacyemitter size -1\n",
         "line 3: an older emitter's size is a number not below 0"},
        {"scene mainData\nobject A\n  legacyemitter velocity 0 1\n",
         "line 3: an older emitter's velocity is three numbers"},
        {"scene mainData\nobject A\n  legacycollider bounce\n",
         "line 3: an older collider's options are 'bounce' with a number and 'messages'"},
    };
    // Each case gets its own description and error, so a message left by one cannot make the next
    // pass. The text is printed on failure, since the loop alone would not tell which case it was.
    for (const auto& c : cases)
    {
        DataFolderDescription description;
        std::string error;
        EXPECT_FALSE(ReadGameDescription(c.text, "/tmp", description, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}
} // namespace
