/*
 * SetUp resets the engine state before a test and TearDown resets it again. Class start-up runs
 * through a small local struct that calls back into the fixture, which lets a derived fixture add
 * classes and message handlers at the right moment. The static helpers build on one another:
 * MovingClip calls NewClip and AddPosition, which fills its curve through LinearKeys. A test then
 * passes the clips to AddAnimation, weights states with Weighted, moves m_Clock.now by hand and
 * updates or samples the component.
 */
#pragma once

// The legacy animation tests' scene: a fresh engine state with the binder,
// the binding registry, the game-object, mesh and renderer classes and the
// animation module (so the manager and its frame hook exist), a clock the
// test sets, legacy clips made in code with linear keys, and a game object
// "Root" with the children "A" and "A/B".

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationBinder.h"
#include "Runtime/Animation/AnimationBindingRegistry.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Interfaces/TimeInterface.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/RenderersOwner.h"
#include "Runtime/Serialize/Tests/LogCapture.h"

namespace legacytest
{
// Time stands still until a test writes `now`, so expected times can be worked out by hand;
// `fixedStep` makes the same clock report a fixed step.
class TestClock : public TimeInterface
{
public:
    double GetActiveTime() override { return now; }
    bool IsInFixedStep() override { return fixedStep; }
    double now = 0.0;
    bool fixedStep = false;
};

// Keys (time, value) with each side of a key taking its segment's slope.
template <class T>
void LinearKeys(AnimationCurveTpl<T>& curve, const std::vector<std::pair<float, T>>& keys)
{
    // The keys go in before any slope is worked out, since a slope needs the key on the other side
    // of its segment.
    for (const auto& [time, value] : keys)
        curve.AddKey(KeyframeTpl<T>(time, value));
    const int n = curve.GetKeyCount();
    for (int k = 0; k < n; ++k)
    {
        KeyframeTpl<T>& key = curve.GetKey(k);
        // For keys (0, 0) and (2, 10) this gives 10 * 1/2 = 5. The difference is written as a sum
        // with `* -1.0f`, so T needs just + and scaling by a float. Neighbouring keys must differ
        // in time, or the division is by zero.
        const auto slope = [&](int a, int b)
        {
            return (curve.GetKey(b).value + curve.GetKey(a).value * -1.0f) *
                   (1.0f / (curve.GetKey(b).time - curve.GetKey(a).time));
        };
        // The outer sides of the first and last key have no segment and keep the slope they were
        // made with; a lone key keeps both.
        if (k > 0)
            key.inSlope = slope(k - 1, k);
        if (k + 1 < n)
            key.outSlope = slope(k, k + 1);
    }
    // The slopes were written through references after AddKey, so anything the curve had cached
    // would be stale.
    curve.InvalidateCache();
}

class LegacyAnimationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetEngineStateForTests();
        m_Log.Listen();
        // Binder and registry come before the class start-up, because the renderer classes
        // register their binding handlers during it.
        CreateAnimationBinder();
        CreateAnimationBindingRegistry();
        struct Startup : GameObjectClassStartup
        {
            LegacyAnimationTest* test;
            explicit Startup(LegacyAnimationTest* t) : test(t) {}
            void RegisterClassOwners() override
            {
                GameObjectClassStartup::RegisterClassOwners();
                RegisterMeshClass();
                RegisterRendererClasses();
                RegisterAnimationModule();
                test->RegisterMoreClasses();
            }
            void AfterInitializeClasses() override
            {
                test->RegisterHandlers();
                GameObjectClassStartup::AfterInitializeClasses();
            }
        } startup(this);
        RunClassStartup(startup);
        CallPostInitializeClassCallbacks();
        SetTimeInterface(&m_Clock);
        // Created without a parent and linked afterwards, which gives the paths "A" and "A/B"
        // relative to Root.
        m_Root = CreateGameObject("Root", "Transform", nullptr);
        m_A = CreateGameObject("A", "Transform", nullptr);
        m_B = CreateGameObject("B", "Transform", nullptr);
        m_A->QueryTransform()->SetParent(m_Root->QueryTransform());
        m_B->QueryTransform()->SetParent(m_A->QueryTransform());
    }
    void TearDown() override
    {
        ResetEngineStateForTests();
        ResetManagerContext();
        CleanupClass_Animation();
        // m_Clock is a member and dies with the fixture, so the engine must not keep a pointer to
        // it.
        SetTimeInterface(nullptr);
        DestroyAnimationBindingRegistry();
        DestroyAnimationBinder();
    }

    // A test's own classes and message handlers, before the tables are built.
    virtual void RegisterMoreClasses() {}
    virtual void RegisterHandlers() {}

    static AnimationClip* NewClip(const char* name, int wrapMode = 0)
    {
        AnimationClip* clip = static_cast<AnimationClip*>(
            Object::Produce(ClassID::AnimationClip, 0, kMemBaseObject, kCreateObjectDefault));
        clip->Reset();
        clip->SetName(name);
        clip->SetWrapMode(wrapMode);
        // Comes after the name and wrap mode are in place; curves are added later and announced
        // through Changed().
        clip->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
        return clip;
    }
    static void AddPosition(AnimationClip& clip, const char* path, const std::vector<std::pair<float, Vector3f>>& keys)
    {
        Vector3Curve curve;
        curve.path = path;
        LinearKeys(curve.curve, keys);
        // The curve goes straight into the clip's vector, so the clip learns of it through the
        // Changed() call that follows. A second call with the same path appends a second curve.
        clip.GetPositionCurves().push_back(curve);
        clip.Changed();
    }
    static void AddRotation(AnimationClip& clip, const char* path,
                            const std::vector<std::pair<float, Quaternionf>>& keys)
    {
        QuaternionCurve curve;
        curve.path = path;
        LinearKeys(curve.curve, keys);
        clip.GetRotationCurves().push_back(curve);
        clip.Changed();
    }
    // A clip moving `path` from (0, 0, 0) to (x, 0, 0) over `length`.
    static AnimationClip* MovingClip(const char* name, const char* path, float x, float length = 1.0f,
                                     int wrapMode = 0)
    {
        // At time t the position is x * t / length: with x = 10 and length = 10 it is 3 after 3 s.
        // A length of 0 would give both keys the same time, which LinearKeys cannot take.
        AnimationClip* clip = NewClip(name, wrapMode);
        AddPosition(*clip, path, {{0.0f, Vector3f(0, 0, 0)}, {length, Vector3f(x, 0, 0)}});
        return clip;
    }

    Animation& AddAnimation(Kavio::GameObject& object, const std::vector<AnimationClip*>& clips)
    {
        // SetClips also makes the states, so GetState(name) works once this returns; a clip not
        // marked as legacy gets none.
        Animation& animation = *static_cast<Animation*>(AddComponent(object, int(ClassID::Animation)));
        std::vector<PPtr<AnimationClip>> references;
        for (AnimationClip* clip : clips)
            references.push_back(PPtr<AnimationClip>(clip));
        animation.SetClips(references);
        return animation;
    }

    // A state playing alone, enabled at the weight, on the layer.
    static AnimationState& Weighted(Animation& animation, const char* name, float weight, int layer = 0)
    {
        // The name must belong to a state of the component, as GetState returns null for an
        // unknown one. The time is left alone, so callers chain SetTime on the result.
        AnimationState& state = *animation.GetState(name);
        state.SetEnabled(true);
        state.SetWeightImmediate(weight, false);
        state.SetLayer(layer);
        return state;
    }

    Vector3f PositionOf(Kavio::GameObject& object) const { return object.QueryTransform()->GetLocalPosition(); }

    TestClock m_Clock;
    LogCapture m_Log;
    Kavio::GameObject* m_Root = nullptr;
    Kavio::GameObject* m_A = nullptr;
    Kavio::GameObject* m_B = nullptr;
};
} // namespace legacytest
