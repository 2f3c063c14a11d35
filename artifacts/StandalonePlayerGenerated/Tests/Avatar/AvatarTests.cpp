// The calls of Avatar, AvatarBuilder and HumanTrait: exactly these are
// declared in "KavioEngine.dll" and each is registered by exactly one unit;
// scripts reading the traits, building generic and failing avatars; and a
// script's human build over the scene's body whose compact constant is byte
// for byte the one of the avatar the writer stored for that body.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Animator/Avatar.h"
#include "Runtime/Animator/Core/Human.h"
#include "Runtime/Animator/Core/HumanTables.h"
#include "Runtime/Animator/Core/Tests/HumanRigFixture.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"
#include "Tools/DataFolderWriter/DataFolderWriter.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"
#include "artifacts/StandalonePlayerGenerated/Tests/BindingTestHost.h"

using namespace BindingTestHost;
using namespace human;

namespace
{
// Names stand as "Class::method" without the namespace, parted by spaces. Each literal but the
// last ends in a space, because adjacent literals are joined as they stand: without it two names
// would fuse into one word and the count of 22 would no longer hold.
const char* const kCalls =
    "AvatarBuilder::INTERNAL_CALL_BuildHumanAvatar AvatarBuilder::BuildGenericAvatar "
    "Avatar::get_isValid Avatar::get_isHuman Avatar::SetMuscleMinMax Avatar::SetParameter Avatar::GetAxisLength "
    "Avatar::GetPreRotation Avatar::GetPostRotation Avatar::INTERNAL_CALL_GetZYPostQ Avatar::INTERNAL_CALL_GetZYRoll "
    "Avatar::GetLimitSign HumanTrait::get_MuscleCount HumanTrait::MuscleFromBone HumanTrait::BoneFromMuscle "
    "HumanTrait::RequiredBone HumanTrait::get_RequiredBoneCount HumanTrait::GetMuscleDefaultMin "
    "HumanTrait::GetMuscleDefaultMax HumanTrait::HasCollider HumanTrait::get_MuscleName HumanTrait::get_BoneName";

// Callback for ForEachScriptingBinding, whose untyped last argument carries the map. A name seen
// for the first time starts at 0, so one registered by two units ends at 2 instead of hiding the
// second.
void CountRegistered(const char* name, const void*, void* counts)
{
    ++(*static_cast<std::map<std::string, int>*>(counts))[name];
}

// rfind with position 0 can only match at the start, so this is a prefix test. The "::" in each
// prefix matters: "KavioEngine.AvatarBuilder::X" does not count as a call of "KavioEngine.Avatar".
bool OfTheClasses(const std::string& name)
{
    return name.rfind("KavioEngine.Avatar::", 0) == 0 || name.rfind("KavioEngine.AvatarBuilder::", 0) == 0 ||
           name.rfind("KavioEngine.HumanTrait::", 0) == 0;
}

void Place(GameObjectDescription& object, const float4& at)
{
    object.localPosition[0] = at.x;
    object.localPosition[1] = at.y;
    object.localPosition[2] = at.z;
}

// The scene holds R, A, B (a generic chain) and a T-posed body under
// "Body", each bone's transform named as its bone; the shared assets hold the
// writer's human avatar "Walker" of that body.
void AddBodies(DataFolderDescription& description)
{
    // Needs a first scene to be there already; StartPlayer pushes one before it calls the
    // addition.
    SceneDescription& scene = description.scenes[0];
    scene.sharedAssetsPath = "sharedassets0.assets";
    for (const char* name : {"R", "A", "B"})
    {
        GameObjectDescription object;
        object.name = name;
        // A parent is an index into scene.gameObjects, and -1 means none. Since each object is
        // pushed at the end of its round, size() - 1 is the object before it: on an empty list R
        // takes index 0, A gets parent 0 and B gets parent 1.
        object.parent = name[0] == 'R' ? -1 : int(scene.gameObjects.size()) - 1;
        if (name[0] == 'A')
            object.localPosition[0] = 1.0f;
        if (name[0] == 'B')
            object.localPosition[1] = 2.0f;
        scene.gameObjects.push_back(object);
    }
    const int body = int(scene.gameObjects.size());
    GameObjectDescription root;
    root.name = "Body";
    scene.gameObjects.push_back(root);
    // Maps a bone number to its object's index in the scene. The loop relies on a parent bone
    // having a lower number than its children; a child met first would read -1 here and land
    // outside the body.
    std::vector<int> index(kBoneCount, -1);
    for (int b = 0; b < kBoneCount; ++b)
    {
        const int parent = HumanBoneParent(b);
        GameObjectDescription object;
        object.name = HumanBoneName(b);
        object.parent = parent >= 0 ? index[size_t(parent)] : body;
        const float4 at = human_rig::BodyPosition(b);
        // BodyPosition gives positions in one common space while the description wants local ones,
        // so the parent's is subtracted. With a parent at height 1.0 and a bone at 1.5, the local
        // height is 0.5. A bone without a parent is measured from "Body" itself.
        const float4 from = parent >= 0 ? human_rig::BodyPosition(parent) : float4(0, 0, 0, 0);
        Place(object, at - from);
        index[size_t(b)] = int(scene.gameObjects.size());
        scene.gameObjects.push_back(object);
    }
    SharedAssetDescription walker;
    walker.name = "Walker";
    walker.classID = int(ClassID::Avatar);
    walker.avatar.given = true;
    walker.avatar.human = true;
    walker.avatar.root = "Body";
    // Both halves of each pair are the same text because the transforms above were named after
    // their bones; renaming the transforms means changing this mapping too.
    for (int b = 0; b < kBoneCount; ++b)
        walker.avatar.bones.emplace_back(HumanBoneName(b), HumanBoneName(b));
    scene.sharedAssets.push_back(walker);
}
// The comma expression runs the registration during static initialisation and gives the constant
// its value. It has to happen that early because the host reads the addition when it starts, ahead
// of the first test.
const bool s_AddsBodies = (SetDataFolderAddition(&AddBodies), true);

// Gives the first game object of that name, or null. The cast relies on the query having asked for
// this class ID only.
Kavio::GameObject* SceneObject(const char* name)
{
    std::vector<Object*> objects;
    Object::FindObjectsOfType(int(ClassID::GameObject), &objects, false);
    for (Object* object : objects)
        if (std::string(object->GetName()) == name)
            return static_cast<Kavio::GameObject*>(object);
    return nullptr;
}

Avatar* LoadedAvatar(const char* name)
{
    std::vector<Object*> objects;
    Object::FindObjectsOfType(int(ClassID::Avatar), &objects, false);
    for (Object* object : objects)
        if (std::string(object->GetName()) == name)
            return static_cast<Avatar*>(object);
    return nullptr;
}

// The scripts' checks answer an empty string for success and a description of the failure
// otherwise. isString is tested as well because a void or null result also leaves the text empty.
// A failed ASSERT leaves only this helper, not the calling test.
void ExpectPasses(const CallResult& result)
{
    ASSERT_TRUE(result.found) << result.exceptionType;
    ASSERT_FALSE(result.Threw()) << result.exceptionType << ": " << result.exceptionMessage;
    EXPECT_TRUE(result.isString);
    EXPECT_EQ("", result.text);
}
} // namespace

TEST(AvatarRegistration, EveryCallIsDeclaredAndRegisteredOnceAndNothingElseOfTheClasses)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    const CallResult walk = CallStatic("FrameTests.RegistrationWalk", "DeclaredInternalCalls");
    // Covers a missing class or method too, since the host then fills exceptionType.
    ASSERT_FALSE(walk.Threw()) << walk.exceptionMessage;
    MonoArray* array = reinterpret_cast<MonoArray*>(walk.object);
    std::set<std::string> declared;
    for (int i = 0; i < Scripting::GetArrayLength(array); ++i)
        declared.insert(Scripting::ToStdString(reinterpret_cast<MonoString*>(Scripting::GetArrayElementRef(array, i))));
    std::map<std::string, int> registered;
    ForEachScriptingBinding(&CountRegistered, &registered);

    std::set<std::string> expected;
    std::istringstream list(kCalls);
    for (std::string method; list >> method;)
        expected.insert("KavioEngine." + method);
    // The set drops duplicates, so this count also shows that no name is listed twice.
    EXPECT_EQ(22u, expected.size());
    for (const std::string& name : expected)
    {
        EXPECT_TRUE(declared.count(name)) << name << " is not declared";
        // Indexing adds an absent name with 0, so an unregistered call fails here just as a doubly
        // registered one does.
        EXPECT_EQ(1, registered[name]) << name;
    }
    // The opposite direction: a call newly declared in the engine assembly for these classes fails
    // here until it is added to kCalls.
    for (const std::string& name : declared)
        if (OfTheClasses(name))
            EXPECT_TRUE(expected.count(name)) << name << " is declared but not a call of the classes";
}

TEST(AvatarCalls, ScriptsReadTheHumanTraits)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    ExpectPasses(CallStatic("AvatarTests.Checks", "Traits"));
}

TEST(AvatarCalls, ScriptsBuildGenericAvatarsAndFailedOnesStillAnswer)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    Kavio::GameObject* r = SceneObject("R");
    ASSERT_NE(nullptr, r);
    {
        // The enclosing block ends this trace, so a failure of the second check is not labelled
        // "Generic" as well.
        SCOPED_TRACE("Generic");
        ExpectPasses(CallStatic("AvatarTests.Checks", "Generic", {Scripting::ScriptingWrapperFor(r)}));
    }
    SCOPED_TRACE("Empty");
    ExpectPasses(CallStatic("AvatarTests.Checks", "Empty", {Scripting::ScriptingWrapperFor(r)}));
}

TEST(AvatarCalls, AScriptsHumanBuildMatchesTheStoredAvatarByteForByte)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    Avatar* stored = LoadedAvatar("Walker");
    ASSERT_NE(nullptr, stored);
    ASSERT_TRUE(stored->IsHuman());
    Kavio::GameObject* body = SceneObject("Body");
    ASSERT_NE(nullptr, body);
    const CallResult result = CallStatic("AvatarTests.Checks", "BuildBody", {Scripting::ScriptingWrapperFor(body)});
    ASSERT_TRUE(result.found) << result.exceptionType;
    ASSERT_FALSE(result.Threw()) << result.exceptionType << ": " << result.exceptionMessage;
    Avatar* built = Scripting::GetObjectArgument<Avatar>(result.object);
    ASSERT_NE(nullptr, built);
    ASSERT_TRUE(built->IsHuman());
    EXPECT_EQ(stored->GetAvatarSize(), built->GetAvatarSize());
    // The stored form: the compact constant's size, the constant, the
    // table; the same name, so that only the builds can differ.
    built->SetName(stored->GetName());
    EXPECT_EQ(WriteToBytesInOrder<false>(*stored), WriteToBytesInOrder<false>(*built));
    EXPECT_EQ(stored->GetTOS(), built->GetTOS());

    // The rig queries through the calls answer what the avatar answers.
    const Quaternionf pre = built->GetPreRotation(13), post = built->GetPostRotation(13);
    // All expected values are read before the "Rig" script runs, because that script also changes
    // the muscle limits of this same avatar. The byte comparison above has to come before it for
    // the same reason.
    const Vector3f sign = built->GetLimitSign(13);
    const Quaternionf roll = built->GetZYRoll(13, Vector3f(0.1f, 0.2f, 0.3f));
    const float values[] = {pre.x, pre.y, pre.z, pre.w, post.x, post.y, post.z, post.w, built->GetAxisLength(13),
                            sign.x, sign.y, sign.z, roll.x, roll.y, roll.z, roll.w};
    const CallResult answers = CallStatic("AvatarTests.Checks", "Rig", {Scripting::ScriptingWrapperFor(built)});
    ASSERT_FALSE(answers.Threw()) << answers.exceptionType << ": " << answers.exceptionMessage;
    // The script writes each float so that it reads back exactly.
    std::string text = answers.text;
    // The script parts its numbers with '|'; spaces let the stream split them into words.
    for (char& c : text)
        c = c == '|' ? ' ' : c;
    std::istringstream read(text);
    // Sixteen values: two quaternions (8), the axis length (1), the limit sign (3) and the roll
    // (4). An answer with fewer words stops the test and prints the whole text.
    for (int i = 0; i < 16; ++i)
    {
        std::string word;
        ASSERT_TRUE(bool(read >> word)) << answers.text;
        EXPECT_EQ(values[i], std::strtof(word.c_str(), nullptr)) << i << " of " << answers.text;
    }
    // And the setter reached the avatar: -40 and 40 degrees on the y lanes.
    const Human& rig = *built->GetAsset()->m_Human;
    // Goes from muscle 0 to its bone, from there to the skeleton node and then to that node's
    // axes, where the limits are kept.
    const Axes* axes = FindNodeAxes(*rig.m_Skeleton, HumanBoneNode(rig, BoneFromMuscle(0)));
    ASSERT_NE(nullptr, axes);
    const float4 low = axes->m_Limit.m_Min;
    // Limits are stored in radians: -40 * pi / 180 is about -0.698132. The comparison is exact,
    // and it accepts the value in any of the three lanes.
    EXPECT_TRUE(low.x == -0.69813168f || low.y == -0.69813168f || low.z == -0.69813168f)
        << low.x << " " << low.y << " " << low.z;
}
