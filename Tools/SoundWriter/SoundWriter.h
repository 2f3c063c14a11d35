#pragma once

// The sound writer: sound files from known signals, for tests, benchmarks
// and games' data. WAV (8-, 16-, 24-, 32-bit PCM and float), Ogg Vorbis and
// MP3 through libsndfile; tracker modules (4-channel MOD) written byte by
// byte here, so their pitch is known from the module's numbers alone.

#include <cstdint>
#include <string>
#include <vector>

namespace SoundWriter
{
enum class Encoding
{
    PCM8,
    PCM16,
    PCM24,
    PCM32,
    Float,
    Vorbis,
    MP3,
};

// Frames of a sine, interleaved, every channel the same.
std::vector<float> Sine(double frequency, double amplitude, int rate, int frames, int channels);

// Writes interleaved samples (-1..1); false with the reason in *error.
bool WriteSound(const std::string& path, Encoding encoding, int channels, int rate,
                const std::vector<float>& interleaved, std::string* error);
// The same into memory.
bool EncodeSound(Encoding encoding, int channels, int rate, const std::vector<float>& interleaved,
                 std::vector<uint8_t>& bytes, std::string* error);

// A MOD module of one pattern: sample 1 is one cycle of a sine of
// `cycleSamples` signed 8-bit samples, looped; channel 0 plays it at the
// Amiga period `period` from row 0 for the whole pattern.
std::vector<uint8_t> MakeTrackerModule(int period, int cycleSamples);
// The tone the module plays: the PAL Amiga clock / (2 period) / cycleSamples.
double TrackerToneFrequency(int period, int cycleSamples);
} // namespace SoundWriter
