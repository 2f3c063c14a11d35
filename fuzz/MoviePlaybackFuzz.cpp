// A movie texture over arbitrary bytes: the Ogg demultiplexer, the Theora
// and Vorbis header search, and, for what loads, thirty frames of play on a
// frame clock (decoding, the checked conversion into the image buffer, the
// end of data and the rewind of a looping movie).

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/MovieTexture.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Interfaces/TimeInterface.h"
#include "fuzz/FuzzSupport.h"

namespace
{
class FrameClock : public TimeInterface
{
public:
    double GetActiveTime() override { return now; }
    double GetRealtimeSinceStartup() override { return now; }
    double now = 0.0;
};
FrameClock s_Clock;

// The largest Theora frame any Theora identification header in the bytes
// declares (pixels): the decoder allocates its frames before any picture is
// checked, and the fuzzer's memory limit is not what is under test.
uint64_t LargestDeclaredFrame(const uint8_t* data, size_t size)
{
    uint64_t largest = 0;
    static const uint8_t kIdentification[7] = {0x80, 't', 'h', 'e', 'o', 'r', 'a'};
    for (size_t i = 0; i + 14 <= size; ++i)
        if (std::memcmp(data + i, kIdentification, 7) == 0)
        {
            const uint64_t blocksWide = uint64_t(data[i + 10]) << 8 | data[i + 11];
            const uint64_t blocksHigh = uint64_t(data[i + 12]) << 8 | data[i + 13];
            largest = std::max(largest, blocksWide * blocksHigh * 256);
        }
    return largest;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    struct Startup : GameObjectClassStartup
    {
        void RegisterClassOwners() override
        {
            GameObjectClassStartup::RegisterClassOwners();
            RegisterAudioClasses();
        }
    } startup;
    RunClassStartup(startup);
    SetTimeInterface(&s_Clock);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || LargestDeclaredFrame(data, size) > (1u << 22))
        return 0;
    MovieTexture* movie =
        static_cast<MovieTexture*>(Object::Produce(ClassID::MovieTexture, 0, kMemBaseObject, kCreateObjectDefault));
    movie->SetMovieData(data + 1, size - 1);
    movie->GetPlayback().SetLoop(data[0] & 1);
    s_Clock.now = 0.0;
    movie->AwakeAfterLoad(AwakeFromLoadMode::kDefault);
    movie->Play();
    for (int frame = 0; frame < 30; ++frame)
    {
        s_Clock.now += 0.04;
        movie->Update();
    }
    movie->Stop();
    Object::Delete(movie);
    return 0;
}
