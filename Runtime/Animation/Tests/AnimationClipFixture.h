#pragma once

// A fresh engine state per test with the game-object classes and the clip
// classes (Motion, AnimationClip), clips made as the object factory makes
// them, and the messages logged meanwhile.

#include <gtest/gtest.h>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Serialize/Tests/LogCapture.h"

class AnimationClipTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetEngineStateForTests();
        m_Log.Listen();
        struct Startup : GameObjectClassStartup
        {
            void RegisterClassOwners() override
            {
                GameObjectClassStartup::RegisterClassOwners();
                RegisterAnimationClipClasses();
            }
        } startup;
        RunClassStartup(startup);
        CallPostInitializeClassCallbacks();
    }
    void TearDown() override
    {
        AnimationClip::SetClipChangedCallback(nullptr);
        ResetEngineStateForTests();
        ResetManagerContext();
    }

    static AnimationClip* NewClip(const char* name = "Clip")
    {
        AnimationClip* clip = static_cast<AnimationClip*>(
            Object::Produce(ClassID::AnimationClip, 0, kMemBaseObject, kCreateObjectDefault));
        clip->Reset();
        clip->SetName(name);
        // As scripts make them: awoken, so the range is computed on demand.
        clip->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
        return clip;
    }

    size_t Logged(const std::string& text) const { return m_Log.Count(text); }

    LogCapture m_Log;
};
