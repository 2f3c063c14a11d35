// Avatars of a game description: a generic avatar with a root-motion chain
// and a human avatar over a T-posed body arrive in a load of the written
// folder; the human one's compact constant is byte for byte the one the
// builder gives over the same hierarchy built live.

#include <string>

#include <gtest/gtest.h>

#include "Runtime/Animator/Avatar.h"
#include "Runtime/Animator/AvatarBuilder.h"
#include "Runtime/Animator/Core/CRC32OfString.h"
#include "Runtime/Animator/Core/Tests/HumanRigFixture.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Serialize/BlobWriter.h"
#include "Runtime/Serialize/Loading/LoadingClassStartup.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"
#include "Tools/DataFolderWriter/Tests/WrittenFolderTest.h"

using namespace human;

namespace
{
// Checks avatars by building the same one twice: once from a description that is written and
// loaded, once live through AvatarBuilder. Both builds draw on the same bone table and on Local(),
// so a difference in the stored bytes comes from the writing path and not from the input.
// HumanGame() makes the text, Load() starts the classes and opens the folder after Write(), and
// Compact() gives the bytes of an avatar's constant. A small generic avatar with three nodes is
// checked against values worked out by hand.
class WrittenAvatarsTest : public WrittenFolderTest
{
protected:
    WrittenAvatarsTest() : WrittenFolderTest("writtenavatars") {}
    void Load()
    {
        struct Startup : LoadingClassStartup
        {
            void RegisterClassOwners() override
            {
                // The base registration is kept and the avatar classes are added to it, before
                // StartLoading() opens the folder.
                LoadingClassStartup::RegisterClassOwners();
                RegisterAvatarClasses();
            }
        } startup;
        RunClassStartup(startup);
        StartLoading();
    }
};

// The body's local positions (metres) under "Body", each bone's transform
// named as the bone.
Vector3f Local(int bone)
{
    const int parent = HumanBoneParent(bone);
    const float4 at = human_rig::BodyPosition(bone);
    // A bone without a parent hangs directly under "Body" and is measured from the origin. No
    // rotations are given anywhere, so the plain difference of two body positions is already the
    // position local to the parent.
    const float4 from = parent >= 0 ? human_rig::BodyPosition(parent) : float4(0, 0, 0, 0);
    return Vector3f(at.x - from.x, at.y - from.y, at.z - from.z);
}

// Nine significant digits bring any finite float back unchanged from text, which the byte
// comparison depends on. One third prints as 0.333333343; with the six digits of a plain %g it
// would read back as a different float.
std::string Number(float v)
{
    char text[32];
    snprintf(text, sizeof(text), "%.9g", double(v));
    return text;
}

// The assets come first and name objects declared further down, so the text also relies on
// references to later objects being accepted.
std::string HumanGame()
{
    std::string text = "scene mainData shared sharedassets0.assets\n"
                       "asset Avatar Walker\n"
                       "  avatar human Body\n";
    // Maps each human bone to the transform of the same name, as the live build's HumanBone
    // entries do.
    for (int b = 0; b < kBoneCount; ++b)
        text += std::string("  humanbone ") + HumanBoneName(b) + " " + HumanBoneName(b) + "\n";
    // The objects form the chain R, A, B with the root motion on the last one, which gives the
    // node numbers 0, 1 and 2 checked in the test.
    text += "asset Avatar Crate\n"
            "  avatar generic R rootmotion B\n"
            "object R\n"
            "object A parent R position 1 0 0\n"
            "object B parent A position 0 2 0\n"
            "object Body\n";
    for (int b = 0; b < kBoneCount; ++b)
    {
        const int parent = HumanBoneParent(b);
        const Vector3f p = Local(b);
        text += std::string("object ") + HumanBoneName(b) + " parent " + (parent >= 0 ? HumanBoneName(parent) : "Body") +
                " position " + Number(p.x) + " " + Number(p.y) + " " + Number(p.z) + "\n";
    }
    return text;
}

// Gives the constant as the blob writer lays it out. Transfer takes a non-const reference, hence
// the cast, and the bytes are copied out of the temporary array into a vector the caller can keep.
std::vector<UInt8> Compact(const AvatarConstant& constant)
{
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    BlobWriter writer(bytes, 0, kBuildNoTargetPlatform);
    writer.Transfer(const_cast<AvatarConstant&>(constant), "Base");
    return std::vector<UInt8>(bytes.begin(), bytes.end());
}

TEST_F(WrittenAvatarsTest, AvatarsArriveAndMatchALiveBuild)
{
    Write(HumanGame());
    Load();
    const std::vector<Avatar*> avatars = Loaded<Avatar>("sharedassets0.assets");
    ASSERT_EQ(2u, avatars.size());
    Avatar* walker = avatars[0];
    Avatar* crate = avatars[1];
    // The order of the two avatars in the file is not relied on; the name decides which is which.
    if (std::string(walker->GetName()) != "Walker")
        std::swap(walker, crate);
    walker->AwakeAfterLoad(AwakeFromLoadMode::kDidLoadFromDisk);
    ASSERT_TRUE(walker->IsHuman());
    // Body is the avatar's top node at 0, so the hips directly below it are node 1.
    EXPECT_EQ(1, walker->GetHumanBoneNodeIndex(kHips));
    ASSERT_TRUE(crate->IsValid());
    EXPECT_FALSE(crate->IsHuman());
    const AvatarConstant& generic = *crate->GetAsset();
    // Counting down the chain, R is 0, A is 1 and B is 2. The root-motion skeleton holds all
    // three, from the top object to the named transform.
    EXPECT_EQ(2, generic.m_RootMotionBoneIndex);
    ASSERT_EQ(3u, generic.m_RootMotionSkeleton->m_Count);
    // A node's ID is the hash of its path below the avatar's object, so B is "A/B" and not
    // "R/A/B". The name table turns the same hash back into the path.
    EXPECT_EQ(CRC32OfString("A/B"), generic.m_AvatarSkeleton->m_ID[2]);
    EXPECT_EQ("A/B", crate->GetTOS().at(CRC32OfString("A/B")));

    // The same body built live, through the scripting build's options.
    Kavio::GameObject* body = CreateGameObject("Body", "Transform", nullptr);
    // Filled in bone order and read for the parent in the same loop, so a parent's number must be
    // lower than its child's; otherwise the entry would still be null.
    std::vector<Kavio::GameObject*> bones(kBoneCount, nullptr);
    HumanDescription description;
    // The skeleton list starts with the top object, followed by the bones in the order of the
    // loop.
    description.m_Skeleton.push_back(SkeletonBone {"Body"});
    for (int b = 0; b < kBoneCount; ++b)
    {
        const int parent = HumanBoneParent(b);
        bones[size_t(b)] = CreateGameObject(HumanBoneName(b), "Transform", nullptr);
        bones[size_t(b)]->QueryTransform()->SetParent((parent >= 0 ? bones[size_t(parent)] : body)->QueryTransform());
        // Set after the parent, so that the value stands as the position relative to that parent.
        bones[size_t(b)]->QueryTransform()->SetLocalPosition(Local(b));
        description.m_Human.push_back(HumanBone {HumanBoneName(b), HumanBoneName(b)});
        SkeletonBone entry;
        entry.m_Name = HumanBoneName(b);
        // The same Local(b) feeds the transform, this entry and the description's text, which
        // keeps the two builds comparable.
        entry.m_Position = Local(b);
        description.m_Skeleton.push_back(entry);
    }
    Avatar* live = AvatarBuilder::BuildHumanAvatar(*body, description);
    ASSERT_TRUE(live->IsHuman());
    // The compact constant the writer stored (its size leads the stored
    // constant) is the live build's, and so is everything stored after it.
    live->SetName("Walker");
    EXPECT_EQ(UInt32(Compact(*live->GetAsset()).size()), walker->GetAvatarSize());
    EXPECT_EQ(live->GetAvatarSize(), walker->GetAvatarSize());
    // Compares the whole stored object, name included. That is why the live avatar is renamed to
    // "Walker" first.
    EXPECT_EQ(WriteToBytesInOrder<false>(*live), WriteToBytesInOrder<false>(*walker));
    EXPECT_EQ(live->GetTOS(), walker->GetTOS());
}

// One statement stands under an asset of the wrong kind, the other names a kind of avatar that is
// neither human nor generic. The messages are searched for their wording, wherever it stands.
TEST_F(WrittenAvatarsTest, StatementsThatCannotBeUsedAreRefused)
{
    DataFolderDescription description;
    std::string error;
    EXPECT_FALSE(ReadGameDescription("scene mainData shared sharedassets0.assets\nasset Mesh Box cube\n  avatar human Body\n",
                                     m_Folder, description, error));
    EXPECT_NE(std::string::npos, error.find("'avatar' belongs to an Avatar asset")) << error;
    // Cleared, and paired with a new description, so that the second check cannot pass on text
    // left by the first.
    error.clear();
    DataFolderDescription another;
    EXPECT_FALSE(ReadGameDescription("scene mainData shared sharedassets0.assets\nasset Avatar A\n  avatar robot Body\n", m_Folder,
                                     another, error));
    EXPECT_NE(std::string::npos, error.find("'avatar generic OBJECT [rootmotion TRANSFORM]'")) << error;
}
} // namespace
