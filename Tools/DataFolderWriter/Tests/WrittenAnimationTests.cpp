// Animation clips of a game description: legacy clips with each kind of
// curve and an event, a compressed clip and a compiled one arrive in the
// clips a load of the written folder gives, with their ranges; statements
// that cannot be used are refused with their reason.

#include <cmath>

#include <gtest/gtest.h>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animator/Core/ClipMuscleConstant.h"
#include "Runtime/Serialize/Loading/LoadingClassStartup.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/DataFolderWriter/Tests/WrittenFolderTest.h"

namespace
{
class WrittenAnimationTest : public WrittenFolderTest
{
protected:
    WrittenAnimationTest() : WrittenFolderTest("writtenanimation") {}
    // Runs only the parser, so a refused text never gets as far as being written. The error text
    // is returned rather than checked here, which lets each caller match the part that names its
    // own reason.
    std::string Refusal(const std::string& text)
    {
        DataFolderDescription description;
        std::string error;
        EXPECT_FALSE(ReadGameDescription(text, m_Folder, description, error));
        return error;
    }
    // Looks a clip up by name, so the test doesn't depend on the order in which the load returns
    // them. A miss is recorded as a non-fatal failure and yields null.
    AnimationClip* Clip(const std::vector<AnimationClip*>& clips, const char* name)
    {
        for (AnimationClip* clip : clips)
            if (std::string(clip->GetName()) == name)
                return clip;
        ADD_FAILURE() << "no clip " << name;
        return nullptr;
    }
};

TEST_F(WrittenAnimationTest, ClipsArriveWithTheirCurvesEventsAndRanges)
{
    // The textures come first because an object curve or an event can name only an asset declared
    // above it. Each key is a time followed by its values, so Door has x = 0 at 0.5 and x = 3 at
    // 2.
    Write("scene mainData shared sharedassets0.assets\n"
          "asset Texture2D Day size 1 1\n"
          "asset Texture2D Night size 1 1\n"
          "asset AnimationClip Empty\n"
          "asset AnimationClip Late wrap loop\n"
          "  curve position Door 0.5 0 0 0  2 3 0 0\n"
          "asset AnimationClip Flip rate 30\n"
          "  curve object Sign SpriteRenderer m_Sprite 0 Day 1 Night\n"
          "asset AnimationClip Evented\n"
          "  curve float Lamp Light m_Intensity 0 0  1 2\n"
          "  event 1.5 Blink float 2.5 int 3 string hi object Night\n"
          "  event 0.25 Open\n"
          "asset AnimationClip Packed compressed\n"
          "  curve rotation Wheel flat 0 0 0 0 1  1 0 0.6 0 0.8\n"
          "asset AnimationClip Walk compiled loop\n"
          "  curve position . 0 0 0 0  1 1.5 0 0\n"
          "  curve scale . 0 1 1 1  1 1 1 1\n");
    struct Startup : LoadingClassStartup
    {
        void RegisterClassOwners() override
        {
            LoadingClassStartup::RegisterClassOwners();
            RegisterTextureClasses();
            RegisterAnimationClipClasses();
        }
    } startup;
    // Class registration comes before loading starts, so that the textures and clips in the shared
    // file have registered classes when they are read.
    RunClassStartup(startup);
    StartLoading();
    const std::vector<AnimationClip*> clips = Loaded<AnimationClip>("sharedassets0.assets");
    ASSERT_EQ(6u, clips.size());

    AnimationClip* empty = Clip(clips, "Empty");
    // With neither curves nor events the range falls back to one second instead of collapsing to
    // zero.
    EXPECT_EQ(std::make_pair(0.0f, 1.0f), empty->GetRange());
    EXPECT_EQ(1.0f, empty->GetLength());
    EXPECT_TRUE(empty->IsLegacy());

    AnimationClip* late = Clip(clips, "Late");
    // The range begins at the first key, not at zero, while the length below is the end time 2 and
    // not the span 1.5.
    EXPECT_EQ(std::make_pair(0.5f, 2.0f), late->GetRange());
    EXPECT_EQ(2.0f, late->GetLength());
    EXPECT_EQ(2, late->GetWrapMode());
    // Linear tangents: halfway in time is halfway in value.
    AnimationCurveVec3& door = late->GetPositionCurves()[0].curve;
    EXPECT_EQ("Door", late->GetPositionCurves()[0].path);
    // 1.25 lies 0.75 into the 1.5 seconds between the keys, so x is half of 3.
    EXPECT_NEAR(1.5f, door.Evaluate(1.25f).x, 1e-5f);

    AnimationClip* flip = Clip(clips, "Flip");
    EXPECT_EQ(0.0f, flip->GetRange().first);
    // An object curve's last key lasts one more frame: the key at 1 plus 1/30 at this clip's rate.
    EXPECT_FLOAT_EQ(1.0f + 1.0f / 30.0f, flip->GetRange().second);
    const PPtrCurve& sign = flip->GetPPtrCurves()[0];
    EXPECT_EQ(int(ClassID::SpriteRenderer), sign.classID);
    ASSERT_EQ(2u, sign.curve.size());
    Texture2D* night = dynamic_cast<Texture2D*>(sign.curve[1].value.Resolve());
    ASSERT_NE(nullptr, night);
    EXPECT_STREQ("Night", night->GetName());

    AnimationClip* evented = Clip(clips, "Evented");
    // The float curve ends at 1, so it is the later event that sets the end of the range.
    EXPECT_EQ(1.5f, evented->GetRange().second);
    ASSERT_EQ(2u, evented->GetEvents().size());
    // Events arrive sorted by time: Open at 0.25 precedes Blink at 1.5 although it was written
    // second.
    EXPECT_EQ("Open", evented->GetEvents()[0].functionName);
    const AnimationEvent& blink = evented->GetEvents()[1];
    EXPECT_EQ(2.5f, blink.floatParameter);
    EXPECT_EQ(3, blink.intParameter);
    EXPECT_EQ("hi", blink.data);
    // Compares pointers: the curve's key and the event must resolve to the same loaded texture,
    // not to two copies.
    EXPECT_EQ(night, blink.objectReferenceParameter.Resolve());
    EXPECT_EQ(2.0f, evented->GetFloatCurves()[0].curve.GetKey(1).value);

    AnimationClip* packed = Clip(clips, "Packed");
    EXPECT_TRUE(packed->GetCompressed());
    ASSERT_EQ(1u, packed->GetRotationCurves().size());
    const AnimationCurveQuat& wheel = packed->GetRotationCurves()[0].curve;
    ASSERT_EQ(2, wheel.GetKeyCount());
    EXPECT_EQ(1.0f, wheel.GetKey(1).time);
    // Ten bits a component: within 1 / 511 of the stored value.
    EXPECT_NEAR(0.6f, wheel.GetKey(1).value.y, 0.002f);
    EXPECT_NEAR(0.8f, wheel.GetKey(1).value.w, 0.002f);

    AnimationClip* walk = Clip(clips, "Walk");
    EXPECT_EQ(2, walk->GetAnimationType());
    const ClipMuscleConstant* muscle = walk->GetMuscleClip();
    ASSERT_NE(nullptr, muscle);
    EXPECT_TRUE(muscle->m_LoopTime);
    EXPECT_EQ(1.0f, walk->GetLength());
    // The moving position streamed, the still scale constant.
    EXPECT_EQ(3u, muscle->m_Clip->m_StreamedClip.curveCount);
    EXPECT_EQ(3u, muscle->m_Clip->m_ConstantClip.m_DataCount);
    // A binding covers all three components of a property, so six component curves need just two
    // bindings.
    ASSERT_EQ(2u, walk->GetBindingConstant().genericBindings.size());
    // The path "." in the description is stored as 0.
    EXPECT_EQ(0u, walk->GetBindingConstant().genericBindings[0].path);
    EXPECT_EQ(3u, walk->GetBindingConstant().genericBindings[1].attribute);
    // The whole constant was read into one chunk of its recorded size.
    EXPECT_EQ(1, walk->GetClipAllocator().GetChunkCount());
    EXPECT_GT(walk->GetMuscleClipSize(), 0u);
}

// Each case checks the reason as well as the refusal, so a text turned down for some other mistake
// still fails the test.
TEST_F(WrittenAnimationTest, UnusableStatementsAreRefused)
{
    // This prefix is valid by itself, which leaves the appended statement as the only cause of a
    // refusal.
    const std::string clip = "scene mainData shared sharedassets0.assets\nasset AnimationClip C\n";
    // A position key takes four numbers, and "0 1 2" stops one value short.
    EXPECT_NE(std::string::npos, Refusal(clip + "  curve position A 0 1 2\n").find("a time and 3 value(s) each"));
    EXPECT_NE(std::string::npos, Refusal(clip + "  curve float A NoSuchClass m 0 1\n").find("no class is named"));
    // The pairs read as keys at time 1 and then time 0, so the times fall.
    EXPECT_NE(std::string::npos, Refusal(clip + "  curve float A Light m 1 0 0 1\n").find("rise from key to key"));
    EXPECT_NE(std::string::npos, Refusal(clip + "  curve object A SpriteRenderer m_Sprite 0 Nothing\n")
                                     .find("is no earlier asset"));
    EXPECT_NE(std::string::npos, Refusal(clip + "  event 1 Go colour red\n").find("an event's argument is"));
    // An indented statement applies to the asset above it, here a texture, so this case can't use
    // the shared prefix.
    EXPECT_NE(std::string::npos,
              Refusal("scene mainData shared sharedassets0.assets\nasset Texture2D T size 1 1\n  event 1 Go\n")
                  .find("belongs to an AnimationClip asset"));
    EXPECT_NE(std::string::npos, Refusal("scene mainData shared sharedassets0.assets\nasset AnimationClip C rate 0\n")
                                     .find("a clip's rate"));
}
} // namespace
