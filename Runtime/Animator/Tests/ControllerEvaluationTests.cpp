// The layered evaluation of generic values over compiled clips: one layer,
// override and additive layers with their weights, a layer without state
// machine, and a transition's mix; every expectation computed by hand from
// the clips' keys.

#include <gtest/gtest.h>

#include "Runtime/Animation/AnimationBindingRegistry.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Animator/ControllerEvaluation.h"
#include "Runtime/Animator/Core/ClipMuscleConstant.h"
#include "Runtime/Animator/Core/CRC32OfString.h"
#include "Runtime/Animator/Core/Tests/ControllerFixture.h"
#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Tools/ClipCompiler/ClipCompiler.h"

using controller_fixture::Builder;

namespace controller_evaluation_tests
{
constexpr float kTolerance = 1e-5f;
constexpr UInt32 kOpen = 0x200; // bool parameters
constexpr UInt32 kShut = 0x201;

// A float of the lamp, linear from `from` to `to` over one second.
struct LinearFloat
{
    const char* attribute;
    float from;
    float to;
};

class LayerEvaluationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetEngineStateForTests();
        CreateAnimationBindingRegistry();
        struct Startup : GameObjectClassStartup
        {
            void RegisterClassOwners() override
            {
                GameObjectClassStartup::RegisterClassOwners();
                RegisterAnimationClipClasses();
                RegisterAnimatorControllerClasses();
            }
        } startup;
        RunClassStartup(startup);
        CallPostInitializeClassCallbacks();
    }
    // Frees the records of the last binding.
    void Release()
    {
        DestroyControllerWorkspace(m_Workspace, m_Builder.allocator);
        DestroyControllerMemory(m_Memory, m_Builder.allocator);
        m_Workspace = nullptr;
        m_Memory = nullptr;
        m_Builder.own.ReleaseAll();
    }
    void TearDown() override
    {
        Release();
        ResetEngineStateForTests();
        ResetManagerContext();
        DestroyAnimationBindingRegistry();
    }

    static AnimationClip* Clip(const char* name, std::initializer_list<LinearFloat> floats, int classID = 108,
                               const char* path = "Lamp")
    {
        AnimationClip* clip =
            static_cast<AnimationClip*>(Object::Produce(ClassID::AnimationClip, 0, kMemBaseObject, kCreateObjectDefault));
        clip->Reset();
        clip->SetName(name);
        clip->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
        for (const LinearFloat& f : floats)
        {
            FloatCurve curve;
            curve.path = path;
            curve.attribute = f.attribute;
            curve.classID = classID;
            Keyframe start(0.0f, f.from), stop(1.0f, f.to);
            start.outSlope = stop.inSlope = f.to - f.from; // a straight line
            curve.curve.AddKey(start);
            curve.curve.AddKey(stop);
            clip->GetFloatCurves().push_back(curve);
        }
        clip->Changed();
        std::string error;
        EXPECT_TRUE(CompileAnimationClip(*clip, ClipCompilerSettings(), error)) << error;
        return clip;
    }

    // A state playing one clip (leaf id `clip`), listed from `offset` on.
    StateConstant* OneClipState(UInt32 name, UInt32 clip, UInt32 offset,
                                const std::vector<TransitionConstant*>& transitions = {})
    {
        return m_Builder.State(name, m_Builder.Tree({m_Builder.Leaf(clip)}), transitions, {clip}, offset);
    }

    LayerConstant* Layer(UInt32 machine, int mode, float weight)
    {
        LayerConstant* layer = m_Builder.New<LayerConstant>();
        layer->m_StateMachineIndex = machine;
        layer->m_LayerBlendingMode = mode;
        layer->m_DefaultWeight = weight;
        return layer;
    }

    // The controller, its bindings over `clips` (in the running order of the
    // layers' leaves) and the evaluation records.
    void Bind(const std::vector<StateMachineConstant*>& machines, const std::vector<LayerConstant*>& layers,
              const std::vector<AnimationClip*>& clips)
    {
        m_Constant = m_Builder.New<ControllerConstant>();
        m_Constant->m_Values.Set(m_Builder.Parameters({kBoolType, kFloatType, kBoolType}, {kOpen, CRC32OfString("Speed"), kShut}));
        m_Constant->m_DefaultValues.Set(CreateValueArray(*m_Constant->m_Values, m_Builder.allocator));
        m_Builder.Pointers(m_Constant->m_StateMachineArray, m_Constant->m_StateMachineCount, machines);
        m_Builder.Pointers(m_Constant->m_LayerArray, m_Constant->m_LayerCount, layers);
        AnimationClipVector references(clips.begin(), clips.end());
        m_Set = BuildAnimationSetBindings(m_Constant, references, m_Builder.allocator);
        ASSERT_NE(nullptr, m_Set);
        const ControllerBindingConstant& binding = *m_Set->m_Binding;
        m_Memory = CreateControllerMemory(*m_Constant, binding, m_Builder.allocator);
        m_Workspace = CreateControllerWorkspace(*m_Constant, binding, m_Builder.allocator);
        m_Clips = CreateControllerClipMemories(binding, true, m_Builder.allocator);
        ASSERT_TRUE(m_Memory && m_Workspace && m_Clips);
        InitBlendTreeDurations(*m_Constant, binding, m_Memory->m_StateMachineMemory);
        m_Defaults = CreateValueArray(*binding.m_Values, m_Builder.allocator);
        m_Output = CreateValueArray(*binding.m_Values, m_Builder.allocator);
    }

    void Evaluate(float deltaTime)
    {
        ControllerBundle bundle;
        bundle.m_Controller = m_Constant;
        bundle.m_Binding = m_Set->m_Binding;
        bundle.m_Defaults = m_Defaults;
        std::vector<GotoStateInfo> requests(m_Constant->m_LayerCount);
        EvaluateController(bundle, deltaTime, requests.data(), *m_Memory, *m_Workspace, *m_Clips, *m_Output);
    }

    // The output float bound to the lamp's attribute.
    float Value(const char* attribute) const
    {
        const AnimationSetBindings& set = *m_Set;
        for (UInt32 i = 0; i < set.m_FloatBindingCount; ++i)
            if (set.m_FloatBindings[i].attribute == CRC32OfString(attribute))
                return m_Output->m_FloatValues[i]; // the floats lead the values, in binding order
        ADD_FAILURE() << "no binding for " << attribute;
        return -999.0f;
    }

    Builder m_Builder;
    ControllerConstant* m_Constant = nullptr;
    AnimationSetBindings* m_Set = nullptr;
    ControllerMemory* m_Memory = nullptr;
    ControllerWorkspace* m_Workspace = nullptr;
    ControllerClipMemories* m_Clips = nullptr;
    ValueArray* m_Defaults = nullptr;
    ValueArray* m_Output = nullptr;
};

TEST_F(LayerEvaluationTest, OneLayerGivesTheClipsSamplesAndDefaultsElsewhere)
{
    AnimationClip* a = Clip("A", {{"m_Intensity", 0.0f, 2.0f}});
    AnimationClip* b = Clip("B", {{"m_Intensity", 5.0f, 5.0f}, {"m_Range", 10.0f, 20.0f}});
    // State 0 plays A; state 1 (B) is never entered.
    Bind({m_Builder.Machine({OneClipState(1, 1, 0), OneClipState(2, 2, 1)})}, {Layer(0, 0, 1.0f)}, {a, b});
    Evaluate(0.5f);
    ASSERT_EQ(1u, m_Workspace->m_ClipCount);
    EXPECT_NEAR(0.5f, m_Workspace->m_Clips[0].m_Time, kTolerance);
    EXPECT_EQ(0, m_Workspace->m_Clips[0].m_ClipIndex);
    EXPECT_NEAR(1.0f, Value("m_Intensity"), kTolerance);
    EXPECT_EQ(0.0f, Value("m_Range")) << "A does not animate the range: its default";
    Evaluate(0.25f);
    EXPECT_NEAR(1.5f, Value("m_Intensity"), kTolerance);
}

// Layer 0 plays A (intensity 0 to 2, range 10 to 20), layer 1 plays B
// (intensity 4 to 6) at the given weight and mode; after 0.5 s A gives
// intensity 1 and range 15, B intensity 5 (1 above its start).
struct LayerCase
{
    const char* name;
    UInt32 secondMachine;
    int mode;
    float weight;
    float intensity;
};

TEST_F(LayerEvaluationTest, SecondLayersBlendByTheirWeightAndMode)
{
    const LayerCase cases[] = {
        {"override at 0.5: the mean", 1, 0, 0.5f, 3.0f},
        {"override at 1: the second layer", 1, 0, 1.0f, 5.0f},
        {"additive at 1: adds its rise", 1, 1, 1.0f, 2.0f},
        {"additive at 0.5: half of it", 1, 1, 0.5f, 1.5f},
        {"no state machine: nothing", 0xFFFFFFFFu, 0, 1.0f, 1.0f},
    };
    for (const LayerCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Release();
        AnimationClip* a = Clip("A", {{"m_Intensity", 0.0f, 2.0f}, {"m_Range", 10.0f, 20.0f}});
        AnimationClip* b = Clip("B", {{"m_Intensity", 4.0f, 6.0f}});
        Bind({m_Builder.Machine({OneClipState(1, 1, 0)}), m_Builder.Machine({OneClipState(2, 2, 0)})},
             {Layer(0, 0, 1.0f), Layer(c.secondMachine, c.mode, c.weight)}, {a, b});
        Evaluate(0.5f);
        EXPECT_NEAR(c.intensity, Value("m_Intensity"), kTolerance);
        EXPECT_NEAR(15.0f, Value("m_Range"), kTolerance) << "only the first layer animates the range";
    }
}

TEST_F(LayerEvaluationTest, ATransitionMixesItsTwoStatesByItsProgress)
{
    // A 1 s state holding the intensity at 2, a transition of 0.25 (of the
    // state's length) to a state holding 7 once "open" is set: 0.1 s later
    // the blend factor is 0.1 / 0.25 = 0.4.
    AnimationClip* a = Clip("A", {{"m_Intensity", 2.0f, 2.0f}});
    AnimationClip* b = Clip("B", {{"m_Intensity", 7.0f, 7.0f}});
    TransitionConstant* toB = m_Builder.Transition(1, 0.25f, {m_Builder.Condition(kConditionModeIf, kOpen)});
    Bind({m_Builder.Machine({OneClipState(1, 1, 0, {toB}), OneClipState(2, 2, 1)})}, {Layer(0, 0, 1.0f)}, {a, b});
    Evaluate(0.0f);
    EXPECT_NEAR(2.0f, Value("m_Intensity"), kTolerance);
    m_Memory->m_Values->m_BoolValues[0] = true;
    Evaluate(0.1f);
    ASSERT_EQ(2u, m_Workspace->m_ClipCount);
    EXPECT_NEAR(0.6f, m_Workspace->m_Clips[0].m_Weight, kTolerance);
    EXPECT_NEAR(0.4f, m_Workspace->m_Clips[1].m_Weight, kTolerance);
    EXPECT_NEAR(0.6f * 2.0f + 0.4f * 7.0f, Value("m_Intensity"), kTolerance);
}
TEST_F(LayerEvaluationTest, AParameterDrivenByACurveReadsBackItsSample)
{
    // The animator's own float "Speed", from 1 to 3 over the clip.
    AnimationClip* a = Clip("A", {{"Speed", 1.0f, 3.0f}}, 95, "");
    AnimationClip* b = Clip("B", {{"m_Intensity", 1.0f, 2.0f}});
    Bind({m_Builder.Machine({OneClipState(1, 1, 0), OneClipState(2, 2, 1)})}, {Layer(0, 0, 1.0f)}, {a, b});
    const ValueConstant& speed = m_Constant->m_Values->m_ValueArray[1];
    EXPECT_EQ(0.0f, m_Memory->m_Values->m_FloatValues[speed.m_Index]);
    Evaluate(0.25f);
    EXPECT_NEAR(1.5f, m_Memory->m_Values->m_FloatValues[speed.m_Index], kTolerance);
}
// States holding 2, 7 and 11. An interruptible transition from the first
// to the second (0.5 of the state) has gone 0.1 s, 0.2 of its way: 3. Then
// an any-state transition to the third interrupts it: the frozen 3 plays
// at 0.8 against the third's 11 at 0.2.
TEST_F(LayerEvaluationTest, AnInterruptedTransitionBlendsItsFrozenResultWithTheNewDestination)
{
    AnimationClip* a = Clip("A", {{"m_Intensity", 2.0f, 2.0f}});
    AnimationClip* b = Clip("B", {{"m_Intensity", 7.0f, 7.0f}});
    AnimationClip* c = Clip("C", {{"m_Intensity", 11.0f, 11.0f}});
    TransitionConstant* toB = m_Builder.Transition(1, 0.5f, {m_Builder.Condition(kConditionModeIf, kOpen)}, false);
    TransitionConstant* toC = m_Builder.Transition(2, 0.5f, {m_Builder.Condition(kConditionModeIf, kShut)});
    Bind({m_Builder.Machine({OneClipState(1, 1, 0, {toB}), OneClipState(2, 2, 1), OneClipState(3, 3, 2)}, {toC})},
         {Layer(0, 0, 1.0f)}, {a, b, c});
    Evaluate(0.0f);
    m_Memory->m_Values->m_BoolValues[0] = true;
    Evaluate(0.1f);
    EXPECT_NEAR(0.8f * 2.0f + 0.2f * 7.0f, Value("m_Intensity"), kTolerance);
    m_Memory->m_Values->m_BoolValues[1] = true;
    Evaluate(0.1f);
    ASSERT_TRUE(m_Memory->m_StateMachineMemory[0]->m_InInterruptedTransition);
    EXPECT_NEAR(0.8f * 3.0f + 0.2f * 11.0f, Value("m_Intensity"), kTolerance);
}

// A looping clip with loop blending: a float from 1 to 3 read at half the
// cycle (2) is lowered by half its rise (1), so the loop closes.
TEST_F(LayerEvaluationTest, LoopBlendingLowersAFloatTowardItsStart)
{
    AnimationClip* a = Clip("A", {{"m_Intensity", 1.0f, 3.0f}});
    AnimationClip* b = Clip("B", {{"m_Intensity", 9.0f, 9.0f}});
    Bind({m_Builder.Machine({OneClipState(1, 1, 0), OneClipState(2, 2, 1)})}, {Layer(0, 0, 1.0f)}, {a, b});
    Evaluate(0.5f);
    EXPECT_NEAR(2.0f, Value("m_Intensity"), kTolerance) << "no loop blending";
    ClipMuscleConstant& muscle = const_cast<ClipMuscleConstant&>(*a->GetMuscleClip());
    muscle.m_LoopTime = muscle.m_LoopBlend = true;
    Evaluate(0.0f);
    EXPECT_NEAR(1.0f, Value("m_Intensity"), kTolerance);
}
} // namespace controller_evaluation_tests

namespace controller_evaluation_tests
{
// An additive layer's loop-blended clip: B's intensity (4 to 6) read at half
// the cycle is 1 above its start, less half its rise (1): it adds nothing.
TEST_F(LayerEvaluationTest, AnAdditiveLoopBlendedClipIsBothRelativeAndCorrected)
{
    AnimationClip* a = Clip("A", {{"m_Intensity", 0.0f, 2.0f}});
    AnimationClip* b = Clip("B", {{"m_Intensity", 4.0f, 6.0f}});
    ClipMuscleConstant& muscle = const_cast<ClipMuscleConstant&>(*b->GetMuscleClip());
    muscle.m_LoopTime = muscle.m_LoopBlend = true;
    Bind({m_Builder.Machine({OneClipState(1, 1, 0)}), m_Builder.Machine({OneClipState(2, 2, 0)})},
         {Layer(0, 0, 1.0f), Layer(1, 1, 1.0f)}, {a, b});
    Evaluate(0.5f);
    EXPECT_NEAR(1.0f, Value("m_Intensity"), kTolerance);
}
} // namespace controller_evaluation_tests
