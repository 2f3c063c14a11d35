/*
 * Turns device calls into commands for a render thread, or passes them straight to the real
 * device. Most state calls update a copy kept here, then test m_Serialize: when false they call
 * m_RealDevice, otherwise they write an id, its items in the reader's order, and finish with
 * EndCommand, which publishes and waits as the flag table says. m_CurrentStream is the main ring
 * or, between BeginRecording and EndRecording, the growable stream of a display list.
 * AcquireContextOwnership and ReleaseContextOwnership flip m_Serialize so that the calling thread
 * can use the API device itself. Many getters answer from the copies, because the render thread
 * may lag behind.
 */
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"

// The client's forwarding of the device's own state (frame, matrices,
// fixed function, statistics, recording); the object records are in
// GfxDeviceClientRecords.cpp.
//
// Why the writer publishes on its own every eighth of the ring: the ring's
// writer blocks when it finds no room, without publishing what it has
// written, and the render thread blocks when it finds nothing published, so
// a run of small unpublished commands as long as the ring would stop both.
// The render thread releases what it has read on the same scale (the worker),
// so while it waits for commands at least three quarters of the ring are free.

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/Shaders/SheetPropertyAccess.h"
#include "Runtime/GfxDevice/Threaded/ThreadedVBO.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"

namespace
{
// Rounds up to the next multiple of 4 and leaves multiples alone: 5 becomes 8 & ~3 = 8, and 8
// becomes 11 & ~3 = 8.
unsigned AlignUp4(unsigned value)
{
    return (value + 3u) & ~3u;
}

// Texture-coordinate generation modes that read the first and the second
// UV set (the OpenGL ES fixed-function emulation's routing).
bool TexGenUsesSet0(int texGen)
{
    return texGen == 2 || texGen == 3;
}
bool TexGenUsesSet1(int texGen)
{
    return texGen == 1 || texGen == 4 || texGen == 5;
}

// The surface belongs to the caller; the client's constructor keeps two of them and its destructor
// deletes them with the same memory label.
ClientDeviceRenderSurface* NewScreenSurface(uint32_t flags)
{
    ClientDeviceRenderSurface* surface = KAVIO_NEW(ClientDeviceRenderSurface, kMemGfxDevice);
    surface->samples = 1;
    surface->flags = flags;
    return surface;
}
} // namespace

// Creation.

GfxDevice* CreateGfxDeviceClient(int renderer, int flags)
{
    return CreateGfxDeviceClient(renderer, flags, unsigned(kGfxMainStreamSize));
}

// Returns the plain API device for direct mode, otherwise a client with its real device attached,
// or null when the real device cannot be started. The threading mode is set before the client is
// built and put back to direct on failure.
GfxDevice* CreateGfxDeviceClient(int renderer, int flags, unsigned streamSize)
{
    // Direct: the device selection makes the API device alone.
    if (flags & kGfxCreateDirect)
        return CreateGfxDeviceWithFlags(renderer, flags);
    const bool reference = (flags & kGfxCreateReferenceRasterizer) != 0;
    const bool threaded = (flags & kGfxCreateThreaded) != 0;
    SetGfxThreadingMode(threaded ? kGfxThreadingModeThreaded : kGfxThreadingModeNonThreadedClient);
    GfxDeviceClient* client = KAVIO_NEW(GfxDeviceClient, kMemGfxDevice, threaded, streamSize);
    // For this renderer the client is already the global device while Start runs, which is why the
    // failure path below has to clear the global again before deleting the client.
    if (renderer == kGfxRendererOpenGLES30)
        SetGfxDevice(client);
    GfxDevice* real = client->GetWorker().Start(renderer, threaded, reference);
    if (!real)
    {
        SetGfxThreadingMode(kGfxThreadingModeDirect);
        if (renderer == kGfxRendererOpenGLES30)
            SetGfxDevice(nullptr);
        // No real device has been attached at this point, so the destructor skips the Quit
        // command, which nobody would answer.
        KAVIO_DELETE(client, kMemGfxDevice);
        return nullptr;
    }
    // Attaching comes first, since AcquireContextOwnership calls through m_RealDevice. The acquire
    // and release pair then lends the context to this thread just for the activation call; on a
    // client without a render thread both return at once.
    client->AttachRealDevice(real);
    client->AcquireContextOwnership();
    if (real->IsThreadable())
        static_cast<GfxThreadableDevice*>(real)->ActivateContextOnThisThread(false);
    client->ReleaseContextOwnership();
    return client;
}

// Recording 0 is the live stream and recording 1 holds display lists. The ring behind recording 0
// is created just for a threaded client, while the growable stream always exists, because lists
// are recorded in both modes.
GfxDeviceClient::GfxDeviceClient(bool threaded, unsigned streamSize)
    : m_Threaded(threaded), m_Serialize(threaded), m_ReadbackData(kMemDynamicArray), m_ConstantBuffers(kMemGfxThread)
{
    if (threaded)
    {
        m_Recordings[0].stream.Create(CommandRingBuffer::kModeThreaded, streamSize);
        m_DynamicVBO = KAVIO_NEW(ThreadedDynamicVBO, kMemGfxDevice, *this);
    }
    m_Recordings[1].stream.Create(CommandRingBuffer::kModeGrowable, 0);
    m_CurrentRecording = &m_Recordings[0];
    m_CurrentStream = &m_CurrentRecording->stream;
    // Has to run while m_Worker is still null: InvalidateState then resets the copies and returns,
    // instead of writing a command or calling a real device that is not attached yet.
    InvalidateState();
    m_Worker = KAVIO_NEW(GfxDeviceWorker, kMemGfxDevice, int(GfxDeviceWorker::kMaxDisplayListDepth),
                         &m_Recordings[0].stream);
    ResetBaseState();
    m_ScreenColorSurface = RenderSurfaceHandle(NewScreenSurface(kSurfaceColor | kSurfaceBackBuffer));
    m_ScreenDepthSurface = RenderSurfaceHandle(NewScreenSurface(kSurfaceBackBuffer));
}

// Shuts the render thread down before anything it reads is destroyed. Quit carries the wait flag,
// so EndCommand returns after the thread has answered, and only then are the worker stopped and
// the streams freed.
GfxDeviceClient::~GfxDeviceClient()
{
    if (m_Threaded && m_RealDevice)
    {
        WriteCommand(kGfxCmd_Quit);
        EndCommand(kGfxCmd_Quit);
        m_Worker->Stop();
    }
    for (GfxRecordingBuffer& recording : m_Recordings)
    {
        recording.Reset();
        recording.stream.Destroy();
    }
    KAVIO_DELETE(m_DynamicVBO, kMemGfxDevice);
    KAVIO_DELETE(m_Worker, kMemGfxDevice);
    for (ClientConstantBufferBox* box : m_ConstantBuffers)
        KAVIO_DELETE(box, kMemGfxThread);
    KAVIO_DELETE(static_cast<ClientDeviceRenderSurface*>(m_ScreenColorSurface.object), kMemGfxDevice);
    KAVIO_DELETE(static_cast<ClientDeviceRenderSurface*>(m_ScreenDepthSurface.object), kMemGfxDevice);
}

// Copies what the real device knows into the client, so that later questions about renderer,
// conventions and sizes need no trip through the stream. The window size and the render target
// size both start from the device's render target size.
void GfxDeviceClient::AttachRealDevice(GfxDevice* device)
{
    m_RealDevice = device;
    m_Renderer = device->GetRenderer();
    m_UsesOpenGLConventions = device->UsesOpenGLConventions();
    m_UsesHalfTexelOffset = device->UsesHalfTexelOffset();
    m_MaxQueuedFrames = device->GetMaxQueuedFrames();
    m_RenderTargetWidth = m_WindowWidth = device->GetRenderTargetWidth();
    m_RenderTargetHeight = m_WindowHeight = device->GetRenderTargetHeight();
}

// The stream.

void GfxDeviceClient::WriteBytes(const void* data, size_t size)
{
    if (void* at = m_CurrentStream->GetWriteDataPointer(unsigned(size), 1))
        std::memcpy(at, data, size);
    m_Unpublished += size;
}

// Reserves a 4-aligned run for the caller to fill and counts its padded length, so 5 bytes count
// as 8. The result can be null, and the bytes must be filled before the next Submit makes them
// visible to the reader.
uint8_t* GfxDeviceClient::WriteInPlace(size_t size)
{
    m_Unpublished += AlignUp4(unsigned(size));
    return static_cast<uint8_t*>(m_CurrentStream->GetWriteDataPointer(unsigned(size), 4));
}

// m_Unpublished counts bytes written since the last publish on the current stream, so each publish
// has to bring it back to zero.
void GfxDeviceClient::Submit()
{
    m_CurrentStream->WriteSubmitData();
    m_Unpublished = 0;
}

// Closes a command that has been written completely, publishing and waiting as its flags ask.
// Calling it before the last item would let the reader start on a command whose tail is not there
// yet.
void GfxDeviceClient::EndCommand(GfxCommandId id)
{
    const uint8_t flags = GetGfxCommandFlags(id);
    const bool mainRing = m_Threaded && m_CurrentStream == &m_Recordings[0].stream;
    // A command with the wait flag is published even without the publish flag, as its reply could
    // otherwise never come. Unflagged commands go out once the group exceeds the limit: for the 8
    // MiB ring min(1 MiB, 16 KiB) = 16384 bytes, so 16384 stays and 16388 is published. A 64 KiB
    // ring uses its eighth, 8192.
    if ((flags & (kGfxCmdFlagPublish | kGfxCmdFlagWait)) ||
        (mainRing && m_Unpublished > std::min<size_t>(m_CurrentStream->GetSize() / 8, kGfxPublishGroupSize)))
        Submit();
    // Waiting makes sense just on the live ring; a list being recorded has no reader yet, and
    // waiting there would never end.
    if ((flags & kGfxCmdFlagWait) && mainRing)
        m_Worker->WaitForReply();
}

// Sends the data in chunks of at most 4096 bytes that are published as they are written, so
// nothing is left to count afterwards.
void GfxDeviceClient::WriteStreamingData(const void* data, unsigned size)
{
    m_CurrentStream->WriteStreamingData(data, size, 4, kGfxStreamChunkSize);
    m_Unpublished = 0;
}

// Writes a block either as one contiguous run or streamed in chunks. A negative size counts as 0.
// The reader has to make the same choice from the same size, since nothing in the stream tells the
// two forms apart.
void GfxDeviceClient::WriteBufferData(const void* data, int size)
{
    if (size < 0)
        size = 0;
    // A block above half the ring is streamed, because a run that long may not find contiguous
    // room: with the 8 MiB ring that means more than 4 MiB. A list's stream grows instead, so
    // there a block is always written whole.
    if (!IsRecordingList() && size > int(m_Recordings[0].stream.GetSize() / 2))
    {
        WriteStreamingData(data, unsigned(size));
        return;
    }
    // Publishes the command and counts already written before asking for a large run. If the
    // writer blocked for room with them unpublished, the reader could not advance and free any.
    Submit();
    if (uint8_t* at = WriteInPlace(unsigned(size)))
    {
        if (data && size > 0)
            std::memcpy(at, data, size_t(size));
        // Clears the padding up to the next multiple of 4: a 5-byte block is followed by 3 zero
        // bytes, and an 8-byte block by none.
        std::memset(at + size, 0, AlignUp4(unsigned(size)) - unsigned(size));
    }
    Submit();
}

// Receives bytes of unknown length through slots in the stream itself. The client reserves a slot
// and publishes it, the render thread fills it and stores the byte count in its first 4 bytes, and
// the client appends those bytes to the destination. A count equal to the capacity means that more
// may follow, so another slot is offered; a smaller one ends the exchange.
void GfxDeviceClient::ReadbackData(dynamic_array<uint8_t>& destination, int slotCapacity)
{
    Write<int32_t>(slotCapacity);
    for (;;)
    {
        // 4 + capacity rounded up to 4: the count, then the bytes.
        const unsigned slotSize = AlignUp4(unsigned(slotCapacity) + 4u);
        uint8_t* slot = WriteInPlace(slotSize);
        if (!slot)
            return;
        std::atomic_ref<int32_t> count(*reinterpret_cast<int32_t*>(slot));
        // The -1 marks the slot as unanswered and must be stored before Submit, or the reader's
        // count could be overwritten. Relaxed order is enough here, as the publish follows.
        count.store(-1, std::memory_order_relaxed);
        Submit();
        int n;
        // The count is checked again after every wake, because waking alone does not prove that
        // this slot was filled. The acquire load makes the bytes written before the count visible
        // to the copy below.
        while ((n = count.load(std::memory_order_acquire)) == -1)
            m_Worker->WaitForReply();
        if (n > 0 && n <= slotCapacity)
            destination.insert(destination.end(), slot + 4, slot + 4 + n);
        // With a capacity of 16384, a 680-byte reply ends here after one slot of 16388 bytes. A
        // reply of exactly 16384 bytes needs a second slot, answered with a count of 0.
        if (n < slotCapacity)
            return;
    }
}

// Refreshes this side's capability record from the render thread, starting at vendorID, after the
// texts. There is no EndCommand: the Submit inside ReadbackData publishes the id together with the
// capacity and the first slot.
void GfxDeviceClient::ReadbackCaps()
{
    if (!m_Threaded)
        return;
    WriteCommand(kGfxCmd_ReadbackCaps);
    m_ReadbackData.clear();
    ReadbackData(m_ReadbackData, kGfxReadbackSlotCapacity);
    uint8_t* first = reinterpret_cast<uint8_t*>(&gGraphicsCaps.vendorID);
    // Limits the copy to the shorter of what arrived and what the record can take, so a short
    // reply updates the leading fields alone.
    const size_t size = std::min(m_ReadbackData.size(), GetGraphicsCapsReplySize());
    std::memcpy(first, m_ReadbackData.data(), size);
}

// After a list has played, the shader stages it leaves bound replace the flags kept here, so that
// HasShaderBound goes on answering for the state that follows.
void GfxDeviceClient::SetShadersBoundByList(const bool bound[kShaderTypeCount])
{
    std::copy(bound, bound + kShaderTypeCount, m_CurrentRecording->shaderBound);
}

// Basic state.

void GfxDeviceClient::InvalidateState()
{
    m_WorldMatrix = Matrix4x4f::identity;
    m_ProjectionAsPassed = Matrix4x4f::identity;
    m_WorldView = Matrix4x4f::identity;
    m_BuiltinParamValues.SetMatrixParam(kShaderMatView, Matrix4x4f::identity);
    m_BuiltinParamValues.SetMatrixParam(kShaderMatProj, Matrix4x4f::identity);
    m_BuiltinParamValues.SetMatrixParam(kShaderMatViewProj, Matrix4x4f::identity);
    // The bits are 1 for world, 2 for view and 4 for projection; 7 marks all three, so the next
    // GetModelViewMatrix multiplies afresh.
    m_TransformDirty = 7;
    // The fog copy gets values that no real setting uses, which marks it as unknown rather than as
    // disabled.
    m_FogParams.mode = FogMode(-1);
    m_FogParams.color = ColorRGBA(-1.0f, -1.0f, -1.0f, -1.0f);
    m_FogParams.start = m_FogParams.end = m_FogParams.density = -1.0f;
    if (!m_Worker)
        return; // construction
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_InvalidateState);
        EndCommand(kGfxCmd_InvalidateState);
    }
    else
        m_RealDevice->InvalidateState();
}

void GfxDeviceClient::SetMaxQueuedFrames(int frames)
{
    m_MaxQueuedFrames = frames;
    if (!m_Serialize)
        return m_RealDevice->SetMaxQueuedFrames(frames);
    WriteCommand(kGfxCmd_SetMaxQueuedFrames);
    Write<int32_t>(frames);
    EndCommand(kGfxCmd_SetMaxQueuedFrames);
}

// Forwards a clear and, while statistics are on, marks the bound surfaces it touches as cleared.
// Depth and stencil share one surface, so either flag marks it.
void GfxDeviceClient::Clear(int clearFlags, const float color[4], float depth, int stencil)
{
    if (m_Stats.statsEnabled)
    {
        if (clearFlags & kGfxClearColor)
            for (RenderSurfaceHandle bound : m_BoundColor)
                SetSurfaceUsage(bound, kSurfaceCleared);
        if (clearFlags & (kGfxClearDepth | kGfxClearStencil))
            SetSurfaceUsage(m_BoundDepth, kSurfaceCleared);
    }
    if (!m_Serialize)
        return m_RealDevice->Clear(clearFlags, color, depth, stencil);
    // The colour is copied into the record, so the caller's array may go away as soon as this
    // returns.
    GfxCmdClear record{clearFlags, {color[0], color[1], color[2], color[3]}, depth, stencil};
    WriteCommand(kGfxCmd_Clear);
    Write(record);
    EndCommand(kGfxCmd_Clear);
}

// Drops a call that changes nothing. A real change goes through the base class before it is
// forwarded, since SetProjectionMatrix reads m_ProjectionFlipped when it converts a matrix.
void GfxDeviceClient::SetProjectionFlipped(bool flipped)
{
    if (flipped == m_ProjectionFlipped)
        return;
    GfxDevice::SetProjectionFlipped(flipped);
    if (!m_Serialize)
        return m_RealDevice->SetProjectionFlipped(flipped);
    WriteCommand(kGfxCmd_SetProjectionFlipped);
    Write<int32_t>(flipped);
    EndCommand(kGfxCmd_SetProjectionFlipped);
}

void GfxDeviceClient::SetSRGBWrite(bool enable)
{
    m_SRGBWrite = enable;
    if (!m_Serialize)
        return m_RealDevice->SetSRGBWrite(enable);
    WriteCommand(kGfxCmd_SetSRGBWrite);
    // A bool travels as a 32-bit item, like the other switches here, so the reader has to take an
    // int and not a byte.
    Write<int32_t>(enable);
    EndCommand(kGfxCmd_SetSRGBWrite);
}

void GfxDeviceClient::SetRevertBackfacing(bool enable)
{
    if (!m_Serialize)
        return m_RealDevice->SetRevertBackfacing(enable);
    WriteCommand(kGfxCmd_SetRevertBackfacing);
    Write<int32_t>(enable);
    EndCommand(kGfxCmd_SetRevertBackfacing);
}

void GfxDeviceClient::SetWireframe(bool wire)
{
    m_Wireframe = wire;
    if (!m_Serialize)
        return m_RealDevice->SetWireframe(wire);
    WriteCommand(kGfxCmd_SetWireframe);
    Write<int32_t>(wire);
    EndCommand(kGfxCmd_SetWireframe);
}

// Matrices.

void GfxDeviceClient::SetWorldMatrix(const float matrix[16])
{
    std::memcpy(m_WorldMatrix.m_Data, matrix, sizeof(m_WorldMatrix.m_Data));
    m_TransformDirty |= 1;
    if (!m_Serialize)
        return m_RealDevice->SetWorldMatrix(matrix);
    WriteCommand(kGfxCmd_SetWorldMatrix);
    Write(m_WorldMatrix);
    EndCommand(kGfxCmd_SetWorldMatrix);
}

// Stores the view, derives projection times view, and resets the world matrix to identity, so a
// caller sets the world matrix after the view. The product uses the projection stored at this
// moment and SetProjectionMatrix does not redo it, so the projection should be set first.
void GfxDeviceClient::SetViewMatrix(const float matrix[16])
{
    Matrix4x4f view;
    std::memcpy(view.m_Data, matrix, sizeof(view.m_Data));
    m_BuiltinParamValues.SetMatrixParam(kShaderMatView, view);
    Matrix4x4f viewProjection;
    MultiplyMatrices4x4(&m_BuiltinParamValues.GetMatrixParam(kShaderMatProj), &view, &viewProjection);
    m_BuiltinParamValues.SetMatrixParam(kShaderMatViewProj, viewProjection);
    m_WorldMatrix = Matrix4x4f::identity;
    // Both the world and the view bits are set, because the world matrix was reset just above.
    m_TransformDirty |= 3;
    if (!m_Serialize)
        return m_RealDevice->SetViewMatrix(matrix);
    WriteCommand(kGfxCmd_SetViewMatrix);
    Write(view);
    EndCommand(kGfxCmd_SetViewMatrix);
}

// Keeps two forms: the matrix as passed, and the one converted for the device's clip-space
// convention and the current flip. The real device is given the matrix as passed in both modes,
// not the converted one.
void GfxDeviceClient::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_ProjectionAsPassed = matrix;
    m_BuiltinParamValues.SetMatrixParam(
        kShaderMatProj, ToDeviceProjectionMatrix(matrix, m_UsesOpenGLConventions, m_ProjectionFlipped));
    m_TransformDirty |= 4;
    if (!m_Serialize)
        return m_RealDevice->SetProjectionMatrix(matrix);
    WriteCommand(kGfxCmd_SetProjectionMatrix);
    Write(matrix);
    EndCommand(kGfxCmd_SetProjectionMatrix);
}

// Computes view times world on demand and caches it in mutable members. Clearing bits 1 and 2
// leaves bit 4, the projection's, untouched: a state of 7 becomes 4. The render thread is not
// involved, so this is cheap to call between state changes.
void GfxDeviceClient::GetModelViewMatrix(float outMatrix[16]) const
{
    if (m_TransformDirty & 3)
    {
        MultiplyMatrices4x4(&m_BuiltinParamValues.GetMatrixParam(kShaderMatView), &m_WorldMatrix, &m_WorldView);
        m_TransformDirty &= ~3;
    }
    std::memcpy(outMatrix, m_WorldView.m_Data, sizeof(m_WorldView.m_Data));
}

const float* GfxDeviceClient::GetViewMatrix() const
{
    return m_BuiltinParamValues.GetMatrixParam(kShaderMatView).m_Data;
}

// Returns the projection after device conversion; the matrix as the caller passed it is held in
// m_ProjectionAsPassed. The pointer refers to the client's own storage, so its contents change
// with the next SetProjectionMatrix.
const float* GfxDeviceClient::GetApiProjectionMatrix() const
{
    return m_BuiltinParamValues.GetMatrixParam(kShaderMatProj).m_Data;
}

void GfxDeviceClient::SetScaleVector(float scale)
{
    GfxDevice::SetScaleVector(scale);
    if (!m_Serialize)
        return m_RealDevice->SetScaleVector(scale);
    WriteCommand(kGfxCmd_SetScaleVector);
    Write<float>(scale);
    EndCommand(kGfxCmd_SetScaleVector);
}

void GfxDeviceClient::SetNormalizationAndFlip(int normalization, bool flip)
{
    if (!m_Serialize)
        return m_RealDevice->SetNormalizationAndFlip(normalization, flip);
    WriteCommand(kGfxCmd_SetNormalizationAndFlip);
    Write(GfxCmdNormalizationAndFlip{normalization, uint8_t(flip), {0, 0, 0}});
    EndCommand(kGfxCmd_SetNormalizationAndFlip);
}

void GfxDeviceClient::SetFFLighting(bool on, bool separateSpecular, int colorMaterial)
{
    if (!m_Serialize)
        return m_RealDevice->SetFFLighting(on, separateSpecular, colorMaterial);
    WriteCommand(kGfxCmd_SetFFLighting);
    Write(GfxCmdFFLighting{uint8_t(on), uint8_t(separateSpecular), {0, 0}, colorMaterial});
    EndCommand(kGfxCmd_SetFFLighting);
}

// Packs sixteen floats of colour and the shininess into one 68-byte record. RecordSetMaterial uses
// the same command id with the values written one by one, so a change to this layout has to be
// made in both.
void GfxDeviceClient::SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                                  const float emission[4], float shininess)
{
    if (!m_Serialize)
        return m_RealDevice->SetMaterial(ambient, diffuse, specular, emission, shininess);
    GfxCmdMaterial record;
    std::memcpy(record.ambient, ambient, sizeof(record.ambient));
    std::memcpy(record.diffuse, diffuse, sizeof(record.diffuse));
    std::memcpy(record.specular, specular, sizeof(record.specular));
    std::memcpy(record.emission, emission, sizeof(record.emission));
    record.shininess = shininess;
    WriteCommand(kGfxCmd_SetMaterial);
    Write(record);
    EndCommand(kGfxCmd_SetMaterial);
}

void GfxDeviceClient::SetColor(const float color[4])
{
    if (!m_Serialize)
        return m_RealDevice->SetColor(color);
    WriteCommand(kGfxCmd_SetColor);
    Write(GfxCmdVector4{color[0], color[1], color[2], color[3]});
    EndCommand(kGfxCmd_SetColor);
}

// The recording forms: each value given by property is written with its
// current value and, while a list is recorded, patched when it may change.

namespace
{
// Writes parameters that are either literals or names looked up in a property sheet. Float and
// Evaluate just fetch values for direct calls; WriteFloat and WriteColor put them in the stream
// and, while a list is recorded, note where they went so that a later play can replace them.
struct ParamWriter
{
    GfxDeviceClient& client;
    const PropertySheet* props;

    // Null outside a list: commands on the live ring are consumed once with their current values,
    // so there is nothing to patch.
    GfxPatchInfo* Patches() const
    {
        return client.IsRecordingList() ? &client.GetCurrentRecording().patchInfo : nullptr;
    }
    // Where the next 4-aligned item will land: at a stream size of 6 the offset is 8. It must be
    // taken before the write it describes, or the patch would point past the value.
    size_t Offset() const { return AlignUp4(client.GetCurrentStream().GetCurrentSize()); }

    float Float(const GfxFloatParam& param) const
    {
        // A name of -1 means the parameter is a literal held in val.
        if (param.name == -1)
            return param.val;
        int source = kGpuPropertySourceDefault;
        return *GetGpuProgramPropertyAccess().LookupFloat(props, param.name, source);
    }
    void Evaluate(const GfxColorParam& param, float out[4]) const
    {
        // A name on the whole colour takes precedence; otherwise each channel is resolved alone
        // and may have a name of its own.
        if (param.name != -1)
        {
            int source = kGpuPropertySourceDefault;
            std::memcpy(out, GetGpuProgramPropertyAccess().LookupVector(props, param.name, source), 16);
            return;
        }
        for (int i = 0; i < 4; ++i)
            out[i] = Float(param.channels[i]);
    }

    // Writes the current value and registers a patch at its offset if the lookup's source is one
    // that can change. A literal needs no patch, since it stays the same at every play.
    void WriteFloat(const GfxFloatParam& param) const
    {
        if (param.name == -1)
            return client.Write<float>(param.val);
        int source = kGpuPropertySourceDefault;
        const float* value = GetGpuProgramPropertyAccess().LookupFloat(props, param.name, source);
        const size_t offset = Offset();
        client.Write<float>(*value);
        // When the lookup fell back to the default, the patch is registered with a null value
        // pointer, as the sheet had no value of its own to refer to.
        if (GfxPatchInfo* patches = Patches(); patches && IsPatchedPropertySource(source))
            patches->AddPatch(kGfxPatchFloat, param.name, source == kGpuPropertySourceDefault ? nullptr : value,
                              offset);
    }
    // A named colour is one 16-byte item with a single vector patch. An unnamed one becomes four
    // floats, each of which may register its own patch; both forms take 16 bytes in the stream.
    void WriteColor(const GfxColorParam& param) const
    {
        if (param.name == -1)
        {
            for (const GfxFloatParam& channel : param.channels)
                WriteFloat(channel);
            return;
        }
        int source = kGpuPropertySourceDefault;
        const float* value = GetGpuProgramPropertyAccess().LookupVector(props, param.name, source);
        const size_t offset = Offset();
        client.Write(GfxCmdVector4{value[0], value[1], value[2], value[3]});
        if (GfxPatchInfo* patches = Patches(); patches && IsPatchedPropertySource(source))
            patches->AddPatch(kGfxPatchVector, param.name, source == kGpuPropertySourceDefault ? nullptr : value,
                              offset);
    }
};
} // namespace

// Without serialization the reference value is resolved at once and passed on as a plain number;
// otherwise the state pointer is followed by the possibly patched float.
void GfxDeviceClient::RecordSetBlendState(const DeviceBlendState* state, const GfxFloatParam& alphaRef,
                                          const PropertySheet* props)
{
    const ParamWriter writer{*this, props};
    if (!m_Serialize)
        return SetBlendState(state, writer.Float(alphaRef));
    WriteCommand(kGfxCmd_SetBlendState);
    Write<const void*>(state);
    writer.WriteFloat(alphaRef);
    EndCommand(kGfxCmd_SetBlendState);
}

// In a list's stream this gives the same bytes as SetMaterial's record: four 16-byte colours and a
// 4-byte float, 68 in all. The order of the writes is therefore fixed.
void GfxDeviceClient::RecordSetMaterial(const GfxColorParam& ambient, const GfxColorParam& diffuse,
                                        const GfxColorParam& specular, const GfxColorParam& emission,
                                        const GfxFloatParam& shininess, const PropertySheet* props)
{
    const ParamWriter writer{*this, props};
    if (!m_Serialize)
    {
        float a[4], d[4], s[4], e[4];
        writer.Evaluate(ambient, a);
        writer.Evaluate(diffuse, d);
        writer.Evaluate(specular, s);
        writer.Evaluate(emission, e);
        return m_RealDevice->SetMaterial(a, d, s, e, writer.Float(shininess));
    }
    WriteCommand(kGfxCmd_SetMaterial);
    writer.WriteColor(ambient);
    writer.WriteColor(diffuse);
    writer.WriteColor(specular);
    writer.WriteColor(emission);
    writer.WriteFloat(shininess);
    EndCommand(kGfxCmd_SetMaterial);
}

void GfxDeviceClient::RecordSetColor(const GfxColorParam& color, const PropertySheet* props)
{
    const ParamWriter writer{*this, props};
    if (!m_Serialize)
    {
        float value[4];
        writer.Evaluate(color, value);
        return m_RealDevice->SetColor(value);
    }
    WriteCommand(kGfxCmd_SetColor);
    writer.WriteColor(color);
    EndCommand(kGfxCmd_SetColor);
}

// Resolves the parameters twice over: first into plain values for the client's fog copy and the
// direct call, then as separate items in the stream so that each can be patched.
void GfxDeviceClient::RecordEnableFog(FogMode fogMode, const GfxFloatParam& fogStart, const GfxFloatParam& fogEnd,
                                      const GfxFloatParam& fogDensity, const GfxColorParam& fogColor,
                                      const PropertySheet* props)
{
    const ParamWriter writer{*this, props};
    GfxFogParams fog;
    fog.mode = fogMode;
    float color[4];
    writer.Evaluate(fogColor, color);
    fog.color = ColorRGBA(color[0], color[1], color[2], color[3]);
    fog.start = writer.Float(fogStart);
    fog.end = writer.Float(fogEnd);
    fog.density = writer.Float(fogDensity);
    m_FogParams = fog;
    if (!m_Serialize)
        return m_RealDevice->EnableFog(fog);
    WriteCommand(kGfxCmd_EnableFog);
    // The offset marks the start of the fog block and so has to be taken after the id and before
    // the mode.
    const size_t offset = writer.Offset();
    Write<int32_t>(int32_t(fogMode));
    writer.WriteColor(fogColor);
    writer.WriteFloat(fogStart);
    writer.WriteFloat(fogEnd);
    writer.WriteFloat(fogDensity);
    // The recording remembers the position of its latest fog block, so a later fog command in the
    // same list replaces an earlier one. Holding a position rather than values means that patches
    // are taken into account.
    if (IsRecordingList())
        m_CurrentRecording->fogOffset = int(offset);
    EndCommand(kGfxCmd_EnableFog);
}

// Uses the same id as RecordEnableFog, whose items are mode, colour, start, end and density.
// GfxFogParams must keep that order, as the reader cannot tell which of the two wrote the block.
void GfxDeviceClient::EnableFog(const GfxFogParams& fog)
{
    m_FogParams = fog;
    if (!m_Serialize)
        return m_RealDevice->EnableFog(fog);
    WriteCommand(kGfxCmd_EnableFog);
    const size_t offset = AlignUp4(m_CurrentStream->GetCurrentSize());
    Write(fog);
    if (IsRecordingList())
        m_CurrentRecording->fogOffset = int(offset);
    EndCommand(kGfxCmd_EnableFog);
}

// Changes just the mode in the copy; the other fog values stay as last set. In a recording the
// block position gives way to a marker that says the list ends with fog off.
void GfxDeviceClient::DisableFog()
{
    m_FogParams.mode = FogMode::kFogDisabled;
    if (!m_Serialize)
        return m_RealDevice->DisableFog();
    WriteCommand(kGfxCmd_DisableFog);
    if (IsRecordingList())
        m_CurrentRecording->fogOffset = GfxClientDisplayList::kFogDisabled;
    EndCommand(kGfxCmd_DisableFog);
}

// Viewport and scissor.

void GfxDeviceClient::SetViewport(int x, int y, int width, int height)
{
    const GfxCmdRect rect{x, y, width, height};
    std::memcpy(m_Viewport, &rect, sizeof(m_Viewport));
    if (!m_Serialize)
        return m_RealDevice->SetViewport(x, y, width, height);
    WriteCommand(kGfxCmd_SetViewport);
    Write(rect);
    EndCommand(kGfxCmd_SetViewport);
}

void GfxDeviceClient::GetViewport(int outRect[4]) const
{
    std::copy(m_Viewport, m_Viewport + 4, outRect);
}

void GfxDeviceClient::SetScissorRect(int x, int y, int width, int height)
{
    const GfxCmdRect rect{x, y, width, height};
    std::memcpy(m_Scissor, &rect, sizeof(m_Scissor));
    m_ScissorState = 1;
    if (!m_Serialize)
        return m_RealDevice->SetScissorRect(x, y, width, height);
    WriteCommand(kGfxCmd_SetScissorRect);
    Write(rect);
    EndCommand(kGfxCmd_SetScissorRect);
}

// The rectangle itself is kept, so GetScissorRect still returns the last one set while the scissor
// is off; m_ScissorState tells whether it applies.
void GfxDeviceClient::DisableScissor()
{
    m_ScissorState = 0;
    if (!m_Serialize)
        return m_RealDevice->DisableScissor();
    WriteCommand(kGfxCmd_DisableScissor);
    EndCommand(kGfxCmd_DisableScissor);
}

void GfxDeviceClient::GetScissorRect(int outRect[4]) const
{
    std::copy(m_Scissor, m_Scissor + 4, outRect);
}

// Textures.

void GfxDeviceClient::SetTexture(int shaderType, int unit, int samplerSlot, TextureID texture, int dimension,
                                 float mipBias)
{
    if (!m_Serialize)
        return m_RealDevice->SetTexture(shaderType, unit, samplerSlot, texture, dimension, mipBias);
    WriteCommand(kGfxCmd_SetTexture);
    Write(GfxCmdSetTexture{shaderType, unit, samplerSlot, texture.m_ID, dimension, mipBias});
    EndCommand(kGfxCmd_SetTexture);
}

// Unlike SetTexture, this command carries the publish flag, so it goes to the render thread at
// once together with whatever small commands were waiting before it.
void GfxDeviceClient::SetTextureParams(TextureID texture, int dimension, int filter, int wrap, int anisoLevel,
                                       bool hasMipMap, int colorSpace)
{
    if (!m_Serialize)
        return m_RealDevice->SetTextureParams(texture, dimension, filter, wrap, anisoLevel, hasMipMap, colorSpace);
    WriteCommand(kGfxCmd_SetTextureParams);
    Write(GfxCmdTextureParams{texture.m_ID, dimension, filter, wrap, anisoLevel, uint8_t(hasMipMap), {0, 0, 0},
                              colorSpace});
    EndCommand(kGfxCmd_SetTextureParams);
}

// Keeps one bit per texture unit in two masks, recording which UV set its generation mode reads.
// Mode 2 on unit 3 sets bit 8 in the first mask and clears it in the second; mode 1 does the
// reverse, and mode 0 clears both. Units outside 0 to 15 have no bit and are ignored.
void GfxDeviceClient::UpdateRoutingMask(int unit, int texGen)
{
    if (unit < 0 || unit >= 16)
        return;
    const uint16_t bit = uint16_t(1u << unit);
    m_TexCoordSet0Mask = TexGenUsesSet0(texGen) ? (m_TexCoordSet0Mask | bit) : (m_TexCoordSet0Mask & ~bit);
    m_TexCoordSet1Mask = TexGenUsesSet1(texGen) ? (m_TexCoordSet1Mask | bit) : (m_TexCoordSet1Mask & ~bit);
}

// The masks are updated in every mode, since the routing questions are answered by the client and
// not by the real device.
void GfxDeviceClient::SetTextureTransform(int unit, int dimension, int texGen, bool identity, const float matrix[16])
{
    UpdateRoutingMask(unit, texGen);
    if (!m_Serialize)
        return m_RealDevice->SetTextureTransform(unit, dimension, texGen, identity, matrix);
    GfxCmdTextureTransform record{unit, dimension, texGen, uint8_t(identity), {0, 0, 0}, {}};
    std::memcpy(record.matrix, matrix, sizeof(record.matrix));
    WriteCommand(kGfxCmd_SetTextureTransform);
    Write(record);
    EndCommand(kGfxCmd_SetTextureTransform);
}

// Copies the name into the stream, so the caller's string need not outlive the call. A null name
// is replaced before strlen could read it.
void GfxDeviceClient::SetTextureName(TextureID texture, const char* name)
{
    if (!name)
        name = "";
    if (!m_Serialize)
        return m_RealDevice->SetTextureName(texture, name);
    // The terminator is counted and sent: "abc" gives a length of 4, and the reader must consume
    // exactly that many unaligned bytes.
    const size_t length = std::strlen(name) + 1;
    WriteCommand(kGfxCmd_SetTextureName);
    Write(GfxCmdTextureName{texture.m_ID, int32_t(length)});
    WriteBytes(name, length);
    EndCommand(kGfxCmd_SetTextureName);
}

// Lights.

void GfxDeviceClient::DisableLights(int firstLight)
{
    for (int i = std::max(firstLight, 0); i < 8; ++i)
        m_BuiltinParamValues.SetVectorParam(kShaderVecLightColor0 + i, Vector4f(0, 0, 0, 0));
    if (!m_Serialize)
        return m_RealDevice->DisableLights(firstLight);
    WriteCommand(kGfxCmd_DisableLights);
    Write<int32_t>(firstLight);
    EndCommand(kGfxCmd_DisableLights);
}

// The client holds eight lights, so an index above 7 is dropped before it touches the shader
// values or the stream.
void GfxDeviceClient::SetLight(int index, const GfxVertexLight& light)
{
    if (index > 7)
        return;
    SetVertexLightParams(index, light);
    if (!m_Serialize)
        return m_RealDevice->SetLight(index, light);
    WriteCommand(kGfxCmd_SetLight);
    Write<int32_t>(index);
    Write(light);
    EndCommand(kGfxCmd_SetLight);
}

void GfxDeviceClient::SetAmbient(const float ambient[4])
{
    m_BuiltinParamValues.SetVectorParam(kShaderVecLightModelAmbient,
                                        Vector4f(ambient[0], ambient[1], ambient[2], ambient[3]));
    if (!m_Serialize)
        return m_RealDevice->SetAmbient(ambient);
    WriteCommand(kGfxCmd_SetAmbient);
    Write(GfxCmdVector4{ambient[0], ambient[1], ambient[2], ambient[3]});
    EndCommand(kGfxCmd_SetAmbient);
}

void GfxDeviceClient::RegisterConstantBuffer(int nameID, int byteSize)
{
    if (!m_Serialize)
        return m_RealDevice->RegisterConstantBuffer(nameID, byteSize);
    WriteCommand(kGfxCmd_RegisterConstantBuffer);
    Write<int32_t>(nameID);
    Write<int32_t>(byteSize);
    EndCommand(kGfxCmd_RegisterConstantBuffer);
}

// Vertex buffers and skinning jobs.

VBO* GfxDeviceClient::CreateVBO()
{
    ThreadedVBO* vbo = KAVIO_NEW(ThreadedVBO, kMemGfxDevice, *this);
    LinkVBO(vbo);
    return vbo;
}

// Unlinking comes before deletion, or the next walk of the list would step on freed memory. Null
// is accepted.
void GfxDeviceClient::DeleteVBO(VBO* vbo)
{
    if (!vbo)
        return;
    UnlinkVBO(vbo);
    KAVIO_DELETE(vbo, kMemGfxDevice);
}

DynamicVBO& GfxDeviceClient::GetDynamicVBO()
{
    if (m_DynamicVBO)
        return *m_DynamicVBO;
    return m_RealDevice->GetDynamicVBO();
}

// Tells both sides about the jobs, because QueueSkinJob may run some here and some on the render
// thread; each keeps its own group of jobs.
void GfxDeviceClient::StartSkinJobs(int count)
{
    if (m_Threaded)
    {
        WriteCommand(kGfxCmd_StartSkinJobs);
        Write<int32_t>(count);
        EndCommand(kGfxCmd_StartSkinJobs);
    }
    GfxDevice::StartSkinJobs(count);
}

// A job that writes its vertices to outVertices runs on this side through the base class. One that
// fills a buffer is sent off with the proxy's handle box, or null without a target, and the answer
// is true because its outcome is not known here.
bool GfxDeviceClient::QueueSkinJob(const SkinMeshInfo& skin, VBO* target)
{
    if (!m_Threaded || skin.outVertices)
        return GfxDevice::QueueSkinJob(skin, target);
    WriteCommand(kGfxCmd_QueueSkinJob);
    Write(skin);
    Write<const void*>(target ? static_cast<ThreadedVBO*>(target)->GetHandleBox() : nullptr);
    EndCommand(kGfxCmd_QueueSkinJob);
    return true;
}

void GfxDeviceClient::FinishSkinJobs()
{
    if (m_Threaded)
    {
        WriteCommand(kGfxCmd_FinishSkinJobs);
        EndCommand(kGfxCmd_FinishSkinJobs);
    }
    GfxDevice::FinishSkinJobs();
}

// Batching: the render thread runs the device's own batching; the client
// cannot know what it draws, so the counts and the index end it answers are
// empty (the vertex count written is the one asked for).

void GfxDeviceClient::BeginIndexBatch(const VertexChannelBindings& channels, int primitiveType)
{
    if (!m_Threaded)
        return m_RealDevice->BeginIndexBatch(channels, primitiveType);
    WriteCommand(kGfxCmd_BeginIndexBatch);
    Write(GfxCmdBeginIndexBatch{channels, primitiveType});
    EndCommand(kGfxCmd_BeginIndexBatch);
}

// Carries no publish flag, so several meshes can gather in one group; DrawIndexBatch at the end
// publishes them together with itself.
void GfxDeviceClient::AddIndexBatchMesh(int firstVertex, int vertexCount, const IndexBufferData& indices,
                                        int indexOffset, int indexCount)
{
    if (!m_Threaded)
        return m_RealDevice->AddIndexBatchMesh(firstVertex, vertexCount, indices, indexOffset, indexCount);
    WriteCommand(kGfxCmd_AddIndexBatchMesh);
    Write(GfxCmdAddIndexBatchMesh{firstVertex, vertexCount, indices, indexOffset, indexCount});
    EndCommand(kGfxCmd_AddIndexBatchMesh);
}

GfxBatchCounts GfxDeviceClient::DrawIndexBatch(VBO* vbo, const Matrix4x4f& world, int transformType, int userData)
{
    // In direct use the proxy has to be exchanged for the real buffer, while the stream carries
    // its handle box for the render thread to resolve.
    ThreadedVBO* proxy = static_cast<ThreadedVBO*>(vbo);
    if (!m_Threaded)
        return m_RealDevice->DrawIndexBatch(proxy ? proxy->GetRealVBO() : nullptr, world, transformType, userData);
    GfxCmdDrawIndexBatch record{proxy ? proxy->GetHandleBox() : nullptr, {}, transformType, userData};
    std::memcpy(record.world, world.m_Data, sizeof(record.world));
    WriteCommand(kGfxCmd_DrawIndexBatch);
    Write(record);
    EndCommand(kGfxCmd_DrawIndexBatch);
    return GfxBatchCounts();
}

bool GfxDeviceClient::BeginVertexBatch(const VertexChannelBindings& channels, uint32_t channelMask, int maxVertices,
                                       int maxIndices, int primitiveType)
{
    if (!m_Threaded)
        return m_RealDevice->BeginVertexBatch(channels, channelMask, maxVertices, maxIndices, primitiveType);
    WriteCommand(kGfxCmd_BeginVertexBatch);
    Write(GfxCmdBeginVertexBatch{channels, channelMask, maxVertices, maxIndices, primitiveType});
    EndCommand(kGfxCmd_BeginVertexBatch);
    return true;
}

int GfxDeviceClient::AddVertexBatchMesh(const Matrix4x4f& world, const VertexBufferData& source, int firstVertex,
                                        int vertexCount, const IndexBufferData& indices, int indexOffset,
                                        int indexCount)
{
    if (!m_Threaded)
        return m_RealDevice->AddVertexBatchMesh(world, source, firstVertex, vertexCount, indices, indexOffset,
                                                indexCount);
    GfxCmdAddVertexBatchMesh record{{}, source, firstVertex, vertexCount, indices, indexOffset, indexCount};
    std::memcpy(record.world, world.m_Data, sizeof(record.world));
    WriteCommand(kGfxCmd_AddVertexBatchMesh);
    Write(record);
    EndCommand(kGfxCmd_AddVertexBatchMesh);
    return vertexCount;
}

GfxBatchCounts GfxDeviceClient::DrawVertexBatch(int transformType)
{
    if (!m_Threaded)
        return m_RealDevice->DrawVertexBatch(transformType);
    WriteCommand(kGfxCmd_DrawVertexBatch);
    Write<int32_t>(transformType);
    EndCommand(kGfxCmd_DrawVertexBatch);
    return GfxBatchCounts();
}

// Just the addresses of the vertex and index arrays go into the stream, not their contents, so
// both arrays must stay unchanged until the render thread has run the command. Null is returned in
// place of the index end, which is not known here.
uint16_t* GfxDeviceClient::AddVertexBatchData(const Matrix4x4f& world, const float* vertices, int vertexCount,
                                              const uint16_t* indices, int indexCount, uint32_t packedColor)
{
    if (!m_Threaded)
        return m_RealDevice->AddVertexBatchData(world, vertices, vertexCount, indices, indexCount, packedColor);
    GfxCmdAddVertexBatchData record{{}, vertices, vertexCount, indices, indexCount, packedColor};
    std::memcpy(record.world, world.m_Data, sizeof(record.world));
    WriteCommand(kGfxCmd_AddVertexBatchData);
    Write(record);
    EndCommand(kGfxCmd_AddVertexBatchData);
    return nullptr;
}

void GfxDeviceClient::AddBatchStats(int primitives, int vertices, int objects)
{
    if (!m_Threaded)
        return m_RealDevice->AddBatchStats(primitives, vertices, objects);
    WriteCommand(kGfxCmd_AddBatchStats);
    Write(GfxCmdBatchStats{primitives, vertices, objects});
    EndCommand(kGfxCmd_AddBatchStats);
}

// The frame.

bool GfxDeviceClient::ShouldPresentAtFrameEnd() const
{
    if (m_Threaded)
        return m_Renderer != kGfxRendererD3D11;
    return m_RealDevice ? m_RealDevice->ShouldPresentAtFrameEnd() : true;
}

// Starts a frame after waiting for the render thread to get through an earlier Present, which
// keeps this thread from running ahead without limit. The pending mark is cleared so that one
// signal is waited for once.
void GfxDeviceClient::BeginFrame()
{
    m_InsideFrame = true;
    if (!m_Serialize)
        return m_RealDevice->BeginFrame();
    if (m_PresentPending && m_Threaded)
    {
        m_Worker->WaitForPresent();
        m_PresentPending = false;
    }
    WriteCommand(kGfxCmd_BeginFrame);
    EndCommand(kGfxCmd_BeginFrame);
}

// A call without a matching BeginFrame is ignored, so the frame flag and the commands stay paired.
void GfxDeviceClient::EndFrame()
{
    if (!m_InsideFrame)
        return;
    m_InsideFrame = false;
    if (!m_Serialize)
        return m_RealDevice->EndFrame();
    WriteCommand(kGfxCmd_EndFrame);
    EndCommand(kGfxCmd_EndFrame);
}

void GfxDeviceClient::Present()
{
    SetSurfaceUsage(m_ScreenColorSurface, kSurfaceUntouched);
    SetSurfaceUsage(m_ScreenDepthSurface, kSurfaceUntouched);
    if (!m_Serialize)
        return m_RealDevice->Present();
    // Only the first Present since the last wait asks for a signal, matching the single wait in
    // BeginFrame: two in a row send 1 and then 0. The running count goes along with both, and
    // CanBeginFrame compares against it.
    const int signal = m_PresentPending ? 0 : 1;
    ++m_PresentCount;
    m_PresentPending = true;
    WriteCommand(kGfxCmd_Present);
    Write<int32_t>(signal);
    Write<int32_t>(m_PresentCount);
    EndCommand(kGfxCmd_Present);
}

bool GfxDeviceClient::IsValidState()
{
    return m_RealDevice ? m_RealDevice->IsValidState() : true;
}

// Tries to recover a real device that has become unusable. Buffers and render textures are given
// up first, an open frame is closed, and the real device recovers while its context is lent to
// this thread. The frame is reopened if recovery succeeds; after a failure the client is left
// outside a frame.
bool GfxDeviceClient::HandleInvalidState()
{
    if (IsValidState())
        return true;
    for (VBO* vbo = GetFirstVBO(); vbo; vbo = vbo->m_Next)
    {
        vbo->LoseDynamicBuffers();
        if (m_Renderer == kGfxRendererOpenGLES20 || m_Renderer == 10)
            vbo->SetBuffersLost();
    }
    ResetGpuResources(kGfxResetRenderTextures);
    const bool wasInFrame = m_InsideFrame;
    if (wasInFrame)
        EndFrame();
    AcquireContextOwnership();
    const bool recovered = m_RealDevice->HandleInvalidState();
    ReleaseContextOwnership();
    if (recovered && wasInFrame)
        BeginFrame();
    return recovered;
}

void GfxDeviceClient::ReleaseVolatileResources()
{
    for (VBO* vbo = GetFirstVBO(); vbo; vbo = vbo->m_Next)
        vbo->LoseDynamicBuffers();
    m_RealDevice->ReleaseVolatileResources();
}

// For D3D11 this polls whether the latest Present has been carried out and does not block; other
// renderers may always begin and do their waiting in BeginFrame.
bool GfxDeviceClient::CanBeginFrame() const
{
    if (m_Threaded && m_Renderer == kGfxRendererD3D11)
        return m_Worker->DidPresentFrame(m_PresentCount);
    return true;
}

void GfxDeviceClient::WaitForGpu()
{
    if (!m_Serialize)
        return m_RealDevice->WaitForGpu();
    WriteCommand(kGfxCmd_WaitForGpu);
    EndCommand(kGfxCmd_WaitForGpu);
}

// Fences are numbered by counting and the command carries no number, so the render thread's count
// has to advance once per command to stay in step. Without a render thread the answer is 0.
uint32_t GfxDeviceClient::InsertCPUFence()
{
    if (!m_Threaded)
        return 0;
    WriteCommand(kGfxCmd_InsertCPUFence);
    EndCommand(kGfxCmd_InsertCPUFence);
    return uint32_t(++m_CPUFence);
}

// Names the fence that the next InsertCPUFence will return, without inserting it: after fence 4
// both give 5.
uint32_t GfxDeviceClient::GetNextCPUFence()
{
    return m_Threaded ? uint32_t(m_CPUFence + 1) : 0;
}

void GfxDeviceClient::WaitOnCPUFence(uint32_t fence)
{
    if (!m_Threaded)
        return;
    // Refuses a fence that has not been inserted, since waiting for it might never end. Reading
    // the unsigned difference as signed tolerates wrap-around: with 5 as the last fence, 7 gives 2
    // and is refused, while 5 and 3 give 0 and -2 and are waited for.
    if (int32_t(fence - uint32_t(m_CPUFence)) > 0)
    {
        ErrorString("CPU fence is invalid or very old!");
        return;
    }
    m_Worker->WaitOnCPUFence(fence);
}

// Lending the API context to the main thread. The two commands go to the
// main stream even while a list is recorded: they change which thread owns
// the context now, not when a list plays.

namespace
{
// Redirects writes to the main stream for its lifetime and then restores the previous one. It
// holds a reference to the client's stream member, so WriteCommand and EndCommand follow the
// change.
struct MainStreamScope
{
    GfxDeviceClient& client;
    CommandRingBuffer*& current;
    CommandRingBuffer* saved;
    MainStreamScope(GfxDeviceClient& c, CommandRingBuffer*& stream, CommandRingBuffer& main)
        : client(c), current(stream), saved(stream)
    {
        // Submits the list's stream before switching, which also zeroes the unpublished count;
        // otherwise the list's bytes would be counted against the main ring.
        if (current != &main)
            client.Submit();
        current = &main;
    }
    ~MainStreamScope() { current = saved; }
};
} // namespace

// Lends the API context to the calling thread, after which calls go straight to the real device.
// Calls nest and just the outermost pair does any work: Acquire, Acquire, Release, Release counts
// 1, 2, 1, 0, and only the first and the last send a command.
void GfxDeviceClient::AcquireContextOwnership()
{
    if (!m_Threaded || ++m_ContextNesting != 1)
        return;
    {
        // The scope makes the main ring current, which is also what lets EndCommand wait. It
        // returns once the render thread has answered, and only after that may this thread take
        // the context.
        MainStreamScope scope(*this, m_CurrentStream, m_Recordings[0].stream);
        WriteCommand(kGfxCmd_AcquireContextOwnership);
        EndCommand(kGfxCmd_AcquireContextOwnership);
    }
    m_RealDevice->AcquireContextOwnership();
    SetGfxDeviceThread();
    m_Serialize = false;
}

// Undoes the steps in reverse: this thread gives the context up before the render thread is told
// to take it back. A release without a matching acquire is ignored, and inner releases merely
// count down.
void GfxDeviceClient::ReleaseContextOwnership()
{
    if (!m_Threaded || m_ContextNesting <= 0 || --m_ContextNesting > 0)
        return;
    m_RealDevice->ReleaseContextOwnership();
    m_Serialize = true;
    MainStreamScope scope(*this, m_CurrentStream, m_Recordings[0].stream);
    WriteCommand(kGfxCmd_ReleaseContextOwnership);
    EndCommand(kGfxCmd_ReleaseContextOwnership);
}

// Immediate mode.

void GfxDeviceClient::ImmediateVertex(float x, float y, float z)
{
    if (!m_Serialize)
        return m_RealDevice->ImmediateVertex(x, y, z);
    WriteCommand(kGfxCmd_ImmediateVertex);
    Write(GfxCmdVector3{x, y, z});
    EndCommand(kGfxCmd_ImmediateVertex);
}

// Normals, colours and texture coordinates are not published by themselves; they reach the render
// thread with the next ImmediateVertex or ImmediateEnd, both of which publish.
void GfxDeviceClient::ImmediateNormal(float x, float y, float z)
{
    if (!m_Serialize)
        return m_RealDevice->ImmediateNormal(x, y, z);
    WriteCommand(kGfxCmd_ImmediateNormal);
    Write(GfxCmdVector3{x, y, z});
    EndCommand(kGfxCmd_ImmediateNormal);
}

void GfxDeviceClient::ImmediateColor(float r, float g, float b, float a)
{
    if (!m_Serialize)
        return m_RealDevice->ImmediateColor(r, g, b, a);
    WriteCommand(kGfxCmd_ImmediateColor);
    Write(GfxCmdVector4{r, g, b, a});
    EndCommand(kGfxCmd_ImmediateColor);
}

void GfxDeviceClient::ImmediateTexCoordAll(float x, float y, float z)
{
    if (!m_Serialize)
        return m_RealDevice->ImmediateTexCoordAll(x, y, z);
    WriteCommand(kGfxCmd_ImmediateTexCoordAll);
    Write(GfxCmdVector3{x, y, z});
    EndCommand(kGfxCmd_ImmediateTexCoordAll);
}

void GfxDeviceClient::ImmediateTexCoord(int unit, float x, float y, float z)
{
    if (!m_Serialize)
        return m_RealDevice->ImmediateTexCoord(unit, x, y, z);
    WriteCommand(kGfxCmd_ImmediateTexCoord);
    Write(GfxCmdTexCoord{unit, x, y, z});
    EndCommand(kGfxCmd_ImmediateTexCoord);
}

void GfxDeviceClient::ImmediateBegin(int primitiveType)
{
    if (!m_Serialize)
        return m_RealDevice->ImmediateBegin(primitiveType);
    WriteCommand(kGfxCmd_ImmediateBegin);
    Write<int32_t>(primitiveType);
    EndCommand(kGfxCmd_ImmediateBegin);
}

// Counts as a draw, so the bound surfaces are marked first, in both modes.
void GfxDeviceClient::ImmediateEnd()
{
    PrepareForDraw(true);
    if (!m_Serialize)
        return m_RealDevice->ImmediateEnd();
    WriteCommand(kGfxCmd_ImmediateEnd);
    EndCommand(kGfxCmd_ImmediateEnd);
}

// Display lists.

bool GfxDeviceClient::BeginRecording()
{
    Submit();
    GfxRecordingBuffer& enclosing = *m_CurrentRecording;
    m_RecordingDepth = 1;
    m_CurrentRecording = &m_Recordings[1];
    m_CurrentStream = &m_CurrentRecording->stream;
    m_IsRecording = true;
    // Turned on even for a client without a render thread, since otherwise calls would go to the
    // real device and leave the list empty.
    m_Serialize = true;
    // The list starts from the shader stages bound around it, so questions such as
    // IsTexCoordSet0Routed answer the same before and after the switch.
    std::copy(enclosing.shaderBound, enclosing.shaderBound + kShaderTypeCount, m_CurrentRecording->shaderBound);
    m_CurrentRecording->shadersChanged = false;
    return true;
}

// Closes the recording, makes a list of it and plays it once. Returns false when nothing was being
// recorded or when the recording failed; the output pointer is null in both cases.
bool GfxDeviceClient::EndRecording(GfxDisplayList** outDisplayList)
{
    if (outDisplayList)
        *outDisplayList = nullptr;
    if (m_RecordingDepth == 0)
        return false;
    GfxRecordingBuffer& recording = *m_CurrentRecording;
    WriteCommand(kGfxCmd_DisplayListEnd);
    // The list is built, and the failure flag read, before Reset empties the recording.
    GfxClientDisplayList* list = KAVIO_NEW(GfxClientDisplayList, kMemGfxDevice, *this, recording);
    const bool failed = recording.failed;
    recording.Reset();
    m_RecordingDepth = 0;
    m_IsRecording = false;
    // Direct calls resume for a client without a render thread, or while the context is still lent
    // to this thread.
    m_Serialize = m_Threaded && m_ContextNesting == 0;
    m_CurrentRecording = &m_Recordings[0];
    m_CurrentStream = &m_CurrentRecording->stream;
    m_Unpublished = 0;
    // Recorded commands have not taken effect so far, so the list is played now, after the live
    // stream has been made current again. This happens before the failure check, so a failed
    // recording is played as well.
    list->Call();
    if (failed)
    {
        list->Release();
        return false;
    }
    // The caller receives the list with its reference and must release it; without an output
    // pointer the reference is dropped here.
    if (outDisplayList)
        *outDisplayList = list;
    else
        list->Release();
    return true;
}

// Read-backs.

bool GfxDeviceClient::CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba32)
{
    if (!m_Serialize)
        return m_RealDevice->CaptureScreenshot(x, y, width, height, rgba32);
    // The render thread writes through the address of this local. That works because the command
    // carries the wait flag: on the main ring EndCommand returns only after the reply, while the
    // variable still exists.
    bool result = false;
    WriteCommand(kGfxCmd_CaptureScreenshot);
    Write(GfxCmdCaptureScreenshot{x, y, width, height, rgba32, &result});
    EndCommand(kGfxCmd_CaptureScreenshot);
    return result;
}

// The image, like the result flag, is passed by address and filled by the render thread before
// EndCommand returns on the main ring.
bool GfxDeviceClient::ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY)
{
    if (!m_Serialize)
        return m_RealDevice->ReadbackImage(image, x, y, width, height, destX, destY);
    bool result = false;
    WriteCommand(kGfxCmd_ReadbackImage);
    Write(GfxCmdReadbackImage{&image, x, y, width, height, destX, destY, &result});
    EndCommand(kGfxCmd_ReadbackImage);
    return result;
}

// Marks the bound surfaces as drawn for the statistics and does nothing else; the argument is
// ignored.
void GfxDeviceClient::PrepareForDraw(bool)
{
    if (!m_Stats.statsEnabled)
        return;
    for (RenderSurfaceHandle bound : m_BoundColor)
        SetSurfaceUsage(bound, kSurfaceDrawn);
    SetSurfaceUsage(m_BoundDepth, kSurfaceDrawn);
}

// Texture-coordinate routing of the OpenGL ES fixed-function emulation.

bool GfxDeviceClient::IsTexCoordSet0Routed() const
{
    return !HasShaderBound(kShaderVertex) && m_TexCoordSet0Mask != 0;
}
bool GfxDeviceClient::IsUnitOnTexCoordSet0(int unit) const
{
    return !HasShaderBound(kShaderVertex) && unit >= 0 && unit < 16 && (m_TexCoordSet0Mask & (1u << unit));
}
bool GfxDeviceClient::IsTexCoordSet1Routed() const
{
    return !HasShaderBound(kShaderVertex) && m_TexCoordSet1Mask != 0;
}
bool GfxDeviceClient::IsUnitOnTexCoordSet1(int unit) const
{
    return !HasShaderBound(kShaderVertex) && unit >= 0 && unit < 16 && (m_TexCoordSet1Mask & (1u << unit));
}

// Answers from the current recording, so while a list is recorded this reflects the shaders set
// within it. A stage outside the valid range counts as unbound.
bool GfxDeviceClient::HasShaderBound(int shaderType) const
{
    return shaderType >= 0 && shaderType < kShaderTypeCount && m_CurrentRecording->shaderBound[shaderType];
}

void GfxDeviceClient::SetActiveContext(void* context)
{
    if (!m_Serialize)
        return m_RealDevice->SetActiveContext(context);
    WriteCommand(kGfxCmd_SetActiveContext);
    Write<void*>(context);
    EndCommand(kGfxCmd_SetActiveContext);
}

// Frame statistics.

void GfxDeviceClient::ClearFrameStats()
{
    GfxDevice::ClearFrameStats();
    if (!m_Serialize)
        return m_RealDevice->ClearFrameStats();
    WriteCommand(kGfxCmd_ClearFrameStats);
    EndCommand(kGfxCmd_ClearFrameStats);
}

void GfxDeviceClient::StartFrameStats()
{
    SetSurfaceUsage(m_ScreenColorSurface, kSurfaceUntouched);
    SetSurfaceUsage(m_ScreenDepthSurface, kSurfaceUntouched);
    GfxDevice::StartFrameStats();
    if (!m_Serialize)
        return m_RealDevice->StartFrameStats();
    // Notes how long the writer has been blocked on the ring so far, for StopFrameStats to
    // subtract.
    m_WriteWaitAtStart = m_CurrentStream->GetWriteWaitTime();
    WriteCommand(kGfxCmd_StartFrameStats);
    EndCommand(kGfxCmd_StartFrameStats);
}

void GfxDeviceClient::StopFrameStats()
{
    GfxDevice::StopFrameStats();
    if (!m_Serialize)
        return m_RealDevice->StopFrameStats();
    // Takes the time spent waiting for ring room out of the frame time, so the figure shows this
    // thread's own work: a frame time of 10 with a wait total that went from 3 to 5 becomes 8.
    m_Stats.frameTime -= m_CurrentStream->GetWriteWaitTime() - m_WriteWaitAtStart;
    WriteCommand(kGfxCmd_StopFrameStats);
    EndCommand(kGfxCmd_StopFrameStats);
}

void GfxDeviceClient::SaveFrameStats()
{
    GfxDevice::SaveFrameStats();
    if (!m_Serialize)
        return m_RealDevice->SaveFrameStats();
    WriteCommand(kGfxCmd_SaveFrameStats);
    EndCommand(kGfxCmd_SaveFrameStats);
}

void GfxDeviceClient::RestoreFrameStats()
{
    GfxDevice::RestoreFrameStats();
    if (!m_Serialize)
        return m_RealDevice->RestoreFrameStats();
    WriteCommand(kGfxCmd_RestoreFrameStats);
    EndCommand(kGfxCmd_RestoreFrameStats);
}

// Takes over the three figures that the render side measures and leaves the client's other
// statistics alone. In threaded use they are the worker's last completed ones; the command sent
// afterwards does not affect this call's result, so the numbers lag.
void GfxDeviceClient::SyncFrameStats()
{
    GfxDeviceStats theirs;
    if (!m_Threaded)
        theirs = m_RealDevice->GetFrameStats();
    else
        m_Worker->GetLastFrameStats(theirs);
    m_Stats.draws = theirs.draws;
    m_Stats.batches = theirs.batches;
    m_Stats.renderThreadTime = theirs.renderThreadTime;
    if (!m_Threaded)
        return;
    WriteCommand(kGfxCmd_SyncFrameStats);
    EndCommand(kGfxCmd_SyncFrameStats);
}

// Sizes and what only the API device knows.

void GfxDeviceClient::SetRenderTargetSize(int width, int height)
{
    m_RenderTargetWidth = width;
    m_RenderTargetHeight = height;
}

// A new window size also becomes the render target size, while SetRenderTargetSize leaves the
// window size as it was. Neither sends a command.
void GfxDeviceClient::SetWindowSize(int width, int height)
{
    m_WindowWidth = m_RenderTargetWidth = width;
    m_WindowHeight = m_RenderTargetHeight = height;
}

// This query and the three after it ask the real device from the calling thread, with no command
// and no lending of the context.
bool GfxDeviceClient::IsRenderTextureSizeSupported(int width, int height, int format, int depthFormat)
{
    return m_RealDevice->IsRenderTextureSizeSupported(width, height, format, depthFormat);
}

int GfxDeviceClient::GetDefaultRenderTextureFormat() const
{
    return m_RealDevice->GetDefaultRenderTextureFormat();
}

int GfxDeviceClient::GetDefaultHDRRenderTextureFormat() const
{
    return m_RealDevice->GetDefaultHDRRenderTextureFormat();
}

int GfxDeviceClient::GetStereoMode() const
{
    return m_RealDevice->GetStereoMode();
}

// The native pointers and ids touch the API context: asked inside a lending.
intptr_t GfxDeviceClient::RegisterNativeTexture(intptr_t nativeTexture)
{
    AcquireContextOwnership();
    const intptr_t result = m_RealDevice->RegisterNativeTexture(nativeTexture);
    ReleaseContextOwnership();
    return result;
}

void GfxDeviceClient::UpdateNativeTexture(TextureID texture, intptr_t nativeTexture)
{
    AcquireContextOwnership();
    m_RealDevice->UpdateNativeTexture(texture, nativeTexture);
    ReleaseContextOwnership();
}

void* GfxDeviceClient::GetNativeDevicePointer()
{
    AcquireContextOwnership();
    void* result = m_RealDevice->GetNativeDevicePointer();
    ReleaseContextOwnership();
    return result;
}

void* GfxDeviceClient::GetNativeTexturePointer(TextureID texture)
{
    AcquireContextOwnership();
    void* result = m_RealDevice->GetNativeTexturePointer(texture);
    ReleaseContextOwnership();
    return result;
}

intptr_t GfxDeviceClient::GetNativeTextureID(TextureID texture)
{
    AcquireContextOwnership();
    const intptr_t result = m_RealDevice->GetNativeTextureID(texture);
    ReleaseContextOwnership();
    return result;
}

void GfxDeviceClient::IssuePluginEvent(int eventID)
{
    if (!m_Serialize)
        return m_RealDevice->IssuePluginEvent(eventID);
    WriteCommand(kGfxCmd_IssuePluginEvent);
    Write<int32_t>(eventID);
    EndCommand(kGfxCmd_IssuePluginEvent);
}

// Material property blocks: the two arrays as they are; the render thread
// reads them through a view.
void GfxDeviceClient::SetMaterialProperties(const MaterialPropertyBlockView& block)
{
    if (!m_Serialize)
        return m_RealDevice->SetMaterialProperties(block);
    WriteCommand(kGfxCmd_SetMaterialProperties);
    Write(GfxCmdMaterialProperties{int32_t(block.recordCount), int32_t(block.valueCount)});
    WriteBufferData(block.records, int(block.recordCount * sizeof(MaterialPropertyBlockRecord)));
    WriteBufferData(block.values, int(block.valueCount * sizeof(float)));
    EndCommand(kGfxCmd_SetMaterialProperties);
}

// Registers the factory through which a client gets created. It always uses the default stream
// size; a caller that wants another one has to use the three-argument form directly.
void InstallGfxDeviceClient()
{
    SetGfxDeviceClientFactory([](int renderer, int flags) { return CreateGfxDeviceClient(renderer, flags); });
    InstallSheetPropertyAccess();
}
