// The avatar builder over live hierarchies: generic builds with and without
// a root-motion transform, human builds, the description and hierarchy
// checks with their texts, custom limits, and the skeleton filter's parents.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animator/Avatar.h"
#include "Runtime/Animator/AvatarBuilder.h"
#include "Runtime/Animator/Core/CRC32OfString.h"
#include "Runtime/Animator/Core/Tests/HumanRigFixture.h"
#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Serialize/Tests/LogCapture.h"

using Kavio::GameObject;
using namespace human;

namespace avatar_builder_tests
{
// Gives a test an engine with the game object and avatar classes registered, plus helpers that
// make a live hierarchy and a description matching it. Tests take that valid pair, change one
// thing, and look at the returned text, the log or the built constant.
class AvatarBuilderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The reset comes first so that objects and registrations left by an earlier test cannot
        // leak into this one.
        ResetEngineStateForTests();
        // Listening starts before the class startup, so m_Log is already collecting when a test
        // begins to build.
        m_Log.Listen();
        struct Startup : GameObjectClassStartup
        {
            void RegisterClassOwners() override
            {
                // The base registration is kept and the avatar classes are added to it. The tests
                // need both, since they create game objects as well as Avatar objects.
                GameObjectClassStartup::RegisterClassOwners();
                RegisterAvatarClasses();
            }
        } startup;
        RunClassStartup(startup);
        CallPostInitializeClassCallbacks();
    }
    void TearDown() override
    {
        ResetEngineStateForTests();
        ResetManagerContext();
    }

    // Makes a game object with a transform; a null parent leaves it at the top of its own
    // hierarchy. The parent is set before the position, so `local` is what the transform ends up
    // with relative to that parent.
    static GameObject* Node(const std::string& name, GameObject* parent, Vector3f local = Vector3f(0, 0, 0))
    {
        GameObject* object = CreateGameObject(name.c_str(), "Transform", nullptr);
        if (parent)
            object->QueryTransform()->SetParent(parent->QueryTransform());
        object->QueryTransform()->SetLocalPosition(local);
        return object;
    }

    // Makes an Avatar that holds no built data yet, for tests that call BuildAvatar themselves.
    // The caller destroys it with DestroyObjectChecked.
    static Avatar* NewAvatar()
    {
        return static_cast<Avatar*>(Object::Produce(ClassID::Avatar, 0, kMemBaseObject, kCreateObjectDefault));
    }

    // A T-posed body of the 24 bones under "Root" (each transform named as
    // its bone), every body bone in the description, every transform in its
    // skeleton list with its local position.
    GameObject* HumanHierarchy(HumanDescription& description, bool withChest = true)
    {
        GameObject* root = Node("Root", nullptr);
        // The skeleton list must name the hips' parent too, or a human build is refused, as a case
        // in DescriptionAndHierarchyChecks shows.
        description.m_Skeleton.push_back(SkeletonBone {"Root"});
        std::vector<GameObject*> bones(kBoneCount, nullptr);
        // Relies on a parent bone having a lower number than its children: bones[parent] must be
        // filled by the time a child is made, or Node would get null and leave the child without a
        // parent.
        for (int b = 0; b < kBoneCount; ++b)
        {
            if (!withChest && b == kChest)
                continue;
            // Without the chest, bones that hang on it move up to its own parent, so Neck goes
            // straight under Spine and the chain stays unbroken.
            int parent = HumanBoneParent(b);
            if (!withChest && parent == kChest)
                parent = HumanBoneParent(parent);
            // BodyPosition gives places in body space while transforms want local ones. No node is
            // rotated, so subtracting the parent's place is enough. The hips have no parent bone
            // and keep their full position below "Root".
            const float4 at = human_rig::BodyPosition(b);
            const float4 from = parent >= 0 ? human_rig::BodyPosition(parent) : float4(0, 0, 0, 0);
            const Vector3f local(at.x - from.x, at.y - from.y, at.z - from.z);
            bones[size_t(b)] = Node(HumanBoneName(b), parent >= 0 ? bones[size_t(parent)] : root, local);
            // The first name is the transform, the second the human bone. They are equal here, but
            // the cases below set them apart.
            description.m_Human.push_back(HumanBone {HumanBoneName(b), HumanBoneName(b)});
            SkeletonBone entry;
            entry.m_Name = HumanBoneName(b);
            entry.m_Position = local;
            description.m_Skeleton.push_back(entry);
        }
        return root;
    }

    // Drops the first mapping for a human bone and does nothing if there is none. The transform
    // and its skeleton entry stay, so the build sees an unmapped bone, not a gap in the hierarchy.
    // It returns straight after the erase, because the indices have shifted.
    static void RemoveBone(HumanDescription& description, const char* bone)
    {
        for (size_t i = 0; i < description.m_Human.size(); ++i)
            if (description.m_Human[i].m_HumanBoneName == bone)
            {
                description.m_Human.erase(description.m_Human.begin() + long(i));
                return;
            }
    }

    // Runs a build and hands back its error text, which is empty when the build succeeds. With
    // `filter` on, only transforms named in m_Skeleton become skeleton nodes.
    std::string Build(Avatar& avatar, GameObject& root, const HumanDescription& description, AvatarType type,
                      bool filter = true)
    {
        AvatarBuildOptions options;
        options.filterBySkeleton = filter;
        return AvatarBuilder::BuildAvatar(avatar, root, description, type, options);
    }

    LogCapture m_Log;
};

TEST_F(AvatarBuilderTest, AGenericBuildRecordsTheSkeletonPathsAndNames)
{
    GameObject* r = Node("R", nullptr);
    GameObject* a = Node("A", r, Vector3f(1, 0, 0));
    Node("B", a, Vector3f(0, 2, 0));
    Avatar* avatar = AvatarBuilder::BuildGenericAvatar(*r, "");
    ASSERT_TRUE(avatar->IsValid());
    EXPECT_FALSE(avatar->IsHuman());
    const AvatarConstant& c = *avatar->GetAsset();
    const Skeleton& s = *c.m_AvatarSkeleton;
    // R, A and B form a chain, so the nodes are 0, 1 and 2 with the parent before the child, and
    // the parent indices read -1, 0, 1.
    ASSERT_EQ(3u, s.m_Count);
    EXPECT_EQ(-1, s.m_Node[0].m_ParentId);
    EXPECT_EQ(0, s.m_Node[1].m_ParentId);
    EXPECT_EQ(1, s.m_Node[2].m_ParentId);
    // IDs hash the path below the build root. The root's own name is not part of it, so "R"
    // appears in none of them.
    EXPECT_EQ(CRC32OfString(""), s.m_ID[0]);
    EXPECT_EQ(0u, s.m_ID[0]);
    EXPECT_EQ(CRC32OfString("A"), s.m_ID[1]);
    EXPECT_EQ(CRC32OfString("A/B"), s.m_ID[2]);
    ASSERT_EQ(3u, c.m_SkeletonNameIDCount);
    // Runs parallel to m_ID but hashes the bare name: entry 2 is "B" here and "A/B" there.
    EXPECT_EQ(CRC32OfString("B"), c.m_SkeletonNameIDArray[2]);
    EXPECT_EQ((TOSVector {{CRC32OfString(""), ""}, {CRC32OfString("A"), "A"}, {CRC32OfString("A/B"), "A/B"}}),
              avatar->GetTOS());
    EXPECT_EQ(-1, c.m_RootMotionBoneIndex);
    // The default pose holds the live local values; the avatar pose starts
    // at identity without the live-pose option.
    EXPECT_EQ(float4(0, 2, 0, 0), c.m_DefaultPose->m_X[2].t);
    EXPECT_EQ(float4(0, 0, 0, 0), c.m_AvatarSkeletonPose->m_X[2].t);
    DestroyObjectChecked(avatar);
}

TEST_F(AvatarBuilderTest, ARootMotionTransformGetsItsChain)
{
    GameObject* r = Node("R", nullptr);
    GameObject* a = Node("A", r, Vector3f(1, 0, 0));
    Node("B", a, Vector3f(0, 2, 0));
    Node("C", r);
    Avatar* avatar = NewAvatar();
    HumanDescription description;
    description.m_RootMotionBoneName = "B";
    AvatarBuildOptions live;
    // Without this the avatar pose stays at identity, as the previous test shows, and B's global
    // place would come out as (0, 0, 0) instead of the sum of A's (1, 0, 0) and B's (0, 2, 0).
    live.readLivePose = true;
    ASSERT_EQ("", AvatarBuilder::BuildAvatar(*avatar, *r, description, kGenericAvatar, live));
    const AvatarConstant& c = *avatar->GetAsset();
    EXPECT_TRUE(avatar->HasRootMotion());
    EXPECT_EQ(2, c.m_RootMotionBoneIndex);
    EXPECT_EQ(float4(1, 2, 0, 0), c.m_RootMotionBoneX.t) << "B's global place in the avatar pose";
    ASSERT_FALSE(c.m_RootMotionSkeleton.IsNull());
    const Skeleton& chain = *c.m_RootMotionSkeleton;
    ASSERT_EQ(3u, chain.m_Count) << "R, A and B; not C";
    EXPECT_EQ((std::vector<SInt32> {-1, 0, 1}),
              (std::vector<SInt32> {chain.m_Node[0].m_ParentId, chain.m_Node[1].m_ParentId,
                                    chain.m_Node[2].m_ParentId}));
    // The chain keeps the full path IDs, so its nodes can be matched to the avatar skeleton by
    // hash.
    EXPECT_EQ(CRC32OfString("A/B"), chain.m_ID[2]);

    // BuildGenericAvatar reports a failure through the log and still returns an object, so the
    // caller must check IsValid and destroy the result either way.
    Avatar* missing = AvatarBuilder::BuildGenericAvatar(*r, "X");
    EXPECT_FALSE(missing->IsValid());
    // Must be an ASSERT, since back() on an empty list is undefined.
    ASSERT_FALSE(m_Log.Messages().empty());
    EXPECT_NE(std::string::npos,
              m_Log.Messages().back().find("AvatarBuilder 'R': Cannot find root motion transform 'X'"));
    DestroyObjectChecked(avatar);
    DestroyObjectChecked(missing);
}

TEST_F(AvatarBuilderTest, AHumanBuildMapsEveryBodyBone)
{
    HumanDescription description;
    GameObject* root = HumanHierarchy(description);
    Avatar* avatar = NewAvatar();
    // Comparing with the text instead of a flag makes a failed build print its reason.
    ASSERT_EQ("", Build(*avatar, *root, description, kHumanAvatar));
    ASSERT_TRUE(avatar->IsHuman());
    const Human& h = *avatar->GetAsset()->m_Human;
    // The description maps body bones only and no fingers, so neither hand gets data.
    EXPECT_FALSE(h.m_HasLeftHand);
    EXPECT_TRUE(h.m_LeftHand.IsNull());
    EXPECT_TRUE(h.m_RightHand.IsNull());
    const Skeleton& hs = *h.m_Skeleton;
    EXPECT_EQ(25u, hs.m_Count) << "the hips' parent, then the 24 bones";
    EXPECT_EQ(CRC32OfString(""), hs.m_ID[0]) << "the root, the top of its hierarchy";
    // Node 0 of the human skeleton is the hips' parent, which pushes the hips to 1.
    EXPECT_EQ(1, avatar->GetHumanBoneNodeIndex(kHips));
    // An index of -1 would mean a bone without a node.
    for (int b = 0; b < kBoneCount; ++b)
        EXPECT_NE(-1, h.m_HumanBoneIndex[b]) << HumanBoneName(b);
    EXPECT_GT(avatar->GetHumanScale(), 0.5f);
    DestroyObjectChecked(avatar);
}

TEST_F(AvatarBuilderTest, DescriptionAndHierarchyChecks)
{
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing. A case
        // that needs a capture would need another type here.
        void (*change)(HumanDescription&, GameObject& root);
        const char* text; // empty: the build succeeds
    };
    const Case cases[] = {
        {"no Head", [](HumanDescription& d, GameObject&) { RemoveBone(d, "Head"); },
         "AvatarBuilder 'Root': Required human bone 'Head' not found"},
        {"no Chest is fine", [](HumanDescription& d, GameObject&) { RemoveBone(d, "Chest"); }, ""},
        {"two spines",
         [](HumanDescription& d, GameObject&) { d.m_Human.push_back(HumanBone {"Chest", "Spine"}); },
         "AvatarBuilder 'Root': Found duplicate human bone 'Spine' with transform 'Chest' and 'Spine'"},
        {"one transform twice",
         [](HumanDescription& d, GameObject&) {
             // Jaw's own mapping goes first. Otherwise Jaw would be listed twice and the duplicate
             // would be one of human bones, not of transforms.
             RemoveBone(d, "Jaw");
             d.m_Human.push_back(HumanBone {"Head", "Jaw"});
         },
         "AvatarBuilder 'Root': Found duplicate transform 'Head' for human bone 'Jaw' and 'Head'"},
        {"a lower arm beside its upper arm",
         [](HumanDescription& d, GameObject&) {
             // Swaps the two lower arms, choosing by human bone name so that one assignment cannot
             // undo the other. Changing only one side would make two bones share a transform and
             // trip the duplicate check instead. The left arm is the one reported.
             for (HumanBone& bone : d.m_Human)
                 if (bone.m_HumanBoneName == "LeftLowerArm")
                     bone.m_TransformName = "RightLowerArm";
                 else if (bone.m_HumanBoneName == "RightLowerArm")
                     bone.m_TransformName = "LeftLowerArm";
         },
         "AvatarBuilder 'Root': Transform 'LeftUpperArm' is not an ancestor of 'RightLowerArm'"},
        {"hips' parent left out of the skeleton",
         [](HumanDescription& d, GameObject&) { d.m_Skeleton.erase(d.m_Skeleton.begin()); },
         "AvatarBuilder 'Root': Hips bone parent 'Root' must be included in the HumanDescription Skeleton"},
        {"a missing transform",
         [](HumanDescription& d, GameObject&) {
             // The mapping for Head stays, so the required-bone check is met and the failure comes
             // from looking up the transform.
             for (HumanBone& bone : d.m_Human)
                 if (bone.m_HumanBoneName == "Head")
                     bone.m_TransformName = "Nowhere";
         },
         "AvatarBuilder 'Root': Transform 'Nowhere' for human bone 'Head' not found"},
    };
    // A case gets its own hierarchy and description, so changes do not add up. Earlier hierarchies
    // with the same names remain in the scene; the build is pointed at the right one by its root.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HumanDescription description;
        GameObject* root = HumanHierarchy(description);
        c.change(description, *root);
        Avatar* avatar = NewAvatar();
        // EXPECT, not ASSERT, lets the loop go on to destroy the avatar and run the remaining
        // cases.
        EXPECT_EQ(c.text, Build(*avatar, *root, description, kHumanAvatar));
        // A build that returns a text must leave the avatar invalid, and one that returns none
        // must leave it valid.
        EXPECT_EQ(c.text[0] == 0, avatar->IsValid());
        DestroyObjectChecked(avatar);
    }

    // Hips at the top of their hierarchy.
    HumanDescription description;
    GameObject* root = HumanHierarchy(description);
    // The hips are the only bone placed directly under "Root", so they are its child 0.
    GameObject* hips = root->QueryTransform()->GetChild(0).GetGameObjectPtr();
    // Not part of the table because the build must also start at the hips. The message prefix then
    // names 'Hips', the object passed as root.
    hips->QueryTransform()->SetParent(nullptr);
    Avatar* avatar = NewAvatar();
    EXPECT_EQ("AvatarBuilder 'Hips': Hips bone 'Hips' must have a parent",
              Build(*avatar, *hips, description, kHumanAvatar));
    DestroyObjectChecked(avatar);
}

TEST_F(AvatarBuilderTest, CustomLimitsReplaceTheDefaults)
{
    HumanDescription description;
    GameObject* root = HumanHierarchy(description);
    for (HumanBone& bone : description.m_Human)
        if (bone.m_HumanBoneName == "LeftUpperLeg")
        {
            // The minimum and maximum count only with this flag set; the right leg below leaves it
            // off and keeps its default.
            bone.m_Limit.m_Custom = true;
            bone.m_Limit.m_Min = Vector3f(-30, -20, -10);
            bone.m_Limit.m_Max = Vector3f(30, 20, 10);
        }
    Avatar* avatar = NewAvatar();
    ASSERT_EQ("", Build(*avatar, *root, description, kHumanAvatar));
    const Skeleton& hs = *avatar->GetAsset()->m_Human->m_Skeleton;
    // The limit is reached in steps: human bone to skeleton node, node to axes entry, axes entry
    // to limit.
    const Limit& limit = hs.m_AxesArray[hs.m_Node[avatar->GetHumanBoneNodeIndex(kLeftUpperLeg)].m_AxesId].m_Limit;
    // Limits are given in degrees and stored in radians: -30 * pi / 180 = -0.5236, -20 gives
    // -0.3491 and -10 gives -0.1745.
    EXPECT_EQ(float4(-0.52359879f, -0.34906584f, -0.17453292f, 0.0f), limit.m_Min);
    // Not custom: the default limit (degrees of the table) stays.
    const Limit& other = hs.m_AxesArray[hs.m_Node[avatar->GetHumanBoneNodeIndex(kRightUpperLeg)].m_AxesId].m_Limit;
    EXPECT_NE(-0.52359879f, other.m_Min.x);
    DestroyObjectChecked(avatar);
}

TEST_F(AvatarBuilderTest, AnEmptyDescriptionLogsTheMissingBoneAndStillGivesAnAvatar)
{
    GameObject* root = Node("Root", nullptr);
    // With nothing mapped, several required bones are missing, and the message logged last names
    // the hips.
    Avatar* avatar = AvatarBuilder::BuildHumanAvatar(*root, HumanDescription());
    ASSERT_NE(nullptr, avatar);
    EXPECT_FALSE(avatar->IsValid());
    ASSERT_FALSE(m_Log.Messages().empty());
    EXPECT_NE(std::string::npos,
              m_Log.Messages().back().find("AvatarBuilder 'Root': Required human bone 'Hips' not found"));
    DestroyObjectChecked(avatar);
}

// With the skeleton filter a listed transform whose parent is left out hangs
// on its nearest listed ancestor; an unlisted branch with no listed
// ancestor cannot occur below the root, which is always listed first.
TEST_F(AvatarBuilderTest, TheFilterHangsATransformOnItsNearestListedAncestor)
{
    HumanDescription description;
    GameObject* root = HumanHierarchy(description);
    // A prop under the head, behind an unlisted holder.
    GameObject* head = nullptr;
    // Searches the live hierarchy with an explicit stack and stops at the first transform called
    // "Head".
    std::vector<Transform*> stack(1, root->QueryTransform());
    while (!stack.empty() && !head)
    {
        Transform* t = stack.back();
        stack.pop_back();
        // Wrapped in std::string so that the characters are compared, not the pointers.
        if (std::string(t->GetGameObject().GetName()) == "Head")
            head = t->GetGameObjectPtr();
        for (int c = 0; c < t->GetChildCount(); ++c)
            stack.push_back(&t->GetChild(c));
    }
    ASSERT_NE(nullptr, head);
    GameObject* holder = Node("Holder", head);
    Node("Hat", holder, Vector3f(0, 0.2f, 0));
    // Only the hat is listed. The holder stays out of the description, so the filter drops it
    // between two nodes that are kept.
    description.m_Skeleton.push_back(SkeletonBone {"Hat"});
    Avatar* avatar = NewAvatar();
    ASSERT_EQ("", Build(*avatar, *root, description, kHumanAvatar));
    const AvatarConstant& c = *avatar->GetAsset();
    const Skeleton& s = *c.m_AvatarSkeleton;
    int hat = -1, headNode = -1;
    // Node numbers depend on what the filter keeps, so both nodes are found by the hash of their
    // names.
    for (UInt32 i = 0; i < s.m_Count; ++i)
    {
        if (c.m_SkeletonNameIDArray[i] == CRC32OfString("Hat"))
            hat = int(i);
        if (c.m_SkeletonNameIDArray[i] == CRC32OfString("Head"))
            headNode = int(i);
    }
    // Guards the lookups below, which use `hat` as an index.
    ASSERT_GE(hat, 0);
    EXPECT_EQ(headNode, s.m_Node[hat].m_ParentId);
    EXPECT_EQ(CRC32OfString("Hips/Spine/Chest/Neck/Head/Holder/Hat"), s.m_ID[hat]) << "the path keeps the holder";
    DestroyObjectChecked(avatar);
}
} // namespace avatar_builder_tests
