// Games of 3D physics played end to end: the writer makes their folders
// ("physics", "rigidbody", "constantforce" and "collider" lines), the player
// runs them in batch mode. Falling bodies: the positions a script logs after
// 50 fixed steps of 0.02 s equal the hand values of the kit's integration
// (velocity, then position): y = y0 + a dt^2 n (n + 1) / 2, with a the
// gravity, plus F / m for the body a ConstantForce pushes, and no motion for
// a kinematic one. Messages: what the collision and trigger messages carry,
// in their order, and the refused immediate destruction.

#include <cmath>
#include <map>
#include <vector>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Player/Tests/LitFrame/PlayedFrame.h"

namespace
{
struct Position
{
    float x = NAN, y = NAN, z = NAN;
};

std::map<std::string, Position> LoggedPositions(const std::string& log)
{
    std::map<std::string, Position> positions;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
    {
        std::istringstream words(line);
        std::string tag, name;
        Position p;
        if (words >> tag >> name >> p.x >> p.y >> p.z && tag == "PhysicsProbe:")
            positions[name] = p;
    }
    return positions;
}

float Moved(float y0, float acceleration, int n)
{
    return y0 + acceleration * 0.02f * 0.02f * float(n) * float(n + 1) / 2.0f;
}
} // namespace

TEST(PhysicsGameTest, FallingAndPushedBodiesLogTheirHandValues)
{
    playedframe::GameFolder folder("physics_game");
    // Gravity -10; the pushed body of 2 kg takes 30 N upwards: +5 in all.
    const std::string game = "product PhysicsGame\n"
                             "assembly PhysicsGame.dll\n"
                             "script PhysicsProbe PhysicsGame.dll\n"
                             "physics gravity 0 -10 0 ignore 8 9\n"
                             "scene mainData\n"
                             "object Faller position 0 100 0\n"
                             "  rigidbody\n"
                             "object Pushed position 5 100 0\n"
                             "  rigidbody mass 2\n"
                             "  constantforce force 0 30 0\n"
                             "object Still position -5 100 0\n"
                             "  rigidbody kinematic\n"
                             "object Probe\n"
                             "  behaviour PhysicsProbe\n";
    ASSERT_NO_FATAL_FAILURE(folder.WriteGame(game, {KAVIO_TEST_ENGINE_ASSEMBLY, KAVIO_TEST_PHYSICS_SCRIPTS},
                                             KAVIO_TEST_RUNTIME_LIBRARY, KAVIO_TEST_PLAYER,
                                             [](DataFolderDescription&) {}));
    ASSERT_EQ(folder.Play({"-batchmode"}), 0) << folder.Logs();
    const std::string log = folder.Logs();
    const std::map<std::string, Position> positions = LoggedPositions(log);
    ASSERT_EQ(positions.size(), 3u) << log;
    EXPECT_NEAR(positions.at("Faller").y, Moved(100.0f, -10.0f, 50), 1e-4f);
    EXPECT_EQ(positions.at("Faller").x, 0.0f);
    EXPECT_NEAR(positions.at("Pushed").y, Moved(100.0f, 5.0f, 50), 1e-4f);
    EXPECT_EQ(positions.at("Pushed").x, 5.0f);
    EXPECT_EQ(positions.at("Still").y, 100.0f);
    EXPECT_NE(log.find("PhysicsProbe: force 30"), std::string::npos) << log;
    // The material's setters, through the managed calls.
    EXPECT_NE(log.find("Physics material Springy cannot have bounciness = 1.500000"), std::string::npos) << log;
    EXPECT_NE(log.find("PhysicsProbe: material Springy 1 Multiply"), std::string::npos) << log;
}

namespace
{
struct ContactLine
{
    std::string message, receiver, other, body;
    int step = 0;
    float rel[3] = {NAN, NAN, NAN};
    std::string own;
};

std::vector<ContactLine> LoggedContacts(const std::string& log)
{
    std::vector<ContactLine> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
    {
        std::istringstream words(line);
        std::string tag, stepWord, otherWord, bodyWord, relWord, ownWord;
        ContactLine c;
        if (!(words >> tag >> c.message >> c.receiver >> stepWord >> c.step >> otherWord >> c.other) ||
            tag != "ContactProbe:" || stepWord != "step" || otherWord != "other")
            continue;
        words >> bodyWord >> c.body >> relWord >> c.rel[0] >> c.rel[1] >> c.rel[2] >> ownWord >> c.own;
        lines.push_back(c);
    }
    return lines;
}
} // namespace

// Two boxes overlapping by 1 cm are pushed apart by constant forces of 100 N
// (mass 1, no gravity): in the first fixed step each moves at F / m dt = 2
// m/s, touching when the step begins and parted when it ends. A trigger box
// on a child of a body over a static block, and a collider destroyed from
// the block's "OnTriggerStay".
TEST(PhysicsGameTest, CollisionAndTriggerMessagesReachTheScriptsInOrder)
{
    playedframe::GameFolder folder("physics_messages");
    const std::string game = "product PhysicsMessages\n"
                             "assembly PhysicsGame.dll\n"
                             "script ContactProbe PhysicsGame.dll\n"
                             "script ContactClock PhysicsGame.dll\n"
                             "physics gravity 0 0 0\n"
                             "scene mainData\n"
                             "object Left position -0.495 0 0\n"
                             "  rigidbody\n"
                             "  collider box\n"
                             "  constantforce force -100 0 0\n"
                             "  behaviour ContactProbe\n"
                             "object Right position 0.495 0 0\n"
                             "  rigidbody\n"
                             "  collider box\n"
                             "  constantforce force 100 0 0\n"
                             "  behaviour ContactProbe\n"
                             "object Block position 20 0 0\n"
                             "  collider box\n"
                             "  behaviour ContactProbe\n"
                             "object Body position 20 3 0\n"
                             "  rigidbody\n"
                             "  collider sphere\n"
                             "  behaviour ContactProbe\n"
                             "object Sensor parent Body position 0 -2.5 0\n"
                             "  collider box trigger\n"
                             "  behaviour ContactProbe\n"
                             "object Victim position -30 0 0\n"
                             "  collider sphere\n"
                             "object Clock\n"
                             "  behaviour ContactClock\n";
    ASSERT_NO_FATAL_FAILURE(folder.WriteGame(game, {KAVIO_TEST_ENGINE_ASSEMBLY, KAVIO_TEST_PHYSICS_SCRIPTS},
                                             KAVIO_TEST_RUNTIME_LIBRARY, KAVIO_TEST_PLAYER,
                                             [](DataFolderDescription&) {}));
    ASSERT_EQ(folder.Play({"-batchmode"}), 0) << folder.Logs();
    const std::string log = folder.Logs();
    std::vector<ContactLine> collisions, triggers;
    for (const ContactLine& line : LoggedContacts(log))
        (line.message.rfind("OnCollision", 0) == 0 ? collisions : triggers).push_back(line);

    // Enter then exit, each to side A then B, all in step 1.
    ASSERT_EQ(collisions.size(), 4u) << log;
    const std::string a = collisions[0].receiver, b = a == "Left" ? "Right" : "Left";
    EXPECT_TRUE(a == "Left" || a == "Right") << log;
    const char* order[4][2] = {{"OnCollisionEnter", nullptr}, {"OnCollisionEnter", nullptr}, {"OnCollisionExit", nullptr},
                               {"OnCollisionExit", nullptr}};
    for (int i = 0; i < 4; ++i)
    {
        const ContactLine& c = collisions[size_t(i)];
        EXPECT_EQ(c.message, order[i][0]) << i;
        EXPECT_EQ(c.receiver, i % 2 == 0 ? a : b) << i;
        EXPECT_EQ(c.other, c.receiver == "Left" ? "Right" : "Left") << i;
        EXPECT_EQ(c.body, c.other) << i;
        EXPECT_EQ(c.step, 1) << i;
        EXPECT_EQ(c.own, "True") << i;
        // The other's velocity minus the receiver's: Left moves at -2, Right at +2.
        EXPECT_NEAR(c.rel[0], c.receiver == "Left" ? 4.0f : -4.0f, 1e-4f) << i;
        EXPECT_NEAR(c.rel[1], 0.0f, 1e-5f) << i;
    }

    // The trigger's own object, the block, and the trigger's body.
    std::vector<std::string> enters;
    for (const ContactLine& t : triggers)
        if (t.message == "OnTriggerEnter")
            enters.push_back(t.receiver + " " + t.other);
    EXPECT_EQ(enters, (std::vector<std::string> {"Sensor Block", "Block Sensor", "Body Block"})) << log;
    EXPECT_NE(log.find("Destroying components immediately is not permitted during physics trigger/contact, animation "
                       "event callbacks or OnValidate. You must use Destroy instead."),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("ContactProbe: immediate destroy left True"), std::string::npos) << log;
    EXPECT_NE(log.find("ContactProbe: victim collider after Destroy False"), std::string::npos) << log;
}

namespace
{
// The words after "RayProbe: KEY".
std::vector<std::string> ProbeLine(const std::string& log, const std::string& key)
{
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
    {
        std::istringstream words(line);
        std::string tag, word;
        if (!(words >> tag >> word) || tag != "RayProbe:" || word != key)
            continue;
        std::vector<std::string> rest;
        while (words >> word)
            rest.push_back(word);
        return rest;
    }
    return {};
}
} // namespace

// A script casts rays into a written level and drives bodies: a ray down
// from (3, 10, 0) meets the ground's top (y = 0) at 10; a ray through the
// ball and the ground hits both; after 20 fixed steps of 0.02 s under
// gravity -10 the ball (radius 0.5, from y = 10) is at y = 10 - 10 dt^2
// 20 21 / 2 and its sweep down meets the ground at y - 0.5; the body whose
// x velocity the script sets to 2 each step has moved 2 x 0.02 x 20.
TEST(PhysicsGameTest, AScriptCastsRaysAndSweepsAndDrivesABody)
{
    playedframe::GameFolder folder("physics_queries");
    const std::string game = "product PhysicsQueries\n"
                             "assembly PhysicsGame.dll\n"
                             "script RayProbe PhysicsGame.dll\n"
                             "physics gravity 0 -10 0\n"
                             "scene mainData\n"
                             "object Ground position 0 -0.5 0\n"
                             "  collider box size 20 1 20\n"
                             "object Ball position 0 10 0\n"
                             "  rigidbody\n"
                             "  collider sphere radius 0.5\n"
                             "object Driven position 30 5 0\n"
                             "  rigidbody\n"
                             "  collider box\n"
                             "object Probe\n"
                             "  behaviour RayProbe\n";
    ASSERT_NO_FATAL_FAILURE(folder.WriteGame(game, {KAVIO_TEST_ENGINE_ASSEMBLY, KAVIO_TEST_PHYSICS_SCRIPTS},
                                             KAVIO_TEST_RUNTIME_LIBRARY, KAVIO_TEST_PLAYER,
                                             [](DataFolderDescription&) {}));
    ASSERT_EQ(folder.Play({"-batchmode"}), 0) << folder.Logs();
    const std::string log = folder.Logs();

    const std::vector<std::string> ground = ProbeLine(log, "ground");
    ASSERT_EQ(ground.size(), 3u) << log;
    EXPECT_NEAR(std::stof(ground[0]), 10.0f, 1e-5f);
    EXPECT_NEAR(std::stof(ground[1]), 0.0f, 1e-5f);
    EXPECT_EQ(ground[2], "Ground");
    const std::vector<std::string> all = ProbeLine(log, "all");
    ASSERT_EQ(all.size(), 1u) << log;
    EXPECT_EQ(all[0], "2");

    const float y = Moved(10.0f, -10.0f, 20);
    const std::vector<std::string> sweep = ProbeLine(log, "sweep");
    ASSERT_EQ(sweep.size(), 4u) << log;
    EXPECT_EQ(sweep[0], "True");
    EXPECT_NEAR(std::stof(sweep[2]), y, 1e-4f);
    EXPECT_NEAR(std::stof(sweep[1]), y - 0.5f, 2e-3f);
    EXPECT_EQ(sweep[3], "Ground");
    const std::vector<std::string> driven = ProbeLine(log, "driven");
    ASSERT_EQ(driven.size(), 1u) << log;
    EXPECT_NEAR(std::stof(driven[0]), 30.0f + 2.0f * 0.02f * 20.0f, 1e-4f);
}

// A written 4 x 4 cloth of spacing 0.1 at height 2, pinned along its first
// row to a thin box collider on its own object ("collider" then "cloth ...
// attach" lines), played for 150 fixed steps of 0.02 s: the pinned row is
// where the transform put it, every other row hangs below it, r x 0.1 down
// within a fifth.
TEST(PhysicsGameTest, AWrittenClothHangsFromItsPinnedRow)
{
    playedframe::GameFolder folder("physics_cloth");
    std::ostringstream mesh;
    mesh << "asset Mesh Sheet\n  vertices";
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            mesh << " " << c * 0.1f << " 0 " << r * 0.1f;
    mesh << "\n  normals";
    for (int i = 0; i < 16; ++i)
        mesh << " 0 1 0";
    mesh << "\n  triangles";
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
        {
            const int a = r * 4 + c;
            mesh << " " << a << " " << a + 4 << " " << a + 1 << " " << a + 1 << " " << a + 4 << " " << a + 5;
        }
    mesh << "\n";
    const std::string game = "product PhysicsCloth\n"
                             "assembly PhysicsGame.dll\n"
                             "script ClothProbe PhysicsGame.dll\n"
                             "scene mainData Assets/Scenes/Cloth.scene shared sharedassets0.assets\n" +
                             mesh.str() +
                             "object Flag position 0 2 0\n"
                             "  collider box size 0.5 0.02 0.02 center 0.15 0 0\n"
                             "  cloth mesh Sheet damping 0.1 thickness 0.02 attach\n"
                             "object Probe\n"
                             "  behaviour ClothProbe\n";
    ASSERT_NO_FATAL_FAILURE(folder.WriteGame(game, {KAVIO_TEST_ENGINE_ASSEMBLY, KAVIO_TEST_PHYSICS_SCRIPTS},
                                             KAVIO_TEST_RUNTIME_LIBRARY, KAVIO_TEST_PLAYER,
                                             [](DataFolderDescription&) {}));
    ASSERT_EQ(folder.Play({"-batchmode"}), 0) << folder.Logs();
    const std::string log = folder.Logs();
    std::map<int, Position> vertices;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
    {
        std::istringstream words(line);
        std::string tag;
        int index = -1;
        Position p;
        if (words >> tag >> index >> p.x >> p.y >> p.z && tag == "ClothProbe:")
            vertices[index] = p;
    }
    ASSERT_EQ(vertices.size(), 16u) << log;
    for (int c = 0; c < 4; ++c)
    {
        EXPECT_EQ(vertices[c].x, c * 0.1f) << c;
        EXPECT_EQ(vertices[c].y, 2.0f) << c;
        EXPECT_EQ(vertices[c].z, 0.0f) << c;
    }
    for (int r = 1; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            const float drop = 2.0f - vertices[r * 4 + c].y;
            EXPECT_GT(drop, r * 0.1f * 0.95f) << r << " " << c;
            EXPECT_LT(drop, r * 0.1f * 1.2f) << r << " " << c;
        }
}
