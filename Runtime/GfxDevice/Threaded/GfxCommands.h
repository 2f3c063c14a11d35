#pragma once

// The render command stream: the command ids the recording client writes and
// the render thread reads, what each one does to its side (publish, reply
// wait, read release), and the records its payloads carry.
//
// A command is a 32-bit id at a 4-aligned position followed by its items in
// a fixed order: ints, floats, pointers and records at 4-aligned positions,
// bytes and byte runs at any position; an item that would pass the end of
// the ring starts at position 0 on both sides (CommandRingBuffer). Nothing
// in the stream says how long a payload is, except the counts that precede
// variable parts, so writer and reader must agree item by item.
//
// Pointer items and the pointers inside records are 8 bytes (this build's
// pointer width) on both sides; each record that holds one states its
// widened size. Records are packed to 4 bytes, as the stream places them,
// and always copied in and out of the stream, never read in place.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/VBO.h"

enum GfxCommandId : int32_t
{
    kGfxCmd_InvalidateState = 10001,
    kGfxCmd_SetMaxQueuedFrames = 10003,
    kGfxCmd_Clear = 10004,
    kGfxCmd_SetRevertBackfacing = 10005,
    kGfxCmd_SetProjectionFlipped = 10006,
    kGfxCmd_CreateBlendState = 10008,
    kGfxCmd_CreateDepthState = 10009,
    kGfxCmd_CreateStencilState = 10010,
    kGfxCmd_CreateRasterState = 10011,
    kGfxCmd_SetBlendState = 10012,
    kGfxCmd_SetDepthState = 10013,
    kGfxCmd_SetStencilState = 10014,
    kGfxCmd_SetRasterState = 10015,
    kGfxCmd_SetSRGBWrite = 10016,
    kGfxCmd_SetWorldMatrix = 10017,
    kGfxCmd_SetViewMatrix = 10018,
    kGfxCmd_SetProjectionMatrix = 10019,
    kGfxCmd_SetScaleVector = 10020,
    kGfxCmd_SetNormalizationAndFlip = 10021,
    kGfxCmd_SetFFLighting = 10022,
    kGfxCmd_SetMaterial = 10023,
    kGfxCmd_SetColor = 10024,
    kGfxCmd_SetViewport = 10025,
    kGfxCmd_SetScissorRect = 10026,
    kGfxCmd_DisableScissor = 10027,
    kGfxCmd_CreateTextureCombiners = 10028,
    kGfxCmd_DeleteTextureCombiners = 10029,
    kGfxCmd_SetTextureCombiners = 10030,
    kGfxCmd_SetTexture = 10031,
    kGfxCmd_SetTextureParams = 10032,
    kGfxCmd_SetTextureTransform = 10033,
    kGfxCmd_SetTextureName = 10034,
    kGfxCmd_SetMaterialProperties = 10035,
    kGfxCmd_CreateGpuProgram = 10036,
    kGfxCmd_SetShadersMainThread = 10037,
    kGfxCmd_PrepareGpuProgramFogVariant = 10038,
    kGfxCmd_ForgetGpuProgram = 10039,
    kGfxCmd_RegisterConstantBuffer = 10040,
    kGfxCmd_DisableLights = 10041,
    kGfxCmd_SetLight = 10042,
    kGfxCmd_SetAmbient = 10043,
    kGfxCmd_EnableFog = 10044,
    kGfxCmd_DisableFog = 10045,
    kGfxCmd_StartSkinJobs = 10046,
    kGfxCmd_QueueSkinJob = 10047,
    kGfxCmd_FinishSkinJobs = 10048,
    kGfxCmd_BeginIndexBatch = 10049,
    kGfxCmd_AddIndexBatchMesh = 10050,
    kGfxCmd_DrawIndexBatch = 10051,
    kGfxCmd_BeginVertexBatch = 10052,
    kGfxCmd_AddVertexBatchMesh = 10053,
    kGfxCmd_AddVertexBatchData = 10054,
    kGfxCmd_DrawVertexBatch = 10055,
    kGfxCmd_AddBatchStats = 10056,
    kGfxCmd_CreateColorSurface = 10057,
    kGfxCmd_CreateDepthSurface = 10058,
    kGfxCmd_DestroySurface = 10059,
    kGfxCmd_DiscardContents = 10060,
    kGfxCmd_SetRenderTargets = 10061,
    kGfxCmd_SetRenderTarget = 10062,
    kGfxCmd_ResolveMSAASurface = 10063,
    kGfxCmd_ResolveDepthToTexture = 10064,
    kGfxCmd_SetSurfaceFlags = 10065,
    kGfxCmd_UploadTexture2D = 10066,
    kGfxCmd_UploadTextureSubData2D = 10067,
    kGfxCmd_UploadTextureCube = 10068,
    kGfxCmd_UploadTexture3D = 10069,
    kGfxCmd_DeleteTexture = 10070,
    kGfxCmd_CreateSparseTexture = 10071,
    kGfxCmd_UploadSparseTextureTile = 10072,
    kGfxCmd_BeginFrame = 10073,
    kGfxCmd_EndFrame = 10074,
    kGfxCmd_Present = 10075,
    kGfxCmd_WaitForGpu = 10077,
    kGfxCmd_InsertCPUFence = 10078,
    kGfxCmd_ImmediateVertex = 10079,
    kGfxCmd_ImmediateNormal = 10080,
    kGfxCmd_ImmediateColor = 10081,
    kGfxCmd_ImmediateTexCoordAll = 10082,
    kGfxCmd_ImmediateTexCoord = 10083,
    kGfxCmd_ImmediateBegin = 10084,
    kGfxCmd_ImmediateEnd = 10085,
    kGfxCmd_CaptureScreenshot = 10086,
    kGfxCmd_ReadbackImage = 10087,
    kGfxCmd_GrabIntoRenderTexture = 10088,
    kGfxCmd_SetActiveContext = 10089,
    kGfxCmd_ClearFrameStats = 10090,
    kGfxCmd_StartFrameStats = 10091,
    kGfxCmd_StopFrameStats = 10092,
    kGfxCmd_SaveFrameStats = 10093,
    kGfxCmd_RestoreFrameStats = 10094,
    kGfxCmd_SyncFrameStats = 10095,
    kGfxCmd_SetWireframe = 10097,
    kGfxCmd_Quit = 10099,
    kGfxCmd_VBO_UpdateVertexData = 10100,
    kGfxCmd_VBO_UpdateIndexData = 10101,
    kGfxCmd_VBO_DrawVBO = 10102,
    kGfxCmd_VBO_DrawCustomIndexed = 10103,
    kGfxCmd_VBO_Recreate = 10104,
    kGfxCmd_VBO_UnmapVertexStream = 10105,
    kGfxCmd_VBO_SetVertexStreamMode = 10107,
    kGfxCmd_VBO_SetIndicesDynamic = 10108,
    kGfxCmd_CreateVBO = 10113,
    kGfxCmd_DeleteVBO = 10114,
    kGfxCmd_VBO_UseAsStreamOutput = 10115,
    kGfxCmd_DynVBO_Chunk = 10116,
    kGfxCmd_DynVBO_DrawChunk = 10117,
    kGfxCmd_DisplayList = 10118,
    kGfxCmd_DisplayListEnd = 10119,
    kGfxCmd_ReleaseContextOwnership = 10126,
    kGfxCmd_AcquireContextOwnership = 10127,
    kGfxCmd_IssuePluginEvent = 10137,
    kGfxCmd_SetComputeBufferData = 10138,
    kGfxCmd_GetComputeBufferData = 10139,
    kGfxCmd_CopyComputeBufferCount = 10140,
    kGfxCmd_SetRandomWriteTargetTexture = 10141,
    kGfxCmd_SetRandomWriteTargetBuffer = 10142,
    kGfxCmd_ClearRandomWriteTargets = 10143,
    kGfxCmd_CreateComputeShader = 10144,
    kGfxCmd_DestroyComputeShader = 10145,
    kGfxCmd_CreateComputeConstantBuffers = 10146,
    kGfxCmd_DestroyComputeConstantBuffers = 10147,
    kGfxCmd_CreateComputeBuffer = 10148,
    kGfxCmd_DestroyComputeBuffer = 10149,
    kGfxCmd_FillComputeConstantBuffers = 10150,
    kGfxCmd_BindComputeResources = 10151,
    kGfxCmd_DispatchComputeShader = 10152,
    kGfxCmd_DrawProcedural = 10153,
    kGfxCmd_DrawProceduralIndirect = 10154,
    kGfxCmd_ReadbackCaps = 10155,
    kGfxCmd_DeleteGpuSkinner = 10157,
    kGfxCmd_RunGpuSkinner = 10158,
    kGfxCmd_SetGpuSkinnerSource = 10159,
    kGfxCmd_SetGpuSkinnerBones = 10160,
    kGfxCmd_SetStereoEyeSurfaces = 10162,

    kGfxCmd_First = 10001,
    kGfxCmd_Last = 10162
};

// What a command does besides its payload, one entry per id of the range:
// the client publishes after a P command and waits for the reply after a W
// one; the render thread releases the bytes read after an R command. An id
// that is not assigned has no entry (known false).
enum GfxCommandFlags : uint8_t
{
    kGfxCmdFlagPublish = 1,
    kGfxCmdFlagWait = 2,
    kGfxCmdFlagRelease = 4,
    kGfxCmdFlagKnown = 8
};

struct GfxCommandInfo
{
    GfxCommandId id;
    uint8_t flags;
};

// The table both sides read: publish, wait and release by id.
uint8_t GetGfxCommandFlags(int id);
inline bool IsGfxCommandKnown(int id)
{
    return (GetGfxCommandFlags(id) & kGfxCmdFlagKnown) != 0;
}

// Data blocks: the chunk of streamed pieces and the separator after each.
enum { kGfxStreamChunkSize = 4096 };
// The main stream of a threaded client.
enum { kGfxMainStreamSize = 8 * 1024 * 1024 };
// Small commands are published in groups of at most this many bytes (and of
// at most an eighth of the ring, so that the ring never fills with bytes the
// render thread cannot see).
enum { kGfxPublishGroupSize = 16 * 1024 };

// The capability read-back's slot capacity and the bytes it carries (the
// record after its five texts).
enum { kGfxReadbackSlotCapacity = 16384 };
// Bytes of the capability record's fields after its five texts that the
// read-back carries (at most 680).
size_t GetGraphicsCapsReplySize();

class GpuProgram;
class GpuProgramParameters;
class CreateGpuProgramOutput;
struct GpuProgramVariant;
class ImageReference;

// Payload records, in id order.
#pragma pack(push, 4)

struct GfxCmdClear // 10004
{
    int32_t clearFlags;
    float color[4];
    float depth;
    int32_t stencil;
};
static_assert(sizeof(GfxCmdClear) == 28);

struct GfxCmdNormalizationAndFlip // 10021
{
    int32_t normalization;
    uint8_t flip;
    uint8_t padding[3];
};
static_assert(sizeof(GfxCmdNormalizationAndFlip) == 8);

struct GfxCmdFFLighting // 10022
{
    uint8_t on;
    uint8_t separateSpecular;
    uint8_t padding[2];
    int32_t colorMaterial;
};
static_assert(sizeof(GfxCmdFFLighting) == 8);

struct GfxCmdMaterial // 10023
{
    float ambient[4];
    float diffuse[4];
    float specular[4];
    float emission[4];
    float shininess;
};
static_assert(sizeof(GfxCmdMaterial) == 68);

struct GfxCmdCombinerOptions // 10028, after the record pointer
{
    int32_t count;
    uint8_t hasVertexColorOrLighting;
    uint8_t usesAddSpecular;
    uint8_t padding[2];
};
static_assert(sizeof(GfxCmdCombinerOptions) == 8);

struct GfxCmdSetTexture // 10031
{
    int32_t shaderType;
    int32_t unit;
    int32_t samplerSlot;
    int32_t texture;
    int32_t dimension;
    float mipBias;
};
static_assert(sizeof(GfxCmdSetTexture) == 24);

struct GfxCmdTextureParams // 10032
{
    int32_t texture;
    int32_t dimension;
    int32_t filter;
    int32_t wrap;
    int32_t anisoLevel;
    uint8_t hasMipMap;
    uint8_t padding[3];
    int32_t colorSpace;
};
static_assert(sizeof(GfxCmdTextureParams) == 28);

struct GfxCmdTextureTransform // 10033
{
    int32_t unit;
    int32_t dimension;
    int32_t texGen;
    uint8_t identity;
    uint8_t padding[3];
    float matrix[16];
};
static_assert(sizeof(GfxCmdTextureTransform) == 80);

struct GfxCmdTextureName // 10034; the name's L bytes follow unaligned
{
    int32_t texture;
    int32_t length; // name length + 1
};
static_assert(sizeof(GfxCmdTextureName) == 8);

struct GfxCmdMaterialProperties // 10035
{
    int32_t recordCount;
    int32_t valueCount;
};
static_assert(sizeof(GfxCmdMaterialProperties) == 8);

struct GfxCmdCreateGpuProgram // 10036
{
    const char* source;
    CreateGpuProgramOutput* output;
    GpuProgram** result;
};
static_assert(sizeof(GfxCmdCreateGpuProgram) == 24, "12 bytes with 4-byte pointers");

struct GfxCmdSetShaders // 10037; the stages' value bytes follow unaligned
{
    GpuProgram* programs[kShaderTypeCount];
    const GpuProgramParameters* params[kShaderTypeCount];
    int32_t sizes[kShaderTypeCount];
};
static_assert(sizeof(GfxCmdSetShaders) == 120, "72 bytes with 4-byte pointers");

struct GfxCmdFogVariant // 10038
{
    GpuProgramVariant* slot;
    int32_t fogMode;
};
static_assert(sizeof(GfxCmdFogVariant) == 12, "8 bytes with 4-byte pointers");

struct GfxCmdBeginIndexBatch // 10049
{
    VertexChannelBindings channels;
    int32_t primitiveType;
};
static_assert(sizeof(VertexChannelBindings) == 40 && sizeof(GfxCmdBeginIndexBatch) == 44);

static_assert(sizeof(IndexBufferData) == 16, "12 bytes with 4-byte pointers");
static_assert(sizeof(VertexBufferData) == 88, "84 bytes with 4-byte pointers");

struct GfxCmdAddIndexBatchMesh // 10050
{
    int32_t firstVertex;
    int32_t vertexCount;
    IndexBufferData indices;
    int32_t indexOffset;
    int32_t indexCount;
};
static_assert(sizeof(GfxCmdAddIndexBatchMesh) == 32, "28 bytes with 4-byte pointers");

struct GfxCmdDrawIndexBatch // 10051
{
    void* vboBox;
    float world[16];
    int32_t transformType;
    int32_t userData;
};
static_assert(sizeof(GfxCmdDrawIndexBatch) == 80, "76 bytes with 4-byte pointers");

struct GfxCmdBeginVertexBatch // 10052
{
    VertexChannelBindings channels;
    uint32_t channelMask;
    int32_t maxVertices;
    int32_t maxIndices;
    int32_t primitiveType;
};
static_assert(sizeof(GfxCmdBeginVertexBatch) == 56);

struct GfxCmdAddVertexBatchMesh // 10053
{
    float world[16];
    VertexBufferData source;
    int32_t firstVertex;
    int32_t vertexCount;
    IndexBufferData indices;
    int32_t indexOffset;
    int32_t indexCount;
};
static_assert(sizeof(GfxCmdAddVertexBatchMesh) == 184, "176 bytes with 4-byte pointers");

struct GfxCmdAddVertexBatchData // 10054
{
    float world[16];
    const float* vertices;
    int32_t vertexCount;
    const uint16_t* indices;
    int32_t indexCount;
    uint32_t packedColor;
};
static_assert(sizeof(GfxCmdAddVertexBatchData) == 92, "84 bytes with 4-byte pointers");

struct GfxCmdBatchStats // 10056
{
    int32_t primitives;
    int32_t vertices;
    int32_t objects;
};
static_assert(sizeof(GfxCmdBatchStats) == 12);

struct GfxCmdCreateColorSurface // 10057, after the record pointer
{
    int32_t texture;
    int32_t width;
    int32_t height;
    int32_t samples;
    int32_t volumeDepth;
    int32_t dimension;
    int32_t format;
    uint32_t createFlags;
};
static_assert(sizeof(GfxCmdCreateColorSurface) == 32);

struct GfxCmdCreateDepthSurface // 10058, after the record pointer
{
    int32_t texture;
    int32_t width;
    int32_t height;
    int32_t samples;
    int32_t dimension;
    int32_t depthFormat;
    uint32_t createFlags;
};
static_assert(sizeof(GfxCmdCreateDepthSurface) == 28);

struct GfxCmdRenderTargets // 10061, 10062 (then int flags)
{
    void* colors[4];
    void* depth;
    int32_t count;
    int32_t mipLevel;
    int32_t cubeFace;
};
static_assert(sizeof(GfxCmdRenderTargets) == 52, "32 bytes with 4-byte pointers");

struct GfxCmdSurfacePair // 10064 (colour, depth), 10162 (left, right) as items
{
    void* first;
    void* second;
};
static_assert(sizeof(GfxCmdSurfacePair) == 16, "8 bytes with 4-byte pointers");

struct GfxCmdSurfaceFlags // 10065
{
    void* surface;
    uint32_t flags;
    uint32_t mask;
};
static_assert(sizeof(GfxCmdSurfaceFlags) == 16, "12 bytes with 4-byte pointers");

struct GfxCmdUploadTexture2D // 10066
{
    int32_t texture;
    int32_t dimension;
    int32_t srcSize;
    int32_t width;
    int32_t height;
    int32_t format;
    int32_t mipCount;
    uint32_t uploadFlags;
    int32_t skipMipLevels;
    int32_t usageMode;
    int32_t colorSpace;
};
static_assert(sizeof(GfxCmdUploadTexture2D) == 44);

struct GfxCmdUploadTextureSubData2D // 10067
{
    int32_t texture;
    int32_t srcSize;
    int32_t mipLevel;
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    int32_t format;
    int32_t colorSpace;
};
static_assert(sizeof(GfxCmdUploadTextureSubData2D) == 36);

struct GfxCmdUploadTextureCube // 10068
{
    int32_t texture;
    int32_t srcSize;
    int32_t faceDataSize;
    int32_t faceSize;
    int32_t format;
    int32_t mipCount;
    uint32_t uploadFlags;
    int32_t colorSpace;
};
static_assert(sizeof(GfxCmdUploadTextureCube) == 32);

struct GfxCmdUploadTexture3D // 10069
{
    int32_t texture;
    int32_t srcSize;
    int32_t width;
    int32_t height;
    int32_t depth;
    int32_t format;
    int32_t mipCount;
    uint32_t uploadFlags;
};
static_assert(sizeof(GfxCmdUploadTexture3D) == 32);

struct GfxCmdCreateSparseTexture // 10071
{
    int32_t texture;
    int32_t width;
    int32_t height;
    int32_t format;
    int32_t mipCount;
    int32_t colorSpace;
    int32_t* result; // tile width, tile height
};
static_assert(sizeof(GfxCmdCreateSparseTexture) == 32, "28 bytes with 4-byte pointers");

struct GfxCmdUploadSparseTextureTile // 10072
{
    int32_t texture;
    int32_t tileX;
    int32_t tileY;
    int32_t mipLevel;
    int32_t dataSize;
    int32_t rowPitch;
};
static_assert(sizeof(GfxCmdUploadSparseTextureTile) == 24);

struct GfxCmdVector3 // 10079, 10080, 10082
{
    float x, y, z;
};
struct GfxCmdVector4 // 10081
{
    float x, y, z, w;
};
struct GfxCmdRect // 10025, 10026
{
    int32_t x, y, width, height;
};
static_assert(sizeof(GfxCmdRect) == 16);

struct GfxCmdTexCoord // 10083
{
    int32_t unit;
    float x, y, z;
};
static_assert(sizeof(GfxCmdVector3) == 12 && sizeof(GfxCmdVector4) == 16 && sizeof(GfxCmdTexCoord) == 16);

struct GfxCmdCaptureScreenshot // 10086
{
    int32_t x, y, width, height;
    uint8_t* rgba32;
    bool* result;
};
static_assert(sizeof(GfxCmdCaptureScreenshot) == 32, "24 bytes with 4-byte pointers");

struct GfxCmdReadbackImage // 10087
{
    ImageReference* image;
    int32_t x, y, width, height, destX, destY;
    bool* result;
};
static_assert(sizeof(GfxCmdReadbackImage) == 40, "32 bytes with 4-byte pointers");

struct GfxCmdGrabIntoRenderTexture // 10088
{
    void* color;
    void* depth;
    int32_t x, y, width, height;
};
static_assert(sizeof(GfxCmdGrabIntoRenderTexture) == 32, "24 bytes with 4-byte pointers");

struct GfxCmdVBODraw // 10102
{
    void* vboBox;
    VertexChannelBindings channels;
    int32_t firstIndexByte;
    int32_t indexCount;
    int32_t topology;
    int32_t firstVertex;
    int32_t vertexCount;
};
static_assert(sizeof(GfxCmdVBODraw) == 68, "64 bytes with 4-byte pointers");

struct GfxCmdVBODrawCustomIndexed // 10103; the indices follow streamed
{
    void* vboBox;
    VertexChannelBindings channels;
    int32_t indexCount;
    int32_t topology;
    int32_t vertexRangeBegin;
    int32_t vertexRangeEnd;
    int32_t drawVertexCount;
};
static_assert(sizeof(GfxCmdVBODrawCustomIndexed) == 68, "64 bytes with 4-byte pointers");

struct GfxCmdVBOStream // 10105 (stream, byte count), 10107 (stream, mode)
{
    void* vboBox;
    int32_t stream;
    int32_t value;
};
static_assert(sizeof(GfxCmdVBOStream) == 16, "12 bytes with 4-byte pointers");

struct GfxCmdVBOFlag // 10108
{
    void* vboBox;
    int32_t flag;
};
static_assert(sizeof(GfxCmdVBOFlag) == 12, "8 bytes with 4-byte pointers");

struct GfxCmdDynamicChunk // 10116
{
    uint32_t channelMask;
    int32_t stride;
    int32_t vertexCount;
    int32_t indexCount;
    int32_t renderMode;
};
static_assert(sizeof(GfxCmdDynamicChunk) == 20);

#pragma pack(pop)
