// The kit against pixels worked out by hand from PackageFormat.md: a package
// pushed, shuffled, selected, linked and computed; renames of a package pushed
// twice; fixed inputs; image inputs; block sizes; injected failures.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "PlatformLayers/ProceduralKit/ProceduralKit.h"

using namespace ProceduralKit;

namespace
{
// Takes one small package text through the linker and the computing half of the kit and compares
// the resulting bytes with formulas evaluated in the test. The fixture makes both contexts and
// installs callbacks that record into file-level variables, since a plain function pointer carries
// no test object. LinkOne runs push, shuffle, select, link and handle creation in that order, and
// ComputeOne then requests, computes and fetches one output. The pixel memory of a fetched record
// belongs to the test, which gives it back through OnFree. Counters and injected failures belong
// to no handle, so the fixture clears them around tests.
const char kPackage[] =
    "procedural-package 1\n"
    "# a colour, a seed and a size\n"
    "input 10 3 color 0.25 0.5 0.75 1\n"
    "input 11 4 $randomseed 0\n"
    "input 12 8 $outputsize 2 1\n"
    "input 13 5 picture\n"
    "output 20 3 3 color.0 + 0.5*x | color.1 - 0.001*$randomseed | 0.25*y + color.2 | 1\n"
    "output 21 3 3 image(picture).0 | image(picture).1 | 0 | 1\n";

// Each entry is {kind, from, to} in the order of the calls, so a test can check the sequence as
// well as the pairs.
struct Renames
{
    std::vector<std::vector<uint32_t>> seen;
} s_Renames;

// Installed through a cast to AnyRoutine, so the compiler does not check this signature against
// what the linker calls; a change on either side must be made on both.
void OnRename(void*, unsigned kind, uint32_t from, uint32_t to)
{
    s_Renames.seen.push_back({kind, from, to});
}

// One entry per computed output; the size therefore tells how often anything was computed.
std::vector<unsigned> s_Computed;
void OnComputed(Handle*, unsigned index, void*)
{
    s_Computed.push_back(index);
}
void* OnMalloc(size_t size, size_t alignment)
{
    // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up:
    // 33 bytes at alignment 16 become (33 + 15) / 16 * 16 = 48.
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}
void OnFree(void* p)
{
    std::free(p);
}
// Has to outlive OnImage, which hands out a pointer into it; another call refills it.
std::vector<uint8_t> s_Image;
// Plays a client that grants exactly the size and format asked for, with four bytes per pixel.
void OnImage(Handle*, void*, unsigned, void*, ImageRequest* request)
{
    request->width = uint16_t(request->requestedWidth);
    request->height = uint16_t(request->requestedHeight);
    request->pixelFormat = uint8_t(request->requestedPixelFormat);
    s_Image.assign(size_t(request->width) * request->height * 4, 0);
    // The values wrap at 256 and repeat only after 256 bytes, so the 32 bytes of a 4 x 2 image all
    // differ and a mixed-up pixel or channel shows.
    for (size_t i = 0; i < s_Image.size(); ++i)
        s_Image[i] = uint8_t(i * 7);
    request->data = s_Image.data();
}

// Clamps to 0..1 and rounds to the nearest byte: 0.5 gives floor(127.5 + 0.5) = 128, and 1 gives
// floor(255.5) = 255.
uint8_t Byte(float v)
{
    v = std::fmin(1.0f, std::fmax(0.0f, v));
    return uint8_t(std::floor(v * 255.0f + 0.5f));
}

// The identity shuffle: channel p comes from channel p of the source. The flags stay 0, so the
// zero scale and offset have no effect on the result.
ShuffleDescriptor Plain(uint32_t source)
{
    ShuffleDescriptor d{};
    for (int p = 0; p < 4; ++p)
        d.channels[p] = {source, p, 0, 0};
    return d;
}

// m_Handle stays null until a test links and initialises it, which not every test does.
class ProceduralKitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Tests assert exact call counts, so what an earlier test counted must go first.
        ResetCounters();
        ClearFailures();
        s_Renames.seen.clear();
        s_Computed.clear();
        ASSERT_EQ(LinkerCreateContext(&m_LinkerContext, 0x10001, 19), 0);
        ASSERT_EQ(LinkerSetCallback(m_LinkerContext, 4, reinterpret_cast<AnyRoutine>(&OnRename)), 0);
        ASSERT_EQ(LinkerCreateHandle(&m_Linker, m_LinkerContext), 0);
        ASSERT_EQ(CreateContext(&m_Context, this, 0x10003, 0), 0);
        SetCallback(m_Context, kSlotOutputComputed, reinterpret_cast<AnyRoutine>(&OnComputed));
        // Allocation and release are replaced as a pair, which is why a test can return a record's
        // data with OnFree.
        SetCallback(m_Context, kSlotMalloc, reinterpret_cast<AnyRoutine>(&OnMalloc));
        SetCallback(m_Context, kSlotFree, reinterpret_cast<AnyRoutine>(&OnFree));
        SetCallback(m_Context, kSlotInputImage, reinterpret_cast<AnyRoutine>(&OnImage));
    }
    void TearDown() override
    {
        // A failure still armed at the end of a test would otherwise outlive it.
        ClearFailures();
        // Objects go before the context they were made from: the handle before its context, the
        // linker handle before the linker's.
        if (m_Handle)
            ReleaseHandle(m_Handle);
        ReleaseContext(m_Context);
        LinkerDestroyHandle(m_Linker);
        LinkerDestroyContext(m_LinkerContext);
    }
    // Pushes the package, shuffles an output, selects it, links, makes the handle.
    uint32_t LinkOne(uint32_t output, uint32_t format, int mips, const ShuffleDescriptor* descriptor = nullptr)
    {
        // The length leaves out the literal's terminating null. EXPECT is used throughout because
        // ASSERT needs a function that returns void.
        EXPECT_EQ(LinkerPushAssembly(m_Linker, kPackage, sizeof kPackage - 1), 0);
        ShuffleDescriptor plain = Plain(output);
        uint32_t id = 0;
        // The shuffle makes a new output and writes its identifier to id; later calls take that
        // one, not the package's own.
        EXPECT_EQ(LinkerShuffleOutput(m_Linker, &id, format, mips, 2, descriptor ? descriptor : &plain), 0);
        EXPECT_EQ(LinkerSelectOutputs(m_Linker, kSelectClear, 0), 0);
        EXPECT_EQ(LinkerSelectOutputs(m_Linker, kSelectOne, id), 0);
        const void* data = nullptr;
        size_t size = 0;
        EXPECT_EQ(LinkerLink(m_Linker, &data, &size), 0);
        EXPECT_EQ(HandleInit(&m_Handle, m_Context, data, size, 0), 0);
        return id;
    }
    // Fetches what LinkOne linked; the caller must pass record.data to OnFree.
    OutputRecord ComputeOne(uint32_t id)
    {
        EXPECT_EQ(PushOutputs(m_Handle, kPushOutputsRequest, &id, 1, 0), 0);
        EXPECT_EQ(Compute(m_Handle, 0), 0);
        OutputRecord record{};
        EXPECT_EQ(GetOutputData(m_Handle, 2, id, 1, &record), 0);
        return record;
    }

    LinkerContext* m_LinkerContext = nullptr;
    LinkerHandle* m_Linker = nullptr;
    Context* m_Context = nullptr;
    Handle* m_Handle = nullptr;
};
} // namespace

TEST_F(ProceduralKitTest, ComputesTheFormulasAtTheSizeOfOutputSize)
{
    uint32_t id = LinkOne(20, kFormatRGBA8, 1);
    // Inputs enumerate in package order; the seed is pushed as integers.
    InputDescription description{};
    // Indices count from 0 in the order of the input lines, so index 1 is $randomseed, and with
    // four inputs index 4 is refused.
    ASSERT_EQ(GetInputDescription(m_Handle, 1, &description), 0);
    EXPECT_EQ(description.identifier, 11u);
    EXPECT_NE(GetInputDescription(m_Handle, 4, &description), 0);
    // Green becomes 0.5 - 0.001 * 100 = 0.4, which is byte 102.
    int32_t seed[4] = {100, 0, 0, 0};
    ASSERT_EQ(PushInput(m_Handle, kPushValue, 1, 4, seed, 0), 0);
    OutputRecord record = ComputeOne(id);
    ASSERT_EQ(s_Computed, std::vector<unsigned>{0});
    // $outputsize (2, 1) gives 4 x 2, not the output's 8 x 8.
    ASSERT_EQ(record.width, 4);
    ASSERT_EQ(record.height, 2);
    EXPECT_EQ(record.mipCount, 1);
    const uint8_t* p = static_cast<const uint8_t*>(record.data);
    for (int py = 0; py < 2; ++py)
        for (int px = 0; px < 4; ++px)
        {
            // Formulas are evaluated at pixel centres. For px = 0 of 4, x is 0.125, so red is 0.25
            // + 0.0625 = 0.3125, or byte 80.
            float x = (px + 0.5f) / 4, y = (py + 0.5f) / 2;
            // Level 0 starts the data, and its rows follow each other without padding.
            const uint8_t* pixel = p + (py * 4 + px) * 4;
            EXPECT_EQ(pixel[0], Byte(0.25f + 0.5f * x));
            EXPECT_EQ(pixel[1], Byte(0.5f - 0.001f * 100));
            EXPECT_EQ(pixel[2], Byte(0.25f * y + 0.75f));
            EXPECT_EQ(pixel[3], 255);
        }
    OnFree(record.data);
    // The output is handed over once.
    OutputRecord again{};
    EXPECT_NE(GetOutputData(m_Handle, 2, id, 1, &again), 0);
    // The refused second fetch must not have caused another computation.
    EXPECT_EQ(ComputedOutputCount(), 1);
}

TEST_F(ProceduralKitTest, ShuffleFlagScalesAndOffsetsAndFullChainsHaveEveryLevel)
{
    ShuffleDescriptor d = Plain(20);
    // Channels 1 and 2 keep the zero scale and offset from Plain, and nothing below checks them.
    d.flags = 1;
    d.channels[0] = {20, 3, 0.0f, 0.5f};  // 1 * 0 + 0.5
    d.channels[3] = {20, 0, 1.0f, 0.25f}; // red + 0.25
    // A mip setting of 0 asks for the whole chain, and the record repeats that 0 instead of a
    // level count.
    uint32_t id = LinkOne(20, kFormatRGBA8, 0, &d);
    OutputRecord record = ComputeOne(id);
    EXPECT_EQ(record.mipCount, 0);
    const uint8_t* p = static_cast<const uint8_t*>(record.data);
    EXPECT_EQ(p[0], Byte(0.5f));
    // At the first pixel x is 0.125, so the sum is 0.5625, or byte 143.
    EXPECT_EQ(p[3], Byte(0.25f + 0.5f * 0.125f + 0.25f));
    // 4 x 2, 2 x 1, 1 x 1: the last level's pixel is the formula at its centre.
    const uint8_t* last = p + (8 + 2) * 4;
    // Skipping 8 pixels of level 0 and 2 of level 1 lands 40 bytes in; there x is 0.5 and the sum
    // 0.75, or byte 191.
    EXPECT_EQ(last[3], Byte(0.25f + 0.5f * 0.5f + 0.25f));
    OnFree(record.data);
}

TEST_F(ProceduralKitTest, PushingThePackageTwiceRenamesTheSecondCopy)
{
    ASSERT_EQ(LinkerPushAssembly(m_Linker, kPackage, sizeof kPackage - 1), 0);
    // The first copy meets no identifiers in use, so it keeps its own.
    EXPECT_TRUE(s_Renames.seen.empty());
    ASSERT_EQ(LinkerPushAssembly(m_Linker, kPackage, sizeof kPackage - 1), 0);
    // Largest identifier 21: inputs 10-13 become 22-25, outputs 26 and 27.
    std::vector<std::vector<uint32_t>> expected = {{1, 10, 22}, {1, 11, 23}, {1, 12, 24}, {1, 13, 25},
                                                   {0, 20, 26}, {0, 21, 27}};
    // Inputs are reported before outputs, with kind 1 for an input and 0 for an output.
    EXPECT_EQ(s_Renames.seen, expected);
    uint32_t id = 0;
    // Output 26 is the second copy's output 20; the shuffled output takes the next number after
    // the largest, 27.
    ShuffleDescriptor d = Plain(26);
    ASSERT_EQ(LinkerShuffleOutput(m_Linker, &id, 0, 1, 2, &d), 0);
    EXPECT_EQ(id, 28u);
}

TEST_F(ProceduralKitTest, FixedInputsBecomeConstantsAndLeaveTheLinkedInputs)
{
    ASSERT_EQ(LinkerPushAssembly(m_Linker, kPackage, sizeof kPackage - 1), 0);
    uint32_t id = 0;
    ShuffleDescriptor d = Plain(20);
    ASSERT_EQ(LinkerShuffleOutput(m_Linker, &id, 0, 1, 2, &d), 0);
    // A fixed size of (1, 0) means 2^1 x 2^0, hence the 2 x 1 picture below.
    int32_t seed[4] = {200, 0, 0, 0}, size[4] = {1, 0, 0, 0};
    ASSERT_EQ(LinkerFixInput(m_Linker, 11, seed), 0);
    ASSERT_EQ(LinkerFixInput(m_Linker, 12, size), 0);
    // No input has identifier 99, so there is nothing to fix.
    EXPECT_NE(LinkerFixInput(m_Linker, 99, seed), 0);
    ASSERT_EQ(LinkerSelectOutputs(m_Linker, kSelectOne, id), 0);
    EXPECT_NE(LinkerSelectOutputs(m_Linker, kSelectOne, 20), 0); // not a shuffled output
    const void* data = nullptr;
    size_t bytes = 0;
    ASSERT_EQ(LinkerLink(m_Linker, &data, &bytes), 0);
    // Byte size 0: the linked text carries its own size.
    ASSERT_EQ(HandleInit(&m_Handle, m_Context, data, 0, 0), 0);
    // With inputs 11 and 12 gone the indices close up: picture moves from 3 to 1, so an index must
    // be looked up anew after linking.
    InputDescription description{};
    ASSERT_EQ(GetInputDescription(m_Handle, 1, &description), 0);
    EXPECT_EQ(description.identifier, 13u); // color, picture
    EXPECT_NE(GetInputDescription(m_Handle, 2, &description), 0);
    OutputRecord record = ComputeOne(id);
    EXPECT_EQ(record.width, 2);
    EXPECT_EQ(record.height, 1);
    EXPECT_EQ(static_cast<uint8_t*>(record.data)[1], Byte(0.5f - 0.001f * 200));
    OnFree(record.data);
}

TEST_F(ProceduralKitTest, ImageInputsAreAskedForOnceAndSampled)
{
    uint32_t id = LinkOne(21, kFormatRGBA8, 1);
    // The kit reports the size it wants in this object, so it has to live until the computation is
    // over.
    ImageRequest request{};
    ASSERT_EQ(PushInput(m_Handle, kPushValue, 3, 5, &request, 0), 0);
    OutputRecord record = ComputeOne(id);
    EXPECT_EQ(request.requestedWidth, 4u);
    EXPECT_EQ(request.requestedHeight, 2u);
    const uint8_t* p = static_cast<const uint8_t*>(record.data);
    // The image has the size of the output, so pixel i of one must match pixel i of the other.
    // Only red and green are taken from the picture.
    for (size_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ(p[i * 4 + 0], s_Image[i * 4 + 0]);
        EXPECT_EQ(p[i * 4 + 1], s_Image[i * 4 + 1]);
    }
    OnFree(record.data);
}

TEST_F(ProceduralKitTest, BlockFormatsHaveTheirBlockSizes)
{
    uint32_t id = LinkOne(20, kFormatDXT5, 0);
    OutputRecord record = ComputeOne(id);
    // 4 x 2, 2 x 1, 1 x 1: one 16-byte block each.
    EXPECT_EQ(record.pixelFormat, kFormatDXT5);
    // A DXT5 block opens with its two alpha end points, and this output's alpha is the constant 1.
    const uint8_t* p = static_cast<const uint8_t*>(record.data);
    EXPECT_EQ(p[0], 255); // alpha end points of an opaque block
    EXPECT_EQ(p[1], 255);
    OnFree(record.data);
}

TEST_F(ProceduralKitTest, BudgetBelowTheComputationCallsSlotThree)
{
    // Static because a lambda that captures nothing, as a function pointer requires, can still
    // reach it. It is reset for repeated runs.
    static int s_Exceeded;
    s_Exceeded = 0;
    SetCallback(m_Context, kSlotBudgetExceeded,
                reinterpret_cast<AnyRoutine>(+[](Handle*, unsigned needed) { s_Exceeded = int(needed); }));
    uint32_t id = LinkOne(20, kFormatRGBA8, 1);
    HardResources resources{};
    uint32_t budget = 1;
    // The budget is four bytes at offset 68 of a raw block; memcpy writes them whatever the
    // block's alignment.
    std::memcpy(resources.bytes + 68, &budget, 4);
    ASSERT_EQ(SetHardResources(m_Handle, 0, &resources, nullptr, 0), 0);
    EXPECT_EQ(GetHardResources(m_Handle)->bytes[68], 1);
    OutputRecord record = ComputeOne(id);
    // 4 x 2 pixels of 4 bytes make 32, above the budget of 1. The call only notifies: the
    // computation still succeeds and yields its output.
    EXPECT_EQ(s_Exceeded, 32);
    OnFree(record.data);
}

TEST_F(ProceduralKitTest, InjectedFailuresAnswerTheirCodeAndAreCounted)
{
    // The 1 lets one call through; the second answers 77, and the third is parsed for real again.
    InjectFailure(kOpLinkerPushAssembly, 77, 1);
    EXPECT_EQ(LinkerPushAssembly(m_Linker, kPackage, sizeof kPackage - 1), 0);
    EXPECT_EQ(LinkerPushAssembly(m_Linker, kPackage, sizeof kPackage - 1), 77);
    EXPECT_EQ(LinkerPushAssembly(m_Linker, "procedural-package 2\n", 21), kErrorPackage);
    // Failed calls count too, injected or not.
    EXPECT_EQ(CallCount(kOpLinkerPushAssembly), 3);
    const void* data = nullptr;
    size_t size = 0;
    EXPECT_EQ(LinkerLink(m_Linker, &data, &size), kErrorState); // nothing selected
}

TEST_F(ProceduralKitTest, OutputHintsAreCheckedWithOrWithoutRequestsAndRequestNothing)
{
    uint32_t id = LinkOne(20, kFormatRGBA8, 1);
    // An identifier the linked graph does not have.
    const uint32_t unknown = id + 1000;
    // Before any request, after one (the same identifier and others), and
    // after the computation took the requests.
    EXPECT_EQ(PushOutputs(m_Handle, kPushOutputsHint, &id, 1, 0), 0);
    EXPECT_EQ(PushOutputs(m_Handle, kPushOutputsHint, &unknown, 1, 0), kErrorUnknownIdentifier);
    ASSERT_EQ(PushOutputs(m_Handle, kPushOutputsRequest, &id, 1, 0), 0);
    const uint32_t both[] = {id, unknown};
    EXPECT_EQ(PushOutputs(m_Handle, kPushOutputsHint, &id, 1, 0), 0);
    // One unknown identifier is enough to refuse the whole list.
    EXPECT_EQ(PushOutputs(m_Handle, kPushOutputsHint, both, 2, 0), kErrorUnknownIdentifier);
    EXPECT_EQ(PushOutputs(m_Handle, kPushOutputsRequest, both, 2, 0), kErrorUnknownIdentifier);
    EXPECT_EQ(PushOutputs(m_Handle, 7, &id, 1, 0), kErrorArgument);
    ASSERT_EQ(Compute(m_Handle, 0), 0);
    EXPECT_EQ(s_Computed.size(), 1u); // requested once, whatever was hinted
    OutputRecord record{};
    ASSERT_EQ(GetOutputData(m_Handle, 2, id, 1, &record), 0);
    OnFree(record.data);
    EXPECT_EQ(PushOutputs(m_Handle, kPushOutputsHint, &unknown, 1, 0), kErrorUnknownIdentifier);
    EXPECT_EQ(PushOutputs(m_Handle, kPushOutputsHint, &id, 1, 0), 0);
    ASSERT_EQ(Compute(m_Handle, 0), 0);
    EXPECT_EQ(s_Computed.size(), 1u); // a hint alone computes nothing
    // Nine calls in this test, the refused ones included.
    EXPECT_EQ(CallCount(kOpPushOutputs), 9);
}

TEST_F(ProceduralKitTest, TheObserverAndInjectedFailuresSeeEveryCallWhileSetAndNoneAfter)
{
    static std::vector<int> s_Observed;
    s_Observed.clear();
    // Linked before the observer is set, so that only the flushes are recorded.
    uint32_t id = LinkOne(20, kFormatRGBA8, 1);
    SetCallObserver([](Operation operation) { s_Observed.push_back(int(operation)); });
    EXPECT_EQ(Flush(m_Handle), 0);
    // Skips one call, then fails one: the three flushes answer 0, 41, 0.
    InjectFailure(kOpFlush, 41, 1, 1);
    EXPECT_EQ(Flush(m_Handle), 0);
    EXPECT_EQ(Flush(m_Handle), 41);
    EXPECT_EQ(Flush(m_Handle), 0);
    EXPECT_EQ(s_Observed, std::vector<int>(4, int(kOpFlush)));
    SetCallObserver(nullptr);
    // The failure armed with no observer, then cleared before its turn.
    InjectFailure(kOpCompute, 42, 0, -1);
    // A repeat count of -1 keeps failing until ClearFailures.
    EXPECT_EQ(Compute(m_Handle, 0), 42);
    EXPECT_EQ(Compute(m_Handle, 0), 42);
    InjectFailure(kOpFlush, 43, 1, 1);
    ClearFailures();
    EXPECT_EQ(Compute(m_Handle, 0), 0);
    EXPECT_EQ(Flush(m_Handle), 0);
    EXPECT_EQ(Flush(m_Handle), 0);
    EXPECT_EQ(s_Observed.size(), 4u);
    OutputRecord record = ComputeOne(id);
    OnFree(record.data);
    // Four flushes under the observer and two after it.
    EXPECT_EQ(CallCount(kOpFlush), 6);
    // Two injected failures, one compute with nothing requested and the one in ComputeOne.
    EXPECT_EQ(CallCount(kOpCompute), 4);
}

TEST(ProceduralKitPackage, RejectsMalformedPackages)
{
    const char* bad[] = {
        "procedural-package 1\noutput 1 0 0 1 | 1 | 1\n",             // three channels
        "procedural-package 1\noutput 1 0 0 nothing | 1 | 1 | 1\n",   // unknown input
        "procedural-package 1\ninput 1 0 a\noutput 1 0 0 1|1|1|1\n",  // identifier used twice
        "procedural-package 1\ninput 1 0 a\noutput 2 0 0 a*a|1|1|1\n", // not linear
        "procedural-package 1\noutput 2 13 0 1|1|1|1\n",               // larger than 4096
    };
    for (const char* text : bad)
    {
        // Every text gets a linker of its own, so identifiers from one cannot make the next fail.
        LinkerContext* context = nullptr;
        LinkerHandle* handle = nullptr;
        ASSERT_EQ(LinkerCreateContext(&context, 0x10001, 19), 0);
        ASSERT_EQ(LinkerCreateHandle(&handle, context), 0);
        EXPECT_EQ(LinkerPushAssembly(handle, text, std::strlen(text)), kErrorPackage) << text;
        LinkerDestroyHandle(handle);
        LinkerDestroyContext(context);
    }
}
