// Legacy animation, per frame:
// - 1,000 child transforms animated by one Animation component with two
//   looping clips (a position and a rotation curve per child) playing at
//   weights 0.6 and 0.4, advanced, sampled, blended and written through the
//   manager's frame hook; against a plain loop evaluating the same curves at
//   the same times and writing the same blend into the same transforms,
//   notified alike. Compare the two times side by side.
// - 33 weighted states over 100 transforms, which blend unmasked (each curve
//   weighed over all states), against 32, which blend masked.
// - Adding a clip to a component that has states, and the rebinding of its
//   1,000 targets at the next sampling.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationBinder.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/MainThread.h"
#include "Runtime/Interfaces/TimeInterface.h"

namespace
{
constexpr int kTransforms = 1000;
constexpr double kFrame = 1.0 / 60.0;

class BenchClock : public TimeInterface
{
public:
    double GetActiveTime() override { return now; }
    double now = 0.0;
};
BenchClock s_Clock;

// Keys every 0.25 s over 2 s, each side taking its segment's slope.
template <class T, class Value>
void Keys(AnimationCurveTpl<T>& curve, Value value)
{
    for (int k = 0; k <= 8; ++k)
        curve.AddKey(KeyframeTpl<T>(0.25f * float(k), value(k)));
    for (int k = 0; k < curve.GetKeyCount(); ++k)
    {
        KeyframeTpl<T>& key = curve.GetKey(k);
        if (k > 0)
            key.inSlope = (key.value + curve.GetKey(k - 1).value * -1.0f) * 4.0f;
        if (k + 1 < curve.GetKeyCount())
            key.outSlope = (curve.GetKey(k + 1).value + key.value * -1.0f) * 4.0f;
    }
    curve.InvalidateCache();
}

AnimationClip* MakeClip(const char* name, int transforms, float phase)
{
    AnimationClip* clip = static_cast<AnimationClip*>(
        Object::Produce(ClassID::AnimationClip, 0, kMemBaseObject, kCreateObjectDefault));
    clip->Reset();
    clip->SetName(name);
    clip->SetWrapMode(2);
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
                 const float a = 0.5f * (phase + 0.3f * float(k));
                 return Quaternionf(0.0f, std::sin(a), 0.0f, std::cos(a));
             });
        clip->GetRotationCurves().push_back(rotation);
    }
    clip->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
    return clip;
}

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

Animation& Animate(Kavio::GameObject& root, const std::vector<AnimationClip*>& clips)
{
    Animation& animation = *static_cast<Animation*>(AddComponent(root, int(ClassID::Animation)));
    std::vector<PPtr<AnimationClip>> references;
    for (AnimationClip* clip : clips)
        references.push_back(PPtr<AnimationClip>(clip));
    animation.SetClips(references);
    animation.BuildAnimationStates();
    return animation;
}

void Weigh(Animation& animation, const char* name, float weight)
{
    AnimationState& state = *animation.GetState(name);
    state.SetEnabled(true);
    state.SetWeightImmediate(weight, false);
}

struct CrossFadeRig
{
    Kavio::GameObject* root = nullptr;
    Animation* animation = nullptr;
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
        rig.animation = &Animate(*rig.root, {rig.a, rig.b});
        return rig;
    }();
    return s_Rig;
}

void BM_ManagerFrame1000Transforms(benchmark::State& state)
{
    CrossFadeRig& rig = Rig();
    s_Clock.now = 0.0;
    Weigh(*rig.animation, "A", 0.6f);
    Weigh(*rig.animation, "B", 0.4f);
    rig.animation->RegisterWithManager();
    for (auto _ : state)
    {
        s_Clock.now += kFrame;
        CallFrameHook(kFrameHookLegacyAnimation);
    }
    benchmark::DoNotOptimize(rig.root->QueryTransform()->GetChild(7).GetLocalPosition().y);
    rig.animation->StopAll();
    state.SetItemsProcessed(state.iterations() * kTransforms);
}
BENCHMARK(BM_ManagerFrame1000Transforms)->Unit(benchmark::kMicrosecond);

// The same curves at the same times, the same blend, written into the same
// transforms (through their fields, as the component does) and notified.
void BM_PlainLoop1000Transforms(benchmark::State& state)
{
    CrossFadeRig& rig = Rig();
    Transform& root = *rig.root->QueryTransform();
    std::vector<Transform*> children;
    for (int i = 0; i < root.GetChildCount(); ++i)
        children.push_back(&root.GetChild(i));
    double time = 0.0;
    for (auto _ : state)
    {
        time += kFrame;
        const float t = float(std::fmod(time, 2.0));
        for (int i = 0; i < kTransforms; ++i)
        {
            const Vector3f p = rig.a->GetPositionCurves()[size_t(i)].curve.Evaluate(t) * 0.6f +
                               rig.b->GetPositionCurves()[size_t(i)].curve.Evaluate(t) * 0.4f;
            Quaternionf qa = rig.a->GetRotationCurves()[size_t(i)].curve.Evaluate(t);
            Quaternionf qb = rig.b->GetRotationCurves()[size_t(i)].curve.Evaluate(t);
            if (Dot(qa, qb) < 0.0f)
                qb = qb * -1.0f;
            Quaternionf q = qa * 0.6f + qb * 0.4f;
            q = q * (1.0f / std::sqrt(SqrMagnitude(q)));
            Transform& transform = *children[size_t(i)];
            const_cast<Vector3f&>(transform.GetLocalPosition()) = p;
            const_cast<Quaternionf&>(transform.GetLocalRotation()) = q;
            transform.SendTransformChanged(3);
        }
    }
    benchmark::DoNotOptimize(children[7]->GetLocalPosition().y);
    state.SetItemsProcessed(state.iterations() * kTransforms);
}
BENCHMARK(BM_PlainLoop1000Transforms)->Unit(benchmark::kMicrosecond);

// States over 100 transforms: 32 blend masked, 33 unmasked.
void BM_SampleStates(benchmark::State& state)
{
    const int count = int(state.range(0));
    Kavio::GameObject* root = MakeRig("Many", 100);
    std::vector<AnimationClip*> clips;
    for (int i = 0; i < count; ++i)
        clips.push_back(MakeClip(("S" + std::to_string(100 + i)).c_str(), 100, 0.1f * float(i)));
    Animation& animation = Animate(*root, clips);
    for (int i = 0; i < count; ++i)
        Weigh(animation, ("S" + std::to_string(100 + i)).c_str(), 1.0f);
    animation.Sample();
    if (animation.LastSampleWasUnmasked() != (count > 32))
        state.SkipWithError("the blend path is not the expected one");
    for (auto _ : state)
        animation.Sample();
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_SampleStates)->Arg(32)->Arg(33)->Unit(benchmark::kMicrosecond);

// AddClip with the clip's own name replaces its state; the next sampling
// binds all 2,000 curves anew.
void BM_RebindAfterAddClip(benchmark::State& state)
{
    CrossFadeRig& rig = Rig();
    for (auto _ : state)
    {
        rig.animation->AddClip(*rig.b);
        Weigh(*rig.animation, "B", 1.0f);
        rig.animation->Sample();
    }
    rig.animation->StopAll();
}
BENCHMARK(BM_RebindAfterAddClip)->Unit(benchmark::kMillisecond);

struct LegacyStartup : GameObjectClassStartup
{
    void RegisterClassOwners() override
    {
        GameObjectClassStartup::RegisterClassOwners();
        RegisterAnimationModule();
    }
};
} // namespace

int main(int argc, char** argv)
{
    RecordMainThreadID();
    InitializeMemory();
    CreateAnimationBinder();
    LegacyStartup startup;
    RunClassStartup(startup);
    SetTimeInterface(&s_Clock);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
