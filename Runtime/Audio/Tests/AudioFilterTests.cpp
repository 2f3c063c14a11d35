// Filters and reverb zones in scenes: a listener's 500 Hz low-pass lowers a
// 5 kHz sine to the cookbook biquad's gain and spares a source that bypasses
// listener effects; the filters' clamps and presets reach their kit units;
// zones keep their radii in order and send their room; the distance curve
// drives a low-pass. And the stored forms of AudioSource (v3, v2 and v1),
// AudioLowPassFilter and AudioReverbZone, typed byte by byte in both byte
// orders.

#include <gtest/gtest.h>

#include <complex>

#include "Runtime/Audio/Tests/AudioSceneSupport.h"
#include "Runtime/Serialize/Tests/HandTypedBytes.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"
#include "Runtime/Serialize/TypeTree.h"

using namespace audiotest;
using namespace AudioKit;
using namespace HandTypedBytes;

namespace filtertests
{
// Adds nothing to the scene fixture but a suite name. Tests that need sound call StartKit before
// they build objects, while the stored-form tests below mostly work on loose objects without it.
class AudioFilterTest : public AudioSceneTest
{
};

// The magnitude of the filter's transfer function at f, with z1 standing for a delay of one
// sample. At f = 0 both sums are 2 - 2cw and the gain is 1; at half of kRate z1 is -1 and the
// numerator vanishes. Dividing by a0 beforehand is unnecessary, as it stays in the denominator.
double LowPassGain(double cutoff, double q, double f)
{
    const double w0 = 2.0 * kPi * cutoff / kRate, alpha = std::sin(w0) / (2.0 * q), cw = std::cos(w0);
    const double b0 = (1 - cw) / 2, b1 = 1 - cw, b2 = b0, a0 = 1 + alpha, a1 = -2 * cw, a2 = 1 - alpha;
    const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * f / kRate), z2 = z1 * z1;
    return std::abs((b0 + b1 * z1 + b2 * z2) / (a0 + a1 * z1 + a2 * z2));
}

// Plays two sines of different pitch at once, one through the listener's filter and one around it,
// so that a single capture holds both results and each can be measured at its own frequency.
TEST_F(AudioFilterTest, AListenersLowPassLowersASineAndSparesABypassingSource)
{
    StartKit();
    GameObject& ear = NewObject("Ear");
    Add<AudioListener>(ear);
    AudioLowPassFilter& lowPass = Add<AudioLowPassFilter>(ear);
    lowPass.SetCutoffFrequency(500.0f);
    lowPass.SetLowpassResonanceQ(1.0f);
    // Called by hand because no frame has run yet and the unit's parameter is read right below.
    lowPass.Update();
    ASSERT_NE(nullptr, lowPass.GetExistingDSP());
    float cutoff = 0.0f;
    lowPass.GetExistingDSP()->getParameter(0, &cutoff);
    EXPECT_EQ(500.0f, cutoff);

    GameObject& a = NewObject("Filtered");
    AudioSource& filtered = Add<AudioSource>(a);
    filtered.SetAudioClip(&ClipOf(SineSamples(5000.0, kRate), false));
    GameObject& b = NewObject("Bypassing");
    AudioSource& bypassing = Add<AudioSource>(b);
    bypassing.SetBypassListenerEffects(true);
    bypassing.SetAudioClip(&ClipOf(SineSamples(3000.0, kRate), false));
    filtered.Play(0.0);
    bypassing.Play(0.0);
    // Half a second covers the capture, which ends at 0.25 + 0.2 = 0.45 s.
    Frame(0.5);
    // Settled after a quarter second; 0.2 s holds whole periods of both.
    const std::vector<float> left = Captured(kRate / 4, kRate / 5);
    // Dividing by kCentre takes out the level that a centred source has in one channel, so what is
    // left is the filter's gain alone.
    EXPECT_NEAR(LowPassGain(500.0, 1.0, 5000.0), Amplitude(left, 5000.0) / kCentre, 1e-5);
    // 3000 Hz is six times the cutoff, so a gain of 1 is possible only if this source went around
    // the filter.
    EXPECT_NEAR(1.0, Amplitude(left, 3000.0) / kCentre, 1e-5);
}

// Checks the values twice, in the component and in the kit's unit, because a clamp that stayed in
// the component would not be heard.
TEST_F(AudioFilterTest, FilterClampsAndPresetsReachTheirUnits)
{
    StartKit();
    GameObject& go = NewObject("Effects");
    Add<AudioSource>(go); // filters need an audio behaviour
    AudioEchoFilter& echo = Add<AudioEchoFilter>(go);
    echo.SetDelay(7);
    // The range is enforced here: 7 rises to 10 and 6000 falls to 5000. The Update that follows
    // carries the clamped value to the unit.
    echo.CheckConsistency();
    EXPECT_EQ(10u, echo.GetDelay());
    echo.SetDelay(6000);
    echo.CheckConsistency();
    EXPECT_EQ(5000u, echo.GetDelay());
    echo.Update();
    float value = 0.0f;
    echo.GetExistingDSP()->getParameter(0, &value);
    EXPECT_EQ(5000.0f, value);

    AudioReverbFilter& reverb = Add<AudioReverbFilter>(go);
    reverb.SetReverbPreset(0);
    // No Update stands between choosing the preset and these reads, so the unit must have the
    // preset's values already. Editing a single value below is followed by an Update.
    DSP* dsp = reverb.GetExistingDSP();
    ASSERT_NE(nullptr, dsp);
    dsp->getParameter(kReverbRoom, &value);
    EXPECT_EQ(-10000.0f, value);
    dsp->getParameter(kReverbRoomHF, &value);
    EXPECT_EQ(-10000.0f, value);
    // The user preset keeps the copied values for further editing.
    reverb.SetReverbPreset(AudioReverbFilter::kUserPreset);
    // Switching to the user preset does not reset anything: the room is still the one that preset
    // 0 set.
    EXPECT_EQ(-10000.0f, reverb.GetValue(AudioReverbFilter::kRoom));
    reverb.SetValue(AudioReverbFilter::kRoom, -500.0f);
    reverb.Update();
    dsp->getParameter(kReverbRoom, &value);
    EXPECT_EQ(-500.0f, value);

    // A disabled filter's unit is bypassed; enabled again, it runs.
    bool bypass = false;
    echo.SetEnabled(false);
    // The unit still exists while the filter is disabled; the bypass flag is what changes.
    echo.GetExistingDSP()->getBypass(&bypass);
    EXPECT_TRUE(bypass);
    echo.SetEnabled(true);
    echo.GetExistingDSP()->getBypass(&bypass);
    EXPECT_FALSE(bypass);
}

// Follows the channel groups from the source outwards. Normally the dry group feeds the wet group,
// which feeds one of the manager's groups; with effects bypassed the dry group connects to the
// manager's group directly and the filter's unit goes inactive.
TEST_F(AudioFilterTest, ASourceBypassingEffectsLeavesItsFiltersOutOfItsPath)
{
    StartKit();
    GameObject& go = NewObject("Source");
    AudioSource& source = Add<AudioSource>(go);
    AudioDistortionFilter& distortion = Add<AudioDistortionFilter>(go);
    source.SetBypassEffects(true);
    // Starts as the opposite of the expected answer, so the check cannot pass on the initial
    // value.
    bool active = true;
    distortion.GetExistingDSP()->getActive(&active);
    EXPECT_FALSE(active);
    ChannelGroup* parent = nullptr;
    source.GetDryGroup()->getParentGroup(&parent);
    EXPECT_EQ(manager->GetChannelGroupFXUseVolume(), parent);
    source.SetBypassEffects(false);
    distortion.GetExistingDSP()->getActive(&active);
    EXPECT_TRUE(active);
    source.GetDryGroup()->getParentGroup(&parent);
    EXPECT_EQ(source.GetWetGroup(), parent);
    source.GetWetGroup()->getParentGroup(&parent);
    EXPECT_EQ(manager->GetChannelGroupFXUseVolume(), parent);
    // Ignoring the listener volume and bypassing its effects pick the group.
    source.SetIgnoreListenerVolume(true);
    source.SetBypassListenerEffects(true);
    source.GetWetGroup()->getParentGroup(&parent);
    // Effects are on again, so the dry group still goes through the wet one and it is the wet
    // group's parent that moves.
    EXPECT_EQ(manager->GetChannelGroupNoFXIgnoreVolume(), parent);
}

// Separates what the zone remembers from what it sends: its own fields survive a preset, while the
// kit gets the preset's values until the user preset is chosen.
TEST_F(AudioFilterTest, ReverbZonesKeepTheirRadiiAndSendTheirRoom)
{
    StartKit();
    GameObject& go = NewObject("Hall", Vector3f(1, 2, 3));
    AudioReverbZone& zone = Add<AudioReverbZone>(go);
    ASSERT_NE(nullptr, zone.GetReverb());
    // A minimum above the maximum pushes the maximum up rather than being cut back, which keeps
    // the two in order.
    zone.SetMinDistance(20.0f);
    EXPECT_EQ(20.0f, zone.GetMinDistance());
    EXPECT_EQ(20.0f, zone.GetMaxDistance()); // max 15 became 20
    Vector position;
    float low = 0, high = 0;
    zone.GetReverb()->get3DAttributes(&position, &low, &high);
    // The reverb sits at the game object's position, whose z is 3.
    EXPECT_EQ(3.0f, position.z);
    EXPECT_EQ(20.0f, high);
    // A room value under preset 5 stays the zone's; the kit keeps the preset.
    zone.SetReverbPreset(5);
    zone.SetField(AudioReverbZone::kRoom, -500.0f);
    EXPECT_EQ(-500.0f, zone.GetField(AudioReverbZone::kRoom));
    ReverbProperties sent {};
    zone.GetReverb()->getProperties(&sent);
    EXPECT_EQ(-1000, sent.Room);
    // The environment sent for preset 5 is 4, one less than the preset's number; the user preset
    // sends -1.
    EXPECT_EQ(4, sent.Environment);
    zone.SetReverbPreset(AudioReverbZone::kUserPreset);
    zone.GetReverb()->getProperties(&sent);
    // The -500 set while preset 5 was active was kept and goes out now.
    EXPECT_EQ(-500, sent.Room);
    EXPECT_EQ(-1, sent.Environment);
    // Preset 0 is the room off; a disabled zone's reverb is inactive and
    // comes back the same.
    zone.SetReverbPreset(0);
    zone.GetReverb()->getProperties(&sent);
    EXPECT_EQ(-10000, sent.Room);
    // Kept for comparison: enabling the zone again must reactivate this same reverb, not make
    // another.
    Reverb* reverb = zone.GetReverb();
    zone.SetEnabled(false);
    bool active = true;
    reverb->getActive(&active);
    EXPECT_FALSE(active);
    zone.SetEnabled(true);
    EXPECT_EQ(reverb, zone.GetReverb());
    reverb->getActive(&active);
    EXPECT_TRUE(active);
    // Clamps.
    zone.SetField(AudioReverbZone::kReflectionsDelay, 0.75f);
    // The delay is cut from 0.75 to 0.3, and the decay time below from 50 to 20. Preset 0 is still
    // selected, so fields are clamped and stored whatever the preset.
    EXPECT_FLOAT_EQ(0.3f, zone.GetField(AudioReverbZone::kReflectionsDelay));
    zone.SetField(AudioReverbZone::kDecayTime, 50.0f);
    EXPECT_EQ(20.0f, zone.GetField(AudioReverbZone::kDecayTime));
}

// Tells reverb from direct sound by time: the clip is one loud sample followed by silence, so
// energy heard later can come only from the zone.
TEST_F(AudioFilterTest, ASourceInsideAZoneSendsItsReverbUnlessItBypassesZones)
{
    StartKit();
    GameObject& ear = NewObject("Ear");
    Add<AudioListener>(ear);
    GameObject& hall = NewObject("Hall");
    AudioReverbZone& zone = Add<AudioReverbZone>(hall);
    zone.SetReverbPreset(11); // a hangar: long and loud
    std::vector<float> click(kRate, 0.0f);
    click[0] = 1.0f;
    GameObject& go = NewObject("Click");
    AudioSource& source = Add<AudioSource>(go);
    source.SetAudioClip(&ClipOf(click, false));
    source.Play(0.0);
    Frame(0.5);
    double tail = 0.0;
    // Sums the squares from 0.1 s to 0.2 s after the start, long after the click itself has
    // passed.
    for (float v : Captured(kRate / 10, kRate / 10))
        tail += double(v) * v;
    EXPECT_GT(tail, 1e-6);
    ReverbChannelProperties send {};
    source.GetMainChannel().getReverbProperties(&send);
    EXPECT_EQ(0, send.Room);
    source.SetBypassReverbZones(true);
    source.GetMainChannel().getReverbProperties(&send);
    // The flag acts on the channel that is already playing; no frame runs between setting it and
    // reading the send.
    EXPECT_EQ(-10000, send.Room);
}

// The source's distance as a fraction of its maximum, 50 / 100 = 0.5, is looked up in the filter's
// curve, and the result sets the cutoff.
TEST_F(AudioFilterTest, TheDistanceCurveDrivesALowPassNextToTheSource)
{
    StartKit();
    GameObject& ear = NewObject("Ear");
    Add<AudioListener>(ear);
    GameObject& go = NewObject("Engine", Vector3f(0, 0, 50));
    AudioSource& source = Add<AudioSource>(go);
    AudioLowPassFilter& lowPass = Add<AudioLowPassFilter>(go);
    source.SetMaxDistance(100.0f);
    // GetLevelCurve returns a reference, so assigning an empty curve drops the existing keys
    // before the two new ones are added.
    lowPass.GetLevelCurve() = AnimationCurve();
    lowPass.GetLevelCurve().AddKey(Keyframe(0.0f, 0.0f));
    lowPass.GetLevelCurve().AddKey(Keyframe(1.0f, 1.0f));
    source.SetAudioClip(&ClipOf(SineSamples(100.0, kRate), true));
    source.Play(0.0);
    Frame(0.05);
    // Halfway to MaxDistance: u = the curve at 0.5.
    const float u = lowPass.GetLevelCurve().Evaluate(0.5f);
    // The cutoff runs from 22000 at u = 0 down to 10 at u = 1; u = 0.5 would give 11005. The value
    // u is asked of the curve because a curve through two keys need not be a straight line.
    EXPECT_FLOAT_EQ(22000.0f - 21990.0f * u, lowPass.GetCutoffFrequency());
    float cutoff = 0.0f;
    lowPass.GetExistingDSP()->getParameter(0, &cutoff);
    EXPECT_FLOAT_EQ(lowPass.GetCutoffFrequency(), cutoff);
    // A single key keeps the filter's own cutoff.
    lowPass.GetLevelCurve() = AnimationCurve();
    // If this key were applied, the cutoff would become 22000 - 21990 x 0.3 = 15403 instead of
    // staying at 1234.
    lowPass.GetLevelCurve().AddKey(Keyframe(0.0f, 0.3f));
    lowPass.SetCutoffFrequency(1234.0f);
    // The curve is applied while a frame runs, so one has to pass before the cutoff can show
    // whether it was overwritten.
    Frame(0.05);
    EXPECT_EQ(1234.0f, lowPass.GetCutoffFrequency());
}

// ---- stored forms -----------------------------------------------------------------

Bytes Key(float time, float value, float in, float out, bool big)
{
    return Floats({time, value, in, out}, big);
}

// A curve: its key count, the keys, the two infinity modes (2: clamp).
Bytes Curve(std::initializer_list<Bytes> keys, bool big)
{
    // A key is four floats, so a curve of two keys takes 4 + 32 + 8 = 44 bytes.
    Bytes out = U32(uint32_t(keys.size()), big);
    for (const Bytes& key : keys)
        out = Join({out, key});
    return Join({out, I32(2, big), I32(2, big)});
}

// Component's m_GameObject (file and path id), Behaviour's m_Enabled
// (aligned).
Bytes BehaviourHead(bool big)
{
    // Both ids are 0, so the component read from these bytes belongs to no game object.
    return Join({U32(0, big), U32(0, big), Bytes {1, 0, 0, 0}});
}

// The layout is shared by the tests of versions 2 and 3; keyTime lets a caller place the second
// key at a distance such as 50 or at a fraction such as 0.5.
Bytes StoredSource(bool big, float maxDistance, float keyTime)
{
    return Join({BehaviourHead(big), U32(0, big), U32(0, big), // m_audioClip
                 Bytes {0, 0, 0, 0},                           // m_PlayOnAwake, aligned
                 F32(0.5f, big), F32(1.5f, big), Bytes {1, 0, 0, 0}, // volume, pitch, Loop, Mute
                 I32(64, big), F32(2.0f, big), F32(3.0f, big), F32(maxDistance, big), F32(-0.5f, big), I32(2, big),
                 Bytes {1, 0, 1, 0}, // BypassEffects, BypassListenerEffects, BypassReverbZones, aligned
                 Curve({Key(0.0f, 1.0f, 0.0f, 0.0f, big), Key(keyTime, 0.25f, -1.0f, -1.0f, big)}, big),
                 Curve({Key(0.0f, 0.75f, 0.0f, 0.0f, big)}, big), Curve({Key(0.0f, 0.5f, 0.0f, 0.0f, big)}, big)});
}

// Makes a source outside any scene. The caller owns it and must pass it to Object::Delete.
AudioSource& LooseSource()
{
    return *static_cast<AudioSource*>(Object::Produce(ClassID::AudioSource, 0, kMemBaseObject, kCreateObjectDefault));
}

TEST_F(AudioFilterTest, TheSourcesStoredFormReadsAndWritesInBothByteOrders)
{
    for (bool big : {false, true})
    {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        AudioSource& source = LooseSource();
        const Bytes bytes = StoredSource(big, 100.0f, 0.5f);
        EXPECT_EQ(bytes.size(), big ? ReadFromBytes<true>(bytes, source) : ReadFromBytes<false>(bytes, source));
        EXPECT_TRUE(source.GetEnabled());
        EXPECT_FALSE(source.GetPlayOnAwake());
        EXPECT_EQ(0.5f, source.GetVolume());
        EXPECT_EQ(1.5f, source.GetPitch());
        EXPECT_TRUE(source.GetLoop());
        EXPECT_FALSE(source.GetMute());
        EXPECT_EQ(64, source.GetPriority());
        EXPECT_EQ(2.0f, source.GetDopplerLevel());
        EXPECT_EQ(3.0f, source.GetMinDistance());
        EXPECT_EQ(100.0f, source.GetMaxDistance());
        EXPECT_EQ(-0.5f, source.GetPan());
        EXPECT_EQ(AudioSource::kRolloffCustom, source.GetRolloffMode());
        EXPECT_TRUE(source.GetBypassEffects());
        EXPECT_FALSE(source.GetBypassListenerEffects());
        EXPECT_TRUE(source.GetBypassReverbZones());
        ASSERT_EQ(2, source.GetRolloffCustomCurve().GetKeyCount());
        EXPECT_EQ(0.25f, source.GetRolloffCustomCurve().GetKey(1).value);
        // The pan level and the spread are stored as curves of one key, and the getters return
        // that key's value. The spread is stored as a fraction of 360 degrees, so 0.5 reads as
        // 180.
        EXPECT_EQ(0.75f, source.GetPanLevel());
        EXPECT_EQ(180.0f, source.GetSpread());
        // The round trip also proves fields that have no check of their own, such as the curves'
        // infinity modes.
        EXPECT_EQ(bytes, big ? WriteToBytesInOrder<true>(source) : WriteToBytesInOrder<false>(source));
        Object::Delete(&source);
    }
}

// Reads the same bytes under two version numbers. Under 2 the key times are distances and must be
// divided by the maximum distance; under 3 they are left alone.
TEST_F(AudioFilterTest, AVersionTwoSourcesCurvesComeOverDistanceOverMaxDistance)
{
    AudioSource& prototype = LooseSource();
    TypeTree tree;
    BuildTypeTree(prototype, tree);
    // The tree is built from the current class and then relabelled, so the version number is the
    // only thing that can trigger the conversion.
    tree.m_Version = 2;
    for (bool big : {false, true})
    {
        AudioSource& source = LooseSource();
        SafeReadFromBytes(StoredSource(big, 100.0f, 50.0f), tree, source, big ? kTransferSwapEndian : 0);
        ASSERT_EQ(2, source.GetRolloffCustomCurve().GetKeyCount());
        EXPECT_FLOAT_EQ(0.5f, source.GetRolloffCustomCurve().GetKey(1).time);
        // Shrinking the time axis by 100 makes slopes 100 times steeper: -1 per unit of distance
        // becomes -100 per maximum distance, which keeps the curve's shape.
        EXPECT_FLOAT_EQ(-100.0f, source.GetRolloffCustomCurve().GetKey(1).inSlope);
        Object::Delete(&source);
    }
    // The current version reads the key where it was.
    tree.m_Version = 3;
    AudioSource& current = LooseSource();
    SafeReadFromBytes(StoredSource(false, 100.0f, 50.0f), tree, current);
    EXPECT_EQ(50.0f, current.GetRolloffCustomCurve().GetKey(1).time);
    Object::Delete(&current);
    Object::Delete(&prototype);
}

// The version-1 layout by name: the old volumes and roll-off factor.
struct OldSource
{
    // As with OldClip, the members give the tree its types and order; the values that are read
    // come from the test's bytes.
    UInt8 m_Enabled = 1;
    bool m_PlayOnAwake = true;
    float m_Volume = 1.0f;
    float m_Pitch = 1.0f;
    float m_MinVolume = 0.0f;
    float m_MaxVolume = 1.0f;
    float m_RolloffFactor = 1.0f;
    bool Loop = false;
    static const char* GetTypeString() { return "AudioSource"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
        // Two single bytes precede this, so two bytes of padding follow them. That is why the
        // test's data begins with 1, 0, 0, 0: enabled, not playing on awake, padding.
        transfer.Align();
        transfer.Transfer(m_Volume, "m_Volume");
        transfer.Transfer(m_Pitch, "m_Pitch");
        transfer.Transfer(m_MinVolume, "m_MinVolume");
        transfer.Transfer(m_MaxVolume, "m_MaxVolume");
        transfer.Transfer(m_RolloffFactor, "m_RolloffFactor");
        transfer.Transfer(Loop, "Loop");
    }
};

// Converts the old volumes and factor into a custom curve, checks its keys, then plays the source
// to confirm that the curve gives the old loudness. The source is in a scene, not loose, because
// it has to be heard.
TEST_F(AudioFilterTest, AVersionOneRolloffBecomesACurveOverDistanceOverMaxDistance)
{
    StartKit();
    OldSource old;
    TypeTree tree;
    BuildTypeTree(old, tree);
    // Volume 0.8, minimum 0.1, maximum 0.9, factor 1: g(x) = 0.8 / x held
    // to 0.1-0.9 (g(0) = 0.8: no positive denominator).
    const Bytes bytes = Join({Bytes {1, 0, 0, 0}, Floats({0.8f, 1.0f, 0.1f, 0.9f, 1.0f}, false), Bytes {0}});
    GameObject& ear = NewObject("Ear");
    Add<AudioListener>(ear);
    // 6.4 is exactly the distance of a key, so no interpolation between keys enters the measured
    // gain.
    GameObject& go = NewObject("Old", Vector3f(0, 0, 6.4f));
    AudioSource& source = Add<AudioSource>(go);
    SafeReadFromBytes(bytes, tree, source);
    EXPECT_EQ(AudioSource::kRolloffCustom, source.GetRolloffMode());
    EXPECT_EQ(0.8f, source.GetVolume());
    AnimationCurve& curve = source.GetRolloffCustomCurve();
    // Keys at 0, 0.1, 0.2, ... 409.6 and MaxDistance 500, over 500.
    ASSERT_EQ(15, curve.GetKeyCount());
    EXPECT_EQ(0.8f, curve.GetKey(0).value);
    // 0.8 / 0.1 = 8 is held to the maximum of 0.9; at the far end 0.8 / 500 = 0.0016 is raised to
    // the minimum of 0.1.
    EXPECT_FLOAT_EQ(0.9f, curve.GetKey(1).value);
    // Key 7 is 0.1 doubled six times, which is 6.4.
    EXPECT_FLOAT_EQ(6.4f / 500.0f, curve.GetKey(7).time);
    EXPECT_FLOAT_EQ(1.0f, curve.GetKey(14).time);
    EXPECT_FLOAT_EQ(0.1f, curve.GetKey(14).value);
    // Heard at a key's distance, the gain is the old roll-off's there.
    source.SetAudioClip(&ClipOf(SineSamples(100.0, kRate), true));
    source.Play(0.0);
    Frame(0.05);
    float audibility = 0.0f;
    source.GetMainChannel().getAudibility(&audibility);
    // 0.8 / 6.4 = 0.125 lies inside the limits. The volume is already part of the curve, so it
    // must not be applied a second time, which would give 0.1.
    EXPECT_NEAR(0.8 / 6.4, audibility, 1e-4);
}

// Reads, checks and rewrites both components as loose objects, so the kit is not needed and the
// values are taken from the components themselves.
TEST_F(AudioFilterTest, TheLowPassAndTheZoneReadAndWriteTheirStoredForms)
{
    for (bool big : {false, true})
    {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        AudioLowPassFilter& filter = *static_cast<AudioLowPassFilter*>(
            Object::Produce(ClassID::AudioLowPassFilter, 0, kMemBaseObject, kCreateObjectDefault));
        const Bytes lowPass = Join({BehaviourHead(big), F32(1500.0f, big), F32(2.5f, big),
                                    Curve({Key(0.0f, 0.9f, 0.0f, 0.0f, big), Key(1.0f, 0.1f, 0.0f, 0.0f, big)}, big)});
        EXPECT_EQ(lowPass.size(), big ? ReadFromBytes<true>(lowPass, filter) : ReadFromBytes<false>(lowPass, filter));
        EXPECT_EQ(1500.0f, filter.GetCutoffFrequency());
        EXPECT_EQ(2.5f, filter.GetLowpassResonanceQ());
        EXPECT_EQ(2, filter.GetLevelCurve().GetKeyCount());
        EXPECT_EQ(lowPass, big ? WriteToBytesInOrder<true>(filter) : WriteToBytesInOrder<false>(filter));
        Object::Delete(&filter);

        AudioReverbZone& zone = *static_cast<AudioReverbZone*>(
            Object::Produce(ClassID::AudioReverbZone, 0, kMemBaseObject, kCreateObjectDefault));
        // Rooms, levels and the preset are stored as integers, the rest as floats. GetField
        // returns floats for both kinds, but writing must restore the integers, or the comparison
        // of bytes at the end fails.
        const Bytes stored = Join({BehaviourHead(big), F32(5.0f, big), F32(25.0f, big), I32(27, big), I32(-800, big),
                                   I32(-300, big), F32(2.5f, big), F32(0.7f, big), I32(-1200, big), F32(0.02f, big),
                                   I32(400, big), F32(0.03f, big), F32(4000.0f, big), F32(1.5f, big), F32(90.0f, big),
                                   F32(80.0f, big), F32(300.0f, big), I32(-50, big)});
        EXPECT_EQ(stored.size(), big ? ReadFromBytes<true>(stored, zone) : ReadFromBytes<false>(stored, zone));
        EXPECT_EQ(5.0f, zone.GetMinDistance());
        EXPECT_EQ(25.0f, zone.GetMaxDistance());
        EXPECT_EQ(27, zone.GetReverbPreset());
        EXPECT_EQ(-800.0f, zone.GetField(AudioReverbZone::kRoom));
        EXPECT_EQ(-300.0f, zone.GetField(AudioReverbZone::kRoomHF));
        EXPECT_EQ(-1200.0f, zone.GetField(AudioReverbZone::kReflections));
        EXPECT_EQ(400.0f, zone.GetField(AudioReverbZone::kReverb));
        EXPECT_EQ(1.5f, zone.GetField(AudioReverbZone::kRoomRolloffFactor));
        EXPECT_EQ(300.0f, zone.GetField(AudioReverbZone::kLFReference));
        EXPECT_EQ(-50.0f, zone.GetField(AudioReverbZone::kRoomLF));
        // The user preset sends the stored room.
        const ReverbProperties sent = zone.GetProperties(zone.GetReverbPreset());
        // GetProperties builds the kit's structure without a running reverb, so the conversion of
        // the stored fields can be checked on a loose zone.
        EXPECT_EQ(-800, sent.Room);
        EXPECT_EQ(4000.0f, sent.HFReference);
        EXPECT_EQ(stored, big ? WriteToBytesInOrder<true>(zone) : WriteToBytesInOrder<false>(zone));
        Object::Delete(&zone);
    }
}
} // namespace filtertests
