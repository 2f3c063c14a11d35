// The Avatar object: a new avatar's neutral answers, the stored form typed by
// hand in both byte orders, a written and read back avatar, the rig queries
// on a built human, the in-place setters, the users' notices and the human
// traits' name tables.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animator/Avatar.h"
#include "Runtime/Animator/Core/Tests/HumanRigFixture.h"
#include <cstring>

#include "Runtime/Core/GameObjects/Component.h"
#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/MessageIdentifier.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/Tests/HandTypedBytes.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"
#include "Runtime/Serialize/TypeTree.h"

using namespace HandTypedBytes;

namespace avatar_tests
{
// A stand-in for an animator using the avatar: records the notices it hears
// and whether the avatar still had its constant then.
class UserProbe : public Kavio::Component
{
public:
    // The same 54 is written out in GetClassID, Register, the message handler and the Produce call
    // of the users' test, so a change here has to reach them all.
    static constexpr ClassID kClassID = ClassID(54);
    UserProbe(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode), node(this) {}
    int GetClassID() const override { return 54; }
    // The name and the base class come from the engine's table entry for 54; the probe supplies
    // its own size and factory. The base is registered first because RegisterClass refers to it by
    // ID.
    static void Register()
    {
        const ClassTableEntry* entry = FindClassTableEntry(54);
        EnsureClassRegistered(entry->baseClassID);
        Object::RegisterClass(54, entry->baseClassID, entry->className, sizeof(UserProbe),
                              ProduceObjectOfClass<UserProbe>, false);
    }
    // Runs synchronously inside the avatar's notification, so it sees the avatar in the state it
    // has at that moment. The cast is unchecked and relies on the handler being registered for
    // class 54 alone, whose objects here are UserProbe.
    static void Heard(Object* receiver, int, MessageData&)
    {
        UserProbe& probe = *static_cast<UserProbe*>(receiver);
        // A probe with no watched avatar records false, the same as an avatar without a constant,
        // so a test has to set watched before it provokes a notice.
        probe.notices.push_back(probe.watched && probe.watched->IsValid());
    }
    // Built with the probe as its owner, which is how an avatar that holds the node reaches the
    // component to notify.
    BackReferenceNode node;
    Avatar* watched = nullptr;
    std::vector<bool> notices; // the avatar's validity at each notice
};

class AvatarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetEngineStateForTests();
        struct Startup : GameObjectClassStartup
        {
            void RegisterClassOwners() override
            {
                GameObjectClassStartup::RegisterClassOwners();
                RegisterAvatarClasses();
                // Only the callback is handed over here; UserProbe::Register does its table lookup
                // when the startup calls it.
                RegisterClassImplementation(54, ClassCallbacks {UserProbe::Register, nullptr, nullptr, nullptr});
            }
            void AfterInitializeClasses() override
            {
                RegisterMessageHandler(54, kDidModifyAvatar, UserProbe::Heard, kMessageNoParameter);
                GameObjectClassStartup::AfterInitializeClasses();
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

    // The caller owns the result and ends it with DestroyObjectChecked, as the tests do.
    static Avatar* NewAvatar()
    {
        return static_cast<Avatar*>(Object::Produce(ClassID::Avatar, 0, kMemBaseObject, kCreateObjectDefault));
    }

    // A human avatar from the rig fixture (with fingers on request).
    static Avatar* HumanAvatar(bool fingers, bool dropLeftHand = false)
    {
        human_rig::Rig rig;
        human_rig::Options options;
        options.fingers = fingers;
        human_rig::Build(rig, options);
        // The hand has to go before CreateAvatarConstant, so that the constant is built from a
        // human that has no left hand.
        if (dropLeftHand)
            rig.human->m_LeftHand.Set(nullptr);
        // The one reference pose serves for both pose arguments. The null, the -1 and the identity
        // transform mean a rig without root motion.
        AvatarConstant* constant = CreateAvatarConstant(rig.skeleton, rig.reference, rig.reference, rig.human,
                                                        nullptr, -1, xform(), rig.allocator);
        // One name id for each skeleton node, copied from the skeleton's own ids, so the count set
        // below equals the node count and index i means the same node in both arrays.
        UInt32* names = NewBlobArray<UInt32>(rig.allocator, rig.skeleton->m_Count, 4);
        for (UInt32 i = 0; i < rig.skeleton->m_Count; ++i)
            names[i] = rig.skeleton->m_ID[i];
        constant->m_SkeletonNameIDCount = rig.skeleton->m_Count;
        constant->m_SkeletonNameIDArray.Set(names);
        Avatar* avatar = NewAvatar();
        // The table has the single entry 7, which the read-back test looks up again after storing
        // and after repacking.
        avatar->SetAvatarConstant(constant, TOSVector {{7u, "Hips"}});
        return avatar; // the rig's allocator dies here: the avatar holds its own copy
    }
};

// kSwap picks the code path at compile time and the flag tells the same to the transfer at run
// time, so the two must agree. The avatar is not const because writing can change it: one without
// a constant receives a default one.
template <bool kSwap> std::vector<UInt8> Write(Avatar& avatar)
{
    std::vector<UInt8> bytes;
    MemoryStreamWriter provider(bytes);
    StreamedBinaryWrite<kSwap> writer(kSwap ? UInt32(kTransferSwapEndian) : 0u);
    writer.Init(provider);
    avatar.Transfer(writer);
    writer.FinishWriting();
    return bytes;
}

// True only if the reader stops exactly at the end of the bytes. A field too many or too few in
// the transfer therefore shows up here, even when the values read look right.
template <bool kSwap> bool Read(const std::vector<UInt8>& bytes, Avatar& avatar)
{
    MemoryStreamReader provider(bytes);
    StreamedBinaryRead<kSwap> reader(kSwap ? UInt32(kTransferSwapEndian) : 0u);
    reader.Init(provider, 0, bytes.size());
    avatar.VirtualRedirectTransfer(reader);
    return reader.End() == bytes.size();
}

// The stored form of a new avatar named "Av" with two string-table entries,
// from the layout: the name, the compact size, the default constant (empty
// skeletons and poses, no name ids, a default Human with no nodes, empty
// index maps, no root-motion bone, an identity root-motion transform, an
// empty root-motion chain), then the table in ascending key order.
std::vector<UInt8> TypedAvatar(bool big)
{
    auto U = [big](UInt32 v) { return U32(v, big); };
    auto Fs = [big](std::initializer_list<float> v) { return Floats(v, big); };
    // An array in stored form is its count followed by its elements: Repeat(15, I32(-1)) gives 4 +
    // 15 * 4 = 64 bytes.
    auto Repeat = [&](UInt32 count, const Bytes& one) {
        Bytes out = U(count);
        for (UInt32 i = 0; i < count; ++i)
            out = Join({out, one});
        return out;
    };
    // Twelve floats, 48 bytes: four zeros for the translation, the quaternion 0, 0, 0, 1 for the
    // rotation and four ones for the scale.
    const Bytes identity = Fs({0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1});
    const Bytes emptySkeleton = Join({U(0), U(0), U(0)});
    // The entries add up to 82.5, the divisor used below, so the stored masses are fractions of a
    // whole that sums to 1. The first becomes 12 / 82.5, about 0.145, and the last three stay 0.
    const float masses[24] = {12,   10, 10, 4,    4,    0.8f, 0.8f, 2.5f, 24,   1, 4, 0.5f,
                              0.5f, 2,  2,  1.5f, 1.5f, 0.5f, 0.5f, 0.2f, 0.2f, 0, 0, 0};
    Bytes massBytes = U(24);
    // The division is done in float because the result is compared byte for byte; a double or a
    // rounded literal could differ in the last bit.
    for (float m : masses)
        massBytes = Join({massBytes, F32(m / 82.5f, big)});
    // The order here is the order of the transfer, and each -1 marks an index that points at
    // nothing. The four closing bytes are single-byte values, so they read the same in both byte
    // orders.
    const Bytes defaultHuman = Join({identity, emptySkeleton, U(0), Repeat(15, I32(-1, big)),
                                     Repeat(15, I32(-1, big)), U(0), U(0), Repeat(24, I32(-1, big)), massBytes,
                                     Repeat(24, I32(-1, big)), Fs({1, 0.5f, 0.5f, 0.5f, 0.5f, 0.05f, 0.05f, 0}),
                                     Bytes {0, 0, 0, 0}});
    const Bytes constant = Join({emptySkeleton, U(0), U(0), U(0), defaultHuman, U(0), U(0), I32(-1, big), identity,
                                 emptySkeleton, U(0), U(0)});
    // The zero after the name is the compact size, which stays 0 for an avatar that was never
    // given a packed constant.
    return Join({Text("Av", big), U(0), constant, U(2), U(5), Text("A", big), U(9), Text("A/B", big)});
}

TEST_F(AvatarTest, ANewAvatarGivesTheNeutralAnswers)
{
    Avatar* avatar = NewAvatar();
    EXPECT_FALSE(avatar->IsValid());
    EXPECT_FALSE(avatar->IsHuman());
    EXPECT_FALSE(avatar->HasRootMotion());
    EXPECT_EQ(1.0f, avatar->GetHumanScale());
    EXPECT_EQ(0.0f, avatar->GetAxisLength(0));
    EXPECT_EQ(0.0f, avatar->GetLeftFeetBottomHeight());
    const Quaternionf pre = avatar->GetPreRotation(0);
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), pre);
    EXPECT_EQ(Vector3f(1, 1, 1), avatar->GetLimitSign(0));
    EXPECT_EQ(-1, avatar->GetHumanBoneNodeIndex(0));
    // Without a constant the setters have nothing to write to; they must return quietly and must
    // not create one, which the last IsValid checks.
    avatar->SetParameter(0, 0.3f);
    avatar->SetMuscleMinMax(0, -10, 10);
    EXPECT_FALSE(avatar->IsValid());
    DestroyObjectChecked(avatar);
}

TEST_F(AvatarTest, TheStoredFormTypedByHandInBothByteOrders)
{
    for (bool big : {false, true})
    {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        Avatar* avatar = NewAvatar();
        avatar->SetName("Av");
        // Writing an avatar without constant gives it a default one.
        const std::vector<UInt8> written = big ? Write<true>(*avatar) : Write<false>(*avatar);
        // The avatar had no constant before the write, so being valid now shows that the default
        // one was kept in the object and not just streamed out.
        EXPECT_TRUE(avatar->IsValid());
        const std::vector<UInt8> typed = TypedAvatar(big);
        // The typed table takes 28 bytes: 4 for the count, then twice a 4-byte key and an 8-byte
        // text. "A" is a 4-byte length, one character and three bytes of padding; "A/B" needs one
        // byte of padding.
        std::vector<UInt8> expected = typed;
        // The written table is empty: cut the typed entries and count.
        expected.resize(typed.size() - (4 + 4 + 8 + 4 + 8));
        const Bytes noEntries = U32(0, big);
        expected.insert(expected.end(), noEntries.begin(), noEntries.end());
        EXPECT_EQ(expected, written);

        Avatar* read = NewAvatar();
        ASSERT_TRUE(big ? Read<true>(typed, *read) : Read<false>(typed, *read));
        EXPECT_EQ(std::string("Av"), read->GetName());
        EXPECT_TRUE(read->IsValid());
        EXPECT_FALSE(read->IsHuman()) << "a default Human has no nodes";
        EXPECT_EQ((TOSVector {{5u, "A"}, {9u, "A/B"}}), read->GetTOS());
        DestroyObjectChecked(avatar);
        DestroyObjectChecked(read);
    }
}

TEST_F(AvatarTest, AHumanAvatarReadBackKeepsItsRigAndItsTable)
{
    // Fingers are asked for so that the hands' index arrays pass through the stored form as well.
    Avatar* avatar = HumanAvatar(true);
    ASSERT_TRUE(avatar->IsHuman());
    EXPECT_GT(avatar->GetAvatarSize(), 0u);
    const float scale = avatar->GetHumanScale();
    const int headNode = avatar->GetHumanBoneNodeIndex(human::kHead);
    const std::vector<UInt8> bytes = Write<false>(*avatar);
    Avatar* read = NewAvatar();
    ASSERT_TRUE(Read<false>(bytes, *read));
    EXPECT_TRUE(read->IsHuman());
    EXPECT_EQ(scale, read->GetHumanScale());
    EXPECT_EQ(headNode, read->GetHumanBoneNodeIndex(human::kHead));
    // The left foot's bottom height is the axis length of the left foot bone, so comparing one
    // getter with the other checks both across the round trip.
    EXPECT_EQ(avatar->GetAxisLength(human::kLeftFoot), read->GetLeftFeetBottomHeight());
    EXPECT_EQ("Hips", read->GetTOS().at(7u));
    EXPECT_EQ(bytes, Write<false>(*read));
    // Its own constant given back: packed again, nothing lost (the size
    // grows by the default records the reader gave its null parts).
    read->SetAvatarConstant(read->GetAsset(), read->GetTOS());
    ASSERT_TRUE(read->IsHuman());
    EXPECT_EQ(headNode, read->GetHumanBoneNodeIndex(human::kHead));
    EXPECT_EQ("Hips", read->GetTOS().at(7u));
    // The comparison starts from this first repack and not from the bytes read, since the stored
    // compact size may have grown. Packing once more must then change nothing.
    const std::vector<UInt8> repacked = Write<false>(*read);
    read->SetAvatarConstant(read->GetAsset(), read->GetTOS());
    EXPECT_EQ(repacked, Write<false>(*read));
    DestroyObjectChecked(avatar);
    DestroyObjectChecked(read);
}

TEST_F(AvatarTest, TheSafeReaderAndTheIndexMapRepair)
{
    Avatar* avatar = HumanAvatar(false);
    for (bool big : {false, true})
    {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        const std::vector<UInt8> bytes = big ? Write<true>(*avatar) : Write<false>(*avatar);
        TypeTree tree;
        // The tree describes the layout the bytes were written in, and the reader finds the fields
        // through it instead of relying on a fixed order.
        BuildTypeTree(*avatar, tree);
        Avatar* read = NewAvatar();
        SafeReadFromBytes(bytes, tree, *read, big ? UInt32(kTransferSwapEndian) : 0u);
        ASSERT_TRUE(read->IsHuman());
        EXPECT_EQ(avatar->GetHumanBoneNodeIndex(human::kHead), read->GetHumanBoneNodeIndex(human::kHead));
        EXPECT_EQ(avatar->GetTOS(), read->GetTOS());
        DestroyObjectChecked(read);
    }
    // A human index map of the wrong length is rebuilt from the skeletons.
    AvatarConstant& c = const_cast<AvatarConstant&>(*avatar->GetAsset());
    // The map is copied by value, because the repair may replace the array that the constant
    // points to.
    const std::vector<SInt32> before(c.m_HumanSkeletonIndexArray.Get(),
                                     c.m_HumanSkeletonIndexArray.Get() + c.m_HumanSkeletonIndexCount);
    // Only the count is spoiled; a length that differs from the human skeleton's node count is
    // what makes CheckConsistency rebuild the map.
    c.m_HumanSkeletonIndexCount = 0;
    avatar->CheckConsistency();
    ASSERT_EQ(c.m_Human->m_Skeleton->m_Count, c.m_HumanSkeletonIndexCount);
    EXPECT_EQ(before, std::vector<SInt32>(c.m_HumanSkeletonIndexArray.Get(),
                                          c.m_HumanSkeletonIndexArray.Get() + c.m_HumanSkeletonIndexCount));
    DestroyObjectChecked(avatar);
}

TEST_F(AvatarTest, BoneNodesCollidersAndHands)
{
    Avatar* avatar = HumanAvatar(true, true);
    EXPECT_EQ(1, avatar->GetHumanBoneNodeIndex(human::kHips)) << "the fixture's first node after the root";
    EXPECT_EQ(-1, avatar->GetHumanBoneNodeIndex(30)) << "no left hand";
    const AvatarConstant& c = *avatar->GetAsset();
    // Bones 0 to 23 are the body, 24 to 38 the left fingers and 39 to 53 the right ones, so 42 is
    // entry 42 - 39 = 3 of the right hand. By the same count 30 is entry 6 of the left hand,
    // dropped here.
    EXPECT_EQ(c.m_Human->m_RightHand->m_HandBoneIndex[3], avatar->GetHumanBoneNodeIndex(42));
    // Rules out that the comparison above held merely because both sides were -1.
    EXPECT_NE(-1, avatar->GetHumanBoneNodeIndex(42));
    EXPECT_EQ(-1, avatar->GetHumanBoneNodeIndex(54));
    EXPECT_EQ(-1, avatar->GetHumanBoneNodeIndex(-1));
    // Colliders belong to the 24 body bones, so the first finger index is already out of range and
    // answers false.
    EXPECT_FALSE(avatar->HasCollider(24));
    EXPECT_EQ(c.m_Human->m_ColliderIndex[human::kHips] != -1, avatar->HasCollider(human::kHips));
    EXPECT_GT(avatar->GetAxisLength(human::kLeftUpperLeg), 0.0f);
    DestroyObjectChecked(avatar);
}

TEST_F(AvatarTest, TheSettersChangeOnlyTheirLanesAndFields)
{
    Avatar* avatar = HumanAvatar(false);
    // A muscle driving its bone's degree of freedom 1.
    int muscle = -1, bone = -1;
    // Muscles below 52 drive the body. A muscle fits if mapping it to its bone and back through
    // degree of freedom 1 returns the same muscle, which ties it to the y lane of the limits.
    for (int m = 0; m < 52 && muscle < 0; ++m)
        if (MuscleFromBone(BoneFromMuscle(m), 1) == m)
            muscle = m, bone = BoneFromMuscle(m);
    ASSERT_GE(muscle, 0);
    const AvatarConstant& c = *avatar->GetAsset();
    const Skeleton& s = *c.m_Human->m_Skeleton;
    // A reference into the live constant, so it shows what the setter writes; the limit below is a
    // copy and keeps the old values.
    const Axes& axes = s.m_AxesArray[s.m_Node[avatar->GetHumanBoneNodeIndex(bone)].m_AxesId];
    const Limit before = axes.m_Limit;
    avatar->SetMuscleMinMax(muscle, -40.0f, 40.0f);
    // The setter takes degrees and stores radians: 40 * pi / 180 = 0.698132. The x and z lanes
    // belong to other muscles of the bone and must stay as they were.
    EXPECT_EQ(-0.69813168f, axes.m_Limit.m_Min.y);
    EXPECT_EQ(0.69813168f, axes.m_Limit.m_Max.y);
    EXPECT_EQ(before.m_Min.x, axes.m_Limit.m_Min.x);
    EXPECT_EQ(before.m_Min.z, axes.m_Limit.m_Min.z);
    EXPECT_EQ(before.m_Max.x, axes.m_Limit.m_Max.x);
    EXPECT_EQ(before.m_Max.z, axes.m_Limit.m_Max.z);

    avatar->SetParameter(6, 0.2f);
    EXPECT_EQ(0.2f, c.m_Human->m_FeetSpacing);
    float copy[7];
    // Compares the seven parameters as one block, which relies on them lying one after another as
    // floats from m_ArmTwist on. The copy is taken after parameter 6 was set, so it already holds
    // 0.2.
    std::memcpy(copy, &c.m_Human->m_ArmTwist, sizeof(copy));
    // Valid parameters run from 0 to 6, so 7 and -1 are the nearest values outside the range and
    // neither may touch a field.
    avatar->SetParameter(7, 0.9f);
    avatar->SetParameter(-1, 0.9f);
    EXPECT_EQ(0, std::memcmp(copy, &c.m_Human->m_ArmTwist, sizeof(copy)));
    DestroyObjectChecked(avatar);
}

TEST_F(AvatarTest, UsersHearOfNewConstantsAndOfTheEndWhileTheConstantStillExists)
{
    Avatar* avatar = HumanAvatar(false);
    UserProbe* probe =
        static_cast<UserProbe*>(Object::Produce(ClassID(54), 0, kMemBaseObject, kCreateObjectDefault));
    probe->watched = avatar;
    avatar->AttachUser(probe->node);
    avatar->AwakeAfterLoad(AwakeFromLoadMode::kDefault);
    avatar->SetAvatarConstant(nullptr, avatar->GetTOS());
    // The first entry comes from AwakeAfterLoad with the constant in place, the second from
    // SetAvatarConstant after it was taken away. Attaching sends no notice of its own, or there
    // would be three.
    EXPECT_EQ((std::vector<bool> {true, false}), probe->notices);
    probe->notices.clear();
    avatar->SetAvatarConstant(nullptr, {});
    Avatar* second = HumanAvatar(false);
    probe->watched = second;
    // The node is still attached to the first avatar; attaching it here moves it to the second, so
    // it stands in one avatar's list at a time.
    second->AttachUser(probe->node);
    probe->notices.clear();
    DestroyObjectChecked(second);
    EXPECT_EQ((std::vector<bool> {true}), probe->notices) << "told before the constant goes";
    // A destroyed avatar must let go of its users' nodes, or the probe would keep a link into
    // freed memory.
    EXPECT_FALSE(probe->node.IsAttached());
    DestroyObjectChecked(avatar);
    DestroyObjectChecked(probe);
}

TEST_F(AvatarTest, TheHumanTraitNameTables)
{
    const std::vector<std::string> muscles = HumanTrait::GetMuscleNames();
    const std::vector<std::string> bones = HumanTrait::GetBoneNames();
    // 52 body muscles and 20 for each hand make 92; 24 body bones and 15 for each hand make 54.
    // The names checked below sit at the edges of these ranges, where a missing or swapped entry
    // would show.
    ASSERT_EQ(92u, muscles.size());
    ASSERT_EQ(54u, bones.size());
    EXPECT_EQ("Left Thumb 1 Stretched", muscles[52]);
    EXPECT_EQ("Right Little 3 Stretched", muscles[91]);
    EXPECT_EQ("Left Thumb Proximal", bones[24]);
    EXPECT_EQ("Right Little Distal", bones[53]);
    EXPECT_EQ("Hips", bones[0]);
    // Indices just outside the tables, -1 and the count itself, give -1 for a muscle and 0 for a
    // limit instead of reading past the arrays.
    EXPECT_EQ(-1, MuscleFromBone(-1, 0));
    EXPECT_EQ(-1, MuscleFromBone(54, 0));
    EXPECT_EQ(0.0f, MuscleDefaultMin(-1));
    EXPECT_EQ(0.0f, MuscleDefaultMax(92));
}
} // namespace avatar_tests
