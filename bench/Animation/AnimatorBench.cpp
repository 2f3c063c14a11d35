// The Animator, per frame:
// - 1,000 child transforms animated by one Animator whose two layers play
//   two looping clips (a position and a rotation curve per child), the
//   second an override at weight 0.4, so the result is the cross-fade
//   0.6 A + 0.4 B; sampled, blended and written through the four frame hooks
//   with no job scheduler; against a plain loop evaluating the same curves
//   at the same times and writing the same blend into the same transforms,
//   notified alike. Compare the two times side by side.
// - 100 and 1,000 animators of 16 transforms each through the two frame
//   hooks on 0, 1, 2, 4 and 8 workers: the speed-up is the ratio to the
//   0-worker time.
// - The bone-matrix job of the skinned meshes' binding interface over 1,000
//   poses of 64 bones (root x pose x bind pose per bone), in bytes of
//   matrices written a second, against a memcpy of the same matrices.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationBinder.h"
#include "Runtime/Animation/AnimationBindingRegistry.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Animator/Animator.h"
#include "Runtime/Animator/AnimatorManager.h"
#include "Runtime/Animator/Avatar.h"
#include "Runtime/Animator/Core/BlendTree.h"
#include "Runtime/Animator/Core/CRC32OfString.h"
#include "Runtime/Animator/Core/StateMachine.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Threads/JobScheduler.h"
#include "Runtime/Core/Utilities/MainThread.h"
#include "Runtime/Interfaces/AnimatorBindingInterface.h"
#include "Runtime/Interfaces/TimeInterface.h"
#include "Tools/ClipCompiler/ClipCompiler.h"

namespace
{
// Two comparisons share fixtures that are built once and kept: Rig holds the cross-fade rig with
// its two source clips, and Poses holds the bone poses with their output matrices. Clips,
// controllers and rigs are generated in code, and curves meet transforms through the child names
// "C0", "C1" and so on. Animators stay disabled outside the benchmark that uses them, so that the
// frame hooks fired by one benchmark do not animate another's rigs. Benchmarks that depend on the
// job scheduler set its state themselves before timing, and main installs a fixed clock before
// they run.
constexpr int kTransforms = 1000;
constexpr float kFrame = 1.0f / 60.0f;

// Reports the same step however long a frame really took, so the animator moves on by 1/60 s per
// frame, as the plain loop does with its own time.
class BenchClock : public TimeInterface
{
public:
    float GetDeltaTime() override { return kFrame; }
    float GetUnscaledDeltaTime() override { return kFrame; }
};
BenchClock s_Clock;

// Keys every 0.25 s over 2 s, each side taking its segment's slope.
template <class T, class Value>
void Keys(AnimationCurveTpl<T>& curve, Value value)
{
    // Nine keys, at 0, 0.25 and so on up to 2 s. The slopes need both neighbours, so they are
    // filled in by a second pass once the keys are all there.
    for (int k = 0; k <= 8; ++k)
        curve.AddKey(KeyframeTpl<T>(0.25f * float(k), value(k)));
    for (int k = 0; k < curve.GetKeyCount(); ++k)
    {
        KeyframeTpl<T>& key = curve.GetKey(k);
        // Times four is the division by the 0.25 s key spacing: values 1 and 1.5 give a slope of 2
        // per second. Both ends of a segment get the same slope, which makes the segment a
        // straight line. The first key has no segment before it and keeps the in slope it was
        // constructed with, as the last key keeps its out slope.
        if (k > 0)
            key.inSlope = (key.value + curve.GetKey(k - 1).value * -1.0f) * 4.0f;
        if (k + 1 < curve.GetKeyCount())
            key.outSlope = (curve.GetKey(k + 1).value + key.value * -1.0f) * 4.0f;
    }
    // The slopes were written through references into the curve, after the keys had been added, so
    // anything cached from the earlier keys must go.
    curve.InvalidateCache();
}

// Gives each child a position and a rotation curve whose path is the name MakeRig uses for it, so
// the two functions must keep the same naming. `phase` shifts the values, which makes clips of the
// same shape differ and the blend do real work.
AnimationClip* MakeClip(const char* name, int transforms, float phase)
{
    AnimationClip* clip = static_cast<AnimationClip*>(
        Object::Produce(ClassID::AnimationClip, 0, kMemBaseObject, kCreateObjectDefault));
    clip->Reset();
    clip->SetName(name);
    for (int i = 0; i < transforms; ++i)
    {
        const std::string path = "C" + std::to_string(i);
        Vector3Curve position;
        position.path = path;
        Keys(position.curve, [&](int k) { return Vector3f(float(i), std::sin(phase + 0.5f * float(k)), 0.1f * float(k)); });
        clip->GetPositionCurves().push_back(position);
        QuaternionCurve rotation;
        rotation.path = path;
        Keys(rotation.curve,
             [&](int k)
             {
                 // Half the angle, as a quaternion needs: the rotation is phase + 0.3 k radians
                 // about y. With phase 0 the last key, k = 8, turns by 2.4 radians and a is 1.2.
                 // Sine and cosine of one angle keep the key at unit length.
                 const float a = 0.5f * (phase + 0.3f * float(k));
                 return Quaternionf(0.0f, std::sin(a), 0.0f, std::cos(a));
             });
        clip->GetRotationCurves().push_back(rotation);
    }
    clip->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
    ClipCompilerSettings settings;
    // The benchmarks run far beyond the two seconds of keys, so the clip has to wrap; the plain
    // loop does the same with fmod.
    settings.loopTime = true;
    std::string error;
    CompileAnimationClip(*clip, settings, error);
    return clip;
}

// One looping state per layer; the layers after the first override at
// `weight`.
AnimatorController* MakeController(const std::vector<AnimationClip*>& clips, float weight)
{
    AnimatorController* controller = static_cast<AnimatorController*>(
        Object::Produce(ClassID::AnimatorController, 0, kMemBaseObject, kCreateObjectDefault));
    controller->Reset();
    // The records below are allocated from the controller's own blob allocator and linked by
    // offset pointers, so they belong with the controller that refers to them.
    BlobAllocator& a = controller->GetBlobAllocator();
    const UInt32 n = UInt32(clips.size());
    ControllerConstant* constant = NewBlobRecord<ControllerConstant>(a);
    OffsetPtr<LayerConstant>* layers = NewBlobArray<OffsetPtr<LayerConstant>>(a, n);
    OffsetPtr<StateMachineConstant>* machines = NewBlobArray<OffsetPtr<StateMachineConstant>>(a, n);
    for (UInt32 l = 0; l < n; ++l)
    {
        // The name's hash identifies both the state and the single clip in its blend tree, so
        // clips sharing a controller need different names.
        const UInt32 id = CRC32OfString(clips[l]->GetName());
        StateConstant* state =
            CreateStateConstant({}, {CreateSingleClipBlendTree(id, a)}, id, id, 0, 1.0f, 0.0f, false, true, false, a);
        machines[l].Set(CreateStateMachineConstant({state}, {}, 0, 1, a));
        LayerConstant* layer = NewBlobRecord<LayerConstant>(a);
        // Each layer has a state machine of its own, so layer l uses machine l.
        layer->m_StateMachineIndex = l;
        layer->m_DefaultWeight = l == 0 ? 1.0f : weight;
        layer->m_IKPass = false;
        layers[l].Set(layer);
    }
    constant->m_LayerCount = n;
    constant->m_LayerArray.Set(layers);
    constant->m_StateMachineCount = n;
    constant->m_StateMachineArray.Set(machines);
    // The controller has no parameters, yet both the description and the default values are set,
    // as empty arrays.
    ValueArrayConstant* values = CreateValueArrayConstant(nullptr, 0, a);
    constant->m_Values.Set(values);
    constant->m_DefaultValues.Set(CreateValueArray(*values, a));
    controller->GetControllerMember() = constant;
    // The clips go in the order of the layers built from them, and the controller is awakened only
    // after its constant and its clip list are complete.
    controller->GetClipList().assign(clips.begin(), clips.end());
    controller->AwakeAfterLoad(AwakeFromLoadMode::kDefault);
    return controller;
}

// Makes a flat hierarchy: the children hang directly under the root, so a curve path is just a
// child name.
Kavio::GameObject* MakeRig(const char* name, int transforms)
{
    Kavio::GameObject* root = CreateGameObject(name, "Transform", nullptr);
    for (int i = 0; i < transforms; ++i)
    {
        Kavio::GameObject* child = CreateGameObject(("C" + std::to_string(i)).c_str(), "Transform", nullptr);
        child->QueryTransform()->SetParent(root->QueryTransform());
    }
    return root;
}

Animator& Animate(Kavio::GameObject& root, RuntimeAnimatorController* controller)
{
    Animator& animator = *static_cast<Animator*>(AddComponent(root, int(ClassID::Animator)));
    animator.SetRuntimeAnimatorController(controller);
    return animator;
}

void AllFourHooks()
{
    CallFrameHook(kFrameHookAnimatorFixed);
    CallFrameHook(kFrameHookAnimatorPostPhysics);
    CallFrameHook(kFrameHookAnimatorUpdate);
    CallFrameHook(kFrameHookAnimatorLateUpdate);
}

// Keeps the two clips beside the animator because the plain loop evaluates their editable curves
// directly.
struct CrossFadeRig
{
    Kavio::GameObject* root = nullptr;
    Animator* animator = nullptr;
    AnimationClip* a = nullptr;
    AnimationClip* b = nullptr;
};

CrossFadeRig& Rig()
{
    static CrossFadeRig s_Rig = []
    {
        CrossFadeRig rig;
        rig.root = MakeRig("Rig", kTransforms);
        rig.a = MakeClip("A", kTransforms, 0.0f);
        rig.b = MakeClip("B", kTransforms, 1.0f);
        rig.animator = &Animate(*rig.root, MakeController({rig.a, rig.b}, 0.4f));
        // Left disabled until its own benchmark runs; the rig outlives that benchmark and would
        // otherwise take part in hooks fired elsewhere.
        rig.animator->SetEnabled(false);
        return rig;
    }();
    return s_Rig;
}

void BM_AnimatorFrame1000Transforms(benchmark::State& state)
{
    // Removes a scheduler that may be left from before, so this frame is compared with the plain
    // loop on one thread.
    DestroyJobScheduler();
    CrossFadeRig& rig = Rig();
    rig.animator->SetEnabled(true);
    for (auto _ : state)
        AllFourHooks();
    benchmark::DoNotOptimize(rig.root->QueryTransform()->GetChild(7).GetLocalPosition().y);
    rig.animator->SetEnabled(false);
    state.SetItemsProcessed(state.iterations() * kTransforms);
}
BENCHMARK(BM_AnimatorFrame1000Transforms)->Unit(benchmark::kMicrosecond);

// The same curves at the same times, the same blend, written into the same
// transforms and notified once per child.
void BM_PlainLoop1000Transforms(benchmark::State& state)
{
    CrossFadeRig& rig = Rig();
    Transform& root = *rig.root->QueryTransform();
    std::vector<Transform*> children;
    // Collected before timing so that the loop pays for no child lookup. Child i must belong to
    // curve i, which holds because MakeRig attaches the children in the order MakeClip adds the
    // curves.
    for (int i = 0; i < root.GetChildCount(); ++i)
        children.push_back(&root.GetChild(i));
    double time = 0.0;
    for (auto _ : state)
    {
        time += kFrame;
        // Wraps at the clip length of 2 s: after 121 frames the time is about 2.017 s and the
        // curves are sampled at about 0.017 s.
        const float t = float(std::fmod(time, 2.0));
        for (int i = 0; i < kTransforms; ++i)
        {
            const Vector3f p = rig.a->GetPositionCurves()[size_t(i)].curve.Evaluate(t) * 0.6f +
                               rig.b->GetPositionCurves()[size_t(i)].curve.Evaluate(t) * 0.4f;
            Quaternionf qa = rig.a->GetRotationCurves()[size_t(i)].curve.Evaluate(t);
            Quaternionf qb = rig.b->GetRotationCurves()[size_t(i)].curve.Evaluate(t);
            // q and -q are the same rotation, but adding them with opposite signs would cancel;
            // flipping one makes the blend take the shorter way.
            if (Dot(qa, qb) < 0.0f)
                qb = qb * -1.0f;
            Quaternionf q = qa * 0.6f + qb * 0.4f;
            // A weighted sum of unit quaternions is usually shorter than one: with a dot product
            // of 0 its length is sqrt(0.36 + 0.16), about 0.72. Dividing by the length makes it a
            // rotation again.
            q = q * (1.0f / std::sqrt(SqrMagnitude(q)));
            Transform& transform = *children[size_t(i)];
            transform.SetLocalPositionSilently(p);
            transform.SetLocalRotationSilently(q);
            transform.SendTransformChanged(3);
        }
    }
    benchmark::DoNotOptimize(children[7]->GetLocalPosition().y);
    state.SetItemsProcessed(state.iterations() * kTransforms);
}
BENCHMARK(BM_PlainLoop1000Transforms)->Unit(benchmark::kMicrosecond);

// Many small animators: range(0) animators of 16 transforms on range(1)
// workers (0: no scheduler, the jobs run inline).
void BM_AnimatorsOnWorkers(benchmark::State& state)
{
    static AnimationClip* s_Clip = MakeClip("Small", 16, 0.5f);
    static AnimatorController* s_Controller = MakeController({s_Clip}, 1.0f);
    static std::vector<Animator*> s_Animators;
    const size_t count = size_t(state.range(0));
    // The statics survive from one argument pair to the next, so rigs are only topped up: with 100
    // present and 1,000 wanted, 900 are added. New ones start disabled, and only the first `count`
    // are enabled for the run.
    while (s_Animators.size() < count)
    {
        Kavio::GameObject* rig = MakeRig(("Small" + std::to_string(s_Animators.size())).c_str(), 16);
        s_Animators.push_back(&Animate(*rig, s_Controller));
        s_Animators.back()->SetEnabled(false);
    }
    for (size_t i = 0; i < count; ++i)
        s_Animators[i]->SetEnabled(true);
    // The old scheduler goes before one with the wanted number of workers is created; for 0
    // workers none is created at all.
    DestroyJobScheduler();
    if (state.range(1) > 0)
        CreateJobScheduler(int(state.range(1)));
    for (auto _ : state)
    {
        CallFrameHook(kFrameHookAnimatorUpdate);
        CallFrameHook(kFrameHookAnimatorLateUpdate);
    }
    // Leaves no workers behind for the next run, and the animators are switched off again before
    // it starts.
    DestroyJobScheduler();
    for (size_t i = 0; i < count; ++i)
        s_Animators[i]->SetEnabled(false);
    state.SetItemsProcessed(state.iterations() * int64_t(count));
}
// The two lists combine into ten runs. Wall time is used because the main thread's CPU time would
// leave out what the workers do, and the speed-up would be wrong.
BENCHMARK(BM_AnimatorsOnWorkers)
    ->ArgsProduct({{100, 1000}, {0, 1, 2, 4, 8}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// 1,000 poses of 64 bones.
struct BonePoses
{
    static constexpr int kPoses = 1000;
    static constexpr int kBones = 64;
    // Holds the memory of the poses; the vector below has only pointers into it, so both must live
    // equally long.
    ChainedBlockAllocator allocator;
    std::vector<SkeletonPose*> poses;
    std::vector<int32_t> nodes;
    std::vector<Matrix4x4f> bindPoses;
    std::vector<Matrix4x4f> out;
    BonePoses() : nodes(kBones), bindPoses(kBones), out(size_t(kPoses) * kBones)
    {
        // Room for each pose's header and 64 transforms, with 64 bytes to spare per pose, is
        // reserved in one go before the poses are created.
        allocator.Reserve(UInt32(kPoses * (sizeof(SkeletonPose) + kBones * sizeof(xform) + 64)));
        for (int b = 0; b < kBones; ++b)
        {
            nodes[size_t(b)] = b;
            bindPoses[size_t(b)].SetTranslate(Vector3f(0, -0.1f * float(b), 0));
        }
        for (int p = 0; p < kPoses; ++p)
        {
            SkeletonPose* pose = CreateSkeletonPose(UInt32(kBones), allocator);
            for (int b = 0; b < kBones; ++b)
            {
                const float a = 0.01f * float(p + b);
                // The angle depends on pose and bone together, so neighbouring matrices differ;
                // for p + b = 100, a is 1 and the bone turns by 2 radians about y.
                pose->m_X[b] = xform(float4(0.1f * float(b), float(p), 0, 0), float4(0, std::sin(a), 0, std::cos(a)),
                                     float4(1, 1, 1, 1));
            }
            poses.push_back(pose);
        }
    }
};

BonePoses& Poses()
{
    static BonePoses s_Poses;
    return s_Poses;
}

void BM_BoneMatrixJob(benchmark::State& state)
{
    BonePoses& s_Poses = Poses();
    AnimatorBindingInterface& binding = *GetAnimatorBindingInterface();
    for (auto _ : state)
        for (int p = 0; p < BonePoses::kPoses; ++p)
        {
            AnimatorSkinningJob job;
            job.skeletonPose = s_Poses.poses[size_t(p)];
            job.skeletonIndices = s_Poses.nodes.data();
            job.rootMatrix.SetIdentity();
            job.boneCount = BonePoses::kBones;
            job.bindPoses = s_Poses.bindPoses.data();
            // Each pose writes its own run of 64 matrices: pose 0 starts at 0, pose 1 at 64, and
            // the last run ends exactly at the end of `out`.
            job.skinningMatrices = s_Poses.out.data() + size_t(p) * BonePoses::kBones;
            binding.RunSkinningJob(job);
        }
    // Matrix 77 is bone 13 of pose 1 (64 + 13); reading it makes the results count as used.
    benchmark::DoNotOptimize(s_Poses.out[77].m_Data[12]);
    state.SetBytesProcessed(state.iterations() * int64_t(s_Poses.out.size() * sizeof(Matrix4x4f)));
}
BENCHMARK(BM_BoneMatrixJob)->Unit(benchmark::kMicrosecond);

void BM_MemcpyBoneMatrices(benchmark::State& state)
{
    std::vector<Matrix4x4f> from(size_t(BonePoses::kPoses) * BonePoses::kBones), to(from.size());
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(Matrix4x4f));
        // Makes the compiler assume that memory is observed here, so the repeated copy is not
        // dropped.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(from.size() * sizeof(Matrix4x4f)));
}
BENCHMARK(BM_MemcpyBoneMatrices)->Unit(benchmark::kMicrosecond);

struct AnimatorStartup : GameObjectClassStartup
{
    void RegisterClassOwners() override
    {
        GameObjectClassStartup::RegisterClassOwners();
        RegisterAnimationModule();
        RegisterAvatarClasses();
        RegisterAnimatorClass();
    }
};
} // namespace

// The binder and the binding registry are created before class startup, and the clock is installed
// before any benchmark fires a frame hook.
int main(int argc, char** argv)
{
    RecordMainThreadID();
    InitializeMemory();
    CreateAnimationBinder();
    CreateAnimationBindingRegistry();
    AnimatorStartup startup;
    RunClassStartup(startup);
    CallPostInitializeClassCallbacks();
    SetTimeInterface(&s_Clock);
    // Made before the many rigs of the other benchmarks exist.
    Poses();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
