/*
 * Steps animators through time under the control of a test. Clips are compiled, built into a
 * controller and hung on a game object with AddAnimator; Frame then writes the deltas into the
 * FrameClock and runs the state-machine hook and the output hook, which read their time from that
 * clock. What an animator sends to a body comes back through message handlers into BodyProbe's
 * static lists, which all probes share and SetUp empties. Classes and handlers are registered
 * through overrides of the base fixture.
 */
#pragma once

// The animator tests' scene: the legacy animation scene (the binder, the
// binding registry, the mesh, renderer and animation classes, "Root" with
// "A" and "A/B") plus the avatar and animator classes, a frame clock the
// test sets, compiled clips with linear keys, controllers of one looping
// state per layer assembled in code, and a stand-in for the rigid body
// (class 54) that records what the animator tells it.

#include <functional>
#include <string>
#include <vector>

#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Animation/Tests/LegacyAnimationFixture.h"
#include "Runtime/Animator/Animator.h"
#include "Runtime/Animator/AnimatorManager.h"
#include "Runtime/Animator/Avatar.h"
#include "Runtime/Animator/Core/BlendTree.h"
#include "Runtime/Animator/Core/CRC32OfString.h"
#include "Runtime/Animator/Core/StateMachine.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/RootMotionData.h"
#include "Runtime/Core/Threads/JobScheduler.h"
#include "Tools/ClipCompiler/ClipCompiler.h"

namespace animatortest
{
// The getters return plain fields, so time moves only when a test or Frame writes them, and a
// value stays in force until it is written again.
class FrameClock : public TimeInterface
{
public:
    float GetDeltaTime() override { return delta; }
    float GetUnscaledDeltaTime() override { return unscaled; }
    float GetTimeScale() override { return timeScale; }
    float GetFixedDeltaTime() override { return fixedDelta; }
    float delta = 0.0f, unscaled = 0.0f, timeScale = 1.0f, fixedDelta = 0.02f;
};

// What the animator tells the body of its game object.
class BodyProbe : public Kavio::Component
{
public:
    // Takes the class ID of the real body, so that messages addressed to that class reach the
    // probe.
    static constexpr ClassID kClassID = ClassID(54);
    BodyProbe(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    int GetClassID() const override { return 54; }
    uint32_t GetMessageMask() override { return mask; }
    static void Register()
    {
        const ClassTableEntry* entry = FindClassTableEntry(54);
        // The base class has to be registered before a class that derives from it. Name and base
        // come from the class table's entry for 54, while size and factory are the probe's own, so
        // adding component 54 yields a BodyProbe and the tests may cast to it.
        EnsureClassRegistered(entry->baseClassID);
        Object::RegisterClass(54, entry->baseClassID, entry->className, sizeof(BodyProbe),
                              ProduceObjectOfClass<BodyProbe>, false);
    }
    static void OnIK(Object* receiver, int, MessageData& data)
    {
        // Recorded before the callback runs, so the index is kept whatever the callback does, such
        // as destroying another animator.
        ik.push_back(data.GetInt());
        if (BodyProbe* probe = static_cast<BodyProbe*>(receiver); probe->onIK)
            probe->onIK();
    }
    static void OnMoveBuiltin(Object*, int, MessageData& data)
    {
        // The message carries a pointer to the sender's data; the list takes a copy, which can be
        // read after the frame.
        moves.push_back(*reinterpret_cast<RootMotionData*>(data.value));
    }
    // A test that changes this calls RefreshMessageMask on the game object before the next frame.
    uint32_t mask = 0;
    std::function<void()> onIK;
    // Static because the handlers are, and readable without a probe at hand. Entries would carry
    // over from one test to the next if SetUp did not clear them.
    static inline std::vector<int> ik;
    static inline std::vector<RootMotionData> moves;
};

class AnimatorTest : public legacytest::LegacyAnimationTest
{
protected:
    void SetUp() override
    {
        BodyProbe::ik.clear();
        BodyProbe::moves.clear();
        legacytest::LegacyAnimationTest::SetUp();
        // Set after the base's set-up, so that this clock is the one in force when the test
        // starts.
        SetTimeInterface(&m_Frame);
    }
    void TearDown() override
    {
        // Ends the workers a test may have started before the scene they work on is taken down.
        DestroyJobScheduler();
        legacytest::LegacyAnimationTest::TearDown();
    }
    void RegisterMoreClasses() override
    {
        RegisterAvatarClasses();
        RegisterAnimatorClass();
        RegisterClassImplementation(54, ClassCallbacks {BodyProbe::Register, nullptr, nullptr, nullptr});
    }
    void RegisterHandlers() override
    {
        // The type given here must match how the handler reads its data: an int for OnIK, a
        // RootMotionData pointer for OnMoveBuiltin.
        RegisterMessageHandler(54, kAnimatorIK, BodyProbe::OnIK, kMessageInt);
        RegisterMessageHandler(54, kAnimatorMoveBuiltin, BodyProbe::OnMoveBuiltin, kMessageRootMotion);
    }

    // Compiles in place and returns the same clip, so calls can be nested. All curves and slopes
    // must be set beforehand. Looping is the default, which is why 1.25 s into a 1 s clip samples
    // 0.25 s.
    static AnimationClip* Compiled(AnimationClip* clip, bool loop = true)
    {
        ClipCompilerSettings settings;
        settings.loopTime = loop;
        std::string error;
        EXPECT_TRUE(CompileAnimationClip(*clip, settings, error)) << error;
        return clip;
    }
    // A compiled clip moving `path` from (0, 0, 0) to (x, 0, 0) in 1 s.
    static AnimationClip* Moving(const char* name, const char* path, float x)
    {
        return Compiled(MovingClip(name, path, x));
    }

    // One looping state per layer, each playing its clip; the layers' IK
    // flags as given (none: all off).
    AnimatorController* Controller(const std::vector<AnimationClip*>& clips, const std::vector<bool>& ik = {})
    {
        AnimatorController* controller = static_cast<AnimatorController*>(
            Object::Produce(ClassID::AnimatorController, 0, kMemBaseObject, kCreateObjectDefault));
        controller->Reset();
        controller->SetName("Controller");
        // Every record below comes from the controller's own allocator, which the offset pointers
        // between them and the controller itself refer to.
        BlobAllocator& a = controller->GetBlobAllocator();
        const UInt32 n = UInt32(clips.size());
        ControllerConstant* constant = NewBlobRecord<ControllerConstant>(a);
        OffsetPtr<LayerConstant>* layers = NewBlobArray<OffsetPtr<LayerConstant>>(a, n);
        OffsetPtr<StateMachineConstant>* machines = NewBlobArray<OffsetPtr<StateMachineConstant>>(a, n);
        for (UInt32 l = 0; l < n; ++l)
        {
            // The hash of the clip's name identifies both the clip in the blend tree and the state
            // that plays it.
            const UInt32 id = CRC32OfString(clips[l]->GetName());
            StateConstant* state = CreateStateConstant({}, {CreateSingleClipBlendTree(id, a)}, id, id, 0, 1.0f, 0.0f,
                                                       false, true, false, a);
            machines[l].Set(CreateStateMachineConstant({state}, {}, 0, 1, a));
            LayerConstant* layer = NewBlobRecord<LayerConstant>(a);
            // Layer l runs state machine l, so both arrays have one entry per clip and share their
            // order.
            layer->m_StateMachineIndex = l;
            layer->m_DefaultWeight = 1.0f;
            // The index is tested first, so a list shorter than the clips is allowed and the
            // layers beyond it have IK off.
            layer->m_IKPass = l < ik.size() && ik[l];
            layers[l].Set(layer);
        }
        constant->m_LayerCount = n;
        constant->m_LayerArray.Set(layers);
        constant->m_StateMachineCount = n;
        constant->m_StateMachineArray.Set(machines);
        // No parameters: the value array has zero entries, but the array and its defaults are
        // still made and linked.
        ValueArrayConstant* values = CreateValueArrayConstant(nullptr, 0, a);
        constant->m_Values.Set(values);
        constant->m_DefaultValues.Set(CreateValueArray(*values, a));
        controller->GetControllerMember() = constant;
        controller->GetClipList().assign(clips.begin(), clips.end());
        // Comes last, because the animation set bindings checked below are built here from the
        // constant and the clip list.
        controller->AwakeAfterLoad(AwakeFromLoadMode::kDefault);
        EXPECT_NE(nullptr, controller->GetAnimationSetBindings());
        return controller;
    }

    Animator& AddAnimator(Kavio::GameObject& object, RuntimeAnimatorController* controller, Avatar* avatar = nullptr,
                          bool hierarchy = true)
    {
        Animator& animator = *static_cast<Animator*>(AddComponent(object, int(ClassID::Animator)));
        // Hierarchy flag and avatar go in before the controller, since setting the controller
        // completes the binding; an animator is ready and listed when this returns.
        animator.SetHasTransformHierarchy(hierarchy);
        animator.SetAvatar(avatar);
        animator.SetRuntimeAnimatorController(controller);
        return animator;
    }

    // The frame's two passes over the normal list.
    void Frame(float delta, float unscaled = -1.0f)
    {
        // A negative `unscaled` stands for "the same as delta": Frame(0.5f) sets both to 0.5,
        // while Frame(0.0f, 0.1f) keeps them apart.
        m_Frame.delta = delta;
        m_Frame.unscaled = unscaled < 0.0f ? delta : unscaled;
        // The state machines advance first, and the output pass then writes the pose for the time
        // they have reached.
        AnimatorManager::StateMachineHook();
        AnimatorManager::OutputHook();
    }

    static Kavio::GameObject* Node(const char* name, Kavio::GameObject* parent, Vector3f local = Vector3f(0, 0, 0))
    {
        Kavio::GameObject* object = CreateGameObject(name, "Transform", nullptr);
        // Without a parent the object stays at the top of the scene. The position is set after
        // attaching, so it is relative to the new parent.
        if (parent)
            object->QueryTransform()->SetParent(parent->QueryTransform());
        object->QueryTransform()->SetLocalPosition(local);
        return object;
    }

    FrameClock m_Frame;
};
} // namespace animatortest
