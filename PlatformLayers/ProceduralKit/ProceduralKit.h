#pragma once

// The procedural-texture kit: a small deterministic generator of textures
// from packaged graphs, with the context, linker and engine operations the
// engine's procedural materials call, and nothing more. The package format
// and the pixel rules are in PackageFormat.md next to this file.
//
// Two halves:
// - the linker loads package assemblies into a linker handle, renames
//   identifiers that clash with ones already loaded (reported through the
//   linker context's callback slot 4), makes shuffled outputs, fixes inputs
//   to constants, selects outputs and links them into linked data;
// - the engine makes a handle from linked data on an engine context, takes
//   input values and output requests, and computes the requested outputs
//   synchronously, handing each one over through the context's callbacks
//   (slot 2 per computed output, slot 9 for image inputs, slot 3 when the
//   budget is exceeded, slots 5 and 6 for the memory it hands to the caller).
//
// Every operation returns 0 on success and a non-zero code otherwise; none
// throws. Every operation can be made to fail (InjectFailure) and every call
// is counted (CallCount), so tests can see what the engine asked for. The
// counters and injected failures are process-wide and atomic; a handle or
// context itself is used by one thread at a time (the caller's worker).
// Nothing here includes an engine header.

#include <cstddef>
#include <cstdint>

namespace ProceduralKit
{
struct Context;
struct Handle;
struct LinkerContext;
struct LinkerHandle;

// One computed output as handed to the caller. The pixel data holds every
// mip level, level 0 first, and is allocated through the context's slot-5
// routine (owned by the caller afterwards).
struct OutputRecord
{
    void* data;
    uint16_t width;
    uint16_t height;
    uint8_t pixelFormat;
    uint8_t channelOrder;
    uint8_t mipCount; // 0 = full chain down to 1 x 1
    uint8_t reserved;
};
// Designed as 12 bytes around a 4-byte pointer; widened to 16 by the 8-byte one.
static_assert(sizeof(OutputRecord) == 16, "output record widened for 8-byte pointers");

// The request of an image input: the kit fills the requested fields (width,
// height, format, mips) and calls slot 9; the caller answers with the data
// pointer and the delivered fields.
struct ImageRequest
{
    void* data;
    uint16_t width;
    uint16_t height;
    uint8_t pixelFormat;
    uint8_t channelOrder;
    uint8_t mipCount;
    uint8_t reserved0;
    uint32_t requestedWidth;
    uint32_t requestedHeight;
    uint8_t requestedPixelFormat;
    uint8_t requestedMipCount;
    uint8_t reserved1[2];
};
// Designed as 24 bytes around a 4-byte pointer; widened to 32 by the 8-byte one.
static_assert(sizeof(ImageRequest) == 32, "image request widened for 8-byte pointers");

// The hardware resources of a handle: 88 bytes, processor bytes at 4-35
// (9 = usable, 1 = not), memory budget at 68-71 (0 = no limit).
struct HardResources
{
    uint8_t bytes[88];
};

struct InputDescription
{
    uint32_t identifier;
    uint32_t type;
    uint32_t index;
};

struct OutputDescription
{
    uint32_t identifier;
    uint32_t pixelFormat;
    uint32_t log2Width;
    uint32_t log2Height;
};

// The channel records of a shuffled output (68 bytes), for destination
// positions 0-3.
struct ShuffleChannel
{
    uint32_t sourceIdentifier;
    int32_t sourceChannel;
    float scale;
    float offset;
};
struct ShuffleDescriptor
{
    ShuffleChannel channels[4];
    uint32_t flags; // 1: each channel is source * scale + offset
};
static_assert(sizeof(ShuffleDescriptor) == 68, "shuffle descriptor is 68 bytes");

// Pixel format codes of outputs and image requests.
enum : uint32_t
{
    kFormatRGBA8 = 0,
    kFormatDXT1 = 1,
    kFormatRGB8 = 8,
    kFormatAlpha8 = 12,
    kFormatRGBA16 = 16,
    kFormatDXT5 = 17,
    kFormatRGB16 = 24,
};

// Callback slots of an engine context, and their routines.
enum : unsigned
{
    kSlotOutputComputed = 2,
    kSlotBudgetExceeded = 3,
    kSlotMalloc = 5,
    kSlotFree = 6,
    kSlotInputImage = 9,
    kSlotUnused10 = 10,
};
typedef void (*OutputComputedRoutine)(Handle* handle, unsigned outputIndex, void* userValue);
typedef void (*BudgetExceededRoutine)(Handle* handle, unsigned neededBytes);
typedef void* (*MallocRoutine)(size_t size, size_t alignment);
typedef void (*FreeRoutine)(void* pointer);
typedef void (*InputImageRoutine)(Handle* handle, void* userValue, unsigned inputIndex, void* unused,
                                  ImageRequest* request);
typedef void (*Unused10Routine)(void*, void*, void*, void*);
typedef void (*AnyRoutine)();

// The linker's rename callback (slot 4): kind 0 output, 1 input.
enum : unsigned
{
    kLinkerSlotRename = 4
};
typedef void (*RenameRoutine)(void* ignored, unsigned kind, uint32_t oldIdentifier, uint32_t newIdentifier);

// Push options.
enum : unsigned
{
    kPushValue = 0,
    kPushOutputsRequest = 2,
    kPushHint = 2048,
    kPushOutputsHint = 2050,
};
// Select modes.
enum : unsigned
{
    kSelectOne = 1,
    kSelectClear = 2,
};

// Result codes.
enum : int
{
    kOk = 0,
    kErrorArgument = 1,
    kErrorPackage = 2,
    kErrorUnknownIdentifier = 3,
    kErrorState = 4,
    kErrorMemory = 5,
    kErrorVersion = 6,
};

// Components of an input type: 0 and 4 one, 1 and 8 two, 2 and 9 three,
// 3 and 10 four, every other type (5, the image, included) none.
int InputComponentCount(uint32_t type);

// ---- engine context and handles ----
int CreateContext(Context** context, void* owner, uint32_t version, uint32_t reserved);
int SetCallback(Context* context, unsigned slot, AnyRoutine routine);
int ReleaseContext(Context* context);
int HandleInit(Handle** handle, Context* context, const void* linkedData, size_t byteSize, uint32_t reserved);
int ReleaseHandle(Handle* handle);
int GetInputDescription(Handle* handle, unsigned index, InputDescription* description);
int GetOutputDescription(Handle* handle, unsigned index, OutputDescription* description);
int SetHardResources(Handle* handle, uint32_t reserved, const HardResources* resources, void* reserved2,
                     uint32_t reserved3);
// options kPushValue or kPushHint; value: 4 floats (types 0-3), 4 int32
// (types 4, 8-10), an ImageRequest* (type 5), or null for hints.
int PushInput(Handle* handle, unsigned options, unsigned index, unsigned type, const void* value, uint32_t reserved);
int PushOutputs(Handle* handle, unsigned options, const uint32_t* identifiers, unsigned count, uint32_t reserved);
int Compute(Handle* handle, uint32_t reserved);
int Flush(Handle* handle);
// mode 2; the data of one output computed by the last Compute.
int GetOutputData(Handle* handle, unsigned mode, uint32_t identifier, unsigned count, OutputRecord* record);
// The handle's last hardware resources (for tests and tools).
const HardResources* GetHardResources(const Handle* handle);

// ---- linker ----
int LinkerCreateContext(LinkerContext** context, uint32_t version, uint32_t option);
int LinkerSetCallback(LinkerContext* context, unsigned slot, AnyRoutine routine);
int LinkerCreateHandle(LinkerHandle** handle, LinkerContext* context);
int LinkerPushAssembly(LinkerHandle* handle, const void* data, size_t byteSize);
int LinkerShuffleOutput(LinkerHandle* handle, uint32_t* newIdentifier, uint32_t formatCode, int mipSetting,
                        uint32_t reserved, const ShuffleDescriptor* descriptor);
int LinkerFixInput(LinkerHandle* handle, uint32_t identifier, const int32_t values[4]);
int LinkerSelectOutputs(LinkerHandle* handle, unsigned mode, uint32_t identifier);
// The data stays valid until the handle is destroyed.
int LinkerLink(LinkerHandle* handle, const void** data, size_t* byteSize);
int LinkerDestroyHandle(LinkerHandle* handle);
int LinkerDestroyContext(LinkerContext* context);

// ---- call counts and injected failures ----
enum Operation
{
    kOpCreateContext,
    kOpSetCallback,
    kOpReleaseContext,
    kOpHandleInit,
    kOpReleaseHandle,
    kOpGetInputDescription,
    kOpGetOutputDescription,
    kOpSetHardResources,
    kOpPushInput,
    kOpPushOutputs,
    kOpCompute,
    kOpFlush,
    kOpGetOutputData,
    kOpLinkerCreateContext,
    kOpLinkerSetCallback,
    kOpLinkerCreateHandle,
    kOpLinkerPushAssembly,
    kOpLinkerShuffleOutput,
    kOpLinkerFixInput,
    kOpLinkerSelectOutputs,
    kOpLinkerLink,
    kOpLinkerDestroyHandle,
    kOpLinkerDestroyContext,
    kOperationCount
};
int CallCount(Operation operation);
// The number of outputs computed by every Compute so far.
int ComputedOutputCount();
void ResetCounters();
// The operation answers code for `times` calls after skipping `skip` calls
// (times -1: every call from then on). Injected failures do nothing else,
// except that a failed release or destroy still frees its object.
void InjectFailure(Operation operation, int code, int skip = 0, int times = 1);
void ClearFailures();
// Called at the start of every operation, before its failure check, on the
// calling thread (null: none). Tests hold a computation open with it.
typedef void (*CallObserver)(Operation operation);
void SetCallObserver(CallObserver observer);
} // namespace ProceduralKit
