/*
 * Runs recorded graphics commands against the API device. Start makes the device and may give it a
 * thread whose loop runs one command at a time; CallDisplayList drives the same dispatcher on the
 * calling thread until a list is finished. RunCommand reads an id, RunCommandBody reads the
 * payload and calls the device, and ids of the larger groups go on to the VBO, surface, texture,
 * compute and frame methods. The bytes come from m_CurrentReader, which is the main ring at depth
 * 0 and the innermost display list above it. Payloads have no length of their own, so a case must
 * read exactly what was written for it, in the same order, even when it then has nothing to do.
 * Results travel back through semaphores, the fence counter, the shared statistics and the records
 * or pointers named in the commands.
 */
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"

// Release policy: the bytes read from the main stream go back to the writer
// after the commands that the table marks for it, before a payload is read
// in place, per piece of a streamed block, and whenever an eighth of the
// ring has been read without a release (see the client for why).

#include <algorithm>
#include <atomic>
#include <cstring>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Threads/FrameTrace.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/Threaded/GfxCommands.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClientRecords.h"
#include "Runtime/GfxDevice/Threaded/GfxDisplayList.h"
#include "Runtime/GfxDevice/Threaded/ThreadedVBO.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"

namespace
{
// Id of the last command whose body has finished. It is file-wide, not per worker, and atomic
// because GetLastCommand may be called from a thread other than the one running commands.
std::atomic<int> s_LastCommand{0};

// Rounds a byte count up to the stream's 4-byte steps: 5 becomes 8, 8 stays 8 and 0 stays 0.
unsigned AlignTo4(unsigned value)
{
    return (value + 3u) & ~3u;
}

// Gives the API buffer inside a client's box, or null when there is no box or its creating command
// has stored nothing. The acquire load pairs with the release store in the CreateVBO command, so a
// thread that sees the pointer also sees the finished object.
VBO* BoxedVBO(const void* box)
{
    return box ? static_cast<const VBOHandleBox*>(box)->vbo.load(std::memory_order_acquire) : nullptr;
}

// Casts a payload pointer back to its surface record. The const is dropped because the creating
// commands write the API surface into the record.
ClientDeviceRenderSurface* Surface(const void* record)
{
    return static_cast<ClientDeviceRenderSurface*>(const_cast<void*>(record));
}


// Logs an id that no switch took. s_LastCommand is stored after a body returns, so during the
// failing command it still names the one before: if 12 ran and then 900 is unknown, the text shows
// 900 with last command 12.
void ReportUnhandled(int id)
{
    ErrorString(Format("Gfx command not handled: %d (Last command: %d)", id, s_LastCommand.load()));
}
} // namespace

int GfxDeviceWorker::GetLastCommand()
{
    return s_LastCommand.load(std::memory_order_relaxed);
}

// The ring is borrowed: the destructor does not free it, so it must outlive the worker. The depth
// limit is clamped to kMaxDisplayListDepth because it guards the indexes into the list and reader
// stacks; a limit of 0 or less means that no list is played.
GfxDeviceWorker::GfxDeviceWorker(int maxDepth, CommandRingBuffer* mainStream)
    : m_MainStream(mainStream), m_CurrentReader(mainStream),
      m_MaxDepth(std::clamp(maxDepth, 0, int(kMaxDisplayListDepth))), m_TempBuffer(kMemGfxThread)
{
}

// The order matters. The thread must have ended before the list stack is touched, and the lists
// still open are popped so that their references are given back. The device goes last.
GfxDeviceWorker::~GfxDeviceWorker()
{
    Stop();
    while (m_Depth > 0)
        PopDisplayList();
    if (GfxDevice* doomed = m_RealDevice)
    {
        // Both pointers to the device are cleared before it is deleted, so code reached from its
        // destructor does not find a half-destroyed device through them.
        m_RealDevice = nullptr;
        SetRealGfxDevice(nullptr);
        KAVIO_DELETE(doomed, kMemGfxDevice);
    }
}

// Waits for the thread to leave its loop, which happens once the Quit command has set m_Quit. This
// method does not send that command: it must already be in the stream, or the wait does not end. A
// second call finds m_Threaded false and returns at once.
void GfxDeviceWorker::Stop()
{
    if (m_Threaded)
        m_Thread.WaitForExit();
    m_Threaded = false;
}

// Makes the API device and, if asked, the thread that will own its context. Returns null when no
// device could be made, and then neither the global device nor a thread is set up. The returned
// pointer stays owned by the worker, whose destructor deletes it. With Direct3D 11 the extra
// present signal lets one WaitForPresent return before a Present command has raised a signal.
GfxDevice* GfxDeviceWorker::Start(int renderer, bool threaded, bool referenceRasterizer)
{
    m_RealDevice = MakeRealGfxDevice(renderer, referenceRasterizer);
    if (!m_RealDevice)
        return nullptr;
    SetRealGfxDevice(m_RealDevice);
    if (!threaded)
        return m_RealDevice;
    // Set before the thread starts, because the commands it runs read this flag to decide whether
    // to release ring space.
    m_Threaded = true;
    m_Thread.SetName("KavioGfxDeviceWorker");
    // The calling thread must give up the context before the new thread runs, since the first
    // thing ThreadMain does is acquire it.
    m_RealDevice->ReleaseContextOwnership();
    m_Thread.Run(&GfxDeviceWorker::ThreadMain, this);
    m_Thread.SetPriority(kNormalPriority);
    // Direct3D 11 may run two frames ahead.
    if (renderer == kGfxRendererD3D11)
        SignalPresent();
    return m_RealDevice;
}

// Body of the render thread; data is the worker that Start passed. Ownership, the thread mark and
// the active context are set up before the first command, because the commands call the device
// directly. The quit flag is tested between commands, so the one that sets it still completes its
// reply and release steps. A display list met here is only pushed, and the next turns of this loop
// play it.
void* GfxDeviceWorker::ThreadMain(void* data)
{
    GfxDeviceWorker& worker = *static_cast<GfxDeviceWorker*>(data);
    worker.m_RealDevice->AcquireContextOwnership();
    SetGfxDeviceThread();
    if (worker.m_RealDevice->IsThreadable())
        static_cast<GfxThreadableDevice*>(worker.m_RealDevice)->ActivateContextOnThisThread(true);
    while (!worker.m_Quit.load(std::memory_order_acquire))
        worker.RunCommand();
    return nullptr;
}

// The protocol.

void GfxDeviceWorker::WaitForReply()
{
    // The span makes the time blocked here show up in the frame trace.
    FrameTraceSpan trace(kFrameTraceWaitReply);
    m_ReplySemaphore.WaitForSignal();
}

// Raises one count for one WaitForReply. RunCommand calls it after a command marked for waiting,
// WriteReplyData once per slot, so the waiting side must wait exactly as many times.
void GfxDeviceWorker::SignalReply()
{
    m_ReplySemaphore.Signal();
}

// Holds the caller back until a present signal is available. Signals are counted, so one raised
// before this call is not lost and lets it return at once.
void GfxDeviceWorker::WaitForPresent()
{
    FrameTraceSpan trace(kFrameTraceWaitPresent);
    m_PresentSemaphore.WaitForSignal();
}

void GfxDeviceWorker::SignalPresent()
{
    m_PresentSemaphore.Signal();
}

// Returns once the fence counter has reached the given value, polling with short sleeps, so
// several threads can wait for the same fence without using up a signal. The signed difference
// keeps the test right when the counter wraps: for fence 2 and counter 0xFFFFFFFF the difference
// is 3 and the wait goes on, while for fence 5 and counter 6 it is -1 and the wait ends.
void GfxDeviceWorker::WaitOnCPUFence(uint32_t fence)
{
    while (int32_t(fence - uint32_t(m_CPUFence.load(std::memory_order_acquire))) > 0)
        Thread::Sleep(0.001);
}

// Compares with the latest presented frame alone. Once frame 8 has been presented, asking about
// frame 7 gives false, so this is a question about the newest frame and not about history.
bool GfxDeviceWorker::DidPresentFrame(int frameID) const
{
    return m_LastPresentedFrame.load(std::memory_order_acquire) == frameID;
}

// Copies the snapshot that the last SyncFrameStats command published, not the device's running
// values. The lock keeps the copy from mixing two snapshots.
void GfxDeviceWorker::GetLastFrameStats(GfxDeviceStats& outStats)
{
    Mutex::AutoLock lock(m_StatsLock);
    outStats = m_SharedStats;
}

// Payload access.

template <class T> T GfxDeviceWorker::Read()
{
    // Counts what is taken from the stream in 4-byte steps, so a 32-bit value adds 4 and a 64-bit
    // pointer adds 8. Reads from a display list are counted too; the number only decides when to
    // release, so that can merely bring a release forward.
    m_Unreleased += AlignTo4(sizeof(T));
    return m_CurrentReader->ReadValueType<T>();
}

// Gives a pointer to a payload block without copying it where possible. The pointer holds until
// the next release of the stream or the next use of m_TempBuffer, so a caller that needs two
// blocks at once must copy the first. The half-ring limit has to match the writer's choice: with a
// 1024 KB ring, 512 KB is still read in place and anything larger arrives in pieces.
const void* GfxDeviceWorker::GetReadDataPointer(unsigned size)
{
    // The writer streams a block larger than half the ring (never into a
    // list): it arrives piece by piece in the temporary buffer.
    if (m_Depth == 0 && size > m_MainStream->GetSize() / 2)
    {
        m_TempBuffer.resize_uninitialized(size);
        ReadStreamingData(m_TempBuffer.data(), size);
        return m_TempBuffer.data();
    }
    if (m_Depth == 0)
    {
        // Earlier bytes are handed back before the block is fetched, so the writer has as much of
        // the ring as possible to place it in. Only bytes already read are released, not the block
        // about to be returned.
        m_MainStream->ReadReleaseData();
        m_Unreleased = 0;
    }
    m_Unreleased += AlignTo4(size);
    return m_CurrentReader->GetReadDataPointer(AlignTo4(size), 4);
}

// Reads a block that the writer sent in pieces of kGfxStreamChunkSize. A command must use this
// exactly where the writer streams, and GetReadDataPointer where it does not. On the main stream
// the pieces are released as they are read, so nothing is left to count; a list's bytes are not
// released.
void GfxDeviceWorker::ReadStreamingData(void* destination, unsigned size)
{
    m_CurrentReader->ReadStreamingData(destination, size, 4, kGfxStreamChunkSize);
    if (m_Depth == 0)
        m_Unreleased = 0;
}

// Sends data back through the ring itself. The writer has reserved slots of a 4-byte length
// followed by capacity bytes, and this side fills them one at a time, signalling after each. With
// a capacity of 64, a reply of 150 bytes travels as 64, 64 and 22, and one of 128 bytes as 64, 64
// and 0. The capacity must be positive, since a slot shorter than it is what ends the loop.
void GfxDeviceWorker::WriteReplyData(const void* data, int size)
{
    const int capacity = Read<int32_t>();
    const uint8_t* source = static_cast<const uint8_t*>(data);
    int offset = 0;
    for (;;)
    {
        // Taken from the reader directly, not through the member GetReadDataPointer, because the
        // slot must stay unreleased until it has been filled.
        uint8_t* slot = static_cast<uint8_t*>(
            const_cast<void*>(m_CurrentReader->GetReadDataPointer(AlignTo4(unsigned(capacity) + 4u), 4)));
        if (!slot)
            return;
        // The clamp gives 0 once offset has reached size, which produces the empty closing slot.
        const int n = std::clamp(size - offset, 0, capacity);
        std::memcpy(slot + 4, source + offset, size_t(n));
        std::atomic_thread_fence(std::memory_order_seq_cst);
        // The length is stored after the bytes and with release order, so whoever reads the length
        // with acquire order also sees the data it counts.
        std::atomic_ref<int32_t>(*reinterpret_cast<int32_t*>(slot)).store(n, std::memory_order_release);
        // The slot is released before the signal, so the thread that wakes finds the reader
        // already past it.
        m_CurrentReader->ReadReleaseData();
        m_Unreleased = 0;
        SignalReply();
        offset += n;
        // A slot shorter than the capacity ends the reply (a reply of an
        // exact multiple of it ends with an empty slot).
        if (n < capacity)
            return;
    }
}

// Hands read bytes back after a command from the main stream. The byte limit covers long runs of
// commands without the release flag: with a 1024 KB ring, more than 128 KB of them forces a
// release, so the writer does not run out of room while the reader is keeping up. Without a thread
// there is no writer waiting for the space.
void GfxDeviceWorker::ReleaseIfDue(int id)
{
    if (!m_Threaded)
        return;
    if ((GetGfxCommandFlags(id) & kGfxCmdFlagRelease) || m_Unreleased > m_MainStream->GetSize() / 8)
    {
        m_MainStream->ReadReleaseData();
        m_Unreleased = 0;
    }
}

// Display lists.

void GfxDeviceWorker::PushDisplayList(GfxClientDisplayList* list)
{
    // Deeper nesting than the reader stack holds is not played.
    if (m_Depth >= m_MaxDepth)
    {
        list->Release();
        return;
    }
    // The slot index is the depth before the increment, so the list at depth 1 sits in slot 0 and
    // PopDisplayList decrements before it looks up its slot.
    m_Lists[m_Depth] = list;
    m_ListReaders[m_Depth].CreateReadOnly(list->GetData(), unsigned(list->GetSize()));
    m_CurrentReader = &m_ListReaders[m_Depth];
    ++m_Depth;
}

// Ends the innermost list and returns reading to the stream that started it: the next outer list,
// or the ring when the depth reaches 0. That stream's reader kept its position, so the command
// after the list comes next. Does nothing at depth 0.
void GfxDeviceWorker::PopDisplayList()
{
    if (m_Depth == 0)
        return;
    --m_Depth;
    GfxClientDisplayList* list = m_Lists[m_Depth];
    m_Lists[m_Depth] = nullptr;
    m_ListReaders[m_Depth].Destroy();
    m_CurrentReader = m_Depth == 0 ? m_MainStream : &m_ListReaders[m_Depth - 1];
    // Released last, after the reader over its bytes is gone, because this may be the final
    // reference.
    list->Release();
}

// Plays a list to its end before returning. AddRef balances the release at the list's end, so the
// caller keeps its own reference. Nested lists raise the depth further and are finished as well,
// since the loop runs until the depth is back where it was. If the list is refused for its depth,
// the depth has not changed and the loop does not start.
void GfxDeviceWorker::CallDisplayList(GfxClientDisplayList* list)
{
    list->AddRef();
    const int depth = m_Depth;
    PushDisplayList(list);
    while (m_Depth > depth)
        RunCommand();
}

// The dispatcher.

void GfxDeviceWorker::RunCommand()
{
    // Noted before the body runs, because the body can change the depth: a DisplayList command
    // starts at 0 and ends at 1, and a list's end goes the other way. Replies and releases belong
    // to commands that came from the ring.
    const bool fromMain = m_Depth == 0;
    const int id = Read<int32_t>();
    RunCommandBody(id);
    s_LastCommand.store(id, std::memory_order_relaxed);
    if (!fromMain)
        return;
    // Signalled after the body, so results the command wrote through payload pointers are complete
    // when the waiting thread goes on.
    if (GetGfxCommandFlags(id) & kGfxCmdFlagWait)
        SignalReply();
    ReleaseIfDue(id);
}

// Runs one command whose id has been read already. Ids not found in this switch are sorted into
// groups by ranges of the enum, so the enum's order is part of the protocol: a new id must lie
// inside its group's range and have a case in that group's method, or it ends in ReportUnhandled.
// Payload structures are copied out by Read and stay valid after a release; pointers into the
// stream do not.
void GfxDeviceWorker::RunCommandBody(int id)
{
    GfxDevice& real = *m_RealDevice;
    switch (id)
    {
    case kGfxCmd_InvalidateState: return real.InvalidateState();
    case kGfxCmd_SetMaxQueuedFrames: return real.SetMaxQueuedFrames(Read<int32_t>());
    case kGfxCmd_Clear:
    {
        const GfxCmdClear c = Read<GfxCmdClear>();
        return real.Clear(c.clearFlags, c.color, c.depth, c.stencil);
    }
    // Booleans travel as 32-bit integers, here and in the other switches, which keeps the stream
    // on its 4-byte steps.
    case kGfxCmd_SetRevertBackfacing: return real.SetRevertBackfacing(Read<int32_t>() != 0);
    case kGfxCmd_SetProjectionFlipped: return real.SetProjectionFlipped(Read<int32_t>() != 0);
    case kGfxCmd_CreateBlendState:
    {
        auto* record = static_cast<ClientDeviceBlendState*>(Read<void*>());
        // The record is filled here, in stream order, so a later SetBlendState command that names
        // it finds apiState set. The other three state kinds work the same way.
        record->apiState = real.CreateBlendState(record->sourceState);
        return;
    }
    case kGfxCmd_CreateDepthState:
    {
        auto* record = static_cast<ClientDeviceDepthState*>(Read<void*>());
        record->apiState = real.CreateDepthState(record->sourceState);
        return;
    }
    case kGfxCmd_CreateStencilState:
    {
        auto* record = static_cast<ClientDeviceStencilState*>(Read<void*>());
        record->apiState = real.CreateStencilState(record->sourceState);
        return;
    }
    case kGfxCmd_CreateRasterState:
    {
        auto* record = static_cast<ClientDeviceRasterState*>(Read<void*>());
        record->apiState = real.CreateRasterState(record->sourceState);
        return;
    }
    case kGfxCmd_SetBlendState:
    {
        auto* record = static_cast<const ClientDeviceBlendState*>(Read<void*>());
        // Read before the record is tested, since the value is in the stream whether or not there
        // is a record. A null record passes a null state to the device.
        const float alphaRef = Read<float>();
        return real.SetBlendState(record ? record->apiState : nullptr, alphaRef);
    }
    case kGfxCmd_SetDepthState:
    {
        auto* record = static_cast<const ClientDeviceDepthState*>(Read<void*>());
        return real.SetDepthState(record ? record->apiState : nullptr);
    }
    case kGfxCmd_SetStencilState:
    {
        auto* record = static_cast<const ClientDeviceStencilState*>(Read<void*>());
        const int stencilRef = Read<int32_t>();
        return real.SetStencilState(record ? record->apiState : nullptr, stencilRef);
    }
    case kGfxCmd_SetRasterState:
    {
        auto* record = static_cast<const ClientDeviceRasterState*>(Read<void*>());
        return real.SetRasterState(record ? record->apiState : nullptr);
    }
    case kGfxCmd_SetSRGBWrite: return real.SetSRGBWrite(Read<int32_t>() != 0);
    case kGfxCmd_SetWireframe: return real.SetWireframe(Read<int32_t>() != 0);
    case kGfxCmd_SetWorldMatrix: return real.SetWorldMatrix(Read<Matrix4x4f>().m_Data);
    case kGfxCmd_SetViewMatrix: return real.SetViewMatrix(Read<Matrix4x4f>().m_Data);
    case kGfxCmd_SetProjectionMatrix: return real.SetProjectionMatrix(Read<Matrix4x4f>());
    case kGfxCmd_SetScaleVector: return real.SetScaleVector(Read<float>());
    case kGfxCmd_SetNormalizationAndFlip:
    {
        const GfxCmdNormalizationAndFlip c = Read<GfxCmdNormalizationAndFlip>();
        return real.SetNormalizationAndFlip(c.normalization, c.flip != 0);
    }
    case kGfxCmd_SetFFLighting:
    {
        const GfxCmdFFLighting c = Read<GfxCmdFFLighting>();
        return real.SetFFLighting(c.on != 0, c.separateSpecular != 0, c.colorMaterial);
    }
    case kGfxCmd_SetMaterial:
    {
        const GfxCmdMaterial c = Read<GfxCmdMaterial>();
        return real.SetMaterial(c.ambient, c.diffuse, c.specular, c.emission, c.shininess);
    }
    case kGfxCmd_SetColor:
    {
        const GfxCmdVector4 c = Read<GfxCmdVector4>();
        const float color[4] = {c.x, c.y, c.z, c.w};
        return real.SetColor(color);
    }
    case kGfxCmd_SetViewport:
    {
        const GfxCmdRect r = Read<GfxCmdRect>();
        return real.SetViewport(r.x, r.y, r.width, r.height);
    }
    case kGfxCmd_SetScissorRect:
    {
        const GfxCmdRect r = Read<GfxCmdRect>();
        return real.SetScissorRect(r.x, r.y, r.width, r.height);
    }
    case kGfxCmd_DisableScissor: return real.DisableScissor();
    case kGfxCmd_CreateTextureCombiners:
    {
        auto* record = static_cast<ClientTextureCombiners*>(Read<void*>());
        const GfxCmdCombinerOptions c = Read<GfxCmdCombinerOptions>();
        if (!record)
            return;
        // The sheet of the creation stays on the main thread: the API device
        // makes the combiner from the stages alone.
        record->apiCombiner = real.CreateTextureCombiners(c.count, record->stages.data(), nullptr,
                                                          c.hasVertexColorOrLighting != 0, c.usesAddSpecular != 0)
                                  .object;
        return;
    }
    case kGfxCmd_SetTextureCombiners:
    {
        auto* record = static_cast<const ClientTextureCombiners*>(Read<void*>());
        // The number of stages is not in the payload but comes from the record, so the writer must
        // have sent blocks for exactly that many. Without a record both blocks are taken as empty.
        const unsigned count = record ? unsigned(record->count) : 0u;
        const unsigned bindingBytes = count * unsigned(GpuProgramParameters::kTextureValueSize);
        const unsigned colorBytes = count * unsigned(sizeof(Vector4f));
        // Both blocks are counted by hand and fetched from the reader directly. The member
        // GetReadDataPointer could release the bindings while fetching the colours, and the
        // bindings are used in place below.
        m_Unreleased += bindingBytes + colorBytes;
        const void* bindings = m_CurrentReader->GetReadDataPointer(bindingBytes, 4);
        const void* colors = m_CurrentReader->GetReadDataPointer(colorBytes, 4);
        // Tested after both blocks have been consumed, so a combiner that could not be made leaves
        // the stream at the next command.
        if (!record || !record->apiCombiner || !real.IsThreadable())
            return;
        // The colours are copied out of the stream to an aligned array.
        dynamic_array<Vector4f> stageColors(kMemTempAlloc);
        stageColors.resize_uninitialized(count);
        if (colors && count)
            std::memcpy(stageColors.data(), colors, colorBytes);
        static_cast<GfxThreadableDevice&>(real).SetTextureCombinersOnRenderThread(record->apiCombiner, bindings,
                                                                                  stageColors.data());
        return;
    }
    case kGfxCmd_DeleteTextureCombiners:
    {
        auto* record = static_cast<ClientTextureCombiners*>(Read<void*>());
        if (!record)
            return;
        TextureCombinersHandle api(record->apiCombiner);
        // The API combiner is null when making it failed; the record still has to be freed.
        if (api.IsValid())
            real.DeleteTextureCombiners(api);
        // Freed here and not by the sender, because earlier commands in the stream may name the
        // record and have run by now. The memory label must be the one it was allocated with.
        KAVIO_DELETE(record, kMemGfxThread);
        return;
    }
    case kGfxCmd_SetTexture:
    {
        const GfxCmdSetTexture c = Read<GfxCmdSetTexture>();
        return real.SetTexture(c.shaderType, c.unit, c.samplerSlot, TextureID(c.texture), c.dimension, c.mipBias);
    }
    case kGfxCmd_SetTextureParams:
    {
        const GfxCmdTextureParams c = Read<GfxCmdTextureParams>();
        return real.SetTextureParams(TextureID(c.texture), c.dimension, c.filter, c.wrap, c.anisoLevel,
                                     c.hasMipMap != 0, c.colorSpace);
    }
    case kGfxCmd_SetTextureTransform:
    {
        const GfxCmdTextureTransform c = Read<GfxCmdTextureTransform>();
        return real.SetTextureTransform(c.unit, c.dimension, c.texGen, c.identity != 0, c.matrix);
    }
    case kGfxCmd_SetTextureName:
    {
        const GfxCmdTextureName c = Read<GfxCmdTextureName>();
        const unsigned length = unsigned(std::max(c.length, 0));
        // The name is sent with alignment 1, so its length is counted without rounding.
        m_Unreleased += length;
        const char* name = static_cast<const char*>(m_CurrentReader->GetReadDataPointer(length, 1));
        if (!name || length == 0)
            return real.SetTextureName(TextureID(c.texture), "");
        // The bytes in the stream need not end with a zero. strnlen stops at the first zero or at
        // length, and the string adds the terminator that SetTextureName needs: five bytes without
        // a zero become a text of five characters.
        const std::string text(name, strnlen(name, length));
        return real.SetTextureName(TextureID(c.texture), text.c_str());
    }
    case kGfxCmd_SetMaterialProperties:
    {
        // The records are copied out before the values are read: the second
        // read may release the bytes of the first.
        const GfxCmdMaterialProperties c = Read<GfxCmdMaterialProperties>();
        // Negative counts are taken as 0, so they cannot turn into huge sizes in the conversion.
        const size_t recordCount = size_t(std::max(c.recordCount, 0));
        const size_t valueCount = size_t(std::max(c.valueCount, 0));
        dynamic_array<MaterialPropertyBlockRecord> records(kMemGfxThread);
        records.resize_uninitialized(recordCount);
        // The copy is also needed when both blocks are larger than half the ring, because both
        // then arrive in m_TempBuffer and the second overwrites the first.
        const void* data = GetReadDataPointer(unsigned(recordCount * sizeof(MaterialPropertyBlockRecord)));
        if (data && recordCount > 0)
            std::memcpy(records.data(), data, recordCount * sizeof(MaterialPropertyBlockRecord));
        // The values are used where they lie. No other read follows before the device call, so the
        // pointer holds for as long as the block is in use.
        const void* values = GetReadDataPointer(unsigned(valueCount * sizeof(float)));
        MaterialPropertyBlock block(records.data(), recordCount, static_cast<float*>(const_cast<void*>(values)),
                                    values ? valueCount : 0);
        return real.SetMaterialProperties(block);
    }
    case kGfxCmd_CreateGpuProgram:
    {
        const GfxCmdCreateGpuProgram c = Read<GfxCmdCreateGpuProgram>();
        // A null source becomes an empty text. The result and the output are reached through
        // pointers in the command, so the sender must keep both alive until this has run.
        const std::string source(c.source ? c.source : "");
        *c.result = real.CreateGpuProgram(source.c_str(), *c.output);
        return;
    }
    case kGfxCmd_SetShadersMainThread:
    {
        const GfxCmdSetShaders c = Read<GfxCmdSetShaders>();
        GpuProgram* programs[kShaderTypeCount];
        const GpuProgramParameters* params[kShaderTypeCount];
        // A stage without a parameter buffer keeps a null entry. The buffers that do exist follow
        // the command in stage order.
        const uint8_t* buffers[kShaderTypeCount] = {};
        for (int stage = 0; stage < kShaderTypeCount; ++stage)
        {
            programs[stage] = c.programs[stage];
            params[stage] = c.params[stage];
            if (c.sizes[stage] <= 0)
                continue;
            // Fetched directly from the reader, because several stages' buffers must be valid
            // together. A release while fetching the second stage would give back the first
            // stage's bytes before the device has used them.
            m_Unreleased += unsigned(c.sizes[stage]);
            buffers[stage] =
                static_cast<const uint8_t*>(m_CurrentReader->GetReadDataPointer(unsigned(c.sizes[stage]), 1));
        }
        // The test comes after the loop so that the buffers are consumed for a device that cannot
        // take them as well.
        if (real.IsThreadable())
            static_cast<GfxThreadableDevice&>(real).SetShadersOnRenderThread(programs, params, buffers);
        return;
    }
    case kGfxCmd_PrepareGpuProgramFogVariant:
    {
        const GfxCmdFogVariant c = Read<GfxCmdFogVariant>();
        if (real.IsThreadable())
            static_cast<GfxThreadableDevice&>(real).PrepareGpuProgramFogVariant(c.slot, FogMode(c.fogMode));
        return;
    }
    case kGfxCmd_ForgetGpuProgram: return real.ForgetGpuProgram(static_cast<GpuProgram*>(Read<void*>()));
    case kGfxCmd_RegisterConstantBuffer:
    {
        // The name is read in a statement of its own: two Read calls in one argument list would
        // run in an unspecified order and could swap the values.
        const int name = Read<int32_t>();
        return real.RegisterConstantBuffer(name, Read<int32_t>());
    }
    case kGfxCmd_DisableLights: return real.DisableLights(Read<int32_t>());
    case kGfxCmd_SetLight:
    {
        const int index = Read<int32_t>();
        return real.SetLight(index, Read<GfxVertexLight>());
    }
    case kGfxCmd_SetAmbient:
    {
        const GfxCmdVector4 c = Read<GfxCmdVector4>();
        const float ambient[4] = {c.x, c.y, c.z, c.w};
        return real.SetAmbient(ambient);
    }
    case kGfxCmd_EnableFog: return real.EnableFog(Read<GfxFogParams>());
    case kGfxCmd_DisableFog: return real.DisableFog();
    case kGfxCmd_StartSkinJobs: return real.StartSkinJobs(Read<int32_t>());
    case kGfxCmd_QueueSkinJob:
    {
        const SkinMeshInfo skin = Read<SkinMeshInfo>();
        VBO* target = BoxedVBO(Read<void*>());
        if (m_Depth == 0 && m_Threaded)
        {
            // Both values have been copied out, so their bytes go back before the job is queued
            // and the writer need not wait for the device call. Inside a list the current bytes
            // belong to the list, not to the ring.
            m_MainStream->ReadReleaseData();
            m_Unreleased = 0;
        }
        real.QueueSkinJob(skin, target);
        return;
    }
    case kGfxCmd_FinishSkinJobs: return real.FinishSkinJobs();
    case kGfxCmd_BeginIndexBatch:
    {
        const GfxCmdBeginIndexBatch c = Read<GfxCmdBeginIndexBatch>();
        return real.BeginIndexBatch(c.channels, c.primitiveType);
    }
    case kGfxCmd_AddIndexBatchMesh:
    {
        const GfxCmdAddIndexBatchMesh c = Read<GfxCmdAddIndexBatchMesh>();
        return real.AddIndexBatchMesh(c.firstVertex, c.vertexCount, c.indices, c.indexOffset, c.indexCount);
    }
    case kGfxCmd_DrawIndexBatch:
    {
        const GfxCmdDrawIndexBatch c = Read<GfxCmdDrawIndexBatch>();
        Matrix4x4f world;
        // The command carries the matrix as plain floats, so it is copied into a matrix object
        // before the device sees it.
        std::memcpy(world.m_Data, c.world, sizeof(c.world));
        real.DrawIndexBatch(BoxedVBO(c.vboBox), world, c.transformType, c.userData);
        return;
    }
    case kGfxCmd_BeginVertexBatch:
    {
        const GfxCmdBeginVertexBatch c = Read<GfxCmdBeginVertexBatch>();
        real.BeginVertexBatch(c.channels, c.channelMask, c.maxVertices, c.maxIndices, c.primitiveType);
        return;
    }
    case kGfxCmd_AddVertexBatchMesh:
    {
        const GfxCmdAddVertexBatchMesh c = Read<GfxCmdAddVertexBatchMesh>();
        Matrix4x4f world;
        std::memcpy(world.m_Data, c.world, sizeof(c.world));
        real.AddVertexBatchMesh(world, c.source, c.firstVertex, c.vertexCount, c.indices, c.indexOffset,
                                c.indexCount);
        return;
    }
    case kGfxCmd_AddVertexBatchData:
    {
        const GfxCmdAddVertexBatchData c = Read<GfxCmdAddVertexBatchData>();
        Matrix4x4f world;
        std::memcpy(world.m_Data, c.world, sizeof(c.world));
        real.AddVertexBatchData(world, c.vertices, c.vertexCount, c.indices, c.indexCount, c.packedColor);
        return;
    }
    case kGfxCmd_DrawVertexBatch: real.DrawVertexBatch(Read<int32_t>()); return;
    case kGfxCmd_AddBatchStats:
    {
        const GfxCmdBatchStats c = Read<GfxCmdBatchStats>();
        return real.AddBatchStats(c.primitives, c.vertices, c.objects);
    }
    case kGfxCmd_WaitForGpu: return real.WaitForGpu();
    case kGfxCmd_InsertCPUFence:
        if (m_Depth == 0 && m_Threaded)
        {
            // Space is released before the counter moves, so a thread that leaves WaitOnCPUFence
            // finds the ring bytes up to here given back.
            m_MainStream->ReadReleaseData();
            m_Unreleased = 0;
        }
        // One fence command adds one. The release order pairs with the acquire load in
        // WaitOnCPUFence, which makes the effects of the commands before the fence visible to the
        // waiting thread.
        m_CPUFence.fetch_add(1, std::memory_order_release);
        return;
    case kGfxCmd_ImmediateVertex:
    {
        const GfxCmdVector3 v = Read<GfxCmdVector3>();
        return real.ImmediateVertex(v.x, v.y, v.z);
    }
    case kGfxCmd_ImmediateNormal:
    {
        const GfxCmdVector3 v = Read<GfxCmdVector3>();
        return real.ImmediateNormal(v.x, v.y, v.z);
    }
    case kGfxCmd_ImmediateColor:
    {
        const GfxCmdVector4 v = Read<GfxCmdVector4>();
        return real.ImmediateColor(v.x, v.y, v.z, v.w);
    }
    case kGfxCmd_ImmediateTexCoordAll:
    {
        const GfxCmdVector3 v = Read<GfxCmdVector3>();
        return real.ImmediateTexCoordAll(v.x, v.y, v.z);
    }
    case kGfxCmd_ImmediateTexCoord:
    {
        const GfxCmdTexCoord v = Read<GfxCmdTexCoord>();
        return real.ImmediateTexCoord(v.unit, v.x, v.y, v.z);
    }
    case kGfxCmd_ImmediateBegin: return real.ImmediateBegin(Read<int32_t>());
    case kGfxCmd_ImmediateEnd: return real.ImmediateEnd();
    case kGfxCmd_CaptureScreenshot:
    {
        const GfxCmdCaptureScreenshot c = Read<GfxCmdCaptureScreenshot>();
        *c.result = real.CaptureScreenshot(c.x, c.y, c.width, c.height, c.rgba32);
        return;
    }
    case kGfxCmd_ReadbackImage:
    {
        const GfxCmdReadbackImage c = Read<GfxCmdReadbackImage>();
        *c.result = real.ReadbackImage(*c.image, c.x, c.y, c.width, c.height, c.destX, c.destY);
        return;
    }
    case kGfxCmd_SetActiveContext: return real.SetActiveContext(Read<void*>());
    // Only marks the end: ThreadMain sees the flag after this command has returned through
    // RunCommand.
    case kGfxCmd_Quit: m_Quit.store(true, std::memory_order_release); return;
    case kGfxCmd_DisplayList:
    {
        GfxClientDisplayList* list = static_cast<GfxClientDisplayList*>(Read<void*>());
        // Patch reads its values from the stream that carried the command, the ring or an outer
        // list. It must therefore run before PushDisplayList switches m_CurrentReader to the list
        // itself.
        list->Patch(*m_CurrentReader);
        if (m_Depth == 0 && m_Threaded)
        {
            // The values are in the list's bytes now.
            m_MainStream->ReadReleaseData();
            m_Unreleased = 0;
        }
        // Unlike CallDisplayList this takes no reference, so playing the list uses up one that was
        // taken before. The list's own commands run in later RunCommand calls, after this one has
        // returned.
        return PushDisplayList(list);
    }
    case kGfxCmd_DisplayListEnd: return PopDisplayList();
    case kGfxCmd_ReleaseContextOwnership:
        // The command is named from the sender's side: the sender has released the context, so
        // this thread takes it. The acquiring command below does the opposite, and m_ContextOwned
        // records which side has it.
        real.AcquireContextOwnership();
        SetGfxDeviceThread();
        m_ContextOwned = true;
        return;
    case kGfxCmd_AcquireContextOwnership:
        real.ReleaseContextOwnership();
        m_ContextOwned = false;
        return;
    case kGfxCmd_IssuePluginEvent: return real.IssuePluginEvent(Read<int32_t>());
    case kGfxCmd_ReadbackCaps:
        // The reply is read from the capabilities starting at vendorID, for the number of bytes
        // GetGraphicsCapsReplySize gives.
        return WriteReplyData(&gGraphicsCaps.vendorID, int(GetGraphicsCapsReplySize()));
    case kGfxCmd_DeleteGpuSkinner: return real.DeleteGpuSkinner(static_cast<GpuSkinner*>(Read<void*>()));
    case kGfxCmd_RunGpuSkinner:
    {
        GpuSkinner* skinner = static_cast<GpuSkinner*>(Read<void*>());
        VBO* destination = BoxedVBO(Read<void*>());
        // The flag is a single byte fetched with alignment 1, so it is counted as 1 and not as 4.
        m_Unreleased += 1;
        const uint8_t* flag = static_cast<const uint8_t*>(m_CurrentReader->GetReadDataPointer(1, 1));
        if (skinner)
            skinner->SetDestVBO(destination);
        return real.RunGpuSkinner(skinner, flag && *flag != 0);
    }
    case kGfxCmd_SetGpuSkinnerSource:
    {
        GpuSkinner* skinner = static_cast<GpuSkinner*>(Read<void*>());
        const void* vertices = Read<void*>();
        const void* weights = Read<void*>();
        m_Unreleased += 1;
        const uint8_t* flag = static_cast<const uint8_t*>(m_CurrentReader->GetReadDataPointer(1, 1));
        return real.SetGpuSkinnerSource(skinner, vertices, weights, flag && *flag != 0);
    }
    case kGfxCmd_SetGpuSkinnerBones:
    {
        GpuSkinner* skinner = static_cast<GpuSkinner*>(Read<void*>());
        // A negative count is taken as 0; the poses are then an empty block and the device gets an
        // empty array.
        const int count = std::max(Read<int32_t>(), 0);
        m_Unreleased += unsigned(count) * sizeof(Matrix4x4f);
        const void* poses = m_CurrentReader->GetReadDataPointer(unsigned(count) * sizeof(Matrix4x4f), 4);
        // The stream guarantees 4-byte alignment only, so the poses are copied to an array made
        // for matrices. It lives until the device call returns.
        dynamic_array<Matrix4x4f> copy(kMemTempAlloc);
        copy.resize_uninitialized(size_t(count));
        if (poses && count)
            std::memcpy(copy.data(), poses, size_t(count) * sizeof(Matrix4x4f));
        return real.SetGpuSkinnerBones(skinner, count, copy.data());
    }
    default: break;
    }
    if (id >= kGfxCmd_VBO_UpdateVertexData && id <= kGfxCmd_DynVBO_DrawChunk)
        return RunVBOCommand(id);
    if ((id >= kGfxCmd_CreateColorSurface && id <= kGfxCmd_SetSurfaceFlags) || id == kGfxCmd_GrabIntoRenderTexture ||
        id == kGfxCmd_SetStereoEyeSurfaces)
        return RunSurfaceCommand(id);
    if (id >= kGfxCmd_UploadTexture2D && id <= kGfxCmd_UploadSparseTextureTile)
        return RunTextureCommand(id);
    if (id >= kGfxCmd_SetComputeBufferData && id <= kGfxCmd_DrawProceduralIndirect)
        return RunComputeCommand(id);
    if ((id >= kGfxCmd_BeginFrame && id <= kGfxCmd_Present) ||
        (id >= kGfxCmd_ClearFrameStats && id <= kGfxCmd_SyncFrameStats))
        return RunFrameCommand(id);
    ReportUnhandled(id);
}

// Runs the commands that begin, end and present a frame and those that keep its statistics. The
// statistics stay with the device while a frame runs; other threads see them only after
// SyncFrameStats has copied them.
void GfxDeviceWorker::RunFrameCommand(int id)
{
    GfxDevice& real = *m_RealDevice;
    switch (id)
    {
    case kGfxCmd_BeginFrame: return real.BeginFrame();
    case kGfxCmd_EndFrame: return real.EndFrame();
    case kGfxCmd_Present:
    {
        FrameTraceSpan trace(kFrameTracePresent);
        real.Present();
        // Both values are read after Present has returned; they say whether to raise the present
        // signal and which frame this was. The writer does not request a signal with every frame
        // number, so the two are sent separately.
        const int signal = Read<int32_t>();
        const int frame = Read<int32_t>();
        if (signal != 0)
            SignalPresent();
        // The frame number is published after the signal. A thread woken by WaitForPresent must
        // not take the wake-up as proof that DidPresentFrame already reports this frame.
        std::atomic_thread_fence(std::memory_order_seq_cst);
        m_LastPresentedFrame.store(frame, std::memory_order_release);
        return;
    }
    case kGfxCmd_ClearFrameStats: return real.ClearFrameStats();
    case kGfxCmd_StartFrameStats:
        real.StartFrameStats();
        // Notes the total waiting time so far, so that stopping can subtract just the part since
        // the start. With a total of 2 ms here and 5 ms at the stop, 3 ms are taken off, and a
        // measured 10 ms becomes 7 ms.
        m_ReadWaitAtStart = m_MainStream->GetReadWaitTime();
        return;
    case kGfxCmd_StopFrameStats:
        real.StopRenderThreadFrameStats();
        // The time the render thread waited for commands is not its work.
        real.GetFrameStats().renderThreadTime -= m_MainStream->GetReadWaitTime() - m_ReadWaitAtStart;
        return;
    case kGfxCmd_SaveFrameStats: return real.SaveFrameStats();
    case kGfxCmd_RestoreFrameStats: return real.RestoreFrameStats();
    case kGfxCmd_SyncFrameStats:
    {
        // The device's figures are copied under the lock that GetLastFrameStats takes, so a reader
        // gets a whole snapshot.
        Mutex::AutoLock lock(m_StatsLock);
        m_SharedStats = real.GetFrameStats();
        return;
    }
    default:
        ReportUnhandled(id);
    }
}

// Runs the commands that make, destroy and use render surfaces. Commands name client records, and
// the two local functions turn a record into an API surface when the command runs, not when it was
// recorded.
void GfxDeviceWorker::RunSurfaceCommand(int id)
{
    GfxDevice& real = *m_RealDevice;
    // A null record, or one without a valid API surface, stands for the screen's colour surface.
    // The screen surface is asked for on each use, so a change of it by the device is picked up.
    // The depth function below does the same for depth.
    auto color = [&real](const void* record) {
        const ClientDeviceRenderSurface* s = Surface(record);
        return s && s->apiSurface.IsValid() ? s->apiSurface : real.GetScreenColorSurface();
    };
    auto depth = [&real](const void* record) {
        const ClientDeviceRenderSurface* s = Surface(record);
        return s && s->apiSurface.IsValid() ? s->apiSurface : real.GetScreenDepthSurface();
    };
    switch (id)
    {
    case kGfxCmd_CreateColorSurface:
    {
        ClientDeviceRenderSurface* record = Surface(Read<void*>());
        const GfxCmdCreateColorSurface c = Read<GfxCmdCreateColorSurface>();
        // The record must exist here, unlike in the destroying command, which accepts null. Once
        // this store is done, later commands that name the record reach the new surface instead of
        // the screen.
        record->apiSurface = real.CreateColorSurface(TextureID(c.texture), c.width, c.height, c.samples,
                                                     c.volumeDepth, c.dimension, c.format, c.createFlags);
        return;
    }
    case kGfxCmd_CreateDepthSurface:
    {
        ClientDeviceRenderSurface* record = Surface(Read<void*>());
        const GfxCmdCreateDepthSurface c = Read<GfxCmdCreateDepthSurface>();
        record->apiSurface = real.CreateDepthSurface(TextureID(c.texture), c.width, c.height, c.samples,
                                                     c.dimension, c.depthFormat, c.createFlags);
        return;
    }
    case kGfxCmd_DestroySurface:
    {
        ClientDeviceRenderSurface* record = Surface(Read<void*>());
        if (!record)
            return;
        // A record without an API surface stands for the screen surface, which is not ours to
        // destroy; only the record is freed then.
        if (record->apiSurface.IsValid())
            real.DestroySurface(record->apiSurface);
        // Surface records use the kMemGfxDevice label, while the other client records here use
        // kMemGfxThread. The label has to match the allocation.
        KAVIO_DELETE(record, kMemGfxDevice);
        return;
    }
    case kGfxCmd_DiscardContents:
    {
        RenderSurfaceHandle surface = color(Read<void*>());
        return real.DiscardContents(surface);
    }
    case kGfxCmd_SetRenderTargets:
    case kGfxCmd_SetRenderTarget:
    {
        const GfxCmdRenderTargets c = Read<GfxCmdRenderTargets>();
        // Both ids share one payload structure, but only SetRenderTarget is followed by flags.
        // Reading them for the other id would consume the start of the next command.
        const uint32_t flags = id == kGfxCmd_SetRenderTarget ? Read<uint32_t>() : 0;
        // The limit is the size of the local array: a count of 6 binds 4 colours, and a negative
        // one binds none and leaves just the depth surface.
        const int count = std::clamp(c.count, 0, 4);
        RenderSurfaceHandle colors[4];
        for (int i = 0; i < count; ++i)
            colors[i] = color(c.colors[i]);
        if (id == kGfxCmd_SetRenderTarget)
            return real.SetRenderTarget(count, colors, depth(c.depth), c.mipLevel, c.cubeFace, flags);
        return real.SetRenderTargets(count, colors, depth(c.depth), c.mipLevel, c.cubeFace);
    }
    case kGfxCmd_ResolveMSAASurface:
    {
        // The source is read in its own statement because the order of two reads inside one
        // argument list is not fixed.
        const void* source = Read<void*>();
        return real.ResolveMSAASurface(color(source), color(Read<void*>()));
    }
    case kGfxCmd_ResolveDepthToTexture:
    {
        const GfxCmdSurfacePair c = Read<GfxCmdSurfacePair>();
        return real.ResolveDepthToTexture(color(c.first), depth(c.second));
    }
    case kGfxCmd_SetSurfaceFlags:
    {
        const GfxCmdSurfaceFlags c = Read<GfxCmdSurfaceFlags>();
        return real.SetSurfaceFlags(color(c.surface), c.flags, c.mask);
    }
    case kGfxCmd_GrabIntoRenderTexture:
    {
        const GfxCmdGrabIntoRenderTexture c = Read<GfxCmdGrabIntoRenderTexture>();
        return real.GrabIntoRenderTexture(color(c.color), depth(c.depth), c.x, c.y, c.width, c.height);
    }
    case kGfxCmd_SetStereoEyeSurfaces:
    {
        const ClientDeviceRenderSurface* left = Surface(Read<void*>());
        const ClientDeviceRenderSurface* right = Surface(Read<void*>());
        // The screen is not used as a substitute here: an eye without a record gets an invalid
        // handle, not the screen's colour surface.
        return real.SetStereoEyeSurfaces(left ? left->apiSurface : RenderSurfaceHandle(),
                                         right ? right->apiSurface : RenderSurfaceHandle());
    }
    default:
        ReportUnhandled(id);
    }
}

// Runs the texture commands. Pixel data is taken with GetReadDataPointer, so it lies in the ring,
// in a list or in m_TempBuffer, and its pointer is good only until the device call returns.
// Negative sizes are read as empty blocks.
void GfxDeviceWorker::RunTextureCommand(int id)
{
    GfxDevice& real = *m_RealDevice;
    switch (id)
    {
    case kGfxCmd_UploadTexture2D:
    {
        const GfxCmdUploadTexture2D c = Read<GfxCmdUploadTexture2D>();
        const uint8_t* data = static_cast<const uint8_t*>(GetReadDataPointer(unsigned(std::max(c.srcSize, 0))));
        return real.UploadTexture2D(TextureID(c.texture), c.dimension, data, c.srcSize, c.width, c.height, c.format,
                                    c.mipCount, c.uploadFlags, c.skipMipLevels, c.usageMode, c.colorSpace);
    }
    case kGfxCmd_UploadTextureSubData2D:
    {
        const GfxCmdUploadTextureSubData2D c = Read<GfxCmdUploadTextureSubData2D>();
        const uint8_t* data = static_cast<const uint8_t*>(GetReadDataPointer(unsigned(std::max(c.srcSize, 0))));
        return real.UploadTextureSubData2D(TextureID(c.texture), data, c.srcSize, c.mipLevel, c.x, c.y, c.width,
                                           c.height, c.format, c.colorSpace);
    }
    case kGfxCmd_UploadTextureCube:
    {
        const GfxCmdUploadTextureCube c = Read<GfxCmdUploadTextureCube>();
        const uint8_t* data = static_cast<const uint8_t*>(GetReadDataPointer(unsigned(std::max(c.srcSize, 0))));
        return real.UploadTextureCube(TextureID(c.texture), data, c.srcSize, c.faceDataSize, c.faceSize, c.format,
                                      c.mipCount, c.uploadFlags, c.colorSpace);
    }
    case kGfxCmd_UploadTexture3D:
    {
        const GfxCmdUploadTexture3D c = Read<GfxCmdUploadTexture3D>();
        const uint8_t* data = static_cast<const uint8_t*>(GetReadDataPointer(unsigned(std::max(c.srcSize, 0))));
        return real.UploadTexture3D(TextureID(c.texture), data, c.srcSize, c.width, c.height, c.depth, c.format,
                                    c.mipCount, c.uploadFlags);
    }
    case kGfxCmd_DeleteTexture: return real.DeleteTexture(TextureID(Read<int32_t>()));
    case kGfxCmd_CreateSparseTexture:
    {
        const GfxCmdCreateSparseTexture c = Read<GfxCmdCreateSparseTexture>();
        // The two results are written through the pointer in the command, so the sender must keep
        // that storage alive until the command has run.
        return real.CreateSparseTexture(TextureID(c.texture), c.width, c.height, c.format, c.mipCount, c.colorSpace,
                                        &c.result[0], &c.result[1]);
    }
    case kGfxCmd_UploadSparseTextureTile:
    {
        const GfxCmdUploadSparseTextureTile c = Read<GfxCmdUploadSparseTextureTile>();
        const uint8_t* data = nullptr;
        // A tile without data has no payload block, so nothing is fetched and the device gets a
        // null pointer.
        if (c.dataSize > 0)
            data = static_cast<const uint8_t*>(GetReadDataPointer(unsigned(c.dataSize)));
        return real.UploadSparseTextureTile(TextureID(c.texture), c.tileX, c.tileY, c.mipLevel, data, c.dataSize,
                                            c.rowPitch);
    }
    default:
        ReportUnhandled(id);
    }
}

// Runs the vertex and index buffer commands, including those of the shared dynamic buffer. A
// buffer is named by its box and looked up here with BoxedVBO; when the box is empty the call is
// skipped, but the command's data is still read.
void GfxDeviceWorker::RunVBOCommand(int id)
{
    GfxDevice& real = *m_RealDevice;
    switch (id)
    {
    case kGfxCmd_CreateVBO:
    {
        VBOHandleBox* box = static_cast<VBOHandleBox*>(Read<void*>());
        // The release store publishes the finished buffer to threads that read the box through
        // BoxedVBO.
        box->vbo.store(real.CreateVBO(), std::memory_order_release);
        return;
    }
    case kGfxCmd_DeleteVBO:
    {
        VBOHandleBox* box = static_cast<VBOHandleBox*>(Read<void*>());
        if (VBO* vbo = BoxedVBO(box))
            real.DeleteVBO(vbo);
        // The box is freed even if no buffer was made. Commands written before this one have run,
        // so none of them can still need it.
        KAVIO_DELETE(box, kMemGfxThread);
        return;
    }
    case kGfxCmd_VBO_UpdateVertexData:
    {
        VBO* vbo = BoxedVBO(Read<void*>());
        VertexBufferData data = Read<VertexBufferData>();
        // The pointer that arrives is the sender's and is used merely as a sign that vertex bytes
        // follow. It is replaced with the address of those bytes before the buffer sees it; a null
        // one means no bytes were sent.
        if (data.buffer)
            data.buffer = static_cast<uint8_t*>(
                const_cast<void*>(GetReadDataPointer(unsigned(std::max(data.bufferSize, 0)))));
        if (vbo)
            vbo->UpdateVertexData(data);
        return;
    }
    case kGfxCmd_VBO_UpdateIndexData:
    {
        VBO* vbo = BoxedVBO(Read<void*>());
        IndexBufferData data;
        data.count = std::max(Read<int32_t>(), 0);
        data.hasTopologies = Read<uint32_t>();
        // Indices are 16-bit, so 300 of them take 600 bytes.
        data.indices = GetReadDataPointer(unsigned(data.count) * 2);
        if (vbo)
            vbo->UpdateIndexData(data);
        return;
    }
    case kGfxCmd_VBO_DrawVBO:
    {
        const GfxCmdVBODraw c = Read<GfxCmdVBODraw>();
        if (VBO* vbo = BoxedVBO(c.vboBox))
            vbo->DrawVBO(c.channels, size_t(c.firstIndexByte), size_t(c.indexCount), c.topology, c.firstVertex,
                         c.vertexCount);
        return;
    }
    case kGfxCmd_VBO_DrawCustomIndexed:
    {
        const GfxCmdVBODrawCustomIndexed c = Read<GfxCmdVBODrawCustomIndexed>();
        const unsigned bytes = unsigned(std::max(c.indexCount, 0)) * 2;
        // These indices are sent in pieces whatever their number, so they are gathered in
        // m_TempBuffer first: 36 indices make 72 bytes. The buffer is shared by the commands of
        // this worker, and its content holds until the next use.
        m_TempBuffer.resize_uninitialized(bytes);
        ReadStreamingData(m_TempBuffer.data(), bytes);
        if (VBO* vbo = BoxedVBO(c.vboBox))
            vbo->DrawCustomIndexed(c.channels, m_TempBuffer.data(), c.indexCount, c.topology, c.vertexRangeBegin,
                                   c.vertexRangeEnd, c.drawVertexCount);
        return;
    }
    case kGfxCmd_VBO_Recreate:
        if (VBO* vbo = BoxedVBO(Read<void*>()))
            vbo->Recreate();
        return;
    case kGfxCmd_VBO_UnmapVertexStream:
    {
        if (m_Depth == 0 && m_Threaded)
        {
            // Hands back what has been read so far, the command's id included, before the mapping
            // and the copy below, so the writer gets the space without waiting for them.
            m_MainStream->ReadReleaseData();
            m_Unreleased = 0;
        }
        const GfxCmdVBOStream c = Read<GfxCmdVBOStream>();
        VBO* vbo = BoxedVBO(c.vboBox);
        VertexStreamData mapped;
        bool isMapped = false;
        // Mapping is tried only with an existing buffer and a device in a valid state. In the
        // other cases isMapped stays false and no error is logged for them.
        if (vbo && real.IsValidState())
        {
            isMapped = vbo->MapVertexStream(mapped, unsigned(c.stream));
            if (!isMapped)
                ErrorString("Failed to map vertex stream!");
        }
        // The bytes go straight into the mapped memory without a copy in between. They are read
        // when mapping failed as well, because the next command starts after them. The value field
        // holds the byte count here, while for SetVertexStreamMode it holds the mode.
        ReadStreamingData(isMapped ? mapped.buffer : nullptr, unsigned(std::max(c.value, 0)));
        if (isMapped)
            vbo->UnmapVertexStream(unsigned(c.stream));
        return;
    }
    case kGfxCmd_VBO_SetVertexStreamMode:
    {
        const GfxCmdVBOStream c = Read<GfxCmdVBOStream>();
        if (VBO* vbo = BoxedVBO(c.vboBox))
            vbo->SetVertexStreamMode(unsigned(c.stream), c.value);
        return;
    }
    case kGfxCmd_VBO_SetIndicesDynamic:
    {
        const GfxCmdVBOFlag c = Read<GfxCmdVBOFlag>();
        if (VBO* vbo = BoxedVBO(c.vboBox))
            vbo->SetIndicesDynamic(c.flag != 0);
        return;
    }
    case kGfxCmd_VBO_UseAsStreamOutput:
        if (VBO* vbo = BoxedVBO(Read<void*>()))
            vbo->UseAsStreamOutput();
        return;
    case kGfxCmd_DynVBO_Chunk:
    {
        const GfxCmdDynamicChunk c = Read<GfxCmdDynamicChunk>();
        DynamicVBO& dynamic = real.GetDynamicVBO();
        void* vertices = nullptr;
        void* indices = nullptr;
        // The device's own chunk is taken here, with the sizes the client recorded. The index
        // pointer is requested only if indices were sent.
        const bool ok = dynamic.GetChunk(c.channelMask, c.vertexCount, c.indexCount, c.renderMode, &vertices,
                                         c.indexCount > 0 ? &indices : nullptr);
        if (!ok)
            vertices = indices = nullptr;
        // The vertices come first and the indices after them: 4 vertices with a stride of 24 and 6
        // indices are 96 bytes and then 12. Both blocks are read even if no chunk was given, with
        // null destinations, to keep the stream in step.
        ReadStreamingData(vertices, unsigned(std::max(c.vertexCount, 0)) * unsigned(std::max(c.stride, 0)));
        if (c.indexCount > 0)
            ReadStreamingData(indices, unsigned(c.indexCount) * 2);
        // Only a chunk that was obtained may be released. DrawChunk is a separate command, so the
        // filling must come before it in the stream.
        if (ok)
            dynamic.ReleaseChunk(c.vertexCount, c.indexCount);
        return;
    }
    case kGfxCmd_DynVBO_DrawChunk: return real.GetDynamicVBO().DrawChunk(Read<VertexChannelBindings>());
    default:
        ReportUnhandled(id);
    }
}

// Runs the compute commands. Buffers are named by numbers that go to the device unchanged, while
// shaders and constant buffers are named by client boxes that hold the API handles. Bulk data is
// streamed into m_TempBuffer before the device call.
void GfxDeviceWorker::RunComputeCommand(int id)
{
    GfxDevice& real = *m_RealDevice;
    switch (id)
    {
    case kGfxCmd_SetComputeBufferData:
    {
        const uint32_t buffer = Read<uint32_t>();
        const unsigned size = unsigned(std::max(Read<int32_t>(), 0));
        m_TempBuffer.resize_uninitialized(size);
        ReadStreamingData(m_TempBuffer.data(), size);
        return real.SetComputeBufferData(buffer, m_TempBuffer.data(), size);
    }
    case kGfxCmd_GetComputeBufferData:
    {
        const uint32_t buffer = Read<uint32_t>();
        const int size = Read<int32_t>();
        // The device writes to the sender's memory, so that block must stay alive, with room for
        // the size given, until the command has run.
        void* destination = Read<void*>();
        return real.GetComputeBufferData(buffer, destination, size_t(std::max(size, 0)));
    }
    case kGfxCmd_CopyComputeBufferCount:
    {
        const uint32_t source = Read<uint32_t>();
        const uint32_t destination = Read<uint32_t>();
        return real.CopyComputeBufferCount(source, destination, Read<uint32_t>());
    }
    case kGfxCmd_SetRandomWriteTargetTexture:
    {
        const int index = Read<int32_t>();
        return real.SetRandomWriteTargetTexture(index, TextureID(Read<int32_t>()));
    }
    case kGfxCmd_SetRandomWriteTargetBuffer:
    {
        const int index = Read<int32_t>();
        return real.SetRandomWriteTargetBuffer(index, Read<uint32_t>());
    }
    case kGfxCmd_ClearRandomWriteTargets: return real.ClearRandomWriteTargets();
    case kGfxCmd_CreateComputeShader:
    {
        ClientComputeShaderBox* box = static_cast<ClientComputeShaderBox*>(Read<void*>());
        const unsigned size = unsigned(std::max(Read<int32_t>(), 0));
        m_TempBuffer.resize_uninitialized(size);
        ReadStreamingData(m_TempBuffer.data(), size);
        // The box is filled even when the device returns null, and a later dispatch then passes
        // that null on.
        box->apiShader = real.CreateComputeShader(m_TempBuffer.data(), size);
        return;
    }
    case kGfxCmd_DestroyComputeShader:
    {
        ClientComputeShaderBox* box = static_cast<ClientComputeShaderBox*>(Read<void*>());
        if (!box)
            return;
        real.DestroyComputeShader(box->apiShader);
        KAVIO_DELETE(box, kMemGfxThread);
        return;
    }
    case kGfxCmd_CreateComputeConstantBuffers:
    case kGfxCmd_DestroyComputeConstantBuffers:
    {
        // The payload of both commands is a count and that many box pointers. Up to 16 are
        // handled, the size of the local arrays, but all of them are read: with a count of 18 the
        // last two are taken from the stream as well, so the next command starts in the right
        // place.
        const unsigned count = unsigned(std::max(Read<int32_t>(), 0));
        ClientConstantBufferBox* boxes[16] = {};
        uint32_t sizes[16] = {};
        uint32_t api[16] = {};
        const unsigned used = std::min(count, 16u);
        for (unsigned i = 0; i < count; ++i)
        {
            ClientConstantBufferBox* box = static_cast<ClientConstantBufferBox*>(Read<void*>());
            if (i < used)
                boxes[i] = box;
            else if (id == kGfxCmd_DestroyComputeConstantBuffers)
                KAVIO_DELETE(box, kMemGfxThread);
        }
        for (unsigned i = 0; i < used; ++i)
        {
            // Missing boxes keep their place with size 0 and buffer 0, so the positions in the
            // three arrays still match.
            sizes[i] = boxes[i] ? boxes[i]->size : 0;
            api[i] = boxes[i] ? boxes[i]->apiBuffer : 0;
        }
        if (id == kGfxCmd_CreateComputeConstantBuffers)
        {
            real.CreateComputeConstantBuffers(used, sizes, api);
            // The device returned its buffers in api, in the same order as the sizes; they are
            // stored in the boxes for later commands to look up.
            for (unsigned i = 0; i < used; ++i)
                if (boxes[i])
                    boxes[i]->apiBuffer = api[i];
            return;
        }
        real.DestroyComputeConstantBuffers(used, api);
        for (unsigned i = 0; i < used; ++i)
            KAVIO_DELETE(boxes[i], kMemGfxThread);
        return;
    }
    case kGfxCmd_CreateComputeBuffer:
    {
        const uint32_t buffer = Read<uint32_t>();
        const int count = Read<int32_t>();
        const int stride = Read<int32_t>();
        return real.CreateComputeBuffer(buffer, size_t(std::max(count, 0)), size_t(std::max(stride, 0)),
                                        Read<uint32_t>());
    }
    case kGfxCmd_DestroyComputeBuffer: return real.DestroyComputeBuffer(Read<uint32_t>());
    case kGfxCmd_FillComputeConstantBuffers:
    {
        const unsigned count = unsigned(std::max(Read<int32_t>(), 0));
        const uint32_t dirtyMask = Read<uint32_t>();
        uint32_t api[16] = {}, sizes[16] = {}, offsets[16] = {};
        int bindPoints[16] = {};
        for (unsigned i = 0; i < count; ++i)
        {
            // One entry is a box, a size, an offset and a bind point. They are read before the
            // limit is tested, so entries beyond the sixteenth are consumed without being stored.
            const ClientConstantBufferBox* box = static_cast<const ClientConstantBufferBox*>(Read<void*>());
            const uint32_t size = Read<uint32_t>();
            const uint32_t offset = Read<uint32_t>();
            const int bind = Read<int32_t>();
            if (i >= 16)
                continue;
            api[i] = box ? box->apiBuffer : 0;
            sizes[i] = size;
            offsets[i] = offset;
            bindPoints[i] = bind;
        }
        // One data block follows the entries and serves all the buffers; the offsets passed along
        // with it are those read from the entries. The dirty mask goes to the device as it came.
        const unsigned dataSize = Read<uint32_t>();
        m_TempBuffer.resize_uninitialized(dataSize);
        ReadStreamingData(m_TempBuffer.data(), dataSize);
        return real.FillComputeConstantBuffers(std::min(count, 16u), api, dirtyMask, m_TempBuffer.data(), sizes,
                                               offsets, bindPoints);
    }
    case kGfxCmd_BindComputeResources:
    {
        dynamic_array<TextureID> textures(kMemTempAlloc);
        dynamic_array<int> textureBinds(kMemTempAlloc);
        dynamic_array<uint32_t> samplers(kMemTempAlloc);
        dynamic_array<uint32_t> inputs(kMemTempAlloc);
        dynamic_array<int> inputBinds(kMemTempAlloc);
        dynamic_array<uint32_t> outputBuffers(kMemTempAlloc);
        dynamic_array<TextureID> outputTextures(kMemTempAlloc);
        dynamic_array<uint32_t> outputBinds(kMemTempAlloc);
        // Four groups follow one another: textures with bind points, samplers, input buffers with
        // bind points, and outputs as buffer, texture and bind point. Each loop reads its count
        // once, in its first clause, so a count of 0 gives an empty group and the next count
        // follows directly.
        for (int i = 0, n = Read<int32_t>(); i < n; ++i)
        {
            textures.push_back(TextureID(Read<int32_t>()));
            textureBinds.push_back(Read<int32_t>());
        }
        for (int i = 0, n = Read<int32_t>(); i < n; ++i)
            samplers.push_back(Read<uint32_t>());
        for (int i = 0, n = Read<int32_t>(); i < n; ++i)
        {
            inputs.push_back(Read<uint32_t>());
            inputBinds.push_back(Read<int32_t>());
        }
        for (int i = 0, n = Read<int32_t>(); i < n; ++i)
        {
            outputBuffers.push_back(Read<uint32_t>());
            outputTextures.push_back(TextureID(Read<int32_t>()));
            outputBinds.push_back(Read<uint32_t>());
        }
        return real.BindComputeResources(unsigned(textures.size()), textures.data(), textureBinds.data(),
                                         unsigned(samplers.size()), samplers.data(), unsigned(inputs.size()),
                                         inputs.data(), inputBinds.data(), unsigned(outputBuffers.size()),
                                         outputBuffers.data(), outputTextures.data(), outputBinds.data());
    }
    case kGfxCmd_DispatchComputeShader:
    {
        const ClientComputeShaderBox* box = static_cast<const ClientComputeShaderBox*>(Read<void*>());
        const uint32_t x = Read<uint32_t>();
        const uint32_t y = Read<uint32_t>();
        const uint32_t z = Read<uint32_t>();
        // A missing box becomes a null shader. The three sizes were read into locals above, which
        // fixes their order.
        return real.DispatchComputeShader(box ? box->apiShader : nullptr, x, y, z);
    }
    case kGfxCmd_DrawProcedural:
    {
        const int type = Read<int32_t>();
        const int vertices = Read<int32_t>();
        return real.DrawProcedural(type, vertices, Read<int32_t>());
    }
    case kGfxCmd_DrawProceduralIndirect:
    {
        const int type = Read<int32_t>();
        const uint32_t buffer = Read<uint32_t>();
        return real.DrawProceduralIndirect(type, buffer, Read<uint32_t>());
    }
    default:
        ReportUnhandled(id);
    }
}
