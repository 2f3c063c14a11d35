// One of the audio kit's decoders over arbitrary bytes, as a sample and as
// a stream would read them: every frame in the sound's own format and as
// floats (up to a bound), a seek back, and the bytes again through the
// data's own signature. KAVIO_FUZZ_AUDIO_TYPE names the decoder (the kit's
// sound type).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "PlatformLayers/AudioKit/AudioKitDecoders.h"

namespace
{
// Enough frames for several blocks of every decoder, few enough that a
// tracker module (which plays on for minutes) does not take a second an input.
const uint32_t kMaxFrames = 1u << 15;

void ReadAll(AudioKit::Decoder& decoder)
{
    const AudioKit::DecodedFormat& format = decoder.Format();
    if (format.channels < 1 || format.channels > 8)
        __builtin_trap();
    std::vector<uint8_t> native(size_t(4096) * size_t(format.channels) * 4);
    std::vector<float> floats(size_t(4096) * size_t(format.channels));
    uint32_t total = 0;
    for (bool asFloat : {false, true})
    {
        for (uint32_t got = 1; got > 0 && total < kMaxFrames; total += got)
        {
            got = 0;
            if (asFloat)
                decoder.ReadFloat(floats.data(), 4096, &got);
            else
                decoder.ReadNative(native.data(), 4096, &got);
            if (got > 4096)
                __builtin_trap();
        }
        decoder.Seek(0);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (int type : {int(KAVIO_FUZZ_AUDIO_TYPE), int(AudioKit::kTypeUnknown)})
    {
        std::unique_ptr<AudioKit::Decoder> decoder;
        AudioKit::CreateSoundExInfo info {};
        info.cbsize = sizeof(info);
        info.numChannels = size ? 1 + data[0] % 8 : 1;
        info.defaultFrequency = 8000;
        info.format = size > 1 ? 1 + data[1] % 5 : 2;
        if (AudioKit::OpenDecoder(AudioKit::MakeMemoryFile(data, size), type, 0, &info, 48000, &decoder) ==
            AudioKit::kOK)
            ReadAll(*decoder);
    }
    return 0;
}
