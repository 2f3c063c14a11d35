#pragma once

// Display lists: a recorded run of device commands played again later, with
// the shader-property values it used brought up to date at each play.
//
// While the recording client records (GfxDevice::BeginRecording), its
// commands go in the stream format into a growable recording buffer
// (GfxRecordingBuffer); every value that came from a property that may
// change between plays (the global sheet, a built-in value, or a name found
// nowhere) is entered in the recording's GfxPatchInfo with its place in the
// bytes. A value from the material's own sheet is fixed in the list.
// GfxDevice::EndRecording makes the GfxDisplayList and plays it once.
//
// Playing: a serialising client writes command 10118 with the list and the
// current value of every patch; the render thread stores the values into
// the list's bytes when it reaches the command (so two queued plays each
// carry their own values) and reads the list's commands until its 10119. A
// direct client patches the bytes at once and plays them on the calling
// thread. Each play holds a reference on the list until its 10119, so a list
// released by its owner stays alive while a play is queued.
//
// Threads: recording, patch registration and Call on the main thread; the
// render thread patches and plays. The reference count is atomic.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Core/Memory/dynamic_array.h"
#include "Runtime/Core/Threads/CommandRingBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GfxDisplayList.h"
#include "Runtime/GfxDevice/GfxPatchInfo.h"

class GfxDeviceClient;

// One level of the client's recording: the stream the current commands go
// to, with what the recording learned. Entry 0 of the client's array is the
// main stream.
struct GfxRecordingBuffer
{
    CommandRingBuffer stream;
    GfxPatchInfo patchInfo;
    bool failed = false;
    bool shadersChanged = false;
    bool shaderBound[kShaderTypeCount] = {};
    // -1 no fog command recorded, -2 fog disabled, else the offset of the
    // last 32-byte fog block (the payload of 10044).
    int fogOffset = -1;

    // Empties the recording (stream, patches, flags).
    void Reset();
};

// The recording client's display list.
class GfxClientDisplayList final : public GfxDisplayList
{
public:
    enum { kFogNone = -1, kFogDisabled = -2 };

    // A list over the recording's bytes (which end with 10119), for the
    // client that recorded it. The reference count starts at 1.
    GfxClientDisplayList(GfxDeviceClient& client, const GfxRecordingBuffer& recording);
    ~GfxClientDisplayList() override;
    // Plays the list on its client.
    void Call() override;

    // Render thread: the values of one play from the stream into the bytes.
    void Patch(CommandRingBuffer& stream) { m_PatchInfo.PatchFromStream(stream, m_Bytes.data()); }

    const uint8_t* GetData() const { return m_Bytes.data(); }
    uint8_t* GetWritableData() { return m_Bytes.data(); }
    size_t GetSize() const { return m_Bytes.size(); }
    const GfxPatchInfo& GetPatchInfo() const { return m_PatchInfo; }
    const uint8_t* GetFogBlock() const { return m_FogOffset >= 0 ? m_SideBuffer.data() + m_FogOffset : nullptr; }
    int GetFogOffset() const { return m_FogOffset; }
    void PatchSideBuffer() { m_SidePatchInfo.PatchImmediate(m_SideBuffer.data()); }
    bool HasSideBuffer() const { return !m_SideBuffer.empty(); }
    bool GetShadersChanged() const { return m_ShadersChanged; }
    const bool* GetShaderBound() const { return m_ShaderBound; }

private:
    GfxDeviceClient& m_Client;
    dynamic_array<uint8_t> m_Bytes;
    GfxPatchInfo m_PatchInfo;
    dynamic_array<uint8_t> m_SideBuffer;
    GfxPatchInfo m_SidePatchInfo;
    int m_FogOffset = kFogNone;
    bool m_ShadersChanged = false;
    bool m_ShaderBound[kShaderTypeCount] = {};
};
