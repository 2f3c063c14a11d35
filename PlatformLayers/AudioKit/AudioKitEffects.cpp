// The kit's effect units (see AudioKitEffects.h for the forms).

#include "PlatformLayers/AudioKit/AudioKitEffects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "PlatformLayers/AudioKit/AudioKitInternal.h"

namespace AudioKit
{
namespace
{
// Builds, runs and frees the audio effects that work on blocks of interleaved floats.
// CreateEffectUnit picks a concrete unit by type, and the unit's constructor takes the table
// defaults, allocates its delay memory and derives its working coefficients. Later changes go
// through SetParameter, which clamps the value and has the unit's Update turn it into gains, poles
// and delay lengths. Process then reads those derived values and carries filter and delay state
// from one block to the next, so consecutive blocks join without a break. Units sit in memory from
// KitAllocate, so they must end in DestroyEffectUnit rather than delete.
const double kPi = 3.14159265358979323846;

// A level in millibels as a gain; -10000 and below is silence.
double Gain(float millibels)
{
    // 2000 millibels are a factor of ten in amplitude: -2000 gives 0.1 and -600 gives about 0.5.
    // The cut-off returns a true zero where the power would leave a small residue.
    return millibels <= -10000.0f ? 0.0 : std::pow(10.0, double(millibels) / 2000.0);
}

// A block of floats from the kit's allocator, zeroed.
float* NewBuffer(size_t count)
{
    // A count of 0 still asks for one float, so a null result never stems from a zero-sized
    // request.
    float* buffer = static_cast<float*>(KitAllocate(sizeof(float) * std::max<size_t>(count, 1), kMemoryDSPBuffer));
    if (buffer)
        std::memset(buffer, 0, sizeof(float) * std::max<size_t>(count, 1));
    return buffer;
}

// The one-pole low-pass y = (1 - a) x + a y1 whose gain at w (radians per
// sample) is g (0 < g <= 1; DC gain 1): a = 0 for g = 1.
double OnePoleFor(double g, double w)
{
    g = std::clamp(g, 1e-4, 1.0);
    // At g = 1 the divisor 1 - g2 below would be zero, so gains this close to 1 mean no filtering.
    if (g >= 0.9999)
        return 0.0;
    const double g2 = g * g;
    const double c = std::cos(w);
    const double b = 1.0 - g2 * c;
    // Setting the filter's squared gain (1 - a)^2 / (1 - 2 a c + a^2) equal to g2 gives a
    // quadratic in a whose two roots multiply to 1. The smaller root is the stable one, hence b -
    // root. For g = 0.5 at w = pi/2: g2 = 0.25, b = 1, root = 0.661 and a = 0.451. The max guards
    // the square root against a slightly negative rounding result.
    const double root = std::sqrt(std::max(0.0, b * b - (1.0 - g2) * (1.0 - g2)));
    return std::clamp((b - root) / (1.0 - g2), 0.0, 0.9999);
}

// ---- biquads --------------------------------------------------------------------

const EffectUnit::Range kFilterRanges[] = {
    {10.0f, 22000.0f, 5000.0f}, // cutoff
    {1.0f, 10.0f, 1.0f},        // resonance
};

// One second-order section serves both filter types, which differ only in the numerator that
// Update computes. History is kept per channel, and a parameter change replaces the coefficients
// but leaves that history alone, so the filter carries on from its current signal.
class BiquadUnit : public EffectUnit
{
public:
    BiquadUnit(int type, int sampleRate, int channels) : EffectUnit(type, sampleRate, channels, kFilterRanges, 2)
    {
        // The base constructor cannot reach this override, so each unit with derived values calls
        // Update itself once its parameters hold their defaults.
        Update();
    }
    void Process(const float* in, float* out, uint32_t frames, int channels) override
    {
        // The block may have more channels than the unit has state for; the surplus ones are
        // copied unchanged below.
        const int kept = std::min(channels, m_Channels);
        for (uint32_t i = 0; i < frames; ++i)
        {
            const float* x = in + size_t(i) * channels;
            float* y = out + size_t(i) * channels;
            for (int c = 0; c < kept; ++c)
            {
                State& s = m_State[c];
                // The feedback terms are subtracted because the coefficients are already divided
                // by a0, which leaves the current output with weight 1.
                const double v = m_B0 * x[c] + m_B1 * s.x1 + m_B2 * s.x2 - m_A1 * s.y1 - m_A2 * s.y2;
                s.x2 = s.x1;
                s.x1 = x[c];
                s.y2 = s.y1;
                s.y1 = std::fabs(v) < 1e-30 ? 0.0 : v; // no denormal tail
                y[c] = float(v);
            }
            for (int c = kept; c < channels; ++c)
                y[c] = x[c];
        }
    }

protected:
    void Update() override
    {
        // The cutoff stays below the Nyquist frequency whatever the rate.
        const double f0 = std::min(double(m_Parameters[0]), 0.49 * m_SampleRate);
        const double q = m_Parameters[1];
        const double w0 = 2.0 * kPi * f0 / m_SampleRate;
        const double cosine = std::cos(w0);
        // The resonance range starts at 1, so this division is always defined. A higher q makes
        // alpha smaller, which moves the poles towards the unit circle and sharpens the peak at
        // the cutoff.
        const double alpha = std::sin(w0) / (2.0 * q);
        const double a0 = 1.0 + alpha;
        // Low-pass at a quarter of the sample rate with q = 1: cosine = 0, alpha = 0.5, a0 = 1.5,
        // so B0, B1, B2 are 1/3, 2/3, 1/3, A1 is 0 and A2 is 1/3. The gain at DC is (4/3) / (4/3)
        // = 1. The high-pass numerator sums to zero instead, which blocks DC.
        if (m_Type == kDSPTypeLowPass)
        {
            m_B0 = (1.0 - cosine) / 2.0 / a0;
            m_B1 = (1.0 - cosine) / a0;
        }
        else
        {
            m_B0 = (1.0 + cosine) / 2.0 / a0;
            m_B1 = -(1.0 + cosine) / a0;
        }
        m_B2 = m_B0;
        m_A1 = -2.0 * cosine / a0;
        m_A2 = (1.0 - alpha) / a0;
    }

private:
    struct State
    {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    };
    // These initial values would pass the signal through unchanged; the constructor's Update
    // replaces them.
    double m_B0 = 1, m_B1 = 0, m_B2 = 0, m_A1 = 0, m_A2 = 0;
    State m_State[kMaxOutputChannels];
};

// ---- echo -----------------------------------------------------------------------

const EffectUnit::Range kEchoRanges[] = {
    {10.0f, 5000.0f, 500.0f}, // delay, ms
    {0.0f, 1.0f, 0.5f},       // decay ratio
    {0.0f, 16.0f, 0.0f},      // max channels (unused)
    {0.0f, 1.0f, 1.0f},       // dry mix
    {0.0f, 1.0f, 1.0f},       // wet mix
};

// The line is a ring of interleaved frames with one write index common to all channels. Each
// output frame reads the cell m_Delay frames behind the write index, then stores the input plus
// the decayed echo, so repeats shrink by the decay ratio each time round. With a decay of 1 they
// do not fade.
class EchoUnit : public EffectUnit
{
public:
    EchoUnit(int sampleRate, int channels) : EffectUnit(kDSPTypeEcho, sampleRate, channels, kEchoRanges, 5)
    {
        // Room for the longest delay, 5000 ms, plus one frame, because a usable delay must stay
        // below the capacity. At 48 kHz that is 240001 frames for delays up to 240000.
        m_Capacity = uint32_t(std::ceil(5.0 * sampleRate)) + 1;
        m_Line = NewBuffer(size_t(m_Capacity) * size_t(channels));
        Update();
    }
    ~EchoUnit() override { KitFree(m_Line, kMemoryDSPBuffer); }
    bool IsReady() const { return m_Line != nullptr; }
    void Process(const float* in, float* out, uint32_t frames, int channels) override
    {
        const int kept = std::min(channels, m_Channels);
        const float dry = m_Parameters[3], wet = m_Parameters[4], decay = m_Parameters[1];
        for (uint32_t i = 0; i < frames; ++i)
        {
            const float* x = in + size_t(i) * channels;
            float* y = out + size_t(i) * channels;
            // Adding the capacity first keeps the unsigned subtraction from wrapping below zero.
            // With the write index at 0 and a delay of 24000 in 240001 frames, the read index is
            // 216001.
            const uint32_t read = (m_Write + m_Capacity - m_Delay) % m_Capacity;
            float* lineIn = m_Line + size_t(m_Write) * m_Channels;
            const float* lineOut = m_Line + size_t(read) * m_Channels;
            for (int c = 0; c < kept; ++c)
            {
                const float d = lineOut[c];
                y[c] = dry * x[c] + wet * d;
                lineIn[c] = x[c] + decay * d;
            }
            for (int c = kept; c < channels; ++c)
                y[c] = x[c];
            m_Write = (m_Write + 1) % m_Capacity;
        }
    }

protected:
    void Update() override
    {
        // The default 500 ms is 24000 frames at 48 kHz. A delay of 0 would make the read and write
        // cells the same and return the oldest frame, so at least 1 is kept. Changing the delay
        // only moves the read point; the stored sound stays.
        m_Delay = std::clamp<uint32_t>(uint32_t(std::lround(double(m_Parameters[0]) * m_SampleRate / 1000.0)), 1,
                                       m_Capacity - 1);
    }

private:
    float* m_Line = nullptr;
    uint32_t m_Capacity = 0;
    uint32_t m_Write = 0;
    uint32_t m_Delay = 1;
};

// ---- chorus ---------------------------------------------------------------------

const EffectUnit::Range kChorusRanges[] = {
    {0.0f, 1.0f, 0.5f},     // dry mix
    {0.0f, 1.0f, 0.5f},     // wet mix 1
    {0.0f, 1.0f, 0.5f},     // wet mix 2
    {0.0f, 1.0f, 0.5f},     // wet mix 3
    {0.1f, 100.0f, 40.0f},  // delay, ms
    {0.0f, 20.0f, 0.8f},    // rate, Hz
    {0.0f, 1.0f, 0.03f},    // depth
};

// All three taps read the same recorded input and there is no feedback, so the line holds the
// plain signal. The sweep phase advances once per frame and is shared by the channels, which keeps
// them aligned with each other.
class ChorusUnit : public EffectUnit
{
public:
    ChorusUnit(int sampleRate, int channels) : EffectUnit(kDSPTypeChorus, sampleRate, channels, kChorusRanges, 7)
    {
        // The longest delay is 100 ms and a depth of 1 can double it, hence 0.2 seconds; the extra
        // frames leave room for the interpolation's older neighbour.
        m_Capacity = uint32_t(std::ceil(0.2 * sampleRate)) + 4;
        m_Line = NewBuffer(size_t(m_Capacity) * size_t(channels));
    }
    ~ChorusUnit() override { KitFree(m_Line, kMemoryDSPBuffer); }
    bool IsReady() const { return m_Line != nullptr; }
    void Process(const float* in, float* out, uint32_t frames, int channels) override
    {
        const int kept = std::min(channels, m_Channels);
        const double delay = double(m_Parameters[4]) * m_SampleRate / 1000.0;
        const double depth = m_Parameters[6];
        const double step = 2.0 * kPi * double(m_Parameters[5]) / m_SampleRate;
        for (uint32_t i = 0; i < frames; ++i)
        {
            const float* x = in + size_t(i) * channels;
            float* y = out + size_t(i) * channels;
            // The input goes into the line before the taps are read, so a tap swept down to zero
            // delay returns the current sample.
            float* lineIn = m_Line + size_t(m_Write) * m_Channels;
            for (int c = 0; c < kept; ++c)
                lineIn[c] = x[c];
            // Tap delays in fractional frames, limited to capacity - 2 so that the neighbour one
            // frame older is still the oldest valid cell and not the one just written.
            double taps[3];
            for (int t = 0; t < 3; ++t)
                taps[t] = std::clamp(delay * (1.0 + depth * std::sin(m_Phase + t * kPi / 2.0)), 0.0,
                                     double(m_Capacity - 2));
            for (int c = 0; c < kept; ++c)
            {
                double v = m_Parameters[0] * x[c];
                for (int t = 0; t < 3; ++t)
                {
                    const double back = taps[t];
                    const uint32_t whole = uint32_t(back);
                    // A tap 10.25 frames back blends 0.75 of the sample 10 frames ago with 0.25 of
                    // the one 11 frames ago. Without the fraction, the moving delay would jump by
                    // whole samples.
                    const double fraction = back - whole;
                    const uint32_t a = (m_Write + m_Capacity - whole) % m_Capacity;
                    const uint32_t b = (a + m_Capacity - 1) % m_Capacity;
                    const double sa = m_Line[size_t(a) * m_Channels + c];
                    const double sb = m_Line[size_t(b) * m_Channels + c];
                    v += m_Parameters[1 + t] * (sa + (sb - sa) * fraction);
                }
                y[c] = float(v);
            }
            for (int c = kept; c < channels; ++c)
                y[c] = x[c];
            m_Write = (m_Write + 1) % m_Capacity;
            // Wrapping the phase at a full turn keeps the sine's argument small, so precision does
            // not decline over a long run.
            m_Phase = std::fmod(m_Phase + step, 2.0 * kPi);
        }
    }

protected:
    // Nothing to derive here: Process works out delay, depth and step from the parameters at the
    // start of each block.
    void Update() override {}

private:
    float* m_Line = nullptr;
    uint32_t m_Capacity = 0;
    uint32_t m_Write = 0;
    double m_Phase = 0.0;
};

// ---- distortion -----------------------------------------------------------------

const EffectUnit::Range kDistortionRanges[] = {
    {0.0f, 1.0f, 0.5f}, // level
};

// Each output sample depends on its input sample alone, so there is no history and every channel
// is shaped, whatever the count.
class DistortionUnit : public EffectUnit
{
public:
    DistortionUnit(int sampleRate, int channels)
        : EffectUnit(kDSPTypeDistortion, sampleRate, channels, kDistortionRanges, 1)
    {
        Update();
    }
    void Process(const float* in, float* out, uint32_t frames, int channels) override
    {
        const float k = m_K;
        // At the default level 0.5, k is 2: an input of 0.5 becomes 3 x 0.5 / 2 = 0.75, while 1
        // stays 1. Quiet samples are raised by up to 1 + k and louder ones by less.
        for (size_t i = 0; i < size_t(frames) * channels; ++i)
            out[i] = (1.0f + k) * in[i] / (1.0f + k * std::fabs(in[i]));
    }

protected:
    void Update() override
    {
        // A level of 1 would divide by zero below, so it stops just short of it.
        const float level = std::min(m_Parameters[0], 0.9999f);
        m_K = 2.0f * level / (1.0f - level);
    }

private:
    float m_K = 0.0f;
};

// ---- reverb ---------------------------------------------------------------------

const EffectUnit::Range kReverbRanges[] = {
    {-10000.0f, 0.0f, 0.0f},       // dry level
    {-10000.0f, 0.0f, -10000.0f},  // room
    {-10000.0f, 0.0f, 0.0f},       // room HF
    {0.1f, 20.0f, 1.0f},           // decay time
    {0.1f, 2.0f, 0.5f},            // decay HF ratio
    {-10000.0f, 1000.0f, -10000.0f}, // reflections level
    {0.0f, 0.3f, 0.02f},           // reflections delay
    {-10000.0f, 2000.0f, 0.0f},    // reverb level
    {0.0f, 0.1f, 0.04f},           // reverb delay
    {0.0f, 100.0f, 100.0f},        // diffusion
    {0.0f, 100.0f, 100.0f},        // density
    {20.0f, 20000.0f, 5000.0f},    // HF reference
    {-10000.0f, 0.0f, 0.0f},       // room LF
    {20.0f, 1000.0f, 250.0f},      // LF reference
};

// Line lengths at 48 kHz and full density (mutually prime), and the
// diffusing all-passes'.
const uint32_t kLineLengths[4] = {1601, 1867, 2053, 2251};
const uint32_t kAllpassLengths[2] = {229, 557};

// All state is mono: Process averages the input channels, runs one reverb and spreads two wet
// signals over the outputs. Buffer capacities are fixed at construction, and Update moves only the
// read distances within them, so parameter changes never allocate.
class ReverbUnit : public EffectUnit
{
public:
    ReverbUnit(int sampleRate, int channels) : EffectUnit(kDSPTypeSFXReverb, sampleRate, channels, kReverbRanges, 14)
    {
        const double scale = double(sampleRate) / 48000.0;
        // The two delays can add up to 0.3 + 0.1 seconds, which sets the size of the pre-delay
        // line.
        m_PreCapacity = uint32_t(std::ceil(0.4 * sampleRate)) + 2;
        m_Pre = NewBuffer(m_PreCapacity);
        bool ok = m_Pre != nullptr;
        for (int i = 0; i < 4; ++i)
        {
            // Update subtracts these 2 spare cells again to recover the full-density length, so
            // the two places must agree.
            m_LineCapacity[i] = uint32_t(std::ceil(kLineLengths[i] * scale)) + 2;
            m_Lines[i] = NewBuffer(m_LineCapacity[i]);
            ok = ok && m_Lines[i];
        }
        for (int i = 0; i < 2; ++i)
        {
            m_AllpassLength[i] = std::max<uint32_t>(1, uint32_t(std::lround(kAllpassLengths[i] * scale)));
            m_Allpass[i] = NewBuffer(m_AllpassLength[i]);
            ok = ok && m_Allpass[i];
        }
        // A constructor has no result to return, so a failed buffer is recorded here and
        // CreateEffectUnit checks it through IsReady before anyone can call Process.
        m_Ready = ok;
        Update();
    }
    ~ReverbUnit() override
    {
        // Also runs for a unit with only some of its buffers allocated, so some of these pointers
        // may be null.
        KitFree(m_Pre, kMemoryDSPBuffer);
        for (float* line : m_Lines)
            KitFree(line, kMemoryDSPBuffer);
        for (float* allpass : m_Allpass)
            KitFree(allpass, kMemoryDSPBuffer);
    }
    bool IsReady() const { return m_Ready; }
    void Process(const float* in, float* out, uint32_t frames, int channels) override
    {
        for (uint32_t i = 0; i < frames; ++i)
        {
            const float* x = in + size_t(i) * channels;
            float* y = out + size_t(i) * channels;
            double sum = 0.0;
            for (int c = 0; c < channels; ++c)
                sum += x[c];
            // The average, rather than the sum, keeps the reverb's input level independent of the
            // channel count.
            double m = sum / std::max(channels, 1);
            // Room HF: one pole; room LF: the signal less part of its lows.
            m_HFState = (1.0 - m_HFPole) * m + m_HFPole * m_HFState;
            m = m_HFState;
            m_LFState = (1.0 - m_LFPole) * m + m_LFPole * m_LFState;
            // Steady lows equal m_LFState and so come out scaled by m_LFGain, while highs hardly
            // appear in that state and pass unchanged. A gain of 1 subtracts nothing.
            m = m - (1.0 - m_LFGain) * m_LFState;
            m_Pre[m_PreWrite] = float(m);
            const double early = m_EarlyGain * m_Pre[(m_PreWrite + m_PreCapacity - m_EarlyDelay) % m_PreCapacity];
            double late = m_LateGain * m_Pre[(m_PreWrite + m_PreCapacity - m_LateDelay) % m_PreCapacity];
            m_PreWrite = (m_PreWrite + 1) % m_PreCapacity;
            for (int a = 0; a < 2; ++a)
            {
                // Each all-pass buffer is exactly as long as its delay, so the cell about to be
                // overwritten is the oldest one. It must be read before it is replaced. The gain
                // is at most 0.6, so the recirculating part dies away.
                float& cell = m_Allpass[a][m_AllpassPosition[a]];
                const double delayed = cell;
                const double v = late + m_AllpassGain * delayed;
                cell = float(v);
                late = delayed - m_AllpassGain * v;
                m_AllpassPosition[a] = (m_AllpassPosition[a] + 1) % m_AllpassLength[a];
            }
            // All four lines are read before any is written, since the mixing step needs every
            // line's output for the same frame.
            double o[4], f[4];
            for (int l = 0; l < 4; ++l)
            {
                o[l] = m_Lines[l][(m_LineWrite[l] + m_LineCapacity[l] - m_LineLength[l]) % m_LineCapacity[l]];
                m_Damp[l] = (1.0 - m_DampPole[l]) * o[l] + m_DampPole[l] * m_Damp[l];
                f[l] = m_LineGain[l] * m_Damp[l];
            }
            // Hadamard mixing (orthogonal with the factor 1/2).
            const double v[4] = {0.5 * (f[0] + f[1] + f[2] + f[3]), 0.5 * (f[0] - f[1] + f[2] - f[3]),
                                 0.5 * (f[0] + f[1] - f[2] - f[3]), 0.5 * (f[0] - f[1] - f[2] + f[3])};
            for (int l = 0; l < 4; ++l)
            {
                const double next = late + v[l];
                // Values this tiny are stored as zero, so a fading tail ends instead of
                // circulating as denormals, which can be slow to compute.
                m_Lines[l][m_LineWrite[l]] = std::fabs(next) < 1e-30 ? 0.0f : float(next);
                m_LineWrite[l] = (m_LineWrite[l] + 1) % m_LineCapacity[l];
            }
            // The wet signals take the line outputs before damping and loop gain are applied;
            // those act only on what is fed back.
            const double wet[2] = {m_Room * (early + 0.5 * (o[0] + o[2])), m_Room * (early + 0.5 * (o[1] + o[3]))};
            for (int c = 0; c < channels; ++c)
                y[c] = float(m_Dry * x[c] + wet[c & 1]);
        }
    }

protected:
    void Update() override
    {
        const double rate = m_SampleRate;
        const float* p = m_Parameters;
        m_Dry = Gain(p[kReverbDryLevel]);
        m_Room = Gain(p[kReverbRoom]);
        // The HF reference can lie above the Nyquist frequency at low sample rates, so it is held
        // just under it.
        m_HFPole = OnePoleFor(Gain(p[kReverbRoomHF]), 2.0 * kPi * std::min(double(p[kReverbHFReference]), 0.49 * rate) / rate);
        m_LFGain = Gain(p[kReverbRoomLF]);
        // The LF part: a one-pole low-pass at the LF reference (its -3 dB point).
        m_LFPole = std::exp(-2.0 * kPi * double(p[kReverbLFReference]) / rate);
        m_EarlyGain = Gain(p[kReverbReflectionsLevel]);
        m_LateGain = Gain(p[kReverbReverbLevel]);
        // Limited to the last cell of the line; a larger distance would wrap round to recent
        // input.
        m_EarlyDelay = std::min<uint32_t>(uint32_t(std::lround(p[kReverbReflectionsDelay] * rate)), m_PreCapacity - 1);
        m_LateDelay = std::min<uint32_t>(
            uint32_t(std::lround((double(p[kReverbReflectionsDelay]) + p[kReverbReverbDelay]) * rate)), m_PreCapacity - 1);
        m_AllpassGain = 0.6 * p[kReverbDiffusion] / 100.0;
        // Density 0 halves the line lengths and 100 keeps them whole.
        const double density = 0.5 + 0.5 * p[kReverbDensity] / 100.0;
        const double decay = p[kReverbDecayTime];
        const double decayHF = decay * p[kReverbDecayHFRatio];
        const double hf = 2.0 * kPi * std::min(double(p[kReverbHFReference]), 0.49 * rate) / rate;
        for (int l = 0; l < 4; ++l)
        {
            // With 1601 frames at 48 kHz and density 50, the factor is 0.75 and the length becomes
            // 1201.
            m_LineLength[l] = std::clamp<uint32_t>(uint32_t(std::lround((m_LineCapacity[l] - 2) * density)), 1,
                                                   m_LineCapacity[l] - 1);
            const double seconds = m_LineLength[l] / rate;
            // One pass through the line must lose its share of 60 dB, so that all lines fade at
            // the same pace whatever their length. A line of 1601 frames lasts 0.0334 s at 48 kHz,
            // and with a decay time of 1 s its gain is 10^-0.1, about 0.794.
            m_LineGain[l] = std::pow(10.0, -3.0 * seconds / decay);
            const double gainHF = std::pow(10.0, -3.0 * seconds / decayHF);
            // The line gain already applies to all frequencies, so the damping filter supplies
            // only the remaining high-frequency loss. With the line above and an HF ratio of 0.5,
            // gainHF is about 0.631 and the filter must give 0.794 at the reference. Ratios above
            // 1 are capped, because this low-pass cannot boost: highs then last as long as the
            // rest, not longer.
            m_DampPole[l] = OnePoleFor(std::min(1.0, gainHF / m_LineGain[l]), hf);
        }
    }

private:
    bool m_Ready = false;
    float* m_Pre = nullptr;
    uint32_t m_PreCapacity = 0, m_PreWrite = 0;
    float* m_Lines[4] = {};
    // Capacity is the allocated ring size and sets where indices wrap; length is the current delay
    // and stays below it.
    uint32_t m_LineCapacity[4] = {}, m_LineLength[4] = {}, m_LineWrite[4] = {};
    // m_Damp is the running state of each line's damping filter and survives parameter changes,
    // unlike the gains and poles.
    double m_LineGain[4] = {}, m_DampPole[4] = {}, m_Damp[4] = {};
    float* m_Allpass[2] = {};
    uint32_t m_AllpassLength[2] = {}, m_AllpassPosition[2] = {};
    double m_AllpassGain = 0.0;
    double m_Dry = 1, m_Room = 0, m_HFPole = 0, m_HFState = 0, m_LFGain = 1, m_LFPole = 0, m_LFState = 0;
    double m_EarlyGain = 0, m_LateGain = 0;
    uint32_t m_EarlyDelay = 0, m_LateDelay = 0;
};

// Builds the object in kit memory by placement new, giving null when the allocation fails. The
// memory type must match the one DestroyEffectUnit passes to KitFree.
template <class T, class... Arguments>
T* NewUnit(Arguments... arguments)
{
    void* memory = KitAllocate(sizeof(T), kMemoryNormal);
    return memory ? new (memory) T(arguments...) : nullptr;
}
} // namespace

// The range table is kept by pointer, not copied, so it must outlive the unit. The rate is at
// least 1 because units divide by it, and the channel count is held to the size of the per-channel
// state arrays. Update is not called here: it is pure virtual until the derived constructor runs.
EffectUnit::EffectUnit(int type, int sampleRate, int channels, const Range* ranges, int count)
    : m_Type(type), m_SampleRate(std::max(sampleRate, 1)), m_Channels(std::clamp(channels, 1, int(kMaxOutputChannels))),
      m_Ranges(ranges), m_ParameterCount(count)
{
    for (int i = 0; i < count; ++i)
        m_Parameters[i] = ranges[i].initial;
}

bool EffectUnit::SetParameter(int index, float value)
{
    // NaN needs its own test because it compares false with both limits and would slip through the
    // clamp into the filter state. Infinities are accepted and land on a limit.
    if (index < 0 || index >= m_ParameterCount || std::isnan(value))
        return false;
    m_Parameters[index] = std::clamp(value, m_Ranges[index].min, m_Ranges[index].max);
    Update();
    return true;
}

// The unit is returned only when it and all its buffers exist; on any failure the result is null
// and *result holds the reason.
EffectUnit* CreateEffectUnit(int type, int sampleRate, int channels, Result* result)
{
    EffectUnit* unit = nullptr;
    bool ready = true;
    switch (type)
    {
    case kDSPTypeLowPass:
    case kDSPTypeHighPass: unit = NewUnit<BiquadUnit>(type, sampleRate, channels); break;
    case kDSPTypeDistortion: unit = NewUnit<DistortionUnit>(sampleRate, channels); break;
    case kDSPTypeEcho:
    {
        EchoUnit* echo = NewUnit<EchoUnit>(sampleRate, channels);
        // A null unit counts as ready here so that IsReady is not called on it; the common check
        // below still reports it as out of memory.
        ready = !echo || echo->IsReady();
        unit = echo;
        break;
    }
    case kDSPTypeChorus:
    {
        ChorusUnit* chorus = NewUnit<ChorusUnit>(sampleRate, channels);
        ready = !chorus || chorus->IsReady();
        unit = chorus;
        break;
    }
    case kDSPTypeSFXReverb:
    {
        ReverbUnit* reverb = NewUnit<ReverbUnit>(sampleRate, channels);
        ready = !reverb || reverb->IsReady();
        unit = reverb;
        break;
    }
    default: *result = kErrUnsupported; return nullptr;
    }
    if (!unit || !ready)
    {
        // Frees a unit whose buffers came out incomplete, including those it did get; a null unit
        // is ignored.
        DestroyEffectUnit(unit);
        *result = kErrMemory;
        return nullptr;
    }
    *result = kOK;
    return unit;
}

void DestroyEffectUnit(EffectUnit* unit)
{
    if (!unit)
        return;
    // The virtual destructor releases the derived unit's buffers first, then the object's own
    // block goes back to the allocator.
    unit->~EffectUnit();
    KitFree(unit, kMemoryNormal);
}

// Fills all 14 entries, so the array must have room for them. Values are copied without range
// checks; clamping happens when they are passed to SetParameter.
void ReverbParametersFromProperties(const ReverbProperties& properties, float* parameters)
{
    // Gain turns this level into exactly 0, so none of the unit's input appears directly in its
    // output.
    parameters[kReverbDryLevel] = -10000.0f;
    parameters[kReverbRoom] = float(properties.Room);
    parameters[kReverbRoomHF] = float(properties.RoomHF);
    parameters[kReverbDecayTime] = properties.DecayTime;
    parameters[kReverbDecayHFRatio] = properties.DecayHFRatio;
    parameters[kReverbReflectionsLevel] = float(properties.Reflections);
    parameters[kReverbReflectionsDelay] = properties.ReflectionsDelay;
    parameters[kReverbReverbLevel] = float(properties.Reverb);
    parameters[kReverbReverbDelay] = properties.ReverbDelay;
    parameters[kReverbDiffusion] = properties.Diffusion;
    parameters[kReverbDensity] = properties.Density;
    parameters[kReverbHFReference] = properties.HFReference;
    parameters[kReverbRoomLF] = float(properties.RoomLF);
    parameters[kReverbLFReference] = properties.LFReference;
}
} // namespace AudioKit
