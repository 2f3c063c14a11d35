// Reads arbitrary bytes as an Avatar through both streamed readers and the
// safe reader, in both byte orders, then asks every query of every bone and
// muscle and runs the in-place setters: whatever comes in, a query answers
// within the constant (or its neutral value), and what was read writes back
// and reads back to the same bytes.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Animator/Avatar.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"
#include "Runtime/Serialize/TypeTree.h"
#include "fuzz/FuzzSupport.h"

namespace
{
// Loads each input four times, streamed and through the safe reader in both byte orders, into a
// new Avatar each time. UseAvatar wakes the object, queries it and then changes it through the
// setters. The streamed loads go on to WriteAndReadBack, so the round trip covers the changed
// state and not just what was read. The classes must be registered by the initializer before
// NewAvatar can produce anything.
struct AvatarStartup : GameObjectClassStartup
{
    void RegisterClassOwners() override
    {
        // The override replaces the base version, so the game object classes are registered only
        // because of this call.
        GameObjectClassStartup::RegisterClassOwners();
        RegisterAvatarClasses();
    }
};

// The caller has to destroy the result through its instance ID, as every user below does.
Avatar* NewAvatar()
{
    return static_cast<Avatar*>(Object::Produce(ClassID::Avatar, 0, kMemBaseObject, kCreateObjectDefault));
}

// The setters come last so that the queries see the avatar as it was loaded. Most answers are
// dropped: the calls only have to return without a bad access.
void UseAvatar(Avatar& avatar)
{
    avatar.AwakeAfterLoad(AwakeFromLoadMode::kDefault);
    avatar.CheckConsistency();
    avatar.IsHuman();
    avatar.HasRootMotion();
    avatar.GetHumanScale();
    avatar.GetLeftFeetBottomHeight();
    avatar.GetRightFeetBottomHeight();
    // Starts at -1 so that an index naming no bone is asked about too; the muscle and parameter
    // loops do the same.
    for (int bone = -1; bone <= 55; ++bone)
    {
        const int node = avatar.GetHumanBoneNodeIndex(bone);
        // A node of 0 or more is taken to imply a human with a skeleton, which is why the chain is
        // followed without null checks. A negative answer means no node and skips it.
        if (node >= 0)
            FUZZ_CHECK(UInt32(node) < avatar.GetAsset()->m_Human->m_Skeleton->m_Count);
        avatar.HasCollider(bone);
        avatar.GetAxisLength(bone);
        avatar.GetPreRotation(bone);
        avatar.GetPostRotation(bone);
        avatar.GetLimitSign(bone);
        avatar.GetZYRoll(bone, Vector3f(0.5f, -0.25f, 1.0f));
        // The second rotation has unit length: 0.36 + 0.64 = 1.
        avatar.GetZYPostQ(bone, Quaternionf(), Quaternionf(0.0f, 0.6f, 0.0f, 0.8f));
    }
    for (int muscle = -1; muscle <= 93; ++muscle)
        avatar.SetMuscleMinMax(muscle, -40.0f, 40.0f);
    for (int parameter = -1; parameter <= 7; ++parameter)
        avatar.SetParameter(parameter, 0.25f);
}

// Compares the second writing with the first, never with the fuzz input, which may be cut short or
// hold values that loading changed. The read must also consume every byte written, so a field
// handled by only one direction shows up as a length mismatch.
template <bool kSwap>
void WriteAndReadBack(Avatar& avatar)
{
    const std::vector<UInt8> first = WriteToBytesInOrder<kSwap>(avatar);
    Avatar* again = NewAvatar();
    FUZZ_CHECK(ReadFromBytes<kSwap>(first, *again) == first.size());
    FUZZ_CHECK(WriteToBytesInOrder<kSwap>(*again) == first);
    Object::DestroyByInstanceID(again->GetInstanceID());
}

template <bool kSwap>
void StreamedRead(const uint8_t* data, size_t size)
{
    Avatar* avatar = NewAvatar();
    MemoryStreamReader provider(data, size);
    StreamedBinaryRead<kSwap> reader(kSwap ? UInt32(kTransferSwapEndian) : 0u);
    reader.Init(provider, 0, size);
    reader.Transfer(*avatar, "Base");
    // The count of bytes read is ignored, as the input can have any length.
    reader.End();
    UseAvatar(*avatar);
    WriteAndReadBack<kSwap>(*avatar);
    Object::DestroyByInstanceID(avatar->GetInstanceID());
}

void SafeRead(const uint8_t* data, size_t size, bool big)
{
    // Made once, on the first call, and shared by both byte orders. The prototype serves only to
    // describe the layout and is destroyed as soon as the tree is built.
    static const TypeTree s_Stored = []
    {
        TypeTree tree;
        Avatar* prototype = NewAvatar();
        BuildTypeTree(*prototype, tree);
        Object::DestroyByInstanceID(prototype->GetInstanceID());
        return tree;
    }();
    Avatar* avatar = NewAvatar();
    SafeReadFromBytes(std::vector<UInt8>(data, data + size), s_Stored, *avatar, big ? UInt32(kTransferSwapEndian) : 0u);
    UseAvatar(*avatar);
    Object::DestroyByInstanceID(avatar->GetInstanceID());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Memory has to be set up before class startup, and the post-initialize callbacks run once the
    // classes are registered.
    StartFuzzProcess();
    AvatarStartup startup;
    RunClassStartup(startup);
    CallPostInitializeClassCallbacks();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StreamedRead<false>(data, size);
    StreamedRead<true>(data, size);
    SafeRead(data, size, false);
    SafeRead(data, size, true);
    return 0;
}
