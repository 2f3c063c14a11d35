/*
 * Keeps the process-wide graphics devices and implements the parts of the abstract device that
 * concrete devices share. One pointer holds the main-thread device and another the real API device
 * behind it; while no real device is set, lookups fall back to the main-thread one. Derived
 * devices reuse the base bookkeeping: built-in shader values, pending per-draw properties, skin
 * jobs, frame counters and a linked list of vertex buffers. Skinning has a fixed call order:
 * StartSkinJobs, then QueueSkinJob per mesh, then FinishSkinJobs, which waits, unmaps and
 * releases. Texture IDs come from an atomic counter, and a separate unlocked map ties them to
 * native objects.
 */
#include "Runtime/GfxDevice/GfxDevice.h"

// Notes on the base behaviour.
//
// The projection flip keeps the stored built-in projection in step with the
// flag: flipping negates the second row's elements in the second and fourth
// columns (a Y flip of clip space for the parts a projection uses) and sets
// _ProjectionParams.x to -1, so shaders can undo it; flipping back restores
// the matrix exactly, since negation is its own inverse.
//
// Skin jobs copy the caller's record: callers may build records on the stack,
// and the job runs after QueueSkinJob returns.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <sparsehash/dense_hash_map>
#include <thread>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Threads/JobScheduler.h"
#include "Runtime/Core/Threads/Ticks.h"
#include "Runtime/Core/Utilities/Assert.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/MaterialPropertyBlockView.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Interfaces/MaterialInterface.h"
#include "Runtime/Interfaces/NativePluginInterface.h"
#include "Runtime/Interfaces/RenderTextureInterface.h"
#include "Runtime/Interfaces/TexturesInterface.h"

// A namespace-scope const would normally be private to this file; the extern declaration in the
// included header gives it external linkage.
const char* const kGfxDeviceNoRecordingMessage = "GfxDevice does not support recording";

GfxDevice* GfxDeviceGlobals::g_MainThreadDevice = nullptr;

namespace
{
// The main-thread device stays the header's g_MainThreadDevice, which the
// inline GetGfxDevice reads; this file's reset releases it with the rest.
GfxDevice*& s_GfxDevice = GfxDeviceGlobals::g_MainThreadDevice;

// Everything else this file keeps for the process, as it is at process start.
// The texture-ID map (below) is the exception: it is made on first use and
// never freed, so devices may still unregister textures during exit; the
// reset empties it.
struct GfxDeviceState
{
    GfxDevice* realDevice = nullptr; // owned
    // A default-constructed id matches no running thread, so once a real device is stored this
    // must hold the id of the thread that drives it.
    std::thread::id deviceThread;
    GfxThreadingMode threadingMode = kGfxThreadingModeDirect;
    // Holds the last ID handed out, not the next one: NewTextureID increments first, so 10 here
    // makes the first texture ID 11.
    std::atomic<int> textureIDCounter{10};
    // Also incremented before use, so the first buffer ID is 1 and 0 is not given out at the
    // start.
    std::atomic<uint32_t> computeBufferIDCounter{0};
};
GfxDeviceState s_GfxDeviceState;

struct TextureIDHash
{
    size_t operator()(int id) const { return std::hash<int>()(id); }
};
typedef google::dense_hash_map<int, intptr_t, TextureIDHash> TextureIDMapType;

TextureIDMapType& GetTextureIDMap()
{
    static TextureIDMapType* s_Map = [] {
        TextureIDMapType* map = new TextureIDMapType;
        // dense_hash_map needs its empty key before the first insert and its deleted key before
        // the first erase. Neither key can be stored as an entry, so -1 and -2 must not be used as
        // texture IDs; the counter starts well above them.
        map->set_empty_key(-1);
        map->set_deleted_key(-2);
        return map;
    }();
    return *s_Map;
}

// Takes the pointer by reference and clears it before deleting, so code that runs inside the
// destructor finds no device stored instead of a half-destroyed one. A null pointer is left alone,
// which makes a repeated call harmless.
void DestroyDevice(GfxDevice*& device)
{
    if (!device)
        return;
    GfxDevice* doomed = device;
    device = nullptr;
    KAVIO_DELETE(doomed, kMemGfxDevice);
}

// Field by field: the counters are atomics.
void ResetGfxDeviceState()
{
    GfxDeviceState& state = s_GfxDeviceState;
    // Without a client both pointers may name the same object; forgetting one here keeps it from
    // being deleted twice.
    if (state.realDevice == s_GfxDevice)
        state.realDevice = nullptr;
    // The main-thread device first: a device client destroys the API device
    // behind it (and forgets it as the real device) itself.
    DestroyDevice(s_GfxDevice);
    // Reads the slot again after the first deletion, so a real device that the client has already
    // destroyed and cleared is skipped.
    DestroyDevice(state.realDevice);
    state.deviceThread = std::thread::id();
    state.threadingMode = kGfxThreadingModeDirect;
    state.textureIDCounter.store(10);
    state.computeBufferIDCounter.store(0);
    // Emptied after the devices are gone, since their destruction may still unregister textures.
    // It must be emptied at all because the ID counter starts over: a stale entry for 11 would
    // otherwise answer for the next texture numbered 11.
    GetTextureIDMap().clear();
}
// Initialising this constant is what makes the registration call, during static initialisation;
// the value itself is not read here.
const bool s_GfxDeviceStateResetRegistered = RegisterStateReset(ResetGfxDeviceState, kStateResetGraphicsDevice);
} // namespace

// Accessors.

void SetGfxDevice(GfxDevice* device)
{
    // Only stores the pointer. A device that was stored before is not destroyed, so the caller
    // must have dealt with it first.
    s_GfxDevice = device;
}

GfxDevice& GetRealGfxDevice()
{
    // With no real device set this dereferences the main-thread pointer, so at least one of the
    // two must exist.
    return s_GfxDeviceState.realDevice ? *s_GfxDeviceState.realDevice : GetGfxDevice();
}

// Also records the calling thread as the device thread. If another thread is going to drive the
// device, that thread must call SetGfxDeviceThread itself afterwards.
void SetRealGfxDevice(GfxDevice* device)
{
    s_GfxDeviceState.realDevice = device;
    SetGfxDeviceThread();
}

void SetGfxDeviceThread()
{
    s_GfxDeviceState.deviceThread = std::this_thread::get_id();
}

bool IsGfxDeviceThread()
{
    // With no separate real device there is no thread to tell apart, so the answer is true on
    // whichever thread asks.
    return !s_GfxDeviceState.realDevice || std::this_thread::get_id() == s_GfxDeviceState.deviceThread;
}

void DestroyGfxDevice()
{
    // Every device kind goes away here, so the plug-ins hear of it here: the
    // API's device (null for OpenGL) while it still exists.
    if (s_GfxDevice)
    {
        // Behind a client this is the API device; otherwise it is the main-thread device itself,
        // so the plug-ins get the native pointer in both setups.
        GfxDevice& real = GetRealGfxDevice();
        GetNativePluginInterface().NotifyPluginsOfGraphicsDevice(real.GetNativeDevicePointer(), real.GetRenderer(), 1);
    }
    DestroyDevice(s_GfxDevice);
}

// Sends no plug-in notification; that belongs to DestroyGfxDevice. Once the slot is null,
// GetRealGfxDevice falls back to the main-thread device.
void DestroyRealGfxDevice()
{
    DestroyDevice(s_GfxDeviceState.realDevice);
}

void SetGfxThreadingMode(GfxThreadingMode mode)
{
    s_GfxDeviceState.threadingMode = mode;
}

GfxThreadingMode GetGfxThreadingMode()
{
    return s_GfxDeviceState.threadingMode;
}

// The flags combine as bits: 6 reloads textures and then shaders, and leaves render textures
// alone.
void ResetGpuResources(int flags)
{
    // In this order: textures, shaders, render textures, each through its
    // owner (with no owner there is nothing on the GPU to restore).
    if (flags & kGfxResetTextures)
        GetTexturesInterface().ReloadAllTextures(true, true, false);
    if (flags & kGfxResetShaders)
        GetMaterialInterface().ReloadAllShaders();
    if (flags & kGfxResetRenderTextures)
        GetRenderTextureInterface().ReleaseAllRenderTextures();
}

namespace TextureIdMap
{
void Register(TextureID id, intptr_t native)
{
    // Registering an ID again replaces its native object; the old value is not released here.
    GetTextureIDMap()[id.m_ID] = native;
}
void Unregister(TextureID id)
{
    GetTextureIDMap().erase(id.m_ID);
}
intptr_t Query(TextureID id)
{
    const TextureIDMapType& map = GetTextureIDMap();
    // Uses find and not operator[], which would insert an entry for each unknown ID that is asked
    // about. A stored native value of 0 cannot be told from an absent one.
    auto it = map.find(id.m_ID);
    return it == map.end() ? 0 : it->second;
}
} // namespace TextureIdMap

// The base device.

GfxDevice::GfxDevice()
    : m_PendingPropertyValues(kMemDynamicArray), m_PendingPropertyEntries(kMemDynamicArray),
      m_SkinJobs(kMemGfxDevice)
{
    GetTextureIDMap(); // set up by the first device construction
    ResetBaseState();
}

// UnlinkVBO moves the list head to the next buffer on each pass, which is what ends the loop.
// Clearing each buffer's owner also keeps it from pointing at a dead device.
GfxDevice::~GfxDevice()
{
    // The buffers themselves belong to their owners; they only leave the list.
    while (m_VBOList)
        UnlinkVBO(m_VBOList);
    DestroyBatchState();
}

void GfxDevice::ResetBaseState()
{
    m_Stats = GfxDeviceStats();
    m_SavedStats = GfxDeviceStats();
    m_ActiveRenderTexture = nullptr;
    // GfxThreadableDevice sets this to true in its own constructor, which runs after this one. A
    // later call to this reset would clear it again.
    m_IsThreadable = false;
    m_IsRecording = false;
    m_InsideFrame = false;
    // Resets only the flag; the stored projection matrix is not touched here.
    m_ProjectionFlipped = false;
    m_StereoMode = 0;
    // Each stage points at a shared empty table, never at null, so readers can use the pointer
    // without a check. SetBuiltinParamIndices keeps the same rule.
    for (const BuiltinShaderParamIndices*& indices : m_BuiltinParamIndices)
        indices = &GetEmptyBuiltinShaderParamIndices();
    // Drops the head without unlinking anything, so the list must be empty when this runs; linked
    // buffers would keep this device as their owner.
    m_VBOList = nullptr;
}

void GfxDevice::SetBuiltinParamIndices(int shaderType, const BuiltinShaderParamIndices* indices)
{
    m_BuiltinParamIndices[shaderType] = indices ? indices : &GetEmptyBuiltinShaderParamIndices();
}

void GfxDevice::SetProjectionFlipped(bool flipped)
{
    // The early return matters because negation is a toggle: repeating the call with the same
    // value would undo the flip while the flag still said flipped.
    if (flipped == m_ProjectionFlipped)
        return;
    m_ProjectionFlipped = flipped;
    m_BuiltinParamValues.GetWritableVectorParam(kShaderVecProjectionParams).x = flipped ? -1.0f : 1.0f;
    Matrix4x4f& projection = m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatProj);
    projection.Get(1, 1) = -projection.Get(1, 1);
    projection.Get(1, 3) = -projection.Get(1, 3);
}

// OpenGL-style devices get the matrix back unchanged, even when flipped is true. For the others
// the flip negates all of row 1, and row 2 becomes half the sum of rows 2 and 3. For a point with
// w = 2, a clip z of -2 becomes 0 and a clip z of 2 stays 2, so depth after the divide runs from 0
// to 1.
Matrix4x4f GfxDevice::ToDeviceProjectionMatrix(const Matrix4x4f& m, bool usesOpenGLConventions, bool flipped)
{
    if (usesOpenGLConventions)
        return m;
    Matrix4x4f result = m;
    if (flipped)
        for (int column = 0; column < 4; ++column)
            result.Get(1, column) = -result.Get(1, column);
    // Depth range -1..1 becomes 0..1.
    for (int column = 0; column < 4; ++column)
        result.Get(2, column) = 0.5f * result.Get(2, column) + 0.5f * result.Get(3, column);
    return result;
}

void GfxDevice::RecordSetBlendState(const DeviceBlendState*, const GfxFloatParam&, const PropertySheet*)
{
    ErrorString(kGfxDeviceNoRecordingMessage);
}

void GfxDevice::RecordSetMaterial(const GfxColorParam&, const GfxColorParam&, const GfxColorParam&,
                                  const GfxColorParam&, const GfxFloatParam&, const PropertySheet*)
{
    ErrorString(kGfxDeviceNoRecordingMessage);
}

void GfxDevice::RecordSetColor(const GfxColorParam&, const PropertySheet*)
{
    ErrorString(kGfxDeviceNoRecordingMessage);
}

void GfxDevice::RecordEnableFog(FogMode, const GfxFloatParam&, const GfxFloatParam&, const GfxFloatParam&,
                                const GfxColorParam&, const PropertySheet*)
{
    ErrorString(kGfxDeviceNoRecordingMessage);
}

void GfxDevice::SetWorldMatrixAndTransformType(const float matrix[16], int transformType)
{
    SetWorldMatrix(matrix);
    // Bits 0-1 carry the normalization and bit 2 the flip: a type of 5 gives normalization 1 with
    // the flip on.
    SetNormalizationAndFlip(transformType & 3, (transformType & 4) != 0);
}

void GfxDevice::SetScaleVector(float scale)
{
    m_BuiltinParamValues.SetInstanceVectorParam(Vector4f(0, 0, 0, scale));
}

// Flattens the block into 16-byte values plus one entry per accepted record. Unsuitable records
// are skipped one by one, so the rest of the block still takes effect.
void GfxDevice::SetMaterialProperties(const MaterialPropertyBlockView& block)
{
    m_PendingPropertyValues.clear();
    m_PendingPropertyEntries.clear();
    for (size_t i = 0; i < block.recordCount; ++i)
    {
        const MaterialPropertyBlockRecord& record = block.records[i];
        // A non-zero dimension alone decides that this is a texture; its rows and columns are then
        // ignored.
        const bool texture = record.texDim != 0;
        // Counts the floats of one element and leaves record.count out, which is why only the
        // first element of an array is copied.
        const size_t words = texture ? 1 : size_t(record.rows) * record.cols;
        const bool vector = !texture && record.rows == 1 && record.cols >= 1 && record.cols <= 4;
        const bool matrix = !texture && record.rows == 4 && record.cols == 4;
        // The offset is compared with valueCount before the subtraction, which is unsigned and
        // would wrap otherwise. With 10 values, an offset of 8 and 4 words, 4 exceeds the 2 that
        // remain and the record is skipped.
        if ((!texture && !vector && !matrix) || record.count < 1 || record.offset < 0 ||
            size_t(record.offset) > block.valueCount || words > block.valueCount - size_t(record.offset))
            continue;
        MaterialPropertyEntry entry;
        entry.nameID = record.nameID;
        // Counts Vector4f values, not floats, and must be taken before this record's values are
        // pushed. After a matrix (four values) and a vector (one), the next entry starts at 5.
        entry.offset = int(m_PendingPropertyValues.size());
        entry.kind = uint8_t(texture ? 0 : record.rows);
        entry.components = uint8_t(vector ? record.cols : (matrix ? 16 : 1));
        entry.texDim = record.texDim;
        entry.reserved = 0;
        m_PendingPropertyEntries.push_back(entry);
        const float* from = block.values + record.offset;
        // Copies up to four floats per pass. A three-component vector takes one pass of 12 bytes
        // and keeps w at zero; a matrix takes four full passes.
        for (size_t first = 0; first < words; first += 4)
        {
            Vector4f value(0, 0, 0, 0);
            // Copying bytes keeps a texture ID's bit pattern intact in its float. It also relies
            // on x, y, z and w lying next to each other in Vector4f.
            std::memcpy(&value.x, from + first, std::min<size_t>(4, words - first) * sizeof(float));
            m_PendingPropertyValues.push_back(value);
        }
    }
}

GpuProgram* GfxDevice::CreateGpuProgram(const char* source, CreateGpuProgramOutput& output)
{
    return CreateGpuProgramForRenderer(m_Renderer, source, output);
}

void GfxDevice::DeleteGpuProgram(GpuProgram* program)
{
    // Programs are made by the API devices' constructors under the Shader
    // label (GpuProgram.h).
    KAVIO_DELETE(program, kMemShader);
}

void GfxDevice::SetVertexLightParams(int index, const GfxVertexLight& light)
{
    // There are eight light slots, and the parameter for each is found by adding the index to that
    // of light 0. An index outside 0-7 is ignored without an error.
    if (index < 0 || index >= 8)
        return;
    BuiltinShaderParamValues& values = m_BuiltinParamValues;
    // Positions and directions are stored in view space, so the view matrix must be set before the
    // lights; a later view change does not update them.
    const Matrix4x4f& view = values.GetMatrixParam(kShaderMatView);
    values.SetVectorParam(kShaderVecLightColor0 + index, light.color);

    const Vector3f position(light.position.x, light.position.y, light.position.z);
    Vector4f viewPosition;
    if (light.type == kLightDirectional)
    {
        // For a directional light the position field holds a direction: it is rotated without
        // translation, negated and stored with w = 0. Other lights are stored as points with w =
        // 1.
        const Vector3f d = view.MultiplyVector3(position);
        viewPosition = Vector4f(-d.x, -d.y, -d.z, 0.0f);
    }
    else
    {
        const Vector3f p = view.MultiplyPoint3(position);
        viewPosition = Vector4f(p.x, p.y, p.z, 1.0f);
    }
    values.SetVectorParam(kShaderVecLightPosition0 + index, viewPosition);

    // The angle decides this, not the light type; zero or less means no cone.
    const bool isSpot = light.spotAngle > 0.0f;
    if (isSpot)
    {
        const Vector3f d =
            view.MultiplyVector3(Vector3f(light.spotDirection.x, light.spotDirection.y, light.spotDirection.z));
        values.SetVectorParam(kShaderVecSpotDirection0 + index, Vector4f(-d.x, -d.y, -d.z, 0.0f));
        // spotAngle is the full cone in degrees. For 60, cosHalf is cos 30 = 0.866 and cosQuarter
        // is cos 15 = 0.966, so x = 0.866 and y is about 10. For the cosine c of an angle off the
        // axis, (c - x) * y then runs from 0 at 30 degrees to 1 at 15.
        const float radians = light.spotAngle * float(M_PI / 180.0);
        const float cosHalf = std::cos(radians * 0.5f);
        const float cosQuarter = std::cos(radians * 0.25f);
        // For a very small angle both cosines can round to the same float; the scale then falls
        // back to 1 instead of dividing by zero.
        const float difference = cosQuarter - cosHalf;
        values.SetVectorParam(kShaderVecLightAtten0 + index,
                              Vector4f(cosHalf, difference != 0.0f ? 1.0f / difference : 1.0f, light.quadAtten,
                                       light.range * light.range));
    }
    else
    {
        // Without a cone the threshold is -1, the lowest value a cosine can have, so no direction
        // falls outside it. The last component is the squared range in both branches: a range of
        // 10 stores 100.
        values.SetVectorParam(kShaderVecSpotDirection0 + index, Vector4f(0, 0, 1, 0));
        values.SetVectorParam(kShaderVecLightAtten0 + index,
                              Vector4f(-1.0f, 1.0f, light.quadAtten, light.range * light.range));
    }
}

// CPU skinning.

int GfxDevice::RunSkinJob(void* job)
{
    RunSkinMeshJob(static_cast<SkinJob*>(job)->info);
    return 0;
}

void GfxDevice::StartSkinJobs(int count)
{
    JobScheduler* scheduler = GetJobScheduler();
    // A group of -1 means there is no scheduler; QueueSkinJob then runs each job on the calling
    // thread.
    m_SkinJobGroup = scheduler ? scheduler->BeginGroup(count) : -1;
    // The jobs point into the array: room for all of them is made now so
    // that it never moves while they run.
    m_SkinJobs.clear();
    m_SkinJobs.reserve(count > 0 ? count : 0);
    m_SkinningInProgress = true;
}

// Takes over the record on each path: it is released at once on failure, right after the work when
// run in place, and otherwise in FinishSkinJobs. The caller must not release it, even when the
// answer is false.
bool GfxDevice::QueueSkinJob(const SkinMeshInfo& skin, VBO* target)
{
    VertexStreamData mapped;
    if (!target || !target->MapVertexStream(mapped, 0))
    {
        // The parameter is const, so the release works on a local copy.
        SkinMeshInfo doomed = skin;
        ReleaseSkinMeshInfo(doomed);
        return false;
    }
    if (m_SkinJobs.size() >= m_SkinJobs.capacity())
    {
        // More jobs than announced: run this one now rather than move the
        // array under the running ones.
        SkinJob job{skin, target};
        job.info.outVertices = mapped.buffer;
        RunSkinMeshJob(job.info);
        target->UnmapVertexStream(0);
        ReleaseSkinMeshInfo(job.info);
        return true;
    }
    m_SkinJobs.push_back(SkinJob{skin, target});
    // The job is given the address of the stored element, which stays put until FinishSkinJobs
    // clears the array.
    SkinJob& job = m_SkinJobs.back();
    // Must be set before the job is submitted, as a worker may start on it immediately.
    job.info.outVertices = mapped.buffer;
    JobScheduler* scheduler = GetJobScheduler();
    // A job run in place here is still unmapped and released by FinishSkinJobs, just like a
    // submitted one.
    if (scheduler && m_SkinJobGroup >= 0)
        scheduler->SubmitJob(m_SkinJobGroup, &GfxDevice::RunSkinJob, &job, nullptr);
    else
        RunSkinJob(&job);
    return true;
}

void GfxDevice::FinishSkinJobs()
{
    // The wait has to come first: workers may still be writing into the mapped buffers and reading
    // the records that the loop below unmaps and releases.
    if (JobScheduler* scheduler = GetJobScheduler(); scheduler && m_SkinJobGroup >= 0)
        scheduler->WaitForGroup(m_SkinJobGroup);
    // With the group forgotten and the array emptied, a second call finds nothing to wait for or
    // release.
    m_SkinJobGroup = -1;
    for (SkinJob& job : m_SkinJobs)
    {
        job.target->UnmapVertexStream(0);
        ReleaseSkinMeshInfo(job.info);
    }
    m_SkinJobs.clear();
    m_SkinningInProgress = false;
}

// Surfaces and textures.

void GfxDevice::SetRenderTarget(int count, RenderSurfaceHandle* colorHandles, RenderSurfaceHandle depthHandle,
                                int mipLevel, int cubeFace, uint32_t)
{
    SetRenderTargets(count, colorHandles, depthHandle, mipLevel, cubeFace);
}

bool GfxDevice::IsRenderTextureSizeSupported(int width, int height, int, int)
{
    // Each side is tested on its own and the formats play no part: with a limit of 4096, 4096 x
    // 4096 passes and 4097 x 1 does not.
    return width <= gGraphicsCaps.maxRenderTextureSize && height <= gGraphicsCaps.maxRenderTextureSize;
}

TextureID GfxDevice::NewTextureID()
{
    return TextureID(++s_GfxDeviceState.textureIDCounter);
}

void GfxDevice::UpdateNativeTexture(TextureID texture, intptr_t nativeTexture)
{
    TextureIdMap::Register(texture, nativeTexture);
}

void GfxDevice::CreateSparseTexture(TextureID, int, int, int, int, int, int* outTileWidth, int* outTileHeight)
{
    // Either output pointer may be null.
    if (outTileWidth)
        *outTileWidth = 1;
    if (outTileHeight)
        *outTileHeight = 1;
}

// Immediate shapes.

void GfxDevice::DrawImmediateShape(float x, float y, float z, float size, int shape)
{
    if (shape == kShapeBox)
    {
        ImmediateBegin(kPrimitiveQuads);
        ImmediateNormal(0, 0, 0);
        // The size is half an edge: corners lie at plus and minus size, so a size of 1 draws a box
        // 2 units wide.
        const float s = size;
        // Six faces, four corners each.
        static const signed char kFaces[6][4][3] = {
            {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},     {{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}},
            {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}},     {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},
            {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}},     {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}},
        };
        for (const auto& face : kFaces)
            for (const auto& c : face)
                ImmediateVertex(x + c[0] * s, y + c[1] * s, z + c[2] * s);
        ImmediateEnd();
        return;
    }
    if (shape == kShapeSphere)
    {
        // A dodecahedron around the point: 12 pentagons of 3 triangles each
        // (108 vertices), from the vertex offsets below times the radius.
        const float r = 1.258408f * size;
        // The offsets have a length of about 1, so the corners lie 1.258 times size from the
        // centre. The first face lies at z = 0.795, and 0.795 * 1.258408 is about 1, so the flat
        // faces sit about size away and the solid encloses a sphere of that radius.
        static const float kVertices[20][3] = {
            {0.607f, 0.000f, 0.795f},   {0.188f, 0.577f, 0.795f},   {-0.491f, 0.357f, 0.795f},
            {-0.491f, -0.357f, 0.795f}, {0.188f, -0.577f, 0.795f},  {0.982f, 0.000f, 0.188f},
            {0.304f, 0.934f, 0.188f},   {-0.795f, 0.577f, 0.188f},  {-0.795f, -0.577f, 0.188f},
            {0.304f, -0.934f, 0.188f},  {0.795f, 0.577f, -0.188f},  {-0.304f, 0.934f, -0.188f},
            {-0.982f, 0.000f, -0.188f}, {-0.304f, -0.934f, -0.188f}, {0.795f, -0.577f, -0.188f},
            {0.491f, 0.357f, -0.795f},  {-0.188f, 0.577f, -0.795f}, {-0.607f, 0.000f, -0.795f},
            {-0.188f, -0.577f, -0.795f}, {0.491f, -0.357f, -0.795f},
        };
        static const unsigned char kFaces[12][5] = {
            {0, 1, 2, 3, 4},     {0, 5, 10, 6, 1},    {1, 6, 11, 7, 2},    {2, 7, 12, 8, 3},
            {3, 8, 13, 9, 4},    {4, 9, 14, 5, 0},    {15, 16, 11, 6, 10}, {16, 17, 12, 7, 11},
            {17, 18, 13, 8, 12}, {18, 19, 14, 9, 13}, {19, 15, 10, 5, 14}, {19, 18, 17, 16, 15},
        };
        ImmediateBegin(kPrimitiveTriangles);
        ImmediateNormal(0, 0, 0);
        for (const auto& face : kFaces)
        {
            // Splits the pentagon into a fan around its first corner: positions 0-1-2, 0-2-3 and
            // 0-3-4.
            for (int t = 0; t < 3; ++t)
            {
                const unsigned char corners[3] = {face[0], face[t + 1], face[t + 2]};
                for (unsigned char c : corners)
                    ImmediateVertex(x + kVertices[c][0] * r, y + kVertices[c][1] * r, z + kVertices[c][2] * r);
            }
        }
        ImmediateEnd();
        return;
    }
    // Reached before any ImmediateBegin, so an unknown shape leaves no immediate batch open.
    ErrorString("Unknown ImmediateShape");
}

// Frame statistics.

void GfxDevice::ClearFrameStats()
{
    m_Stats.ClearCounters();
}

void GfxDevice::StartFrameStats()
{
    m_Stats.statsEnabled = true;
    m_Stats.startTime = int64_t(GetTicks());
}

void GfxDevice::StopFrameStats()
{
    m_Stats.statsEnabled = false;
    // Adds to the total, so several start and stop pairs accumulate: 4 ms and then 6 ms add 10 ms.
    m_Stats.frameTime += TicksToSeconds(GetTicks() - Ticks(m_Stats.startTime));
}

void GfxDevice::StopRenderThreadFrameStats()
{
    m_Stats.statsEnabled = false;
    // Measures from the same startTime that StartFrameStats sets, so that call must come first
    // here too.
    m_Stats.renderThreadTime += TicksToSeconds(GetTicks() - Ticks(m_Stats.startTime));
}

// Saves just these two counters, in a single slot: a second save overwrites the first. If 12 draws
// are saved and 3 more follow, RestoreFrameStats returns the count to 12, while the other
// statistics keep what was added.
void GfxDevice::SaveFrameStats()
{
    m_SavedStats.draws = m_Stats.draws;
    m_SavedStats.batches = m_Stats.batches;
}

void GfxDevice::RestoreFrameStats()
{
    m_Stats.draws = m_SavedStats.draws;
    m_Stats.batches = m_SavedStats.batches;
}

// Mind the parameter order: bytesB comes before bytesA. Width and height are stored
// unconditionally, unlike the byte and sample counts.
void GfxDevice::SetScreenParameters(int width, int height, int bytesB, int bytesA, int bytesC, int samples)
{
    m_Stats.screenWidth = width;
    m_Stats.screenHeight = height;
    if (bytesA >= 0)
        m_Stats.screenBytesA = bytesA;
    if (bytesB >= 0)
        m_Stats.screenBytesB = bytesB;
    if (bytesC >= 0)
        m_Stats.screenBytesC = bytesC;
    if (samples >= 0)
        m_Stats.screenSamples = samples;
    // Comes last so that it works from the values just stored.
    m_Stats.UpdateScreenMemory();
}

intptr_t GfxDevice::GetNativeTextureID(TextureID texture)
{
    return TextureIdMap::Query(texture);
}

void GfxDevice::IssuePluginEvent(int eventID)
{
    // Each plug-in's callback runs between two invalidations of the real
    // device's state (the native plug-ins' owner does both).
    GetNativePluginInterface().SendRenderEventToPlugins(eventID);
}

uint32_t GfxDevice::NewComputeBufferID()
{
    return ++s_GfxDeviceState.computeBufferIDCounter;
}

void GfxDevice::SetStereoEyeSurfaces(RenderSurfaceHandle left, RenderSurfaceHandle right)
{
    m_StereoLeft = left;
    m_StereoRight = right;
}

// The device's buffer list.

void GfxDevice::LinkVBO(VBO* vbo)
{
    // A buffer that is already first stays as it is. Otherwise it leaves whichever list it is on,
    // this device's included, before being put in front, so a buffer is on at most one list.
    if (m_VBOList == vbo)
        return;
    if (vbo->m_ListOwner)
        vbo->m_ListOwner->UnlinkVBO(vbo);
    vbo->m_Prev = nullptr;
    vbo->m_Next = m_VBOList;
    if (m_VBOList)
        m_VBOList->m_Prev = vbo;
    m_VBOList = vbo;
    vbo->m_ListOwner = this;
}

void GfxDevice::UnlinkVBO(VBO* vbo)
{
    // A buffer that is on no list, or on another device's, is ignored; following its links would
    // damage that other list.
    if (vbo->m_ListOwner != this)
        return;
    // No previous buffer means this one is the head, so the head pointer has to move on instead.
    if (vbo->m_Prev)
        vbo->m_Prev->m_Next = vbo->m_Next;
    else
        m_VBOList = vbo->m_Next;
    if (vbo->m_Next)
        vbo->m_Next->m_Prev = vbo->m_Prev;
    vbo->m_Prev = vbo->m_Next = nullptr;
    vbo->m_ListOwner = nullptr;
}

void GfxDevice::RecreateAllVBOs()
{
    // The next pointer is read after Recreate returns, so Recreate must not unlink or relink the
    // buffer. The two loops below depend on the same rule.
    for (VBO* vbo = m_VBOList; vbo; vbo = vbo->m_Next)
        vbo->Recreate();
    GetDynamicVBO().Recreate();
}

void GfxDevice::LoseAllDynamicVBOs()
{
    for (VBO* vbo = m_VBOList; vbo; vbo = vbo->m_Next)
        vbo->LoseDynamicBuffers();
}

void GfxDevice::FlagAllVBOsLost()
{
    for (VBO* vbo = m_VBOList; vbo; vbo = vbo->m_Next)
        vbo->SetBuffersLost();
}

void GfxThreadableDevice::SetShadersMainThread(GpuProgramVariant* const*, const PropertySheet*)
{
    ErrorString("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead");
}

// Integer division drops incomplete primitives: 10 triangle indices count as 3. Quads are counted
// as two triangles each, dividing first, so 8 indices give 4 and 10 also give 4. Strips share
// vertices: 5 indices make 3 triangles or 4 lines. An unknown topology counts as 0.
int GetPrimitiveCount(int indexCount, int topology)
{
    switch (topology)
    {
    case kPrimitiveTriangles: return indexCount / 3;
    case kPrimitiveTriangleStripDeprecated: return indexCount - 2;
    case kPrimitiveQuads: return indexCount / 4 * 2;
    case kPrimitiveLines: return indexCount / 2;
    case kPrimitiveLineStrip: return indexCount - 1;
    case kPrimitivePoints: return indexCount;
    default: return 0;
    }
}
