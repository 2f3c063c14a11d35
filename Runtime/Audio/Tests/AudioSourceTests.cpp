// Audio sources heard by a listener, against values worked out by hand from
// the scene's numbers: a 3D sine 4 units ahead with logarithmic roll-off
// (min distance 1) at gain 1/4 on each channel's cos(pi/4), also through
// SDL's "disk" driver; linear roll-off with min = max; the Doppler shift of
// a source approaching at 34 units/s; delayed starts to the frame; one-shot
// volumes; the cone along the transform's forward; the old roll-off forms.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "Runtime/Audio/Tests/AudioSceneSupport.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Interfaces/PhysicsInterface.h"

using namespace audiotest;
using namespace AudioKit;

namespace sourcetests
{
class AudioSourceTest : public AudioSceneTest
{
protected:
    // A listener at the origin looking along +z, and a source at `at`.
    AudioSource& Scene(const Vector3f& at, AudioClip& clip)
    {
        GameObject& ear = NewObject("Ear");
        listener = &Add<AudioListener>(ear);
        GameObject& speaker = NewObject("Speaker", at);
        AudioSource& source = Add<AudioSource>(speaker);
        source.SetAudioClip(&clip);
        return source;
    }
    AudioListener* listener = nullptr;
};

TEST_F(AudioSourceTest, AThreeDSineFourUnitsAheadPlaysAtAQuarterOnBothChannels)
{
    StartKit();
    const std::vector<float> sine = SineSamples(1000.0, kRate, 0.5);
    AudioSource& source = Scene(Vector3f(0, 0, 4), ClipOf(sine, true));
    EXPECT_EQ(AudioSource::kRolloffLogarithmic, source.GetRolloffMode());
    EXPECT_EQ(1.0f, source.GetMinDistance());
    source.Play(0.0);
    for (int i = 0; i < 5; ++i)
        Frame(0.1);
    ASSERT_GE(CapturedFrames(), size_t(kRate / 2));
    const std::vector<float> left = Captured(0, kRate / 2, 0), right = Captured(0, kRate / 2, 1);
    for (size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_NEAR(0.25 * kCentre * sine[i], left[i], 1e-5) << i;
        ASSERT_NEAR(0.25 * kCentre * sine[i], right[i], 1e-5) << i;
    }
    // At distance 0 the logarithmic gain is held at 1.
    Channel channel = source.GetMainChannel();
    source.GetGameObject().QueryTransform()->SetPosition(Vector3f::zero);
    Frame(0.1);
    float audibility = 0.0f;
    channel.getAudibility(&audibility);
    EXPECT_EQ(1.0f, audibility);
}

class EnvironmentScope
{
public:
    EnvironmentScope(const char* name, const char* value) : m_Name(name)
    {
        if (const char* old = std::getenv(name))
            m_Old = old, m_Had = true;
        setenv(name, value, 1);
    }
    ~EnvironmentScope()
    {
        if (m_Had)
            setenv(m_Name.c_str(), m_Old.c_str(), 1);
        else
            unsetenv(m_Name.c_str());
    }

private:
    std::string m_Name, m_Old;
    bool m_Had = false;
};

std::vector<float> ReadFloats(const std::string& path)
{
    std::vector<float> values;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return values;
    std::fseek(f, 0, SEEK_END);
    values.resize(size_t(std::ftell(f)) / sizeof(float));
    std::fseek(f, 0, SEEK_SET);
    if (std::fread(values.data(), sizeof(float), values.size(), f) != values.size())
        values.clear();
    std::fclose(f);
    return values;
}

TEST_F(AudioSourceTest, TheSameSceneThroughSDLsDiskDriver)
{
    const char* dir = std::getenv("TMPDIR");
    const std::string path = std::string(dir ? dir : "/tmp") + "/audio-source-disk.raw";
    std::remove(path.c_str());
    EnvironmentScope driver("SDL_AUDIODRIVER", "disk");
    EnvironmentScope file("SDL_DISKAUDIOFILE", path.c_str());
    GetAudioStartupOptions().output = kOutputSDL;
    GetAudioStartupOptions().clock = nullptr;
    MakeManager();
    ASSERT_TRUE(manager->IsRunning());
    const std::vector<float> sine = SineSamples(1000.0, kRate, 0.5);
    AudioSource& source = Scene(Vector3f(0, 0, 4), ClipOf(sine, true));
    // A quarter second ahead of the device: the start is set well before it.
    source.Play(-0.25);
    auto clock = [&] {
        unsigned high = 0, low = 0;
        manager->GetSystem()->getDSPClock(&high, &low);
        return uint64_t(high) << 32 | low;
    };
    const uint64_t end = clock() + kRate;
    while (clock() < end)
    {
        Frame(0.02);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    SetGameManagerAt(kAudioManagerSlot, nullptr);
    Object::Delete(manager); // the device closes and its file is complete
    manager = nullptr;
    const std::vector<float> recorded = ReadFloats(path);
    size_t first = 0;
    while (first < recorded.size() && recorded[first] == 0.0f)
        ++first;
    ASSERT_EQ(0u, first % 2);
    first /= 2;
    ASSERT_GE(recorded.size() / 2, first + kRate / 2);
    for (size_t i = 0; i < size_t(kRate / 2); ++i)
    {
        ASSERT_NEAR(0.25 * kCentre * sine[i], recorded[2 * (first + i)], 1e-5) << i;
        ASSERT_NEAR(0.25 * kCentre * sine[i], recorded[2 * (first + i) + 1], 1e-5) << i;
    }
}

TEST_F(AudioSourceTest, LinearRolloffWithEqualMinAndMaxIsFullAtAnyDistance)
{
    StartKit();
    AudioSource& source = Scene(Vector3f(0, 0, 5), ClipOf(SineSamples(1000.0, kRate), true));
    source.SetRolloffMode(AudioSource::kRolloffLinear);
    source.SetMinDistance(10.0f);
    source.SetMaxDistance(10.0f);
    source.Play(0.0);
    for (float distance : {0.0f, 5.0f, 10.0f, 100.0f})
    {
        source.GetGameObject().QueryTransform()->SetPosition(Vector3f(0, 0, distance));
        Frame(0.05);
        float audibility = 0.0f;
        source.GetMainChannel().getAudibility(&audibility);
        EXPECT_EQ(1.0f, audibility) << distance;
    }
    // And linear from min 2 to max 10 at 6: a half.
    source.SetMinDistance(2.0f);
    source.GetGameObject().QueryTransform()->SetPosition(Vector3f(0, 0, 6));
    Frame(0.05);
    float audibility = 0.0f;
    source.GetMainChannel().getAudibility(&audibility);
    EXPECT_FLOAT_EQ(0.5f, audibility);
}

// The time of each upward zero crossing (linearly interpolated), in frames.
std::vector<double> UpwardCrossings(const std::vector<float>& v)
{
    std::vector<double> times;
    for (size_t i = 1; i < v.size(); ++i)
        if (v[i - 1] < 0.0f && v[i] >= 0.0f)
            times.push_back(double(i - 1) + double(v[i - 1]) / double(v[i - 1] - v[i]));
    return times;
}

TEST_F(AudioSourceTest, ASourceApproachingAt34UnitsASecondRisesBy340Over306)
{
    StartKit();
    AudioSource& source = Scene(Vector3f(0, 0, 60), ClipOf(SineSamples(1000.0, kRate), true));
    source.SetLoop(true);
    source.Play(0.0);
    Transform& transform = *source.GetGameObject().QueryTransform();
    // 50 frames a second, 0.68 units nearer each: 34 units/s.
    const double dt = 0.02;
    for (int frame = 1; frame <= 75; ++frame)
    {
        transform.SetPosition(Vector3f(0, 0, float(60.0 - 34.0 * dt * frame)));
        Frame(dt);
    }
    // One second from the half-second on (the first frame had no velocity).
    const std::vector<double> crossings = UpwardCrossings(Captured(kRate / 2, kRate));
    ASSERT_GT(crossings.size(), 1000u);
    const double frequency = double(crossings.size() - 1) * kRate / (crossings.back() - crossings.front());
    EXPECT_NEAR(1000.0 * 340.0 / 306.0, frequency, 0.5);
}

TEST_F(AudioSourceTest, ARigidbodysVelocityIsTheSourcesVelocity)
{
    struct Physics : PhysicsInterface
    {
        Vector3f GetRigidbodyVelocity(Kavio::Component&) override
        {
            ++asked;
            return Vector3f(0, 0, -34.0f);
        }
        int asked = 0;
    } physics;
    SetPhysicsInterface(&physics);
    StartKit();
    AudioSource& source = Scene(Vector3f(0, 0, 40), ClipOf(SineSamples(1000.0, kRate), true));
    AddComponent(source.GetGameObject(), 54); // a Rigidbody (the physics module's class)
    source.SetVelocityUpdateMode(AudioSource::kVelocityUpdateDynamic);
    source.SetLoop(true);
    source.Play(0.0);
    for (int frame = 0; frame < 50; ++frame)
        Frame(0.02); // standing still: only the body's velocity counts
    SetPhysicsInterface(nullptr);
    EXPECT_GT(physics.asked, 0);
    const std::vector<double> crossings = UpwardCrossings(Captured(kRate / 4, kRate / 2));
    const double frequency = double(crossings.size() - 1) * kRate / (crossings.back() - crossings.front());
    EXPECT_NEAR(1000.0 * 340.0 / 306.0, frequency, 0.5);
}

TEST_F(AudioSourceTest, DelayedPlaysStartOnTheFrameAndOneShotsFollowTheVolume)
{
    StartKit();
    const std::vector<float> dc(kRate, 1.0f);
    AudioClip& clip = ClipOf(dc, false);
    AudioSource& source = Scene(Vector3f::zero, clip);
    Frame(0.1); // 4800 frames of silence first
    // PlayDelayed (0.5): half a second after the clock the next update reads.
    source.Play(-0.5);
    Frame(1.0);
    const std::vector<float> left = Captured(4800, 24001);
    for (size_t i = 0; i < 24000; ++i)
        ASSERT_EQ(0.0f, left[i]) << i;
    EXPECT_NEAR(kCentre, left[24000], 1e-6);
    EXPECT_TRUE(source.IsPlaying());
    source.Stop(true);
    EXPECT_FALSE(source.IsPlaying());

    // A one-shot at scale 0.5 on volume 0.8 plays at 0.4; volume 1 then 0.5.
    source.SetVolume(0.8f);
    source.PlayOneShot(clip, 0.5f);
    ASSERT_EQ(1u, source.GetOneShotChannels().size());
    float volume = 0.0f;
    source.GetOneShotChannels()[0].getVolume(&volume);
    EXPECT_FLOAT_EQ(0.4f, volume);
    size_t first = CapturedFrames();
    Frame(0.1);
    EXPECT_NEAR(0.4 * kCentre, Captured(first + 100, 1)[0], 1e-6);
    source.SetVolume(1.0f);
    source.GetOneShotChannels()[0].getVolume(&volume);
    EXPECT_FLOAT_EQ(0.5f, volume);
    first = CapturedFrames();
    Frame(0.1);
    EXPECT_NEAR(0.5 * kCentre, Captured(first + 2048, 1)[0], 1e-6); // after the block's ramp
}

TEST_F(AudioSourceTest, TheConePointsAlongTheTransformsForward)
{
    StartKit();
    AudioSource& source = Scene(Vector3f::zero, ClipOf(SineSamples(1000.0, kRate), true));
    // Turned to look along +x; sound only within 60 degrees of that.
    source.GetGameObject().QueryTransform()->SetRotation(EulerToQuaternion(Vector3f(0, float(kPi / 2), 0)));
    source.SetInsideConeAngle(60.0f);
    source.SetOutsideConeAngle(60.0f);
    source.SetOutsideConeVolume(0.0f);
    source.SetLoop(true);
    source.Play(0.0);
    Transform& ear = *listener->GetGameObject().QueryTransform();
    ear.SetPosition(Vector3f(4, 0, 0)); // ahead of the source
    Frame(0.05);
    float audibility = -1.0f;
    source.GetMainChannel().getAudibility(&audibility);
    EXPECT_FLOAT_EQ(0.25f, audibility);
    ear.SetPosition(Vector3f(0, 0, 4)); // off to its side
    Frame(0.05);
    source.GetMainChannel().getAudibility(&audibility);
    EXPECT_EQ(0.0f, audibility);
}

TEST_F(AudioSourceTest, PlayingWithoutAClipNeedsAScriptFilterFirst)
{
    StartKit();
    GameObject& go = NewObject("Radio");
    AudioSource& source = Add<AudioSource>(go);
    Add<AudioEchoFilter>(go);
    ClearLog();
    source.Play(0.0);
    EXPECT_EQ(1, LoggedCount("Only custom filters can be played. Please add a custom filter or an audioclip to the "
                             "audiosource (Radio)."));
    EXPECT_FALSE(source.GetMainChannel());
    // A disabled source says so.
    source.SetEnabled(false);
    source.Play(0.0);
    EXPECT_EQ(1, LoggedCount("Can not play a disabled audio source"));
}

TEST_F(AudioSourceTest, APausedSourceResumesWhereItWas)
{
    StartKit();
    AudioSource& source = Scene(Vector3f::zero, ClipOf(SineSamples(100.0, kRate), false));
    source.Play(0.0);
    Frame(0.25);
    source.Pause();
    EXPECT_FALSE(source.IsPlaying());
    Frame(0.25);
    const unsigned position = source.GetTimeSamples();
    EXPECT_EQ(unsigned(kRate / 4), position);
    source.Play(0.0);
    EXPECT_TRUE(source.IsPlaying());
    Frame(0.25);
    EXPECT_EQ(unsigned(kRate / 2), source.GetTimeSamples());
    // Played again while playing: from the start.
    source.Play(0.0);
    Frame(0.1);
    EXPECT_EQ(unsigned(kRate / 10), source.GetTimeSamples());
}

TEST_F(AudioSourceTest, TheListenersVelocityIsItsMoveOverTheFrame)
{
    StartKit();
    GameObject& ear = NewObject("Ear");
    AudioListener& l = Add<AudioListener>(ear);
    Frame(0.02);
    ear.QueryTransform()->SetPosition(Vector3f(2, 0, 0));
    Frame(0.02);
    EXPECT_FLOAT_EQ(100.0f, l.GetVelocity().x);
    Vector position, velocity;
    manager->GetSystem()->get3DListenerAttributes(0, &position, &velocity, nullptr, nullptr);
    EXPECT_EQ(2.0f, position.x);
    EXPECT_FLOAT_EQ(100.0f, velocity.x);
}
} // namespace sourcetests
