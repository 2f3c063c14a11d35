// The kit's operations over the graph model of ProceduralKitGraph.h.
//
// Counting and failure injection come first in every operation, so an
// injected failure leaves everything as it was. Handles never call back
// outside Compute (and the linker's push, shuffle and link, which report
// renames).

#include "PlatformLayers/ProceduralKit/ProceduralKit.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "PlatformLayers/ProceduralKit/ProceduralKitGraph.h"

namespace ProceduralKit
{
namespace
{
// The counts, kept per calling thread: a thread adds to its own block with
// a plain load and store, where one shared array took a locked add for every
// call of every thread (about ten a computed material on the worker). The
// blocks stay for the process (a few hundred bytes a thread that ever called
// the kit), so that a count outlives its thread; a count is the sum over the
// blocks less the sum when the counters were last reset.
struct ThreadCounts
{
    // Written by the owning thread alone; other threads read these while summing, which is why
    // they are atomic at all.
    std::atomic<int> calls[kOperationCount];
    std::atomic<int> computed;
    ThreadCounts* next;
};
std::atomic<ThreadCounts*> s_ThreadCounts{nullptr};
thread_local ThreadCounts* t_Counts = nullptr;
// Guards the two reset baselines below, not the blocks, which threads keep writing without it.
std::mutex s_ResetLock;
int s_ResetCalls[kOperationCount];
int s_ResetComputed = 0;

// A thread's first call: its block, made and linked in.
__attribute__((noinline)) ThreadCounts& AddThreadCounts()
{
    // Not the engine's heap: a thread's first call must not show as an
    // allocation of whatever the caller is measuring.
    void* block = std::malloc(sizeof(ThreadCounts));
    if (!block)
        std::abort();
    ThreadCounts* counts = new (block) ThreadCounts(); // zeroed
    // This seeds the first compare. When another thread links its block first, the failed exchange
    // writes the new head into counts->next, so the loop body has nothing to do. The release order
    // pairs with the acquire in SumOfThreads: a reader that finds the block also finds it zeroed
    // and with its next pointer set.
    counts->next = s_ThreadCounts.load(std::memory_order_relaxed);
    while (!s_ThreadCounts.compare_exchange_weak(counts->next, counts, std::memory_order_release,
                                                 std::memory_order_relaxed))
    {
    }
    t_Counts = counts;
    return *counts;
}

inline ThreadCounts& OwnCounts()
{
    if (ThreadCounts* counts = t_Counts; __builtin_expect(counts != nullptr, 1))
        return *counts;
    return AddThreadCounts();
}

void Add(std::atomic<int>& count)
{
    // A separate load and store loses no count only because one thread writes each block. Calling
    // this on another thread's block could drop increments.
    count.store(count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

template <class Read>
int SumOfThreads(Read read)
{
    int sum = 0;
    // The walk needs no lock: blocks are added at the head and never unlinked or freed, so a next
    // pointer once read stays valid. Calls that other threads are making meanwhile may or may not
    // be in the sum.
    for (ThreadCounts* counts = s_ThreadCounts.load(std::memory_order_acquire); counts; counts = counts->next)
        sum += read(*counts).load(std::memory_order_relaxed);
    return sum;
}

// One operation's armed failure, read by EnterHooked. With code 5, skip 2 and times 1, the first
// two calls return 0, the third returns 5 and later ones return 0 again.
struct Failure
{
    int code = 0;
    // Calls still let through before the first failure.
    int skip = 0;
    // Failures still to deliver: zero is disarmed, and a negative value fails without end.
    int times = 0;
};
std::mutex s_FailureLock;
// Indexed by operation; read and written under s_FailureLock.
Failure s_Failures[kOperationCount];
std::atomic<CallObserver> s_Observer{nullptr};

// Set while an observer is installed (kHookObserver) or failures are armed
// (kHookFailures, set under the failures' lock once a failure is injected and
// cleared with the failures): a call made while neither is finds the word
// zero and returns after its count, with no further load or branch, and
// takes no lock.
enum : unsigned
{
    kHookObserver = 1,
    kHookFailures = 2,
};
std::atomic<unsigned> s_Hooks{0};

// Enter's part past the count: the observer, then an armed failure.
__attribute__((noinline)) int EnterHooked(Operation operation)
{
    // The observer runs before the lock is taken, so it may itself inject or clear failures
    // without deadlock. Because the hook word is loaded again below, a failure it arms can already
    // strike the call being observed.
    if (CallObserver observer = s_Observer.load(std::memory_order_acquire))
        observer(operation);
    // With an observer but no armed failures, the call ends here and still takes no lock.
    if ((s_Hooks.load(std::memory_order_acquire) & kHookFailures) == 0)
        return 0;
    std::lock_guard<std::mutex> lock(s_FailureLock);
    Failure& failure = s_Failures[operation];
    if (failure.times == 0)
        return 0;
    // Skipped calls leave times alone, so the full number of failures follows once skip has run
    // out.
    if (failure.skip > 0)
    {
        --failure.skip;
        return 0;
    }
    // A negative times is not counted down, so it cannot reach the disarmed zero; such a failure
    // lasts until ClearFailures or another InjectFailure for the operation.
    if (failure.times > 0)
        --failure.times;
    return failure.code;
}

// Counts the call; the injected code when this call must fail, else 0.
// Inlined into every operation: a job of the engine's makes about ten calls,
// most of which do little besides being counted.
inline __attribute__((always_inline)) int Enter(Operation operation)
{
    // Counted before the failure check, so calls that fail by injection are in CallCount too.
    Add(OwnCounts().calls[operation]);
    if (__builtin_expect(s_Hooks.load(std::memory_order_acquire) == 0, 1))
        return 0;
    return EnterHooked(operation);
}
} // namespace

// What SetCallback fills in. A routine stays null until its slot is set, so the operations test
// the pointer before calling through it.
struct Context
{
    // Opaque to the kit; handed back to the inputImage and outputComputed routines.
    void* owner = nullptr;
    OutputComputedRoutine outputComputed = nullptr;
    BudgetExceededRoutine budgetExceeded = nullptr;
    MallocRoutine allocate = nullptr;
    FreeRoutine release = nullptr;
    InputImageRoutine inputImage = nullptr;
    Unused10Routine unused10 = nullptr;
};

// One linked graph with its pushed inputs, pending requests and last results. The usual order is
// PushInput and PushOutputs, then Compute, then GetOutputData for each result.
struct Handle
{
    // Borrowed: ReleaseHandle does not free it, and Compute and GetOutputData read through it, so
    // the context has to outlive its use by the handle.
    Context* context = nullptr;
    Graph graph;
    // Identifiers waiting for the next Compute, in order of first request and without duplicates.
    std::vector<uint32_t> requests;
    // Pointers to the caller's own records, not copies. They must stay valid for as long as
    // Compute may run on the handle.
    std::map<uint32_t, ImageRequest*> imageRequests; // by input index
    struct Result
    {
        uint32_t identifier = 0;
        bool available = false; // not yet handed over
        std::vector<uint8_t> data;
        uint32_t width = 0, height = 0, formatCode = 0, levels = 0;
        int mipSetting = 0;
    };
    // The last computation's results, the first resultCount of them; the
    // records and their pixel storage are kept for the next computations,
    // so that computing a handle's outputs again allocates nothing.
    std::vector<Result> results;
    // Records past this count are leftovers from earlier computations and must not be read as
    // results.
    size_t resultCount = 0;
    std::vector<uint8_t> scratch; // a level's pixels while computing
    // Zeroed at first, which Compute reads as having no budget.
    HardResources resources{};
};

struct LinkerContext
{
    RenameRoutine rename = nullptr;
};

// Collects packages, then shuffles made from their outputs, then fixed inputs and a selection;
// LinkerLink turns these into bytes that HandleInit can parse.
struct LinkerHandle
{
    LinkerContext* context = nullptr;
    Graph graph;                       // every pushed input and output, renamed
    // Kept apart from the graph's outputs because only these can be selected and linked, and
    // because a shuffle looks for its sources in the graph alone.
    std::vector<GraphOutput> shuffled; // made by shuffles
    // Four values an input, keyed by the input's identifier after any rename.
    std::map<uint32_t, std::vector<int32_t>> fixed;
    std::vector<uint32_t> selected;
    // Owns the bytes that LinkerLink hands out.
    std::string linked;
    // The highest identifier seen or given out so far; new ones are counted up from it.
    uint32_t largestIdentifier = 0;
};

int CallCount(Operation operation)
{
    // Held over both the sum and the baseline, so that a ResetCounters on another thread cannot
    // fall between them. If the blocks sum to 13 and the last reset stored 12, the count is 1.
    std::lock_guard<std::mutex> lock(s_ResetLock);
    return SumOfThreads([operation](ThreadCounts& counts) -> std::atomic<int>& { return counts.calls[operation]; }) -
           s_ResetCalls[operation];
}

int ComputedOutputCount()
{
    std::lock_guard<std::mutex> lock(s_ResetLock);
    return SumOfThreads([](ThreadCounts& counts) -> std::atomic<int>& { return counts.computed; }) - s_ResetComputed;
}

void ResetCounters()
{
    // The blocks themselves are not zeroed: their owners add with a load and a store, so a zero
    // written from here could be overwritten by the old count plus one. Recording the sums as
    // baselines avoids that.
    std::lock_guard<std::mutex> lock(s_ResetLock);
    for (int operation = 0; operation < kOperationCount; ++operation)
        s_ResetCalls[operation] =
            SumOfThreads([operation](ThreadCounts& counts) -> std::atomic<int>& { return counts.calls[operation]; });
    s_ResetComputed = SumOfThreads([](ThreadCounts& counts) -> std::atomic<int>& { return counts.computed; });
}

void InjectFailure(Operation operation, int code, int skip, int times)
{
    std::lock_guard<std::mutex> lock(s_FailureLock);
    // Replaces whatever was armed for this operation, its remaining skip and times included.
    s_Failures[operation] = Failure{code, skip, times};
    // Passing times 0 disarms the one operation but leaves the hook bit set, since other
    // operations may still be armed. ClearFailures is what takes the bit away.
    if (times != 0)
        s_Hooks.fetch_or(kHookFailures, std::memory_order_release);
}

void SetCallObserver(CallObserver observer)
{
    // Under the failures' lock, so that two threads setting observers leave
    // the hook bit as the last observer stored needs it.
    std::lock_guard<std::mutex> lock(s_FailureLock);
    // The pointer is stored before the bit, so a call that sees the bit sees the observer as well.
    // On removal the pointer goes null first, and a call that still finds the bit set tests it and
    // skips the observer.
    s_Observer.store(observer, std::memory_order_release);
    if (observer)
        s_Hooks.fetch_or(kHookObserver, std::memory_order_release);
    else
        s_Hooks.fetch_and(~unsigned(kHookObserver), std::memory_order_release);
}

void ClearFailures()
{
    std::lock_guard<std::mutex> lock(s_FailureLock);
    for (Failure& failure : s_Failures)
        failure = Failure();
    s_Hooks.fetch_and(~unsigned(kHookFailures), std::memory_order_release);
}

// ---- engine ----

int CreateContext(Context** context, void* owner, uint32_t version, uint32_t reserved)
{
    if (int code = Enter(kOpCreateContext))
        return code;
    if (!context)
        return kErrorArgument;
    // Exactly this version is accepted. On every error path the caller's pointer is left
    // unwritten.
    if (version != 0x10003)
        return kErrorVersion;
    *context = new Context();
    (*context)->owner = owner;
    return kOk;
}

int SetCallback(Context* context, unsigned slot, AnyRoutine routine)
{
    if (int code = Enter(kOpSetCallback))
        return code;
    if (!context)
        return kErrorArgument;
    // The casts restore the type each routine had before it was passed as AnyRoutine. Calling
    // through a different function type is undefined, so a routine's signature must match its
    // slot.
    switch (slot)
    {
    case kSlotOutputComputed:
        context->outputComputed = reinterpret_cast<OutputComputedRoutine>(routine);
        return kOk;
    case kSlotBudgetExceeded:
        context->budgetExceeded = reinterpret_cast<BudgetExceededRoutine>(routine);
        return kOk;
    case kSlotMalloc:
        context->allocate = reinterpret_cast<MallocRoutine>(routine);
        return kOk;
    case kSlotFree:
        context->release = reinterpret_cast<FreeRoutine>(routine);
        return kOk;
    case kSlotInputImage:
        context->inputImage = reinterpret_cast<InputImageRoutine>(routine);
        return kOk;
    case kSlotUnused10:
        context->unused10 = reinterpret_cast<Unused10Routine>(routine);
        return kOk;
    default:
        return kErrorArgument;
    }
}

int ReleaseContext(Context* context)
{
    // The release goes ahead even when a failure is injected; the code is only reported. A caller
    // that gets an error must therefore not release the same pointer again. Null is accepted, as
    // delete ignores it.
    int code = Enter(kOpReleaseContext);
    delete context;
    return code;
}

int HandleInit(Handle** handle, Context* context, const void* linkedData, size_t byteSize, uint32_t reserved)
{
    if (int code = Enter(kOpHandleInit))
        return code;
    if (!handle || !context || !linkedData)
        return kErrorArgument;
    Handle* made = new Handle();
    made->context = context;
    // Parsing fills the new handle directly, so on failure the whole handle is dropped and the
    // caller's pointer stays unwritten.
    if (!ParseLinked(static_cast<const char*>(linkedData), byteSize, made->graph))
    {
        delete made;
        return kErrorPackage;
    }
    *handle = made;
    return kOk;
}

int ReleaseHandle(Handle* handle)
{
    // As with the context, the handle is gone whatever code comes back. Image request records
    // pushed to it are not freed, being the caller's.
    int code = Enter(kOpReleaseHandle);
    delete handle;
    return code;
}

int GetInputDescription(Handle* handle, unsigned index, InputDescription* description)
{
    if (int code = Enter(kOpGetInputDescription))
        return code;
    if (!handle || !description || index >= handle->graph.inputs.size())
        return kErrorArgument;
    description->identifier = handle->graph.inputs[index].identifier;
    description->type = handle->graph.inputs[index].type;
    // The same position is what PushInput takes as its index and what the inputImage routine
    // receives.
    description->index = index;
    return kOk;
}

int GetOutputDescription(Handle* handle, unsigned index, OutputDescription* description)
{
    if (int code = Enter(kOpGetOutputDescription))
        return code;
    if (!handle || !description || index >= handle->graph.outputs.size())
        return kErrorArgument;
    const GraphOutput& output = handle->graph.outputs[index];
    description->identifier = output.identifier;
    description->pixelFormat = output.formatCode;
    // The output's own size from the graph. A pushed "$outputsize" does not show here, although
    // Compute sizes the result by it.
    description->log2Width = output.log2Width;
    description->log2Height = output.log2Height;
    return kOk;
}

int SetHardResources(Handle* handle, uint32_t reserved, const HardResources* resources, void* reserved2,
                     uint32_t reserved3)
{
    if (int code = Enter(kOpSetHardResources))
        return code;
    if (!handle || !resources)
        return kErrorArgument;
    // Copied whole, so the caller's struct may go away afterwards. Compute reads the budget from
    // this copy.
    handle->resources = *resources;
    return kOk;
}

const HardResources* GetHardResources(const Handle* handle)
{
    // Points into the handle, so it is valid until ReleaseHandle and shows what later
    // SetHardResources calls store.
    return handle ? &handle->resources : nullptr;
}

int InputComponentCount(uint32_t type)
{
    // Types 0 to 3 are one to four floats; 4, 8, 9 and 10 are one to four integers. Type 5, the
    // images, and unknown types give 0, so the copy loop in PushInput stores nothing for them.
    switch (type)
    {
    case 0:
    case 4:
        return 1;
    case 1:
    case 8:
        return 2;
    case 2:
    case 9:
        return 3;
    case 3:
    case 10:
        return 4;
    default:
        return 0;
    }
}

namespace
{
// The level-0 size of an output on a handle ("$outputsize" replaces it).
void OutputSize(const Graph& graph, const GraphOutput& output, uint32_t& width, uint32_t& height)
{
    uint32_t log2Width = output.log2Width, log2Height = output.log2Height;
    if (const GraphInput* size = graph.FindInputByName("$outputsize"))
    {
        // Clamped to 0..12 and truncated, so a side lies between 1 and 4096 and the shifts below
        // stay in range. A value of (9.7, 13) gives log2 sizes 9 and 12, that is 512 by 4096.
        log2Width = uint32_t(std::min(12.0f, std::max(0.0f, size->value[0])));
        log2Height = uint32_t(std::min(12.0f, std::max(0.0f, size->value[1])));
    }
    width = 1u << log2Width;
    height = 1u << log2Height;
}

// Lets Compute ask the caller only for images that a requested output samples in at least one
// channel.
bool ReadsImage(const GraphOutput& output, uint32_t input)
{
    for (const Formula& channel : output.channels)
        for (const Term& term : channel.terms)
            if (term.kind == Term::kImage && term.input == input)
                return true;
    return false;
}
} // namespace

int PushInput(Handle* handle, unsigned options, unsigned index, unsigned type, const void* value, uint32_t reserved)
{
    if (int code = Enter(kOpPushInput))
        return code;
    if (!handle || index >= handle->graph.inputs.size())
        return kErrorArgument;
    GraphInput& input = handle->graph.inputs[index];
    if (type != input.type)
        return kErrorArgument;
    // A hint is checked for index and type like a value, but stores nothing, and its value pointer
    // may be null.
    if (options == kPushHint)
        return kOk;
    if (options != kPushValue || !value)
        return kErrorArgument;
    if (type == 5)
    {
        // The record is kept by address, and the const is cast away because Compute writes the
        // wanted size and format into it. Pushing again for the same index replaces the pointer.
        handle->imageRequests[index] = const_cast<ImageRequest*>(static_cast<const ImageRequest*>(value));
        return kOk;
    }
    int count = InputComponentCount(type);
    // Integers are kept as floats beside the other values, which is exact up to 2^24 in magnitude.
    bool integer = type == 4 || (type >= 8 && type <= 10);
    for (int c = 0; c < count; ++c)
        input.value[c] = integer ? float(static_cast<const int32_t*>(value)[c]) : static_cast<const float*>(value)[c];
    return kOk;
}

int PushOutputs(Handle* handle, unsigned options, const uint32_t* identifiers, unsigned count, uint32_t reserved)
{
    if (int code = Enter(kOpPushOutputs))
        return code;
    if (!handle || (count && !identifiers))
        return kErrorArgument;
    // An identifier already requested was found when it was pushed (a
    // handle's graph does not change after HandleInit): the hints a caller
    // pushes after its requests, the same identifiers, need no look-up.
    for (unsigned i = 0; i < count; ++i)
        if (std::find(handle->requests.begin(), handle->requests.end(), identifiers[i]) == handle->requests.end() &&
            !handle->graph.FindOutput(identifiers[i]))
            return kErrorUnknownIdentifier;
    // A hint ends here with its identifiers checked and nothing requested.
    if (options == kPushOutputsHint)
        return kOk;
    if (options != kPushOutputsRequest)
        return kErrorArgument;
    // Adding starts only after every identifier has passed, so an unknown one leaves the request
    // list unchanged. The search also drops repeats within this same call: pushing 4, 7, 4
    // requests 4 and 7.
    for (unsigned i = 0; i < count; ++i)
        if (std::find(handle->requests.begin(), handle->requests.end(), identifiers[i]) == handle->requests.end())
            handle->requests.push_back(identifiers[i]);
    return kOk;
}

int Compute(Handle* handle, uint32_t reserved)
{
    if (int code = Enter(kOpCompute))
        return code;
    if (!handle)
        return kErrorArgument;
    // From here the previous results can no longer be fetched, even when nothing is requested, so
    // they have to be collected before the next Compute.
    handle->resultCount = 0;
    // Nothing requested (the budget's computation after new resources):
    // nothing to size, ask for or compute.
    if (handle->requests.empty())
        return kOk;
    Context* context = handle->context;
    std::vector<uint32_t> requests;
    // Taking the list out first lets a callback push requests for the next computation without
    // disturbing the loops below.
    requests.swap(handle->requests);

    uint64_t needed = 0;
    for (uint32_t identifier : requests)
    {
        // Dereferenced without a null check because PushOutputs admits only identifiers the graph
        // has, and the graph stays the same.
        const GraphOutput* output = handle->graph.FindOutput(identifier);
        uint32_t width, height;
        OutputSize(handle->graph, *output, width, height);
        // Each side halves per level but stops at 1: an 8 by 2 output goes 8x2, 4x1, 2x1, 1x1 when
        // it has four levels. The sum is 64 bits wide so that large requests do not wrap before
        // being compared with the budget.
        for (uint32_t level = 0, levels = LevelCount(*output, width, height); level < levels; ++level)
            needed += LevelByteSize(output->formatCode, std::max(1u, width >> level), std::max(1u, height >> level));
    }
    uint32_t budget = 0;
    // Copied out rather than read through a cast pointer, which keeps clear of alignment and
    // aliasing rules. The value is read once, so resources set by a callback do not change this
    // computation's check.
    std::memcpy(&budget, handle->resources.bytes + 68, 4);
    // This only notifies: the computation goes on afterwards in either case. The need is capped to
    // 32 bits to fit the routine's argument.
    if (budget != 0 && needed > budget && context->budgetExceeded)
        context->budgetExceeded(handle, unsigned(std::min<uint64_t>(needed, 0xFFFFFFFFu)));

    std::set<uint32_t> askedImages;
    for (uint32_t identifier : requests)
    {
        const GraphOutput& output = *handle->graph.FindOutput(identifier);
        // The position in the graph, found from the element's address in the vector. The
        // outputComputed routine gets this, not the position among the requests.
        const size_t outputIndex = size_t(&output - handle->graph.outputs.data());
        uint32_t width, height;
        OutputSize(handle->graph, output, width, height);
        // Image inputs are asked for once a computation, at the first
        // output's size.
        for (size_t i = 0; i < handle->graph.inputs.size(); ++i)
        {
            const GraphInput& input = handle->graph.inputs[i];
            // Two outputs that read the same image lead to one question, so the image is requested
            // at the size of the first of them in request order.
            if (input.type != 5 || !ReadsImage(output, input.identifier) || askedImages.count(input.identifier))
                continue;
            askedImages.insert(input.identifier);
            auto request = handle->imageRequests.find(uint32_t(i));
            if (request == handle->imageRequests.end() || !context->inputImage)
                continue;
            ImageRequest* r = request->second;
            // The wishes are written before the routine runs, so that it can read them from the
            // record it is given. The sampler below reads the record's data only afterwards.
            r->requestedWidth = width;
            r->requestedHeight = height;
            r->requestedPixelFormat = kFormatRGBA8;
            r->requestedMipCount = 1;
            context->inputImage(handle, context->owner, unsigned(i), nullptr, r);
        }
        auto inputs = [handle](uint32_t input, int component) {
            const GraphInput* found = handle->graph.FindInput(input);
            // A formula that names an input the graph lacks reads 0 instead of failing the
            // computation.
            return found ? found->value[component] : 0.0f;
        };
        auto images = [handle](uint32_t input, int channel, uint32_t px, uint32_t py, uint32_t w, uint32_t h) -> uint8_t {
            for (size_t i = 0; i < handle->graph.inputs.size(); ++i)
            {
                if (handle->graph.inputs[i].identifier != input)
                    continue;
                auto request = handle->imageRequests.find(uint32_t(i));
                // An image that was never pushed, has no pixels or has an empty side samples as 0.
                // The zero sizes are also caught here before they take part in the index
                // arithmetic.
                if (request == handle->imageRequests.end() || !request->second->data || !request->second->width ||
                    !request->second->height)
                    return 0;
                const ImageRequest* r = request->second;
                if (r->pixelFormat != kFormatRGBA8)
                    return 0;
                // Nearest sampling by integer scaling: column 3 of an 8 wide output on a 4 wide
                // image reads column 3 * 4 / 8 = 1. With px below w the result stays below the
                // image's width, and the 64-bit product cannot overflow.
                uint32_t ix = uint32_t(uint64_t(px) * r->width / w), iy = uint32_t(uint64_t(py) * r->height / h);
                return static_cast<const uint8_t*>(r->data)[(size_t(iy) * r->width + ix) * 4 + size_t(channel)];
            }
            return 0;
        };
        Handle::Result* slot = nullptr;
        for (size_t i = 0; i < handle->resultCount && !slot; ++i)
            if (handle->results[i].identifier == identifier)
                slot = &handle->results[i];
        if (!slot)
        {
            // A record left from an earlier computation is reused with its pixel storage, and the
            // vector grows only when none is left. The address is taken after the growth, which
            // may move the records.
            if (handle->resultCount == handle->results.size())
                handle->results.emplace_back();
            slot = &handle->results[handle->resultCount++];
        }
        Handle::Result& result = *slot;
        result.identifier = identifier;
        result.available = true;
        result.width = width;
        result.height = height;
        result.formatCode = output.formatCode;
        result.levels = LevelCount(output, width, height);
        result.mipSetting = output.mipSetting;
        ComputeOutput(output, width, height, result.levels, inputs, images, result.data, handle->scratch);
        // Counted per output, so one Compute with three requests adds three here and one to its
        // call count.
        Add(OwnCounts().computed);
        // Called once the result is complete and marked available, so the routine may fetch it
        // with GetOutputData right away.
        if (context->outputComputed)
            context->outputComputed(handle, unsigned(outputIndex), context->owner);
    }
    // The request list's storage goes back to the handle for the next
    // computation's requests, unless a callback pushed new ones meanwhile.
    if (handle->requests.empty())
    {
        requests.clear();
        handle->requests.swap(requests);
    }
    return kOk;
}

int Flush(Handle* handle)
{
    if (int code = Enter(kOpFlush))
        return code;
    if (!handle)
        return kErrorArgument;
    // Drops the requests not yet computed; results of the last computation can still be fetched.
    handle->requests.clear();
    return kOk;
}

int GetOutputData(Handle* handle, unsigned mode, uint32_t identifier, unsigned count, OutputRecord* record)
{
    if (int code = Enter(kOpGetOutputData))
        return code;
    if (!handle || !record || mode != 2 || count != 1)
        return kErrorArgument;
    Handle::Result* found = nullptr;
    // A result is handed over once. Asking again for the same identifier gives the unknown
    // identifier error until it has been computed anew.
    for (size_t i = 0; i < handle->resultCount && !found; ++i)
        if (handle->results[i].identifier == identifier && handle->results[i].available)
            found = &handle->results[i];
    if (!found)
        return kErrorUnknownIdentifier;
    if (!handle->context->allocate)
        return kErrorMemory;
    Handle::Result& result = *found;
    // The pixels go into memory from the caller's own routine and the kit keeps no pointer to it,
    // so freeing it is up to the caller. If the allocation fails, the result stays available and
    // the call can be repeated.
    void* data = handle->context->allocate(result.data.size(), 16);
    if (!data)
        return kErrorMemory;
    std::memcpy(data, result.data.data(), result.data.size());
    record->data = data;
    record->width = uint16_t(result.width);
    record->height = uint16_t(result.height);
    record->pixelFormat = uint8_t(result.formatCode);
    record->channelOrder = 0;
    // A setting of zero or less reports 0 levels; a positive one reports the number actually
    // computed.
    record->mipCount = result.mipSetting <= 0 ? 0 : uint8_t(result.levels);
    record->reserved = 0;
    result.available = false;
    return kOk;
}

// ---- linker ----

int LinkerCreateContext(LinkerContext** context, uint32_t version, uint32_t option)
{
    if (int code = Enter(kOpLinkerCreateContext))
        return code;
    if (!context)
        return kErrorArgument;
    if (version != 0x10001)
        return kErrorVersion;
    *context = new LinkerContext();
    return kOk;
}

int LinkerSetCallback(LinkerContext* context, unsigned slot, AnyRoutine routine)
{
    if (int code = Enter(kOpLinkerSetCallback))
        return code;
    if (!context || slot != kLinkerSlotRename)
        return kErrorArgument;
    context->rename = reinterpret_cast<RenameRoutine>(routine);
    return kOk;
}

int LinkerCreateHandle(LinkerHandle** handle, LinkerContext* context)
{
    if (int code = Enter(kOpLinkerCreateHandle))
        return code;
    if (!handle || !context)
        return kErrorArgument;
    *handle = new LinkerHandle();
    (*handle)->context = context;
    return kOk;
}

namespace
{
bool LinkerIdentifierUsed(const LinkerHandle& handle, uint32_t identifier)
{
    // Inputs, outputs and shuffled outputs share one identifier space, so a clash between two
    // kinds counts as a clash.
    if (handle.graph.FindInput(identifier) || handle.graph.FindOutput(identifier))
        return true;
    for (const GraphOutput& output : handle.shuffled)
        if (output.identifier == identifier)
            return true;
    return false;
}

uint32_t NewIdentifier(LinkerHandle& handle)
{
    // Counting up before returning gives a value above everything noted or handed out so far: with
    // 7 as the largest, the next is 8.
    return ++handle.largestIdentifier;
}

void NoteIdentifier(LinkerHandle& handle, uint32_t identifier)
{
    handle.largestIdentifier = std::max(handle.largestIdentifier, identifier);
}

void Rename(LinkerHandle& handle, unsigned kind, uint32_t from, uint32_t to)
{
    // The kind is 1 for an input and 0 for an output, as LinkerPushAssembly records them.
    if (handle.context->rename)
        handle.context->rename(nullptr, kind, from, to);
}
} // namespace

int LinkerPushAssembly(LinkerHandle* handle, const void* data, size_t byteSize)
{
    if (int code = Enter(kOpLinkerPushAssembly))
        return code;
    if (!handle || !data)
        return kErrorArgument;
    // Parsed into a graph of its own, so a bad package leaves the handle as it was.
    Graph graph;
    if (!ParsePackage(static_cast<const char*>(data), byteSize, graph))
        return kErrorPackage;
    // Clashing identifiers are renamed, inputs first, in package order.
    std::map<uint32_t, uint32_t> renamed;
    std::vector<std::pair<unsigned, std::pair<uint32_t, uint32_t>>> reports;
    // The whole package is noted before anything is renamed, so a new identifier cannot meet one
    // that comes later in the package. If the handle holds input 5 and the package brings 5 and 9,
    // its 5 becomes 10.
    for (const GraphInput& input : graph.inputs)
        NoteIdentifier(*handle, input.identifier);
    for (const GraphOutput& output : graph.outputs)
        NoteIdentifier(*handle, output.identifier);
    // The check is against what earlier pushes and shuffles left in the handle; this package is
    // merged only after its renames.
    for (GraphInput& input : graph.inputs)
        if (LinkerIdentifierUsed(*handle, input.identifier))
        {
            uint32_t to = NewIdentifier(*handle);
            reports.push_back({1u, {input.identifier, to}});
            renamed[input.identifier] = to;
            input.identifier = to;
        }
    for (GraphOutput& output : graph.outputs)
    {
        if (LinkerIdentifierUsed(*handle, output.identifier))
        {
            uint32_t to = NewIdentifier(*handle);
            reports.push_back({0u, {output.identifier, to}});
            output.identifier = to;
        }
        // Done for renamed and unchanged outputs alike, since either may read a renamed input. The
        // inputs were finished first, so the map is complete by now. Output renames are not in it
        // because these terms refer to inputs.
        for (Formula& channel : output.channels)
            for (Term& term : channel.terms)
                if ((term.kind == Term::kInputValue || term.kind == Term::kImage) && renamed.count(term.input))
                    term.input = renamed[term.input];
    }
    handle->graph.inputs.insert(handle->graph.inputs.end(), graph.inputs.begin(), graph.inputs.end());
    handle->graph.outputs.insert(handle->graph.outputs.end(), graph.outputs.begin(), graph.outputs.end());
    // Reported after the merge, when the handle already answers to the new identifiers. Later
    // shuffles and fixed inputs must use those, so a caller has to follow these reports.
    for (const auto& report : reports)
        Rename(*handle, report.first, report.second.first, report.second.second);
    return kOk;
}

int LinkerShuffleOutput(LinkerHandle* handle, uint32_t* newIdentifier, uint32_t formatCode, int mipSetting,
                        uint32_t reserved, const ShuffleDescriptor* descriptor)
{
    if (int code = Enter(kOpLinkerShuffleOutput))
        return code;
    if (!handle || !newIdentifier || !descriptor)
        return kErrorArgument;
    GraphOutput shuffled;
    for (int p = 0; p < 4; ++p)
    {
        const ShuffleChannel& record = descriptor->channels[p];
        // Found by the identifier after any rename, among the pushed outputs only.
        const GraphOutput* source = handle->graph.FindOutput(record.sourceIdentifier);
        if (!source)
            return kErrorUnknownIdentifier;
        if (record.sourceChannel < 0 || record.sourceChannel > 3)
            return kErrorArgument;
        // The result takes its size from the source of the first channel, whatever sizes the other
        // three sources have.
        if (p == 0)
        {
            shuffled.log2Width = source->log2Width;
            shuffled.log2Height = source->log2Height;
        }
        // A copy, so the scaling below leaves the source output as it was for other shuffles.
        Formula formula = source->channels[record.sourceChannel];
        // The offset term is appended after the scaling and so is not scaled itself: with scale 2
        // and offset 0.1, a coefficient of 0.5 becomes 1 and a term with coefficient 0.1 follows.
        if (descriptor->flags & 1)
        {
            for (Term& term : formula.terms)
                term.coefficient *= record.scale;
            Term offset;
            offset.coefficient = record.offset;
            formula.terms.push_back(offset);
        }
        shuffled.channels[p] = formula;
    }
    // Taken only after all four channels have passed, so a failed shuffle uses up no identifier
    // and adds nothing to the handle.
    shuffled.identifier = NewIdentifier(*handle);
    shuffled.formatCode = formatCode;
    shuffled.mipSetting = std::max(0, mipSetting);
    handle->shuffled.push_back(shuffled);
    *newIdentifier = shuffled.identifier;
    return kOk;
}

int LinkerFixInput(LinkerHandle* handle, uint32_t identifier, const int32_t values[4])
{
    if (int code = Enter(kOpLinkerFixInput))
        return code;
    if (!handle || !values)
        return kErrorArgument;
    if (!handle->graph.FindInput(identifier))
        return kErrorUnknownIdentifier;
    // Four integers are read whatever the input's type, so the caller must supply all four. Fixing
    // the same input again replaces them.
    handle->fixed[identifier] = std::vector<int32_t>(values, values + 4);
    return kOk;
}

int LinkerSelectOutputs(LinkerHandle* handle, unsigned mode, uint32_t identifier)
{
    if (int code = Enter(kOpLinkerSelectOutputs))
        return code;
    if (!handle)
        return kErrorArgument;
    if (mode == kSelectClear)
    {
        handle->selected.clear();
        return kOk;
    }
    if (mode != kSelectOne)
        return kErrorArgument;
    // Only shuffled outputs count as known here; the identifier of a pushed output is refused.
    bool known = false;
    for (const GraphOutput& output : handle->shuffled)
        known = known || output.identifier == identifier;
    if (!known)
        return kErrorUnknownIdentifier;
    // Selecting an output twice keeps a single entry and still succeeds.
    if (std::find(handle->selected.begin(), handle->selected.end(), identifier) == handle->selected.end())
        handle->selected.push_back(identifier);
    return kOk;
}

int LinkerLink(LinkerHandle* handle, const void** data, size_t* byteSize)
{
    if (int code = Enter(kOpLinkerLink))
        return code;
    if (!handle || !data || !byteSize)
        return kErrorArgument;
    if (handle->selected.empty())
        return kErrorState;
    // Built as a separate graph, leaving the handle's own untouched, so the same handle can be
    // linked again with another selection or more fixed inputs.
    Graph linked;
    const GraphInput* fixedSize = nullptr;
    for (const GraphInput& input : handle->graph.inputs)
    {
        auto fixed = handle->fixed.find(input.identifier);
        // Inputs that are not fixed stay inputs of the linked graph. This includes "$outputsize",
        // which can then still be pushed on a handle at run time; once fixed it is written into
        // the outputs' sizes instead.
        if (fixed == handle->fixed.end())
            linked.inputs.push_back(input);
        else if (input.name == "$outputsize")
            fixedSize = &input;
    }
    // The outputs come out in the order their shuffles were made, not the order of selection.
    for (const GraphOutput& output : handle->shuffled)
    {
        if (std::find(handle->selected.begin(), handle->selected.end(), output.identifier) == handle->selected.end())
            continue;
        GraphOutput kept = output;
        if (fixedSize)
        {
            const std::vector<int32_t>& v = handle->fixed[fixedSize->identifier];
            // The same 0..12 range as in OutputSize: fixed values of 10 and 14 give 1024 by 4096.
            kept.log2Width = uint32_t(std::min(12, std::max(0, v[0])));
            kept.log2Height = uint32_t(std::min(12, std::max(0, v[1])));
        }
        for (Formula& channel : kept.channels)
            for (Term& term : channel.terms)
            {
                auto fixed = handle->fixed.find(term.input);
                // The kind has to be tested as well, because a constant's input number could
                // happen to equal a fixed identifier. Image terms are left as they are.
                if (term.kind == Term::kInputValue && fixed != handle->fixed.end())
                {
                    // The fixed value is folded into the coefficient: a coefficient of 2 on a
                    // component fixed at 3 becomes the constant 6. Input and component are cleared
                    // since a constant refers to neither.
                    term.coefficient *= float(fixed->second[size_t(term.component)]);
                    term.kind = Term::kConstant;
                    term.input = 0;
                    term.component = 0;
                }
            }
        linked.outputs.push_back(kept);
    }
    // The handle keeps the bytes, and the caller gets a pointer into them. They hold until the
    // next LinkerLink on this handle or its destruction, so they must be copied or used before
    // that.
    handle->linked = WriteLinked(linked);
    *data = handle->linked.data();
    *byteSize = handle->linked.size();
    return kOk;
}

int LinkerDestroyHandle(LinkerHandle* handle)
{
    // Destroyed even when a failure is injected, and the linked bytes go with it.
    int code = Enter(kOpLinkerDestroyHandle);
    delete handle;
    return code;
}

int LinkerDestroyContext(LinkerContext* context)
{
    // Freed in either case too. Linker handles keep a plain pointer to the context and read it
    // when reporting renames, so no package may be pushed to them after this.
    int code = Enter(kOpLinkerDestroyContext);
    delete context;
    return code;
}
} // namespace ProceduralKit
