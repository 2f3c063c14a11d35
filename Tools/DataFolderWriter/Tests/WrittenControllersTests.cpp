// Animator controllers of a game description: a controller of two states
// (one clip, a 1D blend of two) and an override controller over it arrive
// with the compiled clips in a load of the written folder; awakened, they
// give the value layout worked out by hand from the clips' curves.

#include <gtest/gtest.h>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Animator/Core/CRC32OfString.h"
#include "Runtime/Animator/Core/StateMachine.h"
#include "Runtime/Serialize/Loading/LoadingClassStartup.h"
#include "Tools/DataFolderWriter/Tests/WrittenFolderTest.h"

namespace
{
// Takes one small game through writing, loading and binding, and compares the resulting tables
// with values worked out from its curves. kGame is laid out so that each rule shows: one clip
// holds Root still, two move it, and just one animates a light. Load() must follow Write(), as it
// opens the folder the writer filled. The refusal tests need no loading; Refusal() reads a
// description that must fail and hands back the error for a search.
class WrittenControllersTest : public WrittenFolderTest
{
protected:
    WrittenControllersTest() : WrittenFolderTest("writtencontrollers") {}
    // Being accepted is reported here as a non-fatal failure, so the caller still goes on to
    // compare whatever text it gets.
    std::string Refusal(const std::string& text)
    {
        DataFolderDescription description;
        std::string error;
        EXPECT_FALSE(ReadGameDescription(text, m_Folder, description, error));
        return error;
    }
    void Load()
    {
        struct Startup : LoadingClassStartup
        {
            void RegisterClassOwners() override
            {
                LoadingClassStartup::RegisterClassOwners();
                // Clips and controllers are registered separately, and both are needed: the
                // controller's bindings are built from the curves of its clips.
                RegisterAnimationClipClasses();
                RegisterAnimatorControllerClasses();
            }
        } startup;
        RunClassStartup(startup);
        StartLoading();
    }
};

// A position key is a time and three coordinates, so "0 0 0 0  1 1 0 0" moves Root from the origin
// to x = 1 over one second. Idle's two keys are equal. The blend places Walk at Speed 0 and Run at
// Speed 1, and the override controller puts Run in Walk's place.
const char* kGame = "scene mainData shared sharedassets0.assets\n"
                    "asset AnimationClip Idle compiled loop\n"
                    "  curve position Root 0 0 0 0  1 0 0 0\n"
                    "asset AnimationClip Walk compiled loop\n"
                    "  curve position Root 0 0 0 0  1 1 0 0\n"
                    "  curve float Lamp Light m_Intensity 0 0  1 1\n"
                    "asset AnimationClip Run compiled\n"
                    "  curve position Root 0 0 0 0  1 2 0 0\n"
                    "asset AnimatorController Locomotion\n"
                    "  parameter Speed float 0.5\n"
                    "  parameter Jump trigger\n"
                    "  layer Base\n"
                    "  state Idle clip Idle\n"
                    "  state Move speed 2 blend Speed 0 Walk 1 Run\n"
                    "  transition Idle Move greater Speed 0.1 duration 0.25\n"
                    "  transition any Idle if Jump\n"
                    "asset AnimatorOverrideController Swapped\n"
                    "  base Locomotion\n"
                    "  override Walk Run\n";

TEST_F(WrittenControllersTest, ControllersArriveAndBindTheirClips)
{
    Write(kGame);
    Load();
    const std::vector<AnimatorController*> controllers = Loaded<AnimatorController>("sharedassets0.assets");
    ASSERT_EQ(1u, controllers.size());
    AnimatorController& controller = *controllers[0];
    const ControllerConstant* constant = controller.GetAsset();
    ASSERT_NE(nullptr, constant);
    ASSERT_EQ(1u, constant->m_LayerCount);
    // The constant holds names as hashes; the controller's own table turns them back into text.
    EXPECT_EQ("Base", controller.StringFromID(constant->m_LayerArray[0]->m_Binding));
    const StateMachineConstant& machine = *constant->m_StateMachineArray[0];
    ASSERT_EQ(2u, machine.m_StateConstantCount);
    const StateConstant& move = *machine.m_StateConstantArray[1];
    // A state has two IDs: the hash of its bare name, and that of its path with the layer in
    // front.
    EXPECT_EQ(CRC32OfString("Move"), move.m_NameID);
    EXPECT_EQ("Base.Move", controller.StringFromID(move.m_PathID));
    EXPECT_EQ(2.0f, move.m_Speed);
    EXPECT_EQ(1u, move.m_LeafInfoArray[0].m_IndexOffset); // after Idle's one clip
    // "transition any" is kept in the machine's own list and not with a state, so Idle has one
    // transition, the one to Move.
    ASSERT_EQ(1u, machine.m_AnyStateTransitionConstantCount);
    ASSERT_EQ(1u, machine.m_StateConstantArray[0]->m_TransitionConstantCount);
    const TransitionConstant& toMove = *machine.m_StateConstantArray[0]->m_TransitionConstantArray[0];
    // The destination is an index into the state array: Idle is 0, Move is 1.
    EXPECT_EQ(1u, toMove.m_DestinationState);
    EXPECT_EQ(0.25f, toMove.m_TransitionDuration);
    // The statement's "greater" is stored as mode 3.
    EXPECT_EQ(3u, toMove.m_ConditionConstantArray[0]->m_ConditionMode);
    ASSERT_EQ(2u, constant->m_Values->m_Count);
    // Speed is the first parameter and the first float, so its default of 0.5 is float value 0.
    // Jump is the second parameter and has the trigger type.
    EXPECT_EQ(0.5f, constant->m_DefaultValues->m_FloatValues[0]);
    EXPECT_EQ(UInt32(kTriggerType), constant->m_Values->m_ValueArray[1].m_Type);

    AnimationClipVector clips;
    controller.GetAnimationClips(clips);
    // Clips are listed in state order, and inside the blend in the order the statement names them.
    ASSERT_EQ(3u, clips.size());
    EXPECT_STREQ("Idle", clips[0]->GetName());
    EXPECT_STREQ("Walk", clips[1]->GetName());
    EXPECT_STREQ("Run", clips[2]->GetName());
    // One dependency for each of the three clips, so that the controller is tied to the clips its
    // bindings came from.
    EXPECT_EQ(3, controller.GetDependencies().GetCount());

    // Root's position varies (Walk and Run move it) and comes first as a
    // transform; Walk's light intensity is the one float. Values: the
    // float, then the position.
    const AnimationSetBindings* set = controller.GetAnimationSetBindings();
    ASSERT_NE(nullptr, set);
    ASSERT_EQ(1u, set->m_FloatBindingCount);
    // 108 is the class ID of the Light named by Walk's float curve.
    EXPECT_EQ(108, set->m_FloatBindings[0].classID);
    EXPECT_EQ(0u, set->m_ObjectBindingCount);
    // Three clips have a position curve for Root, yet they share a single binding.
    ASSERT_EQ(1u, set->m_TransformBindingCount);
    EXPECT_EQ(1u, set->m_AnimatedTransformCount);
    EXPECT_EQ(CRC32OfString("Root"), set->m_TransformBindings[0].m_Path);
    // Idle alone would make the position a constant, but Walk and Run change it, so no value is
    // set aside as constant.
    EXPECT_EQ(0u, set->m_ConstantValueCount);
    const ControllerBindingConstant& binding = *set->m_Binding;
    ASSERT_EQ(2u, binding.m_Values->m_Count);
    EXPECT_EQ(UInt32(kFloatType), binding.m_Values->m_ValueArray[0].m_Type);
    // The index counts within its own type. That is why the float and the position further down
    // both have index 0.
    EXPECT_EQ(0u, binding.m_Values->m_ValueArray[0].m_Index);
    EXPECT_EQ(UInt32(kPositionType), binding.m_Values->m_ValueArray[1].m_Type);
    EXPECT_EQ(CRC32OfString("Root"), binding.m_Values->m_ValueArray[1].m_ID);
    EXPECT_EQ(0u, binding.m_Values->m_ValueArray[1].m_Index);
    // Equal to the largest curve count among the three clips, Walk's 3 + 1.
    EXPECT_EQ(4u, binding.m_ClipCapacity);
    ASSERT_EQ(3u, binding.m_LayerClipCounts[0]);
    // A remap tells where a bound value starts among a clip's curves, with -1 for a value the clip
    // does not animate. Idle has no light curve, so its float entry is -1.
    const ClipBindingRemap* remaps = binding.m_LayerClips[0];
    // Idle: its held position still samples (other clips move it), 3 curves.
    EXPECT_EQ(0, remaps[0].m_PositionMap[0]);
    EXPECT_EQ(-1, remaps[0].m_FloatMap[0]);
    EXPECT_EQ(3, remaps[0].m_CurveCount);
    // Walk: the position's three curves, then the intensity.
    EXPECT_EQ(0, remaps[1].m_PositionMap[0]);
    EXPECT_EQ(3, remaps[1].m_FloatMap[0]);
    EXPECT_EQ(4, remaps[1].m_CurveCount);
    EXPECT_EQ(-1, remaps[2].m_FloatMap[0]);
    EXPECT_EQ(3, remaps[2].m_CurveCount);

    const std::vector<AnimatorOverrideController*> overrides =
        Loaded<AnimatorOverrideController>("sharedassets0.assets");
    ASSERT_EQ(1u, overrides.size());
    AnimatorOverrideController& swapped = *overrides[0];
    // The very same constant, compared by pointer: an override controller brings its own clips but
    // takes the state machine from its base.
    EXPECT_EQ(constant, swapped.GetAsset());
    swapped.GetAnimationClips(clips);
    // Still three in the vector used before, so the call replaces its contents and does not
    // append. The list is now Idle, Run, Run.
    ASSERT_EQ(3u, clips.size());
    EXPECT_STREQ("Run", clips[1]->GetName());
    // With Walk swapped out no clip animates the light.
    const AnimationSetBindings* swappedSet = swapped.GetAnimationSetBindings();
    ASSERT_NE(nullptr, swappedSet);
    EXPECT_EQ(0u, swappedSet->m_FloatBindingCount);
    // Root stays bound, because Idle and Run still have its position curve.
    EXPECT_EQ(1u, swappedSet->m_AnimatedTransformCount);
    // The override controller counts as a user of its base.
    EXPECT_EQ(1, controller.GetUsers().GetCount());
}

TEST_F(WrittenControllersTest, StatementsThatCannotBeUsedAreRefused)
{
    const std::string head = "scene mainData shared sharedassets0.assets\nasset AnimationClip Idle compiled\n";
    // Cutting the message at its first quote drops the line prefix, so the rest can be compared in
    // full. The other checks look for a part of the text.
    EXPECT_EQ("'state' belongs to an AnimatorController asset",
              Refusal(head + "state Idle clip Idle\n").substr(Refusal(head + "state Idle clip Idle\n").find('\'')));
    const std::string controller = head + "asset AnimatorController C\n";
    // A state belongs to the layer opened before it, so one that comes straight after the asset
    // line is refused.
    EXPECT_NE(std::string::npos, Refusal(controller + "state Idle clip Idle\n").find("'layer NAME' comes first"));
    // A state's clip must be declared above it; "Nothing" is declared nowhere.
    EXPECT_NE(std::string::npos, Refusal(controller + "layer L\nstate S clip Nothing\n").find("no earlier asset"));
    EXPECT_NE(std::string::npos,
              Refusal(controller + "layer L\nstate S clip Idle\ntransition S T\n").find("no state 'T'"));
    EXPECT_NE(std::string::npos, Refusal(controller + "parameter P vector\n").find("a float, an int"));
}
} // namespace

namespace
{
// An object's animator names a controller (and an avatar) of the scene; a
// mesh's bone paths go with its bind poses one for one.
TEST_F(WrittenControllersTest, AnimatorAndBonePathStatementsRefuseWhatTheyCannotUse)
{
    // Idle is a valid asset but neither a controller nor an avatar, so the cases below can name
    // something that exists and is of the wrong kind.
    const std::string head = "scene mainData shared sharedassets0.assets\n"
                             "asset AnimationClip Idle compiled loop\n"
                             "  curve position Root 0 0 0 0  1 0 0 0\n"
                             "asset AnimatorController Locomotion\n"
                             "  layer Base\n"
                             "  state Idle clip Idle\n";
    // The last thing opened by the text is an asset and not an object, so the statement has no
    // owner.
    EXPECT_NE(std::string::npos,
              Refusal(head + "animator Locomotion\n").find("'animator' belongs to a game object"));
    EXPECT_NE(std::string::npos,
              Refusal(head + "object A\n  animator Idle\n")
                  .find("an animator's controller is an AnimatorController asset of the scene ('Idle' is none)"));
    EXPECT_NE(std::string::npos,
              Refusal(head + "object A\n  animator Locomotion avatar Idle\n")
                  .find("an animator's avatar is an Avatar asset of the scene ('Idle' is none)"));
    EXPECT_NE(std::string::npos,
              Refusal(head + "object A\n  animator Locomotion sideways\n")
                  .find("an animator names its controller: 'animator CONTROLLER [avatar AVATAR] [optimized]'"));
    // One bind pose but two bone paths, so the counts do not match.
    EXPECT_NE(std::string::npos, Refusal(head + "asset Mesh Leg\n  vertices 0 0 0  0 1 0  1 0 0\n  triangles 0 1 2\n"
                                                "  bindpose 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1\n"
                                                "  bonepath Hip\n  bonepath Knee\n")
                                     .find("'bonepath' gives every bone with a bind pose its path or none"));
    DataFolderDescription description;
    std::string error;
    // The same opening text with a correct animator line is accepted, which shows that the
    // refusals above come from the statements under test.
    EXPECT_TRUE(ReadGameDescription(head + "object A\n  animator Locomotion optimized\n", m_Folder, description, error))
        << error;
}
} // namespace
