/*
 * Turns a finished recording into a list that can be played repeatedly. The constructor copies the
 * recorded bytes and patch table; Call then either queues a play with its current parameter values
 * or patches the bytes and plays them at once. Both routes end by updating the client's own fog
 * and shader state to match what the list leaves behind.
 */
#include "Runtime/GfxDevice/Threaded/GfxDisplayList.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GfxDevice/Threaded/GfxCommands.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"

namespace
{
// The payload of command 10044.
constexpr size_t kFogBlockSize = sizeof(GfxFogParams);
static_assert(kFogBlockSize == 32, "the fog block is the 32-byte fog record");
} // namespace

void GfxRecordingBuffer::Reset()
{
    stream.ResetGrowable();
    patchInfo.Reset();
    failed = false;
    shadersChanged = false;
    std::fill(shaderBound, shaderBound + kShaderTypeCount, false);
    fogOffset = -1;
}

GfxClientDisplayList::GfxClientDisplayList(GfxDeviceClient& client, const GfxRecordingBuffer& recording)
    : m_Client(client), m_Bytes(kMemGfxDevice), m_PatchInfo(recording.patchInfo), m_SideBuffer(kMemGfxDevice)
{
    const uint8_t* data = recording.stream.GetData();
    m_Bytes.assign(data, data + recording.stream.GetCurrentSize());
    // The block must lie wholly inside the copied bytes: in a 100-byte recording, offset 68 still
    // fits (68 + 32), while 69 ends up as kFogNone.
    if (recording.fogOffset >= 0 && size_t(recording.fogOffset) + kFogBlockSize <= m_Bytes.size())
    {
        const uint8_t* block = m_Bytes.data() + recording.fogOffset;
        m_SideBuffer.assign(block, block + kFogBlockSize);
        m_SidePatchInfo = m_PatchInfo.Extract(size_t(recording.fogOffset), kFogBlockSize);
        // The side buffer holds nothing but the fog block, so the offset restarts at 0.
        m_FogOffset = 0;
    }
    else
        m_FogOffset = recording.fogOffset >= 0 ? kFogNone : recording.fogOffset;
    m_ShadersChanged = recording.shadersChanged;
    std::copy(recording.shaderBound, recording.shaderBound + kShaderTypeCount, m_ShaderBound);
}

GfxClientDisplayList::~GfxClientDisplayList() = default;

void GfxClientDisplayList::Call()
{
    if (m_Client.IsSerializing())
    {
        // Each play carries its own values; the render thread stores them
        // into the bytes when it reaches the play.
        AddRef();
        // The stream carries only a raw pointer, so the reference is taken before the command is
        // written.
        m_Client.WriteCommand(kGfxCmd_DisplayList);
        m_Client.Write<const void*>(this);
        m_PatchInfo.WriteParameters(m_Client.GetCurrentStream());
        m_Client.Submit();
    }
    else
    {
        m_PatchInfo.PatchImmediate(m_Bytes.data());
        m_Client.GetWorker().CallDisplayList(this);
    }
    // When queued, m_Bytes may not hold this play's values yet, so the client patches its own fog
    // copy.
    if (HasSideBuffer())
        PatchSideBuffer();
    if (m_FogOffset == kFogDisabled)
        m_Client.SetFogDisabledByList();
    else if (m_FogOffset >= 0)
    {
        GfxFogParams fog;
        std::memcpy(&fog, m_SideBuffer.data() + m_FogOffset, kFogBlockSize);
        m_Client.SetFogByList(fog);
    }
    if (m_ShadersChanged)
        m_Client.SetShadersBoundByList(m_ShaderBound);
}
