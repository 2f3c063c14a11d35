#pragma once

// The kit's own effect units (internal to the kit): textbook forms of each.
//
// - Low- and high-pass: the resonant biquads of the audio-EQ cookbook
//   (w0 = 2 pi f0 / fs, alpha = sin w0 / 2Q), direct form I in double
//   precision.
// - Echo: a delay line with feedback: out = dry x + wet d, line = x + decay d,
//   d the line's value one delay ago.
// - Chorus: three taps of one delay line, each swept by a sine of the rate
//   90 degrees after the one before (delay x (1 + depth sin)), linearly
//   interpolated: out = dry x + sum of wet_i tap_i.
// - Distortion: the waveshaper y = (1 + k) x / (1 + k |x|), k = 2 L / (1 - L).
// - Reverb: the input's mono sum through a high-frequency cut (one pole, the
//   room HF level at the HF reference) and a low shelf (the room LF level
//   at the LF reference) into a pre-delay line; early reflections are one
//   tap at the reflections delay, the late reverb a tap at the reflections
//   delay plus the reverb delay through two all-passes (the diffusion) into
//   four feedback delay lines mixed by a Hadamard matrix, each line's loop
//   gain set for the decay time (60 dB) and damped by a one-pole low-pass
//   for the decay HF ratio at the HF reference; the density scales the
//   lines' lengths. Wet left: reflections + lines 0 and 2, right: reflections
//   + lines 1 and 3, each times the room level; out = dry x + wet.
//   Modulation and the LF decay ratio are not modelled.
//
// Units are made and freed through the kit's allocator with every buffer
// they need; their parameters are set on the main thread under the mix lock
// and Process runs under it on the mixer, allocating nothing.

#include <cstdint>

#include "PlatformLayers/AudioKit/AudioKit.h"

namespace AudioKit
{
class EffectUnit
{
public:
    enum
    {
        kMaxParameters = 14
    };
    struct Range
    {
        float min, max, initial;
    };

    virtual ~EffectUnit() = default;
    int GetType() const { return m_Type; }
    int GetParameterCount() const { return m_ParameterCount; }
    float GetParameter(int index) const { return m_Parameters[index]; }
    // Clamped to the parameter's range; NaN is refused (false).
    bool SetParameter(int index, float value);
    // in and out are distinct blocks of frames x channels interleaved floats.
    virtual void Process(const float* in, float* out, uint32_t frames, int channels) = 0;

protected:
    EffectUnit(int type, int sampleRate, int channels, const Range* ranges, int count);
    // Recomputes what depends on the parameters.
    virtual void Update() = 0;

    int m_Type;
    int m_SampleRate;
    int m_Channels; // the most channels the unit's state holds
    const Range* m_Ranges;
    int m_ParameterCount;
    float m_Parameters[kMaxParameters] = {};
};

// A unit of a DSPType at the output rate, for up to `channels` channels
// (more pass through dry); null for an unknown type or without memory.
EffectUnit* CreateEffectUnit(int type, int sampleRate, int channels, Result* result);
void DestroyEffectUnit(EffectUnit* unit);

// The reverb unit's parameters for a 3D reverb's room (no dry signal: the
// sends alone go in).
void ReverbParametersFromProperties(const ReverbProperties& properties, float* parameters);
} // namespace AudioKit
