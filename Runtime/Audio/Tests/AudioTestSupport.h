/*
 * Gives each audio test a fresh engine with an audio mixer that moves only when the test moves its
 * clock, and keeps the log text for checking. SetUp resets global state, points the startup
 * options at the fixture's clock and registers the classes; a test then calls MakeManager, so
 * option changes must come before that call. Advance then drives the mix. The recorded lines are
 * shared by all threads of the process and are read and written under one mutex.
 */
#pragma once

// The audio tests' world: the engine's classes with the audio module's, an
// AudioManager in manager slot 3 on the kit's non-real-time output, driven by
// a clock the test moves, and the log recorded line by line (from any
// thread).

#include <gtest/gtest.h>

#include <cstdarg>
#include <mutex>
#include <string>
#include <vector>

#include "PlatformLayers/AudioKit/AudioKitInjection.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"

namespace audiotest
{
inline std::mutex& LogMutex()
{
    static std::mutex s_Mutex;
    return s_Mutex;
}

inline std::vector<std::string>& Logged()
{
    static std::vector<std::string> s_Lines;
    return s_Lines;
}

inline bool RecordLog(int, const char* format, va_list args)
{
    // Formatted before the lock is taken, so threads wait on each other only for the append.
    std::string text = VFormat(format, args);
    // Trailing newlines go, so "x\n" is stored and counted as "x".
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    std::lock_guard<std::mutex> lock(LogMutex());
    Logged().push_back(text);
    return true;
}

inline int LoggedCount(const std::string& text)
{
    std::lock_guard<std::mutex> lock(LogMutex());
    int n = 0;
    // Whole lines must match: a longer line that merely contains the text counts 0.
    for (const std::string& line : Logged())
        n += line == text ? 1 : 0;
    return n;
}

// Returns a copy made under the lock, so the caller can walk it while other threads still log.
inline std::vector<std::string> LoggedLines()
{
    std::lock_guard<std::mutex> lock(LogMutex());
    return Logged();
}

inline void ClearLog()
{
    std::lock_guard<std::mutex> lock(LogMutex());
    Logged().clear();
}

class TestClock : public AudioKit::NonRealtimeClock
{
public:
    double GetSeconds() override { return seconds; }
    double seconds = 0.0;
};

class AudioTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetEngineStateForTests();
        AudioKit::ClearVirtualDevices();
        AudioKit::ClearInjectedFailures();
        ResetAudioStartupOptionsForTests();
        GetAudioStartupOptions().output = AudioKit::kOutputNoSoundNRT;
        // The options hold a pointer to a fixture member, so the clock has to outlive the manager
        // that uses it.
        GetAudioStartupOptions().clock = &clock;
        ClearLog();
        AddLogListener(RecordLog);
        struct Startup : GameObjectClassStartup
        {
            void RegisterClassOwners() override
            {
                GameObjectClassStartup::RegisterClassOwners();
                RegisterAudioClasses();
            }
        } startup;
        RunClassStartup(startup);
    }
    void TearDown() override
    {
        if (manager)
        {
            // The slot is emptied before the delete so that it never holds a dangling pointer. A
            // derived fixture that destroys the manager itself must null `manager` first, or it is
            // deleted twice.
            SetGameManagerAt(kAudioManagerSlot, nullptr);
            Object::Delete(manager);
            manager = nullptr;
        }
        ResetEngineStateForTests();
        AudioKit::ClearVirtualDevices();
        AudioKit::ClearInjectedFailures();
        ResetAudioStartupOptionsForTests();
    }

    // A manager in slot 3, awake (its kit started) unless told otherwise.
    AudioManager& MakeManager(bool awake = true)
    {
        manager = static_cast<AudioManager*>(Object::Produce(ClassID::AudioManager, 0, kMemBaseObject, kCreateObjectDefault));
        SetGameManagerAt(kAudioManagerSlot, manager);
        if (awake)
            manager->AwakeAfterLoad(AwakeFromLoadMode::kDefault);
        return *manager;
    }

    AudioClip& MakeClip()
    {
        return *static_cast<AudioClip*>(Object::Produce(ClassID::AudioClip, 0, kMemBaseObject, kCreateObjectDefault));
    }

    // Mixes `seconds` more through the manager's update.
    void Advance(double seconds)
    {
        // The clock moves first, so the update sees the new time; two calls with 0.1 leave it at
        // 0.2.
        clock.seconds += seconds;
        manager->Update();
    }

    TestClock clock;
    AudioManager* manager = nullptr;
};
} // namespace audiotest
