/*
 * Implements a graphics device that draws nothing and turns the calls made on it into lines of
 * text that tests compare. A call is formatted by LOG_CALL and Log into m_Log under m_LogLock,
 * while the state its getters need is stored whether or not logging is on. Buffers, states,
 * surfaces, combiners, skinners and compute objects take their numbers from one sequence of the
 * device, programs from a counter of their own, and 0 stands for none. Objects handed back to the
 * device are cast to the logging types, so they must have been created by it. Programs further
 * need InstallProgramFactory(true) before the first CreateGpuProgram.
 */
#include "Runtime/GfxDevice/Tests/LoggingGfxDevice.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/GfxDevice/GpuSkinner.h"
#include "Runtime/GfxDevice/VBO.h"

// This is the 32-bit FNV-1a hash, so the result depends on the order of the bytes as well as their
// values. Null data and a size of 0 both return the starting value, which appears in a log as
// 811c9dc5.
uint32_t LoggingChecksum(const void* data, size_t size)
{
    uint32_t hash = 2166136261u;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // The pointer is tested in the loop condition, so null data with a size above 0 is not read.
    for (size_t i = 0; bytes && i < size; ++i)
        hash = (hash ^ bytes[i]) * 16777619u;
    return hash;
}

// The arguments (formatted texts, checksums of the data) are evaluated only
// while logging.
#define LOG_CALL(device, ...)                                                                                          \
    do                                                                                                                 \
    {                                                                                                                  \
        if ((device).IsLogging())                                                                                      \
            (device).Log(__VA_ARGS__);                                                                                 \
    } while (0)

namespace
{
// Nine significant digits are enough to tell any two different floats apart, so equal text means
// equal values. For {1, 0.5} the result is "1 0.5"; a count of 0 gives an empty text and does not
// read the pointer.
std::string Floats(const float* values, int count)
{
    std::string text;
    char buffer[32];
    for (int i = 0; i < count; ++i)
    {
        std::snprintf(buffer, sizeof(buffer), i ? " %.9g" : "%.9g", double(values[i]));
        text += buffer;
    }
    return text;
}

std::string Channels(const VertexChannelBindings& channels)
{
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "in=%x src=%x%s", channels.GetInputMask(), channels.GetSourceMap(),
                  channels.IsDirectMapping() ? " direct" : "");
    return buffer;
}

// Two digits a byte, so {1, 255} becomes "01ff". The four-byte buffer holds the two digits and the
// terminator. With size 0 the pointer is not read, which callers with nothing to print rely on.
std::string Hex(const uint8_t* bytes, size_t size)
{
    std::string text;
    char buffer[4];
    for (size_t i = 0; i < size; ++i)
    {
        std::snprintf(buffer, sizeof(buffer), "%02x", bytes[i]);
        text += buffer;
    }
    return text;
}

// Programs of the test device: they keep their text and declare the
// parameters listed in it, one per line after the prefix line:
//   float <location> <name> | vector <location> <name> <dimension>
//   matrix <location> <name> <rows> <columns> | texture <location> <name> <dimension>
//   buffer <location> <name>
std::atomic<int> s_ProgramCounter{0};

// The base is GpuProgramGL for each program family, because the device only needs the text and a
// number. The methods that log a program cast to this type, so a program from another factory must
// not reach them.
class LoggingGpuProgram final : public GpuProgramGL
{
public:
    // The increment comes first, so numbers start at 1 and 0 is left to mean no program. The
    // counter is shared by the devices and set back when one is constructed, so numbers can repeat
    // between devices.
    LoggingGpuProgram(int kind, const char* text) : GpuProgramGL(kind, text), m_Number(++s_ProgramCounter) {}
    void ApplyGpuProgram(const GpuProgramParameters&, const uint8_t*) override {}
    int m_Number;
};

// Turns a text into declared parameters. For "!!GLSL\nvector 0 _Color 4" the constructor gets the
// part after the prefix, the rest of the first line is dropped, and the next line declares _Color
// at location 0 with dimension 4. The family is not looked at. A line that starts with an unknown
// word is ignored.
GpuProgram* MakeLoggingProgram(GpuProgramFamily, int kind, const char* text, CreateGpuProgramOutput& output)
{
    LoggingGpuProgram* program = KAVIO_NEW(LoggingGpuProgram, kMemShader, kind, text);
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line); // the rest of the prefix line
    GpuProgramParameters& params = output.CreateParams();
    while (std::getline(lines, line))
    {
        std::istringstream words(line);
        std::string what, name;
        // Words missing at the end of a line leave these at 0. "float 0 _Scale" thus has a and b
        // at 0, and a bare "fail" line still reaches its branch.
        int location = 0, a = 0, b = 0;
        words >> what >> location >> name >> a >> b;
        if (what == "float")
            params.AddVectorParam(location, 0, 1, name.c_str(), -1, nullptr);
        else if (what == "vector")
            params.AddVectorParam(location, 0, a, name.c_str(), -1, nullptr);
        else if (what == "matrix")
            params.AddMatrixParam(location, name.c_str(), a, b, -1, nullptr);
        else if (what == "texture")
            params.AddTextureParam(location, location, name.c_str(), a, nullptr);
        else if (what == "buffer")
            params.AddBufferParam(location, name.c_str(), nullptr);
        else if (what == "fail")
            program->SetFailed(true);
    }
    // MakeReady comes after the loop, when the parameter list is complete.
    params.MakeReady();
    return program;
}

// Adds a number to the base class and nothing else. The skinner methods of the device cast to this
// type to print it, so they accept skinners made by CreateGpuSkinner.
class LoggingGpuSkinner final : public GpuSkinner
{
public:
    explicit LoggingGpuSkinner(int number) : m_Number(number) {}
    int m_Number;
};

// The object behind the opaque ComputeShaderHandle pointer. The device casts to and from it, and
// the number is its whole content.
struct LoggingComputeShader
{
    int number;
};
} // namespace

// Vertex buffers.

class LoggingGfxDevice::LoggingVBO final : public SystemMemoryVBO
{
public:
    // The number is drawn while the buffer is built, so it is used up whether or not logging is on
    // and later numbers do not depend on logging.
    LoggingVBO(LoggingGfxDevice& device) : m_Device(device), m_Number(device.NextObjectNumber()) {}
    ~LoggingVBO() override = default;

    void UpdateVertexData(const VertexBufferData& data) override
    {
        LOG_CALL(m_Device, "VBO#%d UpdateVertexData vertices=%d bytes=%d data=%08x", m_Number, data.vertexCount,
                 data.bufferSize, LoggingChecksum(data.buffer, size_t(data.buffer ? data.bufferSize : 0)));
        // The copy is made outside the logging macro because MapVertexStream and UnmapVertexStream
        // work on it even when nothing is logged.
        BuildSourceCopy(data, CopyWritableStreams);
    }
    void UpdateIndexData(const IndexBufferData& data) override
    {
        // Indices are 16 bits wide, so count indices make count * 2 bytes. They are hashed for the
        // log and not kept.
        LOG_CALL(m_Device, "VBO#%d UpdateIndexData count=%d topologies=%u data=%08x", m_Number, data.count,
                 data.hasTopologies, LoggingChecksum(data.indices, size_t(data.indices ? data.count * 2 : 0)));
    }
    void DrawVBO(const VertexChannelBindings& channels, size_t firstIndexByte, size_t indexCount, int topology,
                 int firstVertex, int vertexCount) override
    {
        // The cost is spent outside the macro, so a timing test pays it with logging switched off
        // too. The same holds for the other draw calls.
        m_Device.SpendDrawCost();
        LOG_CALL(m_Device, "VBO#%d DrawVBO %s first=%zu count=%zu topology=%d vertices=%d+%d", m_Number,
                 Channels(channels).c_str(), firstIndexByte, indexCount, topology, firstVertex, vertexCount);
    }
    void DrawCustomIndexed(const VertexChannelBindings& channels, void* indices, int indexCount, int topology,
                           int vertexRangeBegin, int vertexRangeEnd, int drawVertexCount) override
    {
        m_Device.SpendDrawCost();
        LOG_CALL(m_Device, "VBO#%d DrawCustomIndexed %s count=%d topology=%d range=%d-%d vertices=%d indices=%08x",
                 m_Number, Channels(channels).c_str(), indexCount, topology, vertexRangeBegin, vertexRangeEnd,
                 drawVertexCount, LoggingChecksum(indices, size_t(indexCount) * 2));
    }
    void Recreate() override { LOG_CALL(m_Device, "VBO#%d Recreate", m_Number); }
    bool MapVertexStream(VertexStreamData& outData, unsigned stream) override
    {
        // When the device is told to fail maps, the && stops before the base class, so outData is
        // left as the caller passed it. The outcome is logged after the attempt, as 1 or 0.
        const bool mapped = !m_Device.MapFails() && SystemMemoryVBO::MapVertexStream(outData, stream);
        LOG_CALL(m_Device, "VBO#%d MapVertexStream %u -> %d", m_Number, stream, int(mapped));
        return mapped;
    }
    void UnmapVertexStream(unsigned stream) override
    {
        // What the caller wrote through the mapping is hashed here, before the base class ends it.
        // The range starts at the stream's offset and covers stride times vertex count: a stride
        // of 32 with 100 vertices hashes 3200 bytes. Without a source copy the line shows 0.
        StreamInfo info = GetStream(int(stream));
        const size_t bytes = size_t(info.stride) * size_t(GetVertexCount());
        LOG_CALL(m_Device, "VBO#%d UnmapVertexStream %u data=%08x", m_Number, stream,
                 GetSourceCopy() ? LoggingChecksum(GetSourceCopy() + info.offset, bytes) : 0u);
        SystemMemoryVBO::UnmapVertexStream(stream);
    }
    bool IsVertexBufferLost() const override { return false; }
    void SetVertexStreamMode(unsigned stream, int mode) override
    {
        LOG_CALL(m_Device, "VBO#%d SetVertexStreamMode %u %d", m_Number, stream, mode);
        VBO::SetVertexStreamMode(stream, mode);
    }
    void SetIndicesDynamic(bool dynamic) override
    {
        LOG_CALL(m_Device, "VBO#%d SetIndicesDynamic %d", m_Number, int(dynamic));
        VBO::SetIndicesDynamic(dynamic);
    }
    // The size is made up but differs from buffer to buffer: number 3 reports 1003, so a test can
    // tell which one was asked.
    int GetRuntimeMemorySize() const override { return 1000 + m_Number; }
    void UseAsStreamOutput() override { LOG_CALL(m_Device, "VBO#%d UseAsStreamOutput", m_Number); }

    LoggingGfxDevice& m_Device;
    int m_Number;
};

// Serves one chunk at a time from two vectors. GetChunk sizes them and sets the stride, the caller
// fills them, ReleaseChunk hashes what was used, and DrawChunk logs the draw. Pointers from one
// GetChunk must not be used after the next, which may reallocate the vectors.
class LoggingGfxDevice::LoggingDynamicVBO final : public DynamicVBO
{
public:
    explicit LoggingDynamicVBO(LoggingGfxDevice& device) : m_Device(device) {}

    bool GetChunk(uint32_t channelMask, int maxVertices, int maxIndices, int renderMode, void** outVertices,
                  void** outIndices) override
    {
        LOG_CALL(m_Device, "DynamicVBO GetChunk mask=%x vertices=%d indices=%d mode=%d", channelMask, maxVertices,
                 maxIndices, renderMode);
        // The request is logged before the refusal, so a failed chunk still leaves a line. The out
        // pointers are not touched in that case.
        if (m_Device.MapFails())
            return false;
        m_Stride = GetChannelStride(channelMask);
        // A vertex limit of 0 or less still gets room for 8 vertices: at a stride of 20 that is
        // 160 bytes. assign also clears the memory, so bytes the caller leaves unwritten hash the
        // same each time instead of showing the previous chunk.
        m_Vertices.assign(size_t(maxVertices > 0 ? maxVertices : 8) * size_t(m_Stride), 0);
        m_Indices.assign(size_t(maxIndices > 0 ? maxIndices : 0), 0);
        if (outVertices)
            *outVertices = m_Vertices.data();
        // Without an index request outIndices keeps the caller's value, so the caller must not
        // take it for a pointer set here.
        if (outIndices && maxIndices > 0)
            *outIndices = m_Indices.data();
        return true;
    }
    void ReleaseChunk(int actualVertices, int actualIndices) override
    {
        // The line prints the counts as given, but the hashes stop at what GetChunk allocated.
        // With room for 4 vertices and 6 reported, the text says 6 and the bytes of 4 are hashed.
        const size_t vertexBytes = std::min(m_Vertices.size(), size_t(actualVertices) * size_t(m_Stride));
        const size_t indexCount = std::min(m_Indices.size(), size_t(actualIndices));
        LOG_CALL(m_Device, "DynamicVBO ReleaseChunk vertices=%d indices=%d data=%08x indexdata=%08x", actualVertices,
                 actualIndices, LoggingChecksum(m_Vertices.data(), vertexBytes),
                 LoggingChecksum(m_Indices.data(), indexCount * 2));
    }
    void DrawChunk(const VertexChannelBindings& channels) override
    {
        m_Device.SpendDrawCost();
        LOG_CALL(m_Device, "DynamicVBO DrawChunk %s", Channels(channels).c_str());
    }
    void Recreate() override { LOG_CALL(m_Device, "DynamicVBO Recreate"); }

    LoggingGfxDevice& m_Device;
    int m_Stride = 0;
    std::vector<uint8_t> m_Vertices;
    std::vector<uint16_t> m_Indices;
};

// The device.

LoggingGfxDevice::LoggingGfxDevice(GfxDeviceRenderer renderer)
{
    s_ProgramCounter = 0; // programs are numbered per device, like its other objects
    m_Renderer = renderer;
    // The three OpenGL kinds share the OpenGL conventions, and the half-texel offset belongs to
    // Direct3D 9 alone, so a test picks these rules through the renderer it passes.
    m_UsesOpenGLConventions =
        renderer == kGfxRendererOpenGL || renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES30;
    m_UsesHalfTexelOffset = renderer == kGfxRendererD3D9;
    m_MaxQueuedFrames = 2;
    // The two screen surfaces are members of the device and not heap objects. SurfaceName knows
    // them by address, and DestroySurface must leave them alone.
    m_ScreenColor.flags = kSurfaceColor | kSurfaceBackBuffer;
    m_ScreenDepth.flags = kSurfaceBackBuffer;
    m_ScreenColorSurface = RenderSurfaceHandle(&m_ScreenColor);
    m_ScreenDepthSurface = RenderSurfaceHandle(&m_ScreenDepth);
}

LoggingGfxDevice::~LoggingGfxDevice()
{
    // The pointer stays null if GetDynamicVBO was not called, and deleting null does nothing.
    // Buffers from CreateVBO are not freed here; they go through DeleteVBO.
    delete m_DynamicVBO;
}

void LoggingGfxDevice::InstallProgramFactory(bool install)
{
    // The factory table is global, so this affects programs of other devices as well. Passing
    // false sets each family back to a null factory.
    for (int family = 0; family < kGpuFamilyCount; ++family)
        SetGpuProgramFactory(GpuProgramFamily(family), install ? &MakeLoggingProgram : nullptr);
}

std::vector<std::string> LoggingGfxDevice::GetLog() const
{
    // The copy is made under the lock, so the caller can walk the result while another thread goes
    // on logging.
    std::lock_guard<std::mutex> lock(m_LogLock);
    return m_Log;
}

std::vector<std::string> LoggingGfxDevice::GetContextLog() const
{
    std::lock_guard<std::mutex> lock(m_LogLock);
    return m_ContextLog;
}

void LoggingGfxDevice::ClearLog()
{
    std::lock_guard<std::mutex> lock(m_LogLock);
    m_Log.clear();
    // Both lists are emptied under one lock, so a reader does not see one cleared and the other
    // still full.
    m_ContextLog.clear();
}

void LoggingGfxDevice::Log(const char* format, ...)
{
    // LOG_CALL has tested this already; the second test covers callers that use Log directly.
    if (!m_Logging)
        return;
    // vsnprintf cuts the text to 1023 characters and the terminator. A long line, such as
    // SetShaders with large buffers in hex, loses its end, and two calls that differ only there
    // log the same text.
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    // The lock is taken after formatting and held for the append alone. It is not recursive, so
    // Log must not be called by code that already holds it.
    std::lock_guard<std::mutex> lock(m_LogLock);
    m_Log.push_back(buffer);
}

// This does not ask whether logging is on, and it writes to a list of its own. Context changes
// therefore do not show up among the lines of GetLog.
void LoggingGfxDevice::LogContext(const char* what)
{
    std::lock_guard<std::mutex> lock(m_LogLock);
    m_ContextLog.push_back(what);
}

void LoggingGfxDevice::SpendDrawCost() const
{
    if (m_DrawCost <= 0)
        return;
    // The wait keeps the processor busy, as a real driver call would, and does not give up the
    // thread like a sleep. The cost is in nanoseconds, and the steady clock is not moved by
    // changes to the system time.
    const auto end = std::chrono::steady_clock::now() + std::chrono::nanoseconds(m_DrawCost);
    while (std::chrono::steady_clock::now() < end)
    {
    }
}

std::string LoggingGfxDevice::SurfaceName(RenderSurfaceHandle surface) const
{
    // The screen surfaces are recognised by address before the cast, as they are named in words
    // and not by number. Any other object is read as a Surface of this device, so a foreign handle
    // must not get here.
    if (!surface.object)
        return "none";
    if (surface.object == &m_ScreenColor)
        return "screen color";
    if (surface.object == &m_ScreenDepth)
        return "screen depth";
    return "#" + std::to_string(static_cast<const Surface*>(surface.object)->number);
}

void LoggingGfxDevice::InvalidateState()
{
    LOG_CALL(*this, "InvalidateState");
    // No real mode has the value -1, so the stored fog mode matches none of them until EnableFog
    // or DisableFog is called.
    m_FogParams.mode = FogMode(-1);
}

void LoggingGfxDevice::SetMaxQueuedFrames(int frames)
{
    LOG_CALL(*this, "SetMaxQueuedFrames %d", frames);
    GfxDevice::SetMaxQueuedFrames(frames);
}

void LoggingGfxDevice::Clear(int clearFlags, const float color[4], float depth, int stencil)
{
    LOG_CALL(*this, "Clear %d %s %.9g %d", clearFlags, Floats(color, 4).c_str(), double(depth), stencil);
}

void LoggingGfxDevice::SetProjectionFlipped(bool flipped)
{
    LOG_CALL(*this, "SetProjectionFlipped %d", int(flipped));
    GfxDevice::SetProjectionFlipped(flipped);
}

// Gets a state from the cache and logs it the first time its description is seen. Two requests
// with equal descriptions return one pointer and leave one line, so the log shows how many
// distinct states were made.
template <class D, class S>
const S* LoggingGfxDevice::CreateState(GfxStateCache<D, S>& cache, const D& description, const char* what)
{
    // Get does not say whether it made the state, so a grown count is the sign. The count has to
    // be read before the call for this to work.
    const size_t before = cache.GetCount();
    const S* state = cache.Get(description);
    if (cache.GetCount() != before)
    {
        // The number is taken and stored even when logging is off, because the Set calls may be
        // logged later and look it up.
        const int number = NextObjectNumber();
        m_StateNumbers.push_back({state, number});
        // The line holds the description's bytes as they lie in memory, so adding or moving a
        // field changes the expected text.
        LOG_CALL(*this, "%s #%d %s", what, number,
                 Hex(reinterpret_cast<const uint8_t*>(&description), sizeof(D)).c_str());
    }
    return state;
}

int LoggingGfxDevice::StateNumber(const void* state) const
{
    // A plain search by address. Null, or a state that CreateState did not make, finds no entry
    // and gives 0, so unsetting a state logs as #0.
    for (const auto& entry : m_StateNumbers)
        if (entry.first == state)
            return entry.second;
    return 0;
}

const DeviceBlendState* LoggingGfxDevice::CreateBlendState(const GfxBlendState& state)
{
    return CreateState(m_BlendStates, state, "CreateBlendState");
}
const DeviceDepthState* LoggingGfxDevice::CreateDepthState(const GfxDepthState& state)
{
    return CreateState(m_DepthStates, state, "CreateDepthState");
}
const DeviceStencilState* LoggingGfxDevice::CreateStencilState(const GfxStencilState& state)
{
    return CreateState(m_StencilStates, state, "CreateStencilState");
}
const DeviceRasterState* LoggingGfxDevice::CreateRasterState(const GfxRasterState& state)
{
    return CreateState(m_RasterStates, state, "CreateRasterState");
}

void LoggingGfxDevice::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
    LOG_CALL(*this, "SetBlendState #%d %.9g", StateNumber(state), double(alphaRef));
}
void LoggingGfxDevice::SetRasterState(const DeviceRasterState* state)
{
    LOG_CALL(*this, "SetRasterState #%d", StateNumber(state));
}
void LoggingGfxDevice::SetDepthState(const DeviceDepthState* state)
{
    LOG_CALL(*this, "SetDepthState #%d", StateNumber(state));
}
void LoggingGfxDevice::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    LOG_CALL(*this, "SetStencilState #%d %d", StateNumber(state), stencilRef);
}

void LoggingGfxDevice::SetSRGBWrite(bool enable)
{
    LOG_CALL(*this, "SetSRGBWrite %d", int(enable));
    // Kept outside the macro, so the value is right with logging off.
    m_SRGBWrite = enable;
}
void LoggingGfxDevice::SetRevertBackfacing(bool enable)
{
    LOG_CALL(*this, "SetRevertBackfacing %d", int(enable));
}
void LoggingGfxDevice::SetWireframe(bool wire)
{
    LOG_CALL(*this, "SetWireframe %d", int(wire));
    m_Wireframe = wire;
}

void LoggingGfxDevice::SetWorldMatrix(const float matrix[16])
{
    LOG_CALL(*this, "SetWorldMatrix %s", Floats(matrix, 16).c_str());
    // The world matrix is held in the device, while view and projection go to the builtin
    // parameters. GetModelViewMatrix joins the two.
    std::memcpy(m_World.m_Data, matrix, sizeof(m_World.m_Data));
}
void LoggingGfxDevice::SetViewMatrix(const float matrix[16])
{
    LOG_CALL(*this, "SetViewMatrix %s", Floats(matrix, 16).c_str());
    Matrix4x4f view;
    std::memcpy(view.m_Data, matrix, sizeof(view.m_Data));
    m_BuiltinParamValues.SetMatrixParam(kShaderMatView, view);
    // Setting the view drops the world matrix, so the world has to be set after it.
    // SetWorldMatrix(W) followed by SetViewMatrix(V) leaves V as the model-view matrix, not V * W.
    m_World = Matrix4x4f::identity;
}
void LoggingGfxDevice::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    LOG_CALL(*this, "SetProjectionMatrix %s", Floats(matrix.m_Data, 16).c_str());
    m_Projection = matrix;
    m_BuiltinParamValues.SetMatrixParam(kShaderMatProj, matrix);
}
void LoggingGfxDevice::GetModelViewMatrix(float outMatrix[16]) const
{
    // The view is on the left, so a point goes through the world matrix first.
    const Matrix4x4f mv = m_BuiltinParamValues.GetMatrixParam(kShaderMatView) * m_World;
    std::memcpy(outMatrix, mv.m_Data, sizeof(mv.m_Data));
}
const float* LoggingGfxDevice::GetViewMatrix() const
{
    return m_BuiltinParamValues.GetMatrixParam(kShaderMatView).m_Data;
}
void LoggingGfxDevice::SetScaleVector(float scale)
{
    LOG_CALL(*this, "SetScaleVector %.9g", double(scale));
    GfxDevice::SetScaleVector(scale);
}
void LoggingGfxDevice::SetNormalizationAndFlip(int normalization, bool flip)
{
    LOG_CALL(*this, "SetNormalizationAndFlip %d %d", normalization, int(flip));
}
void LoggingGfxDevice::SetFFLighting(bool on, bool separateSpecular, int colorMaterial)
{
    LOG_CALL(*this, "SetFFLighting %d %d %d", int(on), int(separateSpecular), colorMaterial);
}
void LoggingGfxDevice::SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                                   const float emission[4], float shininess)
{
    LOG_CALL(*this, "SetMaterial %s | %s | %s | %s | %.9g", Floats(ambient, 4).c_str(), Floats(diffuse, 4).c_str(),
             Floats(specular, 4).c_str(), Floats(emission, 4).c_str(), double(shininess));
}
void LoggingGfxDevice::SetColor(const float color[4])
{
    LOG_CALL(*this, "SetColor %s", Floats(color, 4).c_str());
}

void LoggingGfxDevice::SetViewport(int x, int y, int width, int height)
{
    LOG_CALL(*this, "SetViewport %d %d %d %d", x, y, width, height);
    const int rect[4] = {x, y, width, height};
    std::memcpy(m_Viewport, rect, sizeof(rect));
}
void LoggingGfxDevice::GetViewport(int outRect[4]) const
{
    std::memcpy(outRect, m_Viewport, sizeof(m_Viewport));
}
void LoggingGfxDevice::SetScissorRect(int x, int y, int width, int height)
{
    LOG_CALL(*this, "SetScissorRect %d %d %d %d", x, y, width, height);
    const int rect[4] = {x, y, width, height};
    std::memcpy(m_Scissor, rect, sizeof(rect));
    // Setting a rectangle also turns the scissor on. DisableScissor clears just this flag, so
    // GetScissorRect goes on returning the last rectangle.
    m_ScissorOn = true;
}
void LoggingGfxDevice::DisableScissor()
{
    LOG_CALL(*this, "DisableScissor");
    m_ScissorOn = false;
}
void LoggingGfxDevice::GetScissorRect(int outRect[4]) const
{
    std::memcpy(outRect, m_Scissor, sizeof(m_Scissor));
}

TextureCombinersHandle LoggingGfxDevice::CreateTextureCombiners(int count, const ShaderLabTexEnv* texEnvs,
                                                                const PropertySheet*, bool hasVertexColorOrLighting,
                                                                bool usesAddSpecular)
{
    const int number = NextObjectNumber();
    LOG_CALL(*this, "CreateTextureCombiners #%d count=%d %d %d", number, count, int(hasVertexColorOrLighting),
             int(usesAddSpecular));
    std::vector<ShaderLabTexEnv> stages;
    // The stages are copied, so the caller's array need not outlive the call. A null array or a
    // count of 0 or less still registers the combiner, with an empty list.
    if (texEnvs && count > 0)
        stages.assign(texEnvs, texEnvs + count);
    {
        // The combiner list shares the lock of the log. The line is logged before the lock is
        // taken, because Log locks the same mutex and would block itself inside this scope.
        std::lock_guard<std::mutex> lock(m_LogLock);
        m_Combiners.emplace_back(number, std::move(stages));
    }
    // The handle holds the number itself in place of an address. It must not be followed as a
    // pointer; the other combiner methods cast it back to the number.
    return TextureCombinersHandle(reinterpret_cast<void*>(intptr_t(number)));
}
void LoggingGfxDevice::DeleteTextureCombiners(TextureCombinersHandle& combiners)
{
    const int number = int(reinterpret_cast<intptr_t>(combiners.object));
    LOG_CALL(*this, "DeleteTextureCombiners #%d", number);
    {
        std::lock_guard<std::mutex> lock(m_LogLock);
        // The loop stops at the first hit, so the indices moved by erase are not used again. An
        // unknown number removes nothing, and the caller's handle is cleared either way.
        for (size_t i = 0; i < m_Combiners.size(); ++i)
            if (m_Combiners[i].first == number)
            {
                m_Combiners.erase(m_Combiners.begin() + std::ptrdiff_t(i));
                break;
            }
    }
    combiners = TextureCombinersHandle();
}
// The lock covers the search and not the use of the result. The pointer leads into the list, so it
// must not be held across a call that creates or deletes combiners.
const std::vector<ShaderLabTexEnv>* LoggingGfxDevice::CombinerStages(int number) const
{
    std::lock_guard<std::mutex> lock(m_LogLock);
    for (const auto& entry : m_Combiners)
        if (entry.first == number)
            return &entry.second;
    return nullptr;
}
void LoggingGfxDevice::SetTextureCombiners(TextureCombinersHandle combiners, const PropertySheet* props)
{
    // As the API devices: the stages' bindings and colours, then the
    // render-thread form (which logs).
    const std::vector<ShaderLabTexEnv>* stages = CombinerStages(int(reinterpret_cast<intptr_t>(combiners.object)));
    // A handle without an entry still leaves a line, with its own wording, and does not go on to
    // the render-thread form.
    if (!stages)
    {
        LOG_CALL(*this, "SetTextureCombiners #%d (not made here)", int(reinterpret_cast<intptr_t>(combiners.object)));
        return;
    }
    const size_t count = stages->size();
    // One block holds the bindings back to back, the i-th at i * kTextureValueSize. It starts as
    // zeros, and stages beyond maxTexUnits stay so: with 4 units and 6 stages the last two
    // bindings are zero bytes, while their colours are still evaluated.
    std::vector<uint8_t> bindings(count * GpuProgramParameters::kTextureValueSize);
    std::vector<Vector4f> colors(count);
    for (size_t i = 0; i < count; ++i)
    {
        if (int(i) < gGraphicsCaps.maxTexUnits)
            PrepareTextureStageBinding((*stages)[i], int(i), props,
                                       bindings.data() + i * GpuProgramParameters::kTextureValueSize);
        colors[i] = EvaluateTextureStageColor((*stages)[i], props);
    }
    SetTextureCombinersOnRenderThread(combiners.object, bindings.data(), colors.data());
}
void LoggingGfxDevice::SetTextureCombinersOnRenderThread(void* apiCombiner, const void* textureBindings,
                                                         const Vector4f* stageColors)
{
    // Every stage's binding and colour, by the stage count the combiner was
    // made with.
    const int number = int(reinterpret_cast<intptr_t>(apiCombiner));
    const std::vector<ShaderLabTexEnv>* stages = CombinerStages(number);
    // The stage count comes from the combiner and not from the caller, so both arrays must have an
    // entry for each of its stages. An unknown combiner counts as 0 stages, and then neither array
    // is read.
    const size_t count = stages ? stages->size() : 0;
    const size_t bindingBytes = count * GpuProgramParameters::kTextureValueSize;
    LOG_CALL(*this, "SetTextureCombinersOnRenderThread #%d count=%zu bindings=%s colors=%s", number, count,
             Hex(static_cast<const uint8_t*>(textureBindings), bindingBytes).c_str(),
             Floats(reinterpret_cast<const float*>(stageColors), int(count * 4)).c_str());
}

void LoggingGfxDevice::SetTexture(int shaderType, int unit, int samplerSlot, TextureID texture, int dimension,
                                  float mipBias)
{
    LOG_CALL(*this, "SetTexture %d %d %d tex=%d dim=%d bias=%.9g", shaderType, unit, samplerSlot, texture.m_ID,
             dimension, double(mipBias));
}
void LoggingGfxDevice::SetTextureParams(TextureID texture, int dimension, int filter, int wrap, int anisoLevel,
                                        bool hasMipMap, int colorSpace)
{
    LOG_CALL(*this, "SetTextureParams tex=%d %d %d %d %d %d %d", texture.m_ID, dimension, filter, wrap, anisoLevel,
             int(hasMipMap), colorSpace);
}
void LoggingGfxDevice::SetTextureTransform(int unit, int dimension, int texGen, bool identity, const float matrix[16])
{
    LOG_CALL(*this, "SetTextureTransform %d %d %d %d %s", unit, dimension, texGen, int(identity),
             Floats(matrix, 16).c_str());
}
void LoggingGfxDevice::SetTextureName(TextureID texture, const char* name)
{
    // A null name is replaced because passing null to %s is undefined.
    LOG_CALL(*this, "SetTextureName tex=%d '%s'", texture.m_ID, name ? name : "(null)");
}
void LoggingGfxDevice::SetMaterialProperties(const MaterialPropertyBlockView& block)
{
    LOG_CALL(*this, "SetMaterialProperties");
    // The hook runs before the base class handles the block, so a test sees the block as it came
    // in, and lines caused by the base class follow the hook.
    if (m_MaterialPropertiesHook)
        m_MaterialPropertiesHook(block);
    GfxDevice::SetMaterialProperties(block);
}

GpuProgram* LoggingGfxDevice::CreateGpuProgram(const char* source, CreateGpuProgramOutput& output)
{
    // The base class goes first because the line reports its result: the program's number, or 0
    // when none was made.
    GpuProgram* program = GfxDevice::CreateGpuProgram(source, output);
    // Only the text up to the first line break is logged. "!!GLSL\nvector 0 _Color 4" gives
    // '!!GLSL'; a text without a break is logged whole, and a null source as an empty name.
    const char* end = source ? std::strchr(source, '\n') : nullptr;
    const std::string first = source ? std::string(source, end ? size_t(end - source) : std::strlen(source)) : "";
    LOG_CALL(*this, "CreateGpuProgram '%s' -> %d", first.c_str(),
             program ? static_cast<LoggingGpuProgram*>(program)->m_Number : 0);
    return program;
}
void LoggingGfxDevice::ForgetGpuProgram(GpuProgram* program)
{
    // The number is read while the program still exists, so the line has to come before the
    // deletion.
    LOG_CALL(*this, "ForgetGpuProgram %d", program ? static_cast<LoggingGpuProgram*>(program)->m_Number : 0);
    GfxDevice::DeleteGpuProgram(program);
}
void LoggingGfxDevice::DeleteGpuProgram(GpuProgram* program)
{
    // No line is written here, in contrast to ForgetGpuProgram, so a test that looks for the
    // deletion in the log has to go through that method.
    GfxDevice::DeleteGpuProgram(program);
}
void LoggingGfxDevice::RegisterConstantBuffer(int nameID, int byteSize)
{
    LOG_CALL(*this, "RegisterConstantBuffer %d %d", nameID, byteSize);
}

void LoggingGfxDevice::SetShadersOnRenderThread(GpuProgram* programs[kShaderTypeCount],
                                                const GpuProgramParameters* parameters[kShaderTypeCount],
                                                const uint8_t* parameterBuffers[kShaderTypeCount])
{
    // Each stage adds one bracket in stage order: the program number and, if it has values, their
    // bytes in hex. A stage without a program or values gives "[0]". The text is built even with
    // logging off, because the same loop records which stages are bound.
    std::string text = "SetShaders";
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        const int number = programs[stage] ? static_cast<LoggingGpuProgram*>(programs[stage])->m_Number : 0;
        const int size = parameters[stage] ? parameters[stage]->GetValuesSize() : 0;
        m_ShaderBound[stage] = programs[stage] != nullptr;
        text += " [" + std::to_string(number);
        // The size comes from the parameter set, so the buffer has to hold at least
        // GetValuesSize() bytes, as PrepareValues fills it.
        if (parameterBuffers[stage] && size > 0)
            text += " " + Hex(parameterBuffers[stage], size_t(size));
        text += "]";
    }
    // The text is passed as an argument and not as the format, so a percent sign in it could not
    // be taken for a conversion.
    LOG_CALL(*this, "%s", text.c_str());
}

void LoggingGfxDevice::PrepareGpuProgramFogVariant(GpuProgramVariant* slot, FogMode fogMode)
{
    LOG_CALL(*this, "PrepareGpuProgramFogVariant %d fog=%d",
             slot && slot->m_Program ? static_cast<LoggingGpuProgram*>(slot->m_Program)->m_Number : 0, int(fogMode));
    if (!slot)
        return;
    // A mode outside the table, such as the -1 left by InvalidateState, is treated as mode 0,
    // which keeps the index valid.
    const int fog = int(fogMode) >= 0 && int(fogMode) < kFogModeCount ? int(fogMode) : 0;
    // No separate variant is built: a mode without parameters shares the set of mode 0. Two
    // entries can then point to one object, so a change made through one is seen through the
    // other. If mode 0 has none either, the entry stays null and MakeReady is skipped.
    if (!slot->m_Params[fog])
        slot->m_Params[fog] = slot->m_Params[0];
    if (slot->m_Params[fog])
        slot->m_Params[fog]->MakeReady();
}

void LoggingGfxDevice::DisableLights(int firstLight)
{
    LOG_CALL(*this, "DisableLights %d", firstLight);
}
void LoggingGfxDevice::SetLight(int index, const GfxVertexLight& light)
{
    // Reads 15 floats in a row starting at position.x, so this depends on the light's fields being
    // floats laid out without gaps. Adding, removing or moving a field changes the line.
    LOG_CALL(*this, "SetLight %d %s", index, Floats(&light.position.x, 15).c_str());
}
void LoggingGfxDevice::SetAmbient(const float ambient[4])
{
    LOG_CALL(*this, "SetAmbient %s", Floats(ambient, 4).c_str());
}
void LoggingGfxDevice::EnableFog(const GfxFogParams& fog)
{
    LOG_CALL(*this, "EnableFog %d %s %.9g %.9g %.9g", int(fog.mode), Floats(&fog.color.r, 4).c_str(), double(fog.start),
             double(fog.end), double(fog.density));
    // The whole set is stored, while DisableFog changes the mode alone and leaves the old colour
    // and distances in place.
    m_FogParams = fog;
}
void LoggingGfxDevice::DisableFog()
{
    LOG_CALL(*this, "DisableFog");
    m_FogParams.mode = FogMode::kFogDisabled;
}

VBO* LoggingGfxDevice::CreateVBO()
{
    LoggingVBO* vbo = new LoggingVBO(*this);
    LOG_CALL(*this, "CreateVBO #%d", vbo->m_Number);
    // The buffer is linked after its line is logged and has to be unlinked again before it is
    // deleted, as DeleteVBO does; a link to a deleted buffer would be left otherwise.
    LinkVBO(vbo);
    return vbo;
}
void LoggingGfxDevice::DeleteVBO(VBO* vbo)
{
    // Deleting null returns before the logging, so it leaves no line.
    if (!vbo)
        return;
    LOG_CALL(*this, "DeleteVBO #%d", static_cast<LoggingVBO*>(vbo)->m_Number);
    UnlinkVBO(vbo);
    delete vbo;
}
DynamicVBO& LoggingGfxDevice::GetDynamicVBO()
{
    // Made on first use and then returned each time. The device owns it and frees it in its
    // destructor, so callers must not delete it.
    if (!m_DynamicVBO)
        m_DynamicVBO = new LoggingDynamicVBO(*this);
    return *m_DynamicVBO;
}

void LoggingGfxDevice::BeginIndexBatch(const VertexChannelBindings& channels, int primitiveType)
{
    // The batch methods log first and then run the base class, so lines from calls the base makes
    // on this device stand below the batch line that caused them.
    LOG_CALL(*this, "BeginIndexBatch %s %d", Channels(channels).c_str(), primitiveType);
    GfxDevice::BeginIndexBatch(channels, primitiveType);
}
void LoggingGfxDevice::AddIndexBatchMesh(int firstVertex, int vertexCount, const IndexBufferData& indices,
                                         int indexOffset, int indexCount)
{
    LOG_CALL(*this, "AddIndexBatchMesh %d %d offset=%d count=%d", firstVertex, vertexCount, indexOffset, indexCount);
    GfxDevice::AddIndexBatchMesh(firstVertex, vertexCount, indices, indexOffset, indexCount);
}
GfxBatchCounts LoggingGfxDevice::DrawIndexBatch(VBO* vbo, const Matrix4x4f& world, int transformType, int userData)
{
    LOG_CALL(*this, "DrawIndexBatch #%d %d %d", vbo ? static_cast<LoggingVBO*>(vbo)->m_Number : 0, transformType,
             userData);
    return GfxDevice::DrawIndexBatch(vbo, world, transformType, userData);
}
bool LoggingGfxDevice::BeginVertexBatch(const VertexChannelBindings& channels, uint32_t channelMask, int maxVertices,
                                        int maxIndices, int primitiveType)
{
    LOG_CALL(*this, "BeginVertexBatch %s mask=%x %d %d %d", Channels(channels).c_str(), channelMask, maxVertices,
             maxIndices, primitiveType);
    return GfxDevice::BeginVertexBatch(channels, channelMask, maxVertices, maxIndices, primitiveType);
}
int LoggingGfxDevice::AddVertexBatchMesh(const Matrix4x4f& world, const VertexBufferData& source, int firstVertex,
                                         int vertexCount, const IndexBufferData& indices, int indexOffset,
                                         int indexCount)
{
    LOG_CALL(*this, "AddVertexBatchMesh %d %d offset=%d count=%d", firstVertex, vertexCount, indexOffset, indexCount);
    return GfxDevice::AddVertexBatchMesh(world, source, firstVertex, vertexCount, indices, indexOffset, indexCount);
}
GfxBatchCounts LoggingGfxDevice::DrawVertexBatch(int transformType)
{
    LOG_CALL(*this, "DrawVertexBatch %d", transformType);
    return GfxDevice::DrawVertexBatch(transformType);
}
uint16_t* LoggingGfxDevice::AddVertexBatchData(const Matrix4x4f& world, const float* vertices, int vertexCount,
                                               const uint16_t* indices, int indexCount, uint32_t packedColor)
{
    LOG_CALL(*this, "AddVertexBatchData %d %d %08x", vertexCount, indexCount, packedColor);
    return GfxDevice::AddVertexBatchData(world, vertices, vertexCount, indices, indexCount, packedColor);
}
void LoggingGfxDevice::AddBatchStats(int primitives, int vertices, int objects)
{
    LOG_CALL(*this, "AddBatchStats %d %d %d", primitives, vertices, objects);
    GfxDevice::AddBatchStats(primitives, vertices, objects);
}

GpuSkinner* LoggingGfxDevice::CreateGpuSkinner()
{
    // GPU skinning is offered for two renderer kinds. For the others the caller gets null, with no
    // line logged and no number used up.
    if (m_Renderer != kGfxRendererD3D11 && m_Renderer != kGfxRendererOpenGLES30)
        return nullptr;
    LoggingGpuSkinner* skinner = new LoggingGpuSkinner(NextObjectNumber());
    LOG_CALL(*this, "CreateGpuSkinner #%d", skinner->m_Number);
    return skinner;
}
void LoggingGfxDevice::DeleteGpuSkinner(GpuSkinner* skinner)
{
    // The number is read before the object goes. Null is accepted: it logs as #0, and deleting it
    // does nothing.
    LOG_CALL(*this, "DeleteGpuSkinner #%d", skinner ? static_cast<LoggingGpuSkinner*>(skinner)->m_Number : 0);
    delete skinner;
}
void LoggingGfxDevice::RunGpuSkinner(GpuSkinner* skinner, bool lastThisFrame)
{
    // The destination may be unset and then logs as #0. If it is set, it must be a buffer from
    // CreateVBO, because its number is read through a cast.
    VBO* destination = skinner ? skinner->GetDestVBO() : nullptr;
    LOG_CALL(*this, "RunGpuSkinner #%d vbo=#%d %d", skinner ? static_cast<LoggingGpuSkinner*>(skinner)->m_Number : 0,
             destination ? static_cast<LoggingVBO*>(destination)->m_Number : 0, int(lastThisFrame));
}
void LoggingGfxDevice::SetGpuSkinnerSource(GpuSkinner* skinner, const void*, const void*, bool dirty)
{
    LOG_CALL(*this, "SetGpuSkinnerSource #%d %d", skinner ? static_cast<LoggingGpuSkinner*>(skinner)->m_Number : 0,
             int(dirty));
}
void LoggingGfxDevice::SetGpuSkinnerBones(GpuSkinner* skinner, int boneCount, const Matrix4x4f* poses)
{
    // The poses are logged as one hash over boneCount matrices, so the array must hold that many.
    // A null array gives the same hash as no bones.
    LOG_CALL(*this, "SetGpuSkinnerBones #%d %d %08x", skinner ? static_cast<LoggingGpuSkinner*>(skinner)->m_Number : 0,
             boneCount, LoggingChecksum(poses, size_t(boneCount) * sizeof(Matrix4x4f)));
}

LoggingGfxDevice::Surface* LoggingGfxDevice::NewSurface(TextureID texture, int width, int height, int samples)
{
    // The surface belongs to whoever holds the handle until DestroySurface frees it. The flags are
    // not set here: CreateColorSurface adds the colour flag, and a depth surface keeps the
    // default.
    Surface* surface = new Surface;
    surface->number = NextObjectNumber();
    surface->textureID = texture;
    surface->width = width;
    surface->height = height;
    surface->samples = samples;
    return surface;
}

RenderSurfaceHandle LoggingGfxDevice::CreateColorSurface(TextureID texture, int width, int height, int samples,
                                                         int volumeDepth, int dimension, int format,
                                                         uint32_t createFlags)
{
    Surface* surface = NewSurface(texture, width, height, samples);
    surface->flags = kSurfaceColor;
    LOG_CALL(*this, "CreateColorSurface #%d tex=%d %dx%d samples=%d depth=%d dim=%d format=%d flags=%u",
             surface->number, texture.m_ID, width, height, samples, volumeDepth, dimension, format, createFlags);
    return RenderSurfaceHandle(surface);
}
RenderSurfaceHandle LoggingGfxDevice::CreateDepthSurface(TextureID texture, int width, int height, int samples,
                                                         int dimension, int depthFormat, uint32_t createFlags)
{
    Surface* surface = NewSurface(texture, width, height, samples);
    LOG_CALL(*this, "CreateDepthSurface #%d tex=%d %dx%d samples=%d dim=%d format=%d flags=%u", surface->number,
             texture.m_ID, width, height, samples, dimension, depthFormat, createFlags);
    return RenderSurfaceHandle(surface);
}
void LoggingGfxDevice::DestroySurface(RenderSurfaceHandle& surface)
{
    // The name is looked up before the delete, since it reads the number out of the surface. An
    // empty handle logs as "none".
    LOG_CALL(*this, "DestroySurface %s", SurfaceName(surface).c_str());
    // The screen surfaces are members, and deleting them would corrupt the heap. The caller's
    // handle is cleared in that case as well.
    if (surface.object && surface.object != &m_ScreenColor && surface.object != &m_ScreenDepth)
        delete static_cast<Surface*>(surface.object);
    surface = RenderSurfaceHandle();
}
void LoggingGfxDevice::SetRenderTarget(int count, RenderSurfaceHandle* colorHandles, RenderSurfaceHandle depthHandle,
                                       int mipLevel, int cubeFace, uint32_t flags)
{
    LOG_CALL(*this, "SetRenderTarget flags=%u", flags);
    // One call leaves two lines, this one with the flags and then the one from SetRenderTargets,
    // which also stores the targets.
    SetRenderTargets(count, colorHandles, depthHandle, mipLevel, cubeFace);
}
void LoggingGfxDevice::SetRenderTargets(int count, RenderSurfaceHandle* colorHandles, RenderSurfaceHandle depthHandle,
                                        int mipLevel, int cubeFace)
{
    std::string colors;
    // The names are joined by commas, so two surfaces read "#4,#5".
    for (int i = 0; i < count; ++i)
        colors += (i ? "," : "") + SurfaceName(colorHandles[i]);
    LOG_CALL(*this, "SetRenderTargets %d [%s] %s mip=%d face=%d", count, colors.c_str(),
             SurfaceName(depthHandle).c_str(), mipLevel, cubeFace);
    // All four slots are written, so a switch from three targets to one does not leave the old
    // second and third behind. Handles past the fourth appear in the log but are not stored.
    for (int i = 0; i < 4; ++i)
        m_BoundColor[i] = i < count ? colorHandles[i] : RenderSurfaceHandle();
    m_BoundDepth = depthHandle;
}
void LoggingGfxDevice::ResolveMSAASurface(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    LOG_CALL(*this, "ResolveMSAASurface %s %s", SurfaceName(source).c_str(), SurfaceName(destination).c_str());
}
void LoggingGfxDevice::DiscardContents(RenderSurfaceHandle& handle)
{
    LOG_CALL(*this, "DiscardContents %s", SurfaceName(handle).c_str());
}
void LoggingGfxDevice::ResolveDepthToTexture(RenderSurfaceHandle colorHandle, RenderSurfaceHandle depthHandle)
{
    LOG_CALL(*this, "ResolveDepthToTexture %s %s", SurfaceName(colorHandle).c_str(), SurfaceName(depthHandle).c_str());
}
void LoggingGfxDevice::SetSurfaceFlags(RenderSurfaceHandle surface, uint32_t flags, uint32_t mask)
{
    LOG_CALL(*this, "SetSurfaceFlags %s %u %u", SurfaceName(surface).c_str(), flags, mask);
}

void LoggingGfxDevice::UploadTexture2D(TextureID texture, int dimension, const uint8_t* srcData, int srcSize, int width,
                                       int height, int format, int mipCount, uint32_t uploadFlags, int skipMipLevels,
                                       int usageMode, int colorSpace)
{
    // Texture data is not kept; its size and hash are what a test can compare. srcSize bytes must
    // be readable unless the pointer is null.
    LOG_CALL(*this,
             "UploadTexture2D tex=%d dim=%d size=%d data=%08x %dx%d format=%d mips=%d flags=%u skip=%d usage=%d cs=%d",
             texture.m_ID, dimension, srcSize, LoggingChecksum(srcData, size_t(srcSize)), width, height, format,
             mipCount, uploadFlags, skipMipLevels, usageMode, colorSpace);
}
void LoggingGfxDevice::UploadTextureSubData2D(TextureID texture, const uint8_t* srcData, int srcSize, int mipLevel,
                                              int x, int y, int width, int height, int format, int colorSpace)
{
    LOG_CALL(*this, "UploadTextureSubData2D tex=%d size=%d data=%08x mip=%d %d %d %dx%d format=%d cs=%d", texture.m_ID,
             srcSize, LoggingChecksum(srcData, size_t(srcSize)), mipLevel, x, y, width, height, format, colorSpace);
}
void LoggingGfxDevice::UploadTextureCube(TextureID texture, const uint8_t* srcData, int srcSize, int faceDataSize,
                                         int faceSize, int format, int mipCount, uint32_t uploadFlags, int colorSpace)
{
    LOG_CALL(*this, "UploadTextureCube tex=%d size=%d data=%08x face=%d %d format=%d mips=%d flags=%u cs=%d",
             texture.m_ID, srcSize, LoggingChecksum(srcData, size_t(srcSize)), faceDataSize, faceSize, format, mipCount,
             uploadFlags, colorSpace);
}
void LoggingGfxDevice::UploadTexture3D(TextureID texture, const uint8_t* srcData, int srcSize, int width, int height,
                                       int depth, int format, int mipCount, uint32_t uploadFlags)
{
    LOG_CALL(*this, "UploadTexture3D tex=%d size=%d data=%08x %dx%dx%d format=%d mips=%d flags=%u", texture.m_ID,
             srcSize, LoggingChecksum(srcData, size_t(srcSize)), width, height, depth, format, mipCount, uploadFlags);
}
void LoggingGfxDevice::DeleteTexture(TextureID texture)
{
    LOG_CALL(*this, "DeleteTexture tex=%d", texture.m_ID);
}
void LoggingGfxDevice::CreateSparseTexture(TextureID texture, int width, int height, int format, int mipCount,
                                           int colorSpace, int* outTileWidth, int* outTileHeight)
{
    LOG_CALL(*this, "CreateSparseTexture tex=%d %dx%d format=%d mips=%d cs=%d", texture.m_ID, width, height, format,
             mipCount, colorSpace);
    // The tile size is fixed at 128 by 64 for any format. As the two differ, a caller that swaps
    // width and height gets visibly wrong tiles. Either out pointer may be null.
    if (outTileWidth)
        *outTileWidth = 128;
    if (outTileHeight)
        *outTileHeight = 64;
}
void LoggingGfxDevice::UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mipLevel,
                                               const uint8_t* data, int dataSize, int rowPitch)
{
    LOG_CALL(*this, "UploadSparseTextureTile tex=%d %d %d mip=%d size=%d data=%08x pitch=%d", texture.m_ID, tileX,
             tileY, mipLevel, dataSize, LoggingChecksum(data, size_t(data ? dataSize : 0)), rowPitch);
}

void LoggingGfxDevice::BeginFrame()
{
    LOG_CALL(*this, "BeginFrame");
    m_InsideFrame = true;
}
void LoggingGfxDevice::EndFrame()
{
    LOG_CALL(*this, "EndFrame");
    m_InsideFrame = false;
}
void LoggingGfxDevice::Present()
{
    // The hook runs first, so a test can hold the thread here before the line is logged or the
    // count goes up.
    if (m_PresentHook)
        m_PresentHook();
    LOG_CALL(*this, "Present");
    // The count is raised last and with release order, so a thread that reads the new value with
    // acquire order also sees what was done before it, the Present line included.
    m_PresentCount.fetch_add(1, std::memory_order_release);
}
bool LoggingGfxDevice::HandleInvalidState()
{
    LOG_CALL(*this, "HandleInvalidState");
    // The answer is whatever m_Valid holds, and the call does not repair it.
    return m_Valid;
}
void LoggingGfxDevice::WaitForGpu()
{
    LOG_CALL(*this, "WaitForGpu");
}

void LoggingGfxDevice::ImmediateVertex(float x, float y, float z)
{
    LOG_CALL(*this, "ImmediateVertex %.9g %.9g %.9g", double(x), double(y), double(z));
}
void LoggingGfxDevice::ImmediateNormal(float x, float y, float z)
{
    LOG_CALL(*this, "ImmediateNormal %.9g %.9g %.9g", double(x), double(y), double(z));
}
void LoggingGfxDevice::ImmediateColor(float r, float g, float b, float a)
{
    LOG_CALL(*this, "ImmediateColor %.9g %.9g %.9g %.9g", double(r), double(g), double(b), double(a));
}
void LoggingGfxDevice::ImmediateTexCoordAll(float x, float y, float z)
{
    LOG_CALL(*this, "ImmediateTexCoordAll %.9g %.9g %.9g", double(x), double(y), double(z));
}
void LoggingGfxDevice::ImmediateTexCoord(int unit, float x, float y, float z)
{
    LOG_CALL(*this, "ImmediateTexCoord %d %.9g %.9g %.9g", unit, double(x), double(y), double(z));
}
void LoggingGfxDevice::ImmediateBegin(int primitiveType)
{
    LOG_CALL(*this, "ImmediateBegin %d", primitiveType);
}
void LoggingGfxDevice::ImmediateEnd()
{
    // An immediate draw costs once per begin and end pair, at the end, however many vertices were
    // sent.
    SpendDrawCost();
    LOG_CALL(*this, "ImmediateEnd");
}

bool LoggingGfxDevice::CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba32)
{
    LOG_CALL(*this, "CaptureScreenshot %d %d %d %d", x, y, width, height);
    // The image is made from coordinates, so a test can work out any pixel: with x = 10 and y =
    // 20, row 1 and column 3 give 13, 21, 7, 255. Values wrap at 256. A null buffer is skipped and
    // the call still succeeds.
    for (int row = 0; rgba32 && row < height; ++row)
        for (int column = 0; column < width; ++column)
        {
            // Rows follow each other without padding: at width 4, row 1 and column 3 start at byte
            // (4 + 3) * 4 = 28. The buffer must hold width * height * 4 bytes.
            uint8_t* pixel = rgba32 + (size_t(row) * size_t(width) + size_t(column)) * 4;
            pixel[0] = uint8_t(x + column);
            pixel[1] = uint8_t(y + row);
            pixel[2] = 7;
            pixel[3] = 255;
        }
    return true;
}
bool LoggingGfxDevice::ReadbackImage(ImageReference&, int x, int y, int width, int height, int destX, int destY)
{
    LOG_CALL(*this, "ReadbackImage %d %d %d %d %d %d", x, y, width, height, destX, destY);
    // Success is reported without writing to the image, so its pixels stay as the caller left
    // them.
    return true;
}
void LoggingGfxDevice::GrabIntoRenderTexture(RenderSurfaceHandle colorHandle, RenderSurfaceHandle depthHandle, int x,
                                             int y, int width, int height)
{
    LOG_CALL(*this, "GrabIntoRenderTexture %s %s %d %d %d %d", SurfaceName(colorHandle).c_str(),
             SurfaceName(depthHandle).c_str(), x, y, width, height);
}
void LoggingGfxDevice::SetActiveContext(void* context)
{
    // The pointer is printed as it is, so the line repeats between runs only if the test passes a
    // fixed value.
    LOG_CALL(*this, "SetActiveContext %p", context);
}

void LoggingGfxDevice::ClearFrameStats()
{
    LOG_CALL(*this, "ClearFrameStats");
    GfxDevice::ClearFrameStats();
}
void LoggingGfxDevice::SaveFrameStats()
{
    LOG_CALL(*this, "SaveFrameStats");
    GfxDevice::SaveFrameStats();
}
void LoggingGfxDevice::RestoreFrameStats()
{
    LOG_CALL(*this, "RestoreFrameStats");
    GfxDevice::RestoreFrameStats();
}
void LoggingGfxDevice::IssuePluginEvent(int eventID)
{
    LOG_CALL(*this, "IssuePluginEvent %d", eventID);
}

void LoggingGfxDevice::SetComputeBufferData(uint32_t buffer, const void* data, size_t size)
{
    LOG_CALL(*this, "SetComputeBufferData %u size=%zu data=%08x", buffer, size, LoggingChecksum(data, size));
}
void LoggingGfxDevice::GetComputeBufferData(uint32_t buffer, void* destination, size_t size)
{
    LOG_CALL(*this, "GetComputeBufferData %u size=%zu", buffer, size);
    // The destination is filled with the low byte of the buffer id, so a test can see which buffer
    // answered: id 0x105 gives bytes of 0x05. The data given to SetComputeBufferData does not come
    // back.
    if (destination)
        std::memset(destination, int(buffer & 0xFF), size);
}
void LoggingGfxDevice::CopyComputeBufferCount(uint32_t source, uint32_t destination, uint32_t offset)
{
    LOG_CALL(*this, "CopyComputeBufferCount %u %u %u", source, destination, offset);
}
void LoggingGfxDevice::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    LOG_CALL(*this, "SetRandomWriteTargetTexture %d tex=%d", index, texture.m_ID);
}
void LoggingGfxDevice::SetRandomWriteTargetBuffer(int index, uint32_t buffer)
{
    LOG_CALL(*this, "SetRandomWriteTargetBuffer %d %u", index, buffer);
}
void LoggingGfxDevice::ClearRandomWriteTargets()
{
    LOG_CALL(*this, "ClearRandomWriteTargets");
}
ComputeShaderHandle* LoggingGfxDevice::CreateComputeShader(const uint8_t* bytecode, size_t size)
{
    LoggingComputeShader* shader = new LoggingComputeShader{NextObjectNumber()};
    LOG_CALL(*this, "CreateComputeShader #%d size=%zu data=%08x", shader->number, size,
             LoggingChecksum(bytecode, size));
    // The caller gets an opaque pointer to the small logging object and has to return it to
    // DestroyComputeShader, which casts it back and frees it.
    return reinterpret_cast<ComputeShaderHandle*>(shader);
}
void LoggingGfxDevice::DestroyComputeShader(ComputeShaderHandle* shader)
{
    LoggingComputeShader* s = reinterpret_cast<LoggingComputeShader*>(shader);
    LOG_CALL(*this, "DestroyComputeShader #%d", s ? s->number : 0);
    delete s;
}
void LoggingGfxDevice::CreateComputeConstantBuffers(unsigned count, const uint32_t* sizes, uint32_t* outBuffers)
{
    std::string made;
    for (unsigned i = 0; i < count; ++i)
    {
        // The numbers are results for the caller, so this loop runs even with logging off. Sizes
        // of 64 and 128 log as " #7:64 #8:128" if 7 is the next number.
        outBuffers[i] = uint32_t(NextObjectNumber());
        made += Format(" #%u:%u", outBuffers[i], sizes[i]);
    }
    LOG_CALL(*this, "CreateComputeConstantBuffers %u%s", count, made.c_str());
}
void LoggingGfxDevice::DestroyComputeConstantBuffers(unsigned count, const uint32_t* buffers)
{
    // The list is needed for the line alone, so without logging there is nothing to do; these
    // buffers are just numbers and hold no memory.
    if (!IsLogging())
        return;
    std::string list;
    for (unsigned i = 0; i < count; ++i)
        list += Format(" #%u", buffers[i]);
    LOG_CALL(*this, "DestroyComputeConstantBuffers %u%s", count, list.c_str());
}
void LoggingGfxDevice::FillComputeConstantBuffers(unsigned count, const uint32_t* buffers, uint32_t dirtyMask,
                                                  const uint8_t* data, const uint32_t* sizes, const uint32_t* offsets,
                                                  const int* bindPoints)
{
    if (!IsLogging())
        return;
    std::string list;
    uint32_t dataSize = 0;
    for (unsigned i = 0; i < count; ++i)
    {
        list += Format(" [#%u %u@%u bind %d]", buffers[i], sizes[i], offsets[i], bindPoints[i]);
        // The hash runs from the start of data to the furthest end of any range: 64 bytes at 0 and
        // 32 at 64 make 96. Gaps between ranges are hashed too, so data must be readable up to
        // that end. The dirty mask is printed and does not leave out any range.
        dataSize = std::max(dataSize, offsets[i] + sizes[i]);
    }
    LOG_CALL(*this, "FillComputeConstantBuffers dirty=%08x%s data=%08x", dirtyMask, list.c_str(),
             LoggingChecksum(data, dataSize));
}
void LoggingGfxDevice::BindComputeResources(unsigned textureCount, const TextureID* textures,
                                            const int* textureBindPoints, unsigned samplerCount,
                                            const uint32_t* samplers, unsigned inputCount, const uint32_t* inputBuffers,
                                            const int* inputBindPoints, unsigned outputCount,
                                            const uint32_t* outputBuffers, const TextureID* outputTextures,
                                            const uint32_t* outputBindPoints)
{
    // The text is built piece by piece before the macro is reached, so the test is made here to
    // save that work.
    if (!IsLogging())
        return;
    std::string text = "textures";
    // An entry reads value@bind point, and an output shows its buffer and texture together as
    // buffer/texture@bind point. Each array needs as many entries as its count, and one whose
    // count is 0 is not read.
    for (unsigned i = 0; i < textureCount; ++i)
        text += Format(" %d@%d", textures[i].m_ID, textureBindPoints[i]);
    text += " | samplers";
    for (unsigned i = 0; i < samplerCount; ++i)
        text += Format(" %08x", samplers[i]);
    text += " | in";
    for (unsigned i = 0; i < inputCount; ++i)
        text += Format(" %u@%d", inputBuffers[i], inputBindPoints[i]);
    text += " | out";
    for (unsigned i = 0; i < outputCount; ++i)
        text += Format(" %u/%d@%08x", outputBuffers[i], outputTextures[i].m_ID, outputBindPoints[i]);
    LOG_CALL(*this, "BindComputeResources %s", text.c_str());
}
void LoggingGfxDevice::CreateComputeBuffer(uint32_t id, size_t count, size_t stride, uint32_t flags)
{
    // The id is chosen by the caller here, whereas constant buffers get theirs from the device, so
    // the two can share a number.
    LOG_CALL(*this, "CreateComputeBuffer %u %zu %zu %u", id, count, stride, flags);
}
void LoggingGfxDevice::DestroyComputeBuffer(uint32_t id)
{
    LOG_CALL(*this, "DestroyComputeBuffer %u", id);
}
void LoggingGfxDevice::DispatchComputeShader(ComputeShaderHandle* shader, unsigned groupsX, unsigned groupsY,
                                             unsigned groupsZ)
{
    // Nothing is run. A null shader is accepted and logs as #0.
    LoggingComputeShader* s = reinterpret_cast<LoggingComputeShader*>(shader);
    LOG_CALL(*this, "DispatchComputeShader #%d %u %u %u", s ? s->number : 0, groupsX, groupsY, groupsZ);
}
void LoggingGfxDevice::DrawProcedural(int primitiveType, int vertexCount, int instanceCount)
{
    LOG_CALL(*this, "DrawProcedural %d %d %d", primitiveType, vertexCount, instanceCount);
}
void LoggingGfxDevice::DrawProceduralIndirect(int primitiveType, uint32_t buffer, uint32_t offset)
{
    LOG_CALL(*this, "DrawProceduralIndirect %d %u %u", primitiveType, buffer, offset);
}
void LoggingGfxDevice::SetStereoEyeSurfaces(RenderSurfaceHandle left, RenderSurfaceHandle right)
{
    LOG_CALL(*this, "SetStereoEyeSurfaces %s %s", SurfaceName(left).c_str(), SurfaceName(right).c_str());
    GfxDevice::SetStereoEyeSurfaces(left, right);
}

void LoggingGfxDevice::ActivateContextOnThisThread(bool onRenderThread)
{
    // This goes to the context log and so is recorded even when logging is off. The text tells the
    // render thread from the main one by the argument and not by asking which thread is running.
    LogContext(onRenderThread ? "ActivateContextOnThisThread render" : "ActivateContextOnThisThread main");
}
