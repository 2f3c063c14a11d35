// The clip object: its time range and length, change announcements, users,
// the negative-time report of compressed writing, and script editing of
// curves and events with the texts of its refusals.

#include <cmath>

#include "Runtime/Animation/AnimationClipTransfer.h"
#include "Runtime/Animation/Tests/AnimationClipFixture.h"
#include "Runtime/Animator/Core/ClipMuscleConstant.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"

namespace animation_clip_tests
{
// Exercises AnimationClip through a callback that counts change announcements and keeps the last
// clip it was given. The fixture installs that callback and zeroes the two shared globals, and its
// NewClip zeroes them again, so a test counts its own edits. Curves pushed or keyed straight
// through the clip's lists announce nothing until Changed is called, while SetCurve and
// EnsureQuaternionContinuity announce by themselves. Two helpers make the input: FloatCurveOf
// picks the key times, TwoKeys picks the values at times 0 and 1. Refusals are checked by counting
// the full message text with Logged.
FloatCurve FloatCurveOf(float from, float to)
{
    FloatCurve record;
    record.curve.AddKey(Keyframe(from, 0.0f));
    record.curve.AddKey(Keyframe(to, 1.0f));
    return record;
}

// The second argument lands in key 1, which is why the SetCurve tests read GetKey(1) to find it.
AnimationCurve TwoKeys(float a, float b)
{
    AnimationCurve curve;
    curve.AddKey(Keyframe(0.0f, a));
    curve.AddKey(Keyframe(1.0f, b));
    return curve;
}

// Globals, because the callback is a plain function with no object to carry state. They outlive a
// test, so SetUp has to reset them.
int s_Changes = 0;
AnimationClip* s_LastChanged = nullptr;
// The clip may be null: a clip being destroyed is announced that way, so the pointer is stored and
// not dereferenced.
void CountChanges(AnimationClip* clip, AnimationClipStateList&)
{
    ++s_Changes;
    s_LastChanged = clip;
}

class AnimationClipBehaviour : public AnimationClipTest
{
protected:
    void SetUp() override
    {
        AnimationClipTest::SetUp();
        s_Changes = 0;
        s_LastChanged = nullptr;
        // Set on the class and not on one clip, so changes to different clips land in the same
        // counter; s_LastChanged tells them apart.
        AnimationClip::SetClipChangedCallback(CountChanges);
    }
    // The count starts after the clip's own awakening.
    static AnimationClip* NewClip(const char* name = "Clip")
    {
        // Hides the base function of the same name and calls it. Making a second clip also zeroes
        // the count, so create the clips before the edits to be counted.
        AnimationClip* clip = AnimationClipTest::NewClip(name);
        s_Changes = 0;
        s_LastChanged = nullptr;
        return clip;
    }
};

TEST_F(AnimationClipBehaviour, RangesAndLengths)
{
    // With no curves and no events the range falls back to 0 to 1 rather than being empty.
    AnimationClip* empty = NewClip();
    EXPECT_EQ(std::make_pair(0.0f, 1.0f), empty->GetRange());
    EXPECT_EQ(1.0f, empty->GetLength());

    AnimationClip* late = NewClip();
    late->GetFloatCurves().push_back(FloatCurveOf(0.5f, 2.0f));
    late->Changed();
    EXPECT_EQ(std::make_pair(0.5f, 2.0f), late->GetRange());
    EXPECT_EQ(2.0f, late->GetLength()); // the stop, not stop - start

    // The last reference key is held for one sample frame: with its time at 1 and 30 samples a
    // second, the range ends at 1 + 1/30, about 1.033.
    AnimationClip* references = NewClip();
    references->SetSampleRate(30.0f);
    PPtrCurve sprite;
    sprite.curve.resize(2);
    sprite.curve[1].time = 1.0f;
    references->GetPPtrCurves().push_back(sprite);
    references->Changed();
    EXPECT_EQ(0.0f, references->GetRange().first);
    EXPECT_FLOAT_EQ(1.0f + 1.0f / 30.0f, references->GetRange().second);

    // An event past the last key stretches the range: the position keys stop at 1, the event sits
    // at 1.5, so the stop is 1.5. No explicit Changed call is needed after AddEvent here.
    AnimationClip* withEvent = NewClip();
    withEvent->GetPositionCurves().emplace_back();
    withEvent->GetPositionCurves()[0].curve.AddKey(KeyframeTpl<Vector3f>(0, Vector3f()));
    withEvent->GetPositionCurves()[0].curve.AddKey(KeyframeTpl<Vector3f>(1, Vector3f()));
    AnimationEvent event;
    event.time = 1.5f;
    withEvent->AddEvent(event);
    EXPECT_EQ(1.5f, withEvent->GetRange().second);
}

TEST_F(AnimationClipBehaviour, TheRangeIsCachedUntilAChange)
{
    AnimationClip* clip = NewClip();
    clip->GetFloatCurves().push_back(FloatCurveOf(0.0f, 1.0f));
    clip->Changed();
    EXPECT_EQ(1.0f, clip->GetRange().second);
    // The key goes in behind the clip's back, so the cached stop stays 1 although the curve now
    // reaches 3.
    clip->GetFloatCurves()[0].curve.AddKey(Keyframe(3.0f, 0.0f));
    clip->SetSampleRate(10.0f); // the frame rate announces nothing
    EXPECT_EQ(1.0f, clip->GetRange().second);
    // Already 1 from the first Changed call, hence the comparison with a difference and not a
    // fixed count.
    const int before = s_Changes;
    clip->Changed();
    EXPECT_EQ(before + 1, s_Changes);
    EXPECT_EQ(clip, s_LastChanged);
    EXPECT_EQ(3.0f, clip->GetRange().second);
}

TEST_F(AnimationClipBehaviour, ACompiledClipsLengthIsItsConstantsSpan)
{
    AnimationClip* clip = NewClip();
    clip->GetFloatCurves().push_back(FloatCurveOf(0.0f, 5.0f));
    // The record is allocated from the clip's own allocator, which ClearMuscleClip leaves empty;
    // the muscle pointer must not be used after that call.
    ClipMuscleConstant* muscle = NewBlobRecord<ClipMuscleConstant>(clip->GetClipAllocator());
    muscle->m_StartTime = 0.5f;
    muscle->m_StopTime = 2.0f;
    clip->SetMuscleClip(muscle, 4096);
    EXPECT_EQ(5.0f, clip->GetLength()); // a legacy clip: its range
    clip->SetAnimationType(AnimationClip::kGeneric);
    // The animation type picks the source of the length. Legacy takes the stop of the curve range,
    // 5; generic takes stop minus start of the constant, 2.0 - 0.5 = 1.5.
    EXPECT_EQ(1.5f, clip->GetLength());
    clip->ClearMuscleClip();
    EXPECT_EQ(nullptr, clip->GetMuscleClip());
    EXPECT_TRUE(clip->GetClipAllocator().IsEmpty());
}

TEST_F(AnimationClipBehaviour, DestroyingAClipUnlinksItsUsersAndTellsItsStates)
{
    AnimationClip* clip = NewClip();
    BackReferenceList dependencies;
    // The link is two-sided: the user's list and the clip's list each gain one entry, and
    // destruction has to undo the user's side.
    clip->AddUser(dependencies);
    EXPECT_EQ(1, dependencies.GetCount());
    EXPECT_EQ(1, clip->GetUserList().GetCount());
    // Zeroed here so that the count below covers the destruction alone.
    s_Changes = 0;
    DestroyObjectChecked(clip);
    EXPECT_EQ(0, dependencies.GetCount());
    EXPECT_EQ(1, s_Changes);
    // The states are told with null in place of the dying clip, so a callback must accept null.
    EXPECT_EQ(nullptr, s_LastChanged);
}

TEST_F(AnimationClipBehaviour, WritingACompressedClipReportsNegativeKeysOnce)
{
    AnimationClip* clip = NewClip("Swing");
    clip->SetCompressed(true);
    // Two curves, both with a key at -0.5, show that the warning comes once per write and not once
    // per curve.
    for (int i = 0; i < 2; ++i)
    {
        QuaternionCurve record;
        record.curve.AddKey(KeyframeTpl<Quaternionf>(-0.5f, Quaternionf::identity()));
        record.curve.AddKey(KeyframeTpl<Quaternionf>(1.0f, Quaternionf::identity()));
        clip->GetRotationCurves().push_back(record);
    }
    const std::vector<UInt8> bytes = WriteToBytes(*clip);
    EXPECT_EQ(1u, Logged("Animation Clip Swing contains negative time keys. This may cause your animation to look "
                         "wrong, as negative time keys are not supported in compressed animation clips!"));
    // Read back, the curve starts at 0: the packed times count from the
    // earliest key.
    AnimationClip* read = NewClip();
    ReadFromBytes<false>(bytes, *read);
    ASSERT_EQ(2u, read->GetRotationCurves().size());
    EXPECT_EQ(0.0f, read->GetRotationCurves()[0].curve.GetKey(0).time);
    // The spacing survives the shift: adding 0.5 to both times turns -0.5 and 1.0 into 0 and 1.5.
    EXPECT_FLOAT_EQ(1.5f, read->GetRotationCurves()[0].curve.GetKey(1).time);
}

TEST_F(AnimationClipBehaviour, WritingALegacyClipTwiceGivesTheSameBytes)
{
    AnimationClip* clip = NewClip();
    EXPECT_EQ(nullptr, clip->GetMuscleClip());
    const std::vector<UInt8> first = WriteToBytes(*clip);
    // Equal bytes here mean that writing leaves no trace in the clip; the check on the read-back
    // clip then covers the round trip.
    EXPECT_EQ(first, WriteToBytes(*clip));
    AnimationClip* read = NewClip();
    ReadFromBytes<false>(first, *read);
    EXPECT_EQ(first, WriteToBytes(*read));
}

// ---------------------------------------------------------------------------
// Script editing.

TEST_F(AnimationClipBehaviour, SettingTransformComponentsSharesOneRecordPerPath)
{
    AnimationClip* clip = NewClip();
    const AnimationCurve y = TwoKeys(1, 2);
    clip->SetCurve("Arm", 4, nullptr, "localPosition.y", &y);
    ASSERT_EQ(1u, clip->GetPositionCurves().size());
    EXPECT_EQ("Arm", clip->GetPositionCurves()[0].path);
    // Components not yet set are filled with 0, so y = 2 at key 1 gives (0, 2, 0).
    EXPECT_EQ(Vector3f(0, 2, 0), clip->GetPositionCurves()[0].curve.GetKey(1).value);
    const AnimationCurve x = TwoKeys(5, 6);
    // The prefixed and the short spelling name the same property. The x values are merged into the
    // existing record, and y keeps its 2.
    clip->SetCurve("Arm", 4, nullptr, "m_LocalPosition.x", &x);
    ASSERT_EQ(1u, clip->GetPositionCurves().size());
    EXPECT_EQ(Vector3f(6, 2, 0), clip->GetPositionCurves()[0].curve.GetKey(1).value);
    const AnimationCurve w = TwoKeys(1, 1);
    clip->SetCurve("Arm", 4, nullptr, "m_LocalRotation.w", &w);
    EXPECT_EQ(1.0f, clip->GetRotationCurves()[0].curve.GetKey(0).value.w);
    // Another property of a Transform is a float curve of class 4.
    clip->SetCurve("Arm", 4, nullptr, "m_Other", &x);
    ASSERT_EQ(1u, clip->GetFloatCurves().size());
    EXPECT_EQ(4, clip->GetFloatCurves()[0].classID);
    // One announcement for each of the four SetCurve calls, whether it made a record or extended
    // one.
    EXPECT_EQ(4, s_Changes);
}

TEST_F(AnimationClipBehaviour, RemovingTransformCurvesTakesTheWholeCurve)
{
    AnimationClip* clip = NewClip();
    const AnimationCurve x = TwoKeys(0, 1);
    clip->SetCurve("", 4, nullptr, "m_LocalRotation.x", &x);
    // A null curve asks for removal. One component can't go alone, since x, y, z and w live in the
    // keys of a single curve.
    clip->SetCurve("", 4, nullptr, "m_LocalRotation.x", nullptr);
    EXPECT_EQ(1u, Logged("Can't remove individual animation rotation curve m_LocalRotation.x you must remove the "
                         "entire animation curve with m_LocalRotation."));
    EXPECT_EQ(1u, clip->GetRotationCurves().size());
    // Refused with a message even though this clip has no scale curve at all.
    clip->SetCurve("", 4, nullptr, "localScale.z", nullptr);
    EXPECT_EQ(1u, Logged("Can't remove individual scale animation curve localScale.z you must remove the entire "
                         "animation curve with m_LocalScale."));
    // Without a component suffix the name means the whole curve, and the removal goes through.
    clip->SetCurve("", 4, nullptr, "localRotation", nullptr);
    EXPECT_TRUE(clip->GetRotationCurves().empty());
}

// A refused edit changes nothing: no record, the compiled data kept, nobody
// told.
TEST_F(AnimationClipBehaviour, RefusedEditsLeaveTheClipAsItWas)
{
    AnimationClip* clip = NewClip();
    // Serves as a marker: as long as GetMuscleClip returns this pointer, no edit has been
    // accepted.
    ClipMuscleConstant* muscle = NewBlobRecord<ClipMuscleConstant>(clip->GetClipAllocator());
    clip->SetMuscleClip(muscle, 100);
    const AnimationCurve x = TwoKeys(0, 1);
    // The stray q at the end shows that a valid property name as a mere prefix is not enough.
    clip->SetCurve("Arm", 4, nullptr, "m_LocalPositionq", &x);
    EXPECT_EQ(1u, Logged("Can't assign curve because m_LocalPositionq is not a valid Transform property."));
    EXPECT_TRUE(clip->GetPositionCurves().empty());
    EXPECT_EQ(muscle, clip->GetMuscleClip());
    clip->SetCurve("Arm", -1, nullptr, "m_Value", &x);
    EXPECT_EQ(1u, Logged("Can't assign curve because the type does not inherit from Component."));
    clip->SetCurve("Arm", 108, nullptr, "m_Missing", nullptr); // removing nothing
    // Covers all three calls above: a bad property, a bad class and a removal that finds nothing.
    EXPECT_EQ(0, s_Changes);
    EXPECT_EQ(muscle, clip->GetMuscleClip());

    clip->SetAnimationType(AnimationClip::kGeneric);
    clip->SetCurve("Arm", 108, nullptr, "m_Intensity", &x);
    EXPECT_EQ(1u, Logged("Can't use AnimationClip::SetCurve at Runtime on non Legacy AnimationClips"));
    EXPECT_TRUE(clip->GetFloatCurves().empty());
    EXPECT_EQ(0, s_Changes);

    // An accepted edit drops the compiled data.
    clip->SetAnimationType(AnimationClip::kLegacy);
    // The same call that was refused above; only the animation type differs.
    clip->SetCurve("Arm", 108, nullptr, "m_Intensity", &x);
    EXPECT_EQ(nullptr, clip->GetMuscleClip());
    // Exactly 1, so neither switch of the animation type was announced.
    EXPECT_EQ(1, s_Changes);
    clip->SetCurve("Arm", 108, nullptr, "m_Intensity", nullptr);
    EXPECT_TRUE(clip->GetFloatCurves().empty());
}

TEST_F(AnimationClipBehaviour, ClearingCurvesKeepsEvents)
{
    AnimationClip* clip = NewClip();
    const AnimationCurve x = TwoKeys(0, 1);
    clip->SetCurve("", 4, nullptr, "localPosition.x", &x);
    clip->SetCurve("", 108, nullptr, "m_Range", &x);
    // With this the clip holds a transform, a float and a reference curve, so clearing has to
    // reach three separate lists.
    clip->GetPPtrCurves().emplace_back();
    AnimationEvent event;
    clip->AddEvent(event);
    clip->ClearCurves();
    EXPECT_TRUE(clip->GetPositionCurves().empty());
    EXPECT_TRUE(clip->GetFloatCurves().empty());
    EXPECT_TRUE(clip->GetPPtrCurves().empty());
    EXPECT_EQ(1u, clip->GetEvents().size());
}

TEST_F(AnimationClipBehaviour, EventsAreKeptInTimeOrderTheLaterAddedFirst)
{
    AnimationClip* clip = NewClip();
    AnimationEvent event;
    event.time = 0.5f;
    event.functionName = "First";
    clip->AddEvent(event);
    event.functionName = "Second";
    // The same local event is changed and added again, yet the first entry keeps its own name, so
    // the clip stores copies. At the equal time 0.5 the new event goes in front of the old one.
    clip->AddEvent(event);
    event.time = 0.1f;
    event.functionName = "Early";
    clip->AddEvent(event);
    ASSERT_EQ(3u, clip->GetEvents().size());
    EXPECT_EQ("Early", clip->GetEvents()[0].functionName);
    EXPECT_EQ("Second", clip->GetEvents()[1].functionName);
    EXPECT_EQ("First", clip->GetEvents()[2].functionName);
    EXPECT_TRUE(clip->HasEvents());
}

TEST_F(AnimationClipBehaviour, ContinuityTellsTheStatesButNotTheUsers)
{
    AnimationClip* clip = NewClip();
    QuaternionCurve record;
    record.curve.AddKey(KeyframeTpl<Quaternionf>(0, Quaternionf(0, 0, 0, 1)));
    // A quaternion and its negation are the same rotation, but blending between them passes
    // through zero. The second key is therefore negated, and its w goes from -1 to 1.
    record.curve.AddKey(KeyframeTpl<Quaternionf>(1, Quaternionf(0, 0, 0, -1)));
    clip->GetRotationCurves().push_back(record);
    // Fills the cache before the edit, so that the last check can tell whether it survived.
    clip->GetRange();
    clip->EnsureQuaternionContinuity();
    EXPECT_EQ(1.0f, clip->GetRotationCurves()[0].curve.GetKey(1).value.w);
    EXPECT_EQ(1, s_Changes);
    // Continuity alters values and not key times, so the cached range still holds and is not
    // dropped.
    EXPECT_EQ(std::make_pair(0.0f, 1.0f), clip->GetCachedRange());
}
} // namespace animation_clip_tests
