// Reads arbitrary bytes as an Animation component through both streamed
// readers and the safe reader (the version 3 tree, and the version 2 tree
// with the culling flag), in both byte orders, and as the network records of
// a component playing two clips, then plays what was read. Whatever comes
// in, no culling type 2 or 3 is left after a read, what was read writes back and
// reads back to the same bytes, a set of records is applied whole or not at
// all (never a weight or time that is not finite), and updating and
// sampling hold together.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationBinder.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/AnimationNetworkState.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"
#include "Runtime/Serialize/TypeTree.h"
#include "fuzz/FuzzSupport.h"

namespace
{
// Class registration for this target. LLVMFuzzerInitialize hands it to RunClassStartup, which has
// to finish before any Animation or AnimationClip is produced.
struct AnimationStartup : GameObjectClassStartup
{
    void RegisterClassOwners() override
    {
        // The base registration stays in: the player made in LLVMFuzzerInitialize is a GameObject
        // as well as an Animation.
        GameObjectClassStartup::RegisterClassOwners();
        RegisterAnimationModule();
    }
};

// Set once in LLVMFuzzerInitialize and shared by every input, so NetworkRecords has to leave it
// usable for the next one. The readers work on animations of their own.
Animation* s_Player = nullptr;

// The caller owns the result and ends it with Object::DestroyByInstanceID; an animation left
// behind would pile up over the many runs of one process.
Animation* NewAnimation()
{
    return static_cast<Animation*>(Object::Produce(ClassID::Animation, 0, kMemAnimation, kCreateObjectDefault));
}

// Makes a clip whose position curve runs from the origin at 0 s to (1, 2, 3) at 1.5 s, so sampling
// has something to evaluate. The curve goes in before AwakeAfterLoad, so the clip wakes with its
// keys in place.
AnimationClip* NewClip(const char* name, int wrapMode)
{
    AnimationClip* clip = static_cast<AnimationClip*>(
        Object::Produce(ClassID::AnimationClip, 0, kMemBaseObject, kCreateObjectDefault));
    clip->Reset();
    clip->SetName(name);
    clip->SetWrapMode(wrapMode);
    Vector3Curve curve;
    curve.curve.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(0, 0, 0)));
    curve.curve.AddKey(KeyframeTpl<Vector3f>(1.5f, Vector3f(1, 2, 3)));
    clip->GetPositionCurves().push_back(curve);
    clip->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
    return clip;
}

// Run after each kind of read. The clip references come from the input and may name no object at
// all, so resolving each one is the test and the result is dropped.
void UseAnimation(Animation& animation)
{
    FUZZ_CHECK(animation.GetCullingType() != 2 && animation.GetCullingType() != 3);
    animation.GetClip();
    for (const PPtr<AnimationClip>& clip : animation.GetClips())
        clip.Resolve();
}

// Compares two writes with each other, not with the input, since a read may correct values or stop
// short of the end. The first write must be consumed to its last byte and then reproduced exactly;
// comparing bytes also holds for NaN, which never equals itself as a float.
template <bool kSwap>
void WriteAndReadBack(Animation& animation)
{
    const std::vector<UInt8> first = WriteToBytesInOrder<kSwap>(animation);
    Animation* again = NewAnimation();
    FUZZ_CHECK(ReadFromBytes<kSwap>(first, *again) == first.size());
    FUZZ_CHECK(WriteToBytesInOrder<kSwap>(*again) == first);
    Object::DestroyByInstanceID(again->GetInstanceID());
}

// The byte order is given twice, as the template argument and as the reader's flag, and the two
// must agree.
template <bool kSwap>
void StreamedRead(const uint8_t* data, size_t size)
{
    Animation* animation = NewAnimation();
    MemoryStreamReader provider(data, size);
    StreamedBinaryRead<kSwap> reader(kSwap ? UInt32(kTransferSwapEndian) : 0u);
    reader.Init(provider, 0, size);
    reader.Transfer(*animation, "Base");
    reader.End();
    UseAnimation(*animation);
    WriteAndReadBack<kSwap>(*animation);
    Object::DestroyByInstanceID(animation->GetInstanceID());
}

// The version 3 tree and the version 2 one, whose bool stands where the
// culling type is.
const TypeTree& StoredTree(bool versionTwo)
{
    // Built on the first call and kept for the process. At namespace scope the trees would be
    // built before LLVMFuzzerInitialize had registered the classes NewAnimation needs.
    static const TypeTree s_Trees[2] = {[]
                                        {
                                            TypeTree tree;
                                            Animation* prototype = NewAnimation();
                                            BuildObjectTypeTree(*prototype, tree, 0);
                                            Object::DestroyByInstanceID(prototype->GetInstanceID());
                                            return tree;
                                        }(),
                                        []
                                        {
                                            TypeTree tree;
                                            Animation* prototype = NewAnimation();
                                            BuildObjectTypeTree(*prototype, tree, 0);
                                            Object::DestroyByInstanceID(prototype->GetInstanceID());
                                            tree.m_Version = 2;
                                            for (TypeTree& child : tree.m_Children)
                                                if (child.m_Name == "m_CullingType")
                                                {
                                                    // The child is changed in place, so it keeps its
                                                    // position among the fields and the bytes before it
                                                    // are laid out as in version 3.
                                                    child.m_Name = "m_AnimateOnlyIfVisible";
                                                    child.m_Type = "bool";
                                                    child.m_ByteSize = 1;
                                                    child.m_MetaFlag = kMetaAlignBytes;
                                                }
                                            return tree;
                                        }()};
    return s_Trees[versionTwo ? 1 : 0];
}

// Here the byte order is a run-time flag and the layout comes from the stored tree. The result is
// checked but not written back.
void SafeRead(const uint8_t* data, size_t size, bool big, bool versionTwo)
{
    Animation* animation = NewAnimation();
    SafeReadFromBytes(std::vector<UInt8>(data, data + size), StoredTree(versionTwo), *animation,
                      big ? UInt32(kTransferSwapEndian) : 0u);
    UseAnimation(*animation);
    Object::DestroyByInstanceID(animation->GetInstanceID());
}

// Records of nine bytes each (enabled, weight, time) after a count byte.
void NetworkRecords(const uint8_t* data, size_t size)
{
    // The loop below reads the count byte, which an empty input doesn't have.
    if (size == 0)
        return;
    Animation& animation = *s_Player;
    AnimationNetworkStateInterface* network = GetAnimationNetworkStateInterface();
    FUZZ_CHECK(network != nullptr);
    std::vector<AnimationStateNetworkRecord> records;
    // Takes as many whole records as both the count byte and the data allow. With 20 bytes and a
    // count of 5, records start at 1 and 10, the next would end at 28, so two are read and the
    // last byte is ignored.
    for (size_t at = 1; at + 9 <= size && records.size() < data[0]; at += 9)
    {
        AnimationStateNetworkRecord record;
        record.enabled = (data[at] & 1) != 0;
        // Copied because the offset is unaligned; any bit pattern gets through, including NaN and
        // infinities, which SetStates has to refuse.
        std::memcpy(&record.weight, data + at + 1, 4);
        std::memcpy(&record.time, data + at + 5, 4);
        records.push_back(record);
    }
    // The snapshot is sized by the player's states, not by the records, so SetStates also meets
    // sets of the wrong length.
    std::vector<AnimationStateNetworkRecord> before(size_t(network->GetStateCount(animation)));
    network->GetStates(animation, before.data(), int(before.size()));
    const bool applied = network->SetStates(animation, records.data(), int(records.size()));
    std::vector<AnimationStateNetworkRecord> after(before.size());
    network->GetStates(animation, after.data(), int(after.size()));
    for (size_t i = 0; i < after.size(); ++i)
    {
        // Checked whether or not the set was applied, because the player outlives this input.
        FUZZ_CHECK(std::isfinite(after[i].weight) && std::isfinite(after[i].time));
        if (!applied)
            FUZZ_CHECK(after[i].weight == before[i].weight && after[i].enabled == before[i].enabled);
    }
    // Time runs on across inputs and never steps back: the first input to get here updates at
    // 0.25, the next at 0.5.
    static double s_Time = 0.0;
    s_Time += 0.25;
    animation.UpdateAnimation(s_Time);
    animation.Sample();
    // Back to a sane start for the next input.
    for (const AnimationState* state : animation.GetStates())
        FUZZ_CHECK(state->GetClip() != nullptr);
    animation.StopAll();
}
} // namespace

// libFuzzer calls this once, before the first input. The order matters: process, binder and
// classes have to be up before the player and its clips are created. Those live until the process
// ends.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    CreateAnimationBinder();
    AnimationStartup startup;
    RunClassStartup(startup);
    Kavio::GameObject* object = CreateGameObject("Player", "Transform", nullptr);
    s_Player = static_cast<Animation*>(AddComponent(*object, int(ClassID::Animation)));
    s_Player->SetClips({PPtr<AnimationClip>(NewClip("Loop", 2)), PPtr<AnimationClip>(NewClip("Once", 1))});
    return 0;
}

// No byte is set aside to choose a path: every input goes whole through two streamed reads, four
// safe reads and the network records, so one corpus serves them all. An empty input still reaches
// the readers.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StreamedRead<false>(data, size);
    StreamedRead<true>(data, size);
    for (bool versionTwo : {false, true})
    {
        SafeRead(data, size, false, versionTwo);
        SafeRead(data, size, true, versionTwo);
    }
    NetworkRecords(data, size);
    return 0;
}
