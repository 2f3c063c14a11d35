// Reading an AnimationClip of 200 position curves of 600 keys each (about
// 4.8 MB) through the streamed reader, against a plain loop that reads the
// same bytes into the same key arrays (counts, keys copied as they lie,
// infinity modes, paths) and skips the rest. Both report bytes a second;
// compare them side by side.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/MainThread.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"

namespace
{
// Both benchmarks parse one byte vector, which ClipBytes makes by building a clip, writing it out
// and destroying it. BM_ReadClip produces a clip object, reads the bytes into it and destroys it
// in each iteration, while the plain loop walks the same bytes with a Cursor that knows the fields
// only by their order. A change to the serialized layout therefore has to be followed by hand in
// that loop. Clips are produced by class ID, so the startup in main has to run first.
constexpr int kCurves = 200;
constexpr int kKeys = 600;

AnimationClip* NewClip()
{
    return static_cast<AnimationClip*>(Object::Produce(ClassID::AnimationClip, 0, kMemBaseObject, kCreateObjectDefault));
}

const std::vector<UInt8>& ClipBytes()
{
    // Built on the first call rather than at program load, so main has set up memory and classes
    // by then. Both benchmarks call this ahead of their timed loops, which keeps the building out
    // of the measurement.
    static const std::vector<UInt8> s_Bytes = []
    {
        AnimationClip* clip = NewClip();
        for (int c = 0; c < kCurves; ++c)
        {
            Vector3Curve record;
            record.path = "Root/Bone" + std::to_string(c);
            for (int k = 0; k < kKeys; ++k)
            {
                KeyframeTpl<Vector3f> key(float(k) / 30.0f, Vector3f(float(c), float(k), 0.5f));
                key.inSlope = key.outSlope = Vector3f(0.1f, 0.2f, 0.3f);
                record.curve.AddKey(key);
            }
            clip->GetPositionCurves().push_back(record);
        }
        std::vector<UInt8> bytes = WriteToBytes(*clip);
        Object::DestroyByInstanceID(clip->GetInstanceID());
        return bytes;
    }();
    return s_Bytes;
}

void BM_ReadClip(benchmark::State& state)
{
    const std::vector<UInt8>& bytes = ClipBytes();
    for (auto _ : state)
    {
        AnimationClip* clip = NewClip();
        ReadFromBytes<false>(bytes, *clip);
        benchmark::DoNotOptimize(clip->GetPositionCurves().back().curve.GetKey(kKeys - 1).value.y);
        // Producing and destroying the clip are part of the measured time; without this the clips
        // would pile up over the iterations.
        Object::DestroyByInstanceID(clip->GetInstanceID());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
}
BENCHMARK(BM_ReadClip)->Unit(benchmark::kMillisecond);

struct PlainCurve
{
    std::vector<KeyframeTpl<Vector3f>> keys;
    int pre = 0, post = 0;
    std::string path;
};

// Reads forward without knowing the end, so callers must ask for the fields in exactly the order
// they lie.
struct Cursor
{
    const UInt8* at;
    UInt32 Word()
    {
        UInt32 w;
        std::memcpy(&w, at, 4);
        at += 4;
        return w;
    }
    std::string Text()
    {
        const UInt32 length = Word();
        std::string text(reinterpret_cast<const char*>(at), length);
        // The characters are padded to a multiple of four: "Root/Bone7" has 10, so the cursor
        // moves on by 12.
        at += (length + 3) & ~3u;
        return text;
    }
};

void BM_ReadKeysInAPlainLoop(benchmark::State& state)
{
    const std::vector<UInt8>& bytes = ClipBytes();
    for (auto _ : state)
    {
        Cursor cursor {bytes.data()};
        cursor.Text();       // name
        cursor.Word();       // animation type
        cursor.Word();       // the two flags, padded
        cursor.Word();       // no rotation curves
        cursor.Word();       // no packed ones
        std::vector<PlainCurve> curves(cursor.Word());
        for (PlainCurve& curve : curves)
        {
            curve.keys.resize(cursor.Word());
            // A key is ten floats, 40 bytes: the time, the value and two slopes of three floats
            // each. The block copy holds only while the key's memory layout equals the stream's;
            // 600 keys take 24,000 bytes.
            std::memcpy(curve.keys.data(), cursor.at, curve.keys.size() * 40);
            cursor.at += curve.keys.size() * 40;
            curve.pre = int(cursor.Word());
            curve.post = int(cursor.Word());
            curve.path = cursor.Text();
        }
        benchmark::DoNotOptimize(curves.back().keys.back().value.y);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
}
BENCHMARK(BM_ReadKeysInAPlainLoop)->Unit(benchmark::kMillisecond);

struct ClipStartup : GameObjectClassStartup
{
    void RegisterClassOwners() override
    {
        GameObjectClassStartup::RegisterClassOwners();
        RegisterAnimationClipClasses();
    }
};
} // namespace

int main(int argc, char** argv)
{
    RecordMainThreadID();
    InitializeMemory();
    ClipStartup startup;
    RunClassStartup(startup);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
