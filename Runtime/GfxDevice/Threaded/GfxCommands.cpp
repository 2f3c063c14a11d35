/*
 * Builds, at compile time, the table that says for each command id whether the writer publishes
 * after it, whether it waits for a reply, and whether the reader releases the bytes it has read.
 * The readable list kCommands is folded into kTable, a byte array indexed by id minus the first
 * id, and GetGfxCommandFlags looks an id up there. Static assertions tie the list to the id range,
 * so an id added or dropped without a matching change here stops the build. The last function
 * measures how many bytes of the capability record a read-back carries.
 */
#include "Runtime/GfxDevice/Threaded/GfxCommands.h"

#include <algorithm>
#include <array>

#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
// The letters are bits and combine by OR: P | W | R is 1 | 2 | 4 = 7, while N adds nothing and
// marks a command that simply travels with its neighbours.
constexpr uint8_t P = kGfxCmdFlagPublish;
constexpr uint8_t W = kGfxCmdFlagWait;
constexpr uint8_t R = kGfxCmdFlagRelease;
constexpr uint8_t N = 0;

// Every command the client sends, with its flags; the data-block commands
// publish through their blocks.
constexpr GfxCommandInfo kCommands[] = {
    {kGfxCmd_InvalidateState, N},
    {kGfxCmd_SetMaxQueuedFrames, N},
    {kGfxCmd_Clear, P | R},
    {kGfxCmd_SetRevertBackfacing, N},
    {kGfxCmd_SetProjectionFlipped, N},
    {kGfxCmd_CreateBlendState, P | R},
    {kGfxCmd_CreateDepthState, P | R},
    {kGfxCmd_CreateStencilState, P | R},
    {kGfxCmd_CreateRasterState, P | R},
    {kGfxCmd_SetBlendState, N},
    {kGfxCmd_SetDepthState, N},
    {kGfxCmd_SetStencilState, N},
    {kGfxCmd_SetRasterState, N},
    {kGfxCmd_SetSRGBWrite, N},
    {kGfxCmd_SetWorldMatrix, N},
    {kGfxCmd_SetViewMatrix, N},
    {kGfxCmd_SetProjectionMatrix, N},
    {kGfxCmd_SetScaleVector, N},
    {kGfxCmd_SetNormalizationAndFlip, N},
    {kGfxCmd_SetFFLighting, N},
    {kGfxCmd_SetMaterial, N},
    {kGfxCmd_SetColor, N},
    {kGfxCmd_SetViewport, N},
    {kGfxCmd_SetScissorRect, N},
    {kGfxCmd_DisableScissor, N},
    {kGfxCmd_CreateTextureCombiners, N},
    {kGfxCmd_DeleteTextureCombiners, N},
    {kGfxCmd_SetTextureCombiners, P},
    {kGfxCmd_SetTexture, N},
    {kGfxCmd_SetTextureParams, P | R},
    {kGfxCmd_SetTextureTransform, N},
    {kGfxCmd_SetTextureName, N},
    {kGfxCmd_SetMaterialProperties, N},
    {kGfxCmd_CreateGpuProgram, P | W | R},
    {kGfxCmd_SetShadersMainThread, N},
    {kGfxCmd_PrepareGpuProgramFogVariant, P | W},
    {kGfxCmd_ForgetGpuProgram, N},
    {kGfxCmd_RegisterConstantBuffer, N},
    {kGfxCmd_DisableLights, N},
    {kGfxCmd_SetLight, N},
    {kGfxCmd_SetAmbient, N},
    {kGfxCmd_EnableFog, N},
    {kGfxCmd_DisableFog, N},
    {kGfxCmd_StartSkinJobs, N},
    {kGfxCmd_QueueSkinJob, P | R},
    {kGfxCmd_FinishSkinJobs, N},
    {kGfxCmd_BeginIndexBatch, N},
    {kGfxCmd_AddIndexBatchMesh, R},
    {kGfxCmd_DrawIndexBatch, P | R},
    {kGfxCmd_BeginVertexBatch, N},
    {kGfxCmd_AddVertexBatchMesh, P | R},
    {kGfxCmd_AddVertexBatchData, P | R},
    {kGfxCmd_DrawVertexBatch, P | R},
    {kGfxCmd_AddBatchStats, R},
    {kGfxCmd_CreateColorSurface, R},
    {kGfxCmd_CreateDepthSurface, R},
    {kGfxCmd_DestroySurface, R},
    {kGfxCmd_DiscardContents, R},
    {kGfxCmd_SetRenderTargets, P | R},
    {kGfxCmd_SetRenderTarget, P | R},
    {kGfxCmd_ResolveMSAASurface, R},
    {kGfxCmd_ResolveDepthToTexture, R},
    {kGfxCmd_SetSurfaceFlags, R},
    {kGfxCmd_UploadTexture2D, R},
    {kGfxCmd_UploadTextureSubData2D, R},
    {kGfxCmd_UploadTextureCube, R},
    {kGfxCmd_UploadTexture3D, R},
    {kGfxCmd_DeleteTexture, R},
    {kGfxCmd_CreateSparseTexture, P | W | R},
    {kGfxCmd_UploadSparseTextureTile, R},
    {kGfxCmd_BeginFrame, N},
    {kGfxCmd_EndFrame, N},
    {kGfxCmd_Present, P},
    {kGfxCmd_WaitForGpu, P | W},
    {kGfxCmd_InsertCPUFence, P | R},
    {kGfxCmd_ImmediateVertex, P | R},
    {kGfxCmd_ImmediateNormal, R},
    {kGfxCmd_ImmediateColor, R},
    {kGfxCmd_ImmediateTexCoordAll, R},
    {kGfxCmd_ImmediateTexCoord, R},
    {kGfxCmd_ImmediateBegin, P},
    {kGfxCmd_ImmediateEnd, P | R},
    {kGfxCmd_CaptureScreenshot, P | W | R},
    {kGfxCmd_ReadbackImage, P | W},
    {kGfxCmd_GrabIntoRenderTexture, P | R},
    {kGfxCmd_SetActiveContext, P | W},
    {kGfxCmd_ClearFrameStats, N},
    {kGfxCmd_StartFrameStats, N},
    {kGfxCmd_StopFrameStats, N},
    {kGfxCmd_SaveFrameStats, N},
    {kGfxCmd_RestoreFrameStats, N},
    {kGfxCmd_SyncFrameStats, N},
    {kGfxCmd_SetWireframe, N},
    {kGfxCmd_Quit, P | W},
    {kGfxCmd_VBO_UpdateVertexData, R},
    {kGfxCmd_VBO_UpdateIndexData, R},
    {kGfxCmd_VBO_DrawVBO, P | R},
    {kGfxCmd_VBO_DrawCustomIndexed, N},
    {kGfxCmd_VBO_Recreate, N},
    {kGfxCmd_VBO_UnmapVertexStream, N},
    {kGfxCmd_VBO_SetVertexStreamMode, N},
    {kGfxCmd_VBO_SetIndicesDynamic, N},
    {kGfxCmd_CreateVBO, P},
    {kGfxCmd_DeleteVBO, N},
    {kGfxCmd_VBO_UseAsStreamOutput, N},
    {kGfxCmd_DynVBO_Chunk, P | R},
    {kGfxCmd_DynVBO_DrawChunk, P | R},
    {kGfxCmd_DisplayList, N},
    {kGfxCmd_DisplayListEnd, N},
    {kGfxCmd_ReleaseContextOwnership, P | W},
    {kGfxCmd_AcquireContextOwnership, P | W},
    {kGfxCmd_IssuePluginEvent, N},
    {kGfxCmd_SetComputeBufferData, N},
    {kGfxCmd_GetComputeBufferData, P | W | R},
    {kGfxCmd_CopyComputeBufferCount, N},
    {kGfxCmd_SetRandomWriteTargetTexture, N},
    {kGfxCmd_SetRandomWriteTargetBuffer, N},
    {kGfxCmd_ClearRandomWriteTargets, N},
    {kGfxCmd_CreateComputeShader, N},
    {kGfxCmd_DestroyComputeShader, N},
    {kGfxCmd_CreateComputeConstantBuffers, R},
    {kGfxCmd_DestroyComputeConstantBuffers, R},
    {kGfxCmd_CreateComputeBuffer, N},
    {kGfxCmd_DestroyComputeBuffer, N},
    {kGfxCmd_FillComputeConstantBuffers, R},
    {kGfxCmd_BindComputeResources, R},
    {kGfxCmd_DispatchComputeShader, N},
    {kGfxCmd_DrawProcedural, N},
    {kGfxCmd_DrawProceduralIndirect, N},
    {kGfxCmd_ReadbackCaps, N},
    {kGfxCmd_DeleteGpuSkinner, P},
    {kGfxCmd_RunGpuSkinner, P},
    {kGfxCmd_SetGpuSkinnerSource, P},
    {kGfxCmd_SetGpuSkinnerBones, P},
    {kGfxCmd_SetStereoEyeSurfaces, N},
};

// Both ends are inclusive, hence the + 1: 10162 - 10001 + 1 = 162 slots, including those of
// unassigned ids.
constexpr int kRange = kGfxCmd_Last - kGfxCmd_First + 1;
static_assert(kRange == 162, "ids 10001-10162");

// Expands the list into one byte per id. The array starts zeroed, so an id without an entry keeps
// 0. Because kTable is constexpr, an entry whose id lies outside the range would index past the
// array and fail to compile.
constexpr std::array<uint8_t, kRange> MakeTable()
{
    std::array<uint8_t, kRange> table{};
    // The known bit keeps a command without other flags apart from an unassigned id: Clear stores
    // 5 | 8 = 13 at index 3, and BeginFrame stores 0 | 8 = 8 rather than 0.
    for (const GfxCommandInfo& info : kCommands)
        table[info.id - kGfxCmd_First] = uint8_t(info.flags | kGfxCmdFlagKnown);
    return table;
}
constexpr std::array<uint8_t, kRange> kTable = MakeTable();

// The ids the stream leaves unassigned.
constexpr bool NoneAssigned(std::initializer_list<int> ids)
{
    // Each id passed in must lie within the range, as it is turned into an index without a check
    // of its own.
    for (int id : ids)
        if (kTable[id - kGfxCmd_First] != 0)
            return false;
    return true;
}
// Giving one of these 27 ids a command means removing it here, adding its entry above and lowering
// the 27 in the next assertion, all in one change.
static_assert(NoneAssigned({10002, 10007, 10076, 10096, 10098, 10106, 10109, 10110, 10111, 10112, 10120, 10121, 10122,
                            10123, 10124, 10125, 10128, 10129, 10130, 10131, 10132, 10133, 10134, 10135, 10136, 10156,
                            10161}),
              "unassigned ids stay unassigned");
// With 162 slots and 27 unassigned ids the list must hold 135 entries, so an enum value added
// without its flags is caught here.
static_assert(sizeof(kCommands) / sizeof(kCommands[0]) == kRange - 27, "every other id has its entry");
} // namespace

uint8_t GetGfxCommandFlags(int id)
{
    // Ids outside the range yield the same 0 as unassigned ones, so IsGfxCommandKnown answers
    // false for both and the lookup cannot leave the array.
    if (id < kGfxCmd_First || id > kGfxCmd_Last)
        return 0;
    return kTable[id - kGfxCmd_First];
}

// The size is the distance between two members of the global record, so it follows the layout of
// GraphicsCaps: vendorID must come before gl.extensions, and a field placed between them enlarges
// the reply.
size_t GetGraphicsCapsReplySize()
{
    // From the first field after the texts up to the OpenGL extension text.
    const GraphicsCaps& caps = gGraphicsCaps;
    const size_t size = size_t(reinterpret_cast<const uint8_t*>(&caps.gl.extensions) -
                               reinterpret_cast<const uint8_t*>(&caps.vendorID));
    // The cap holds the reply to 680 bytes even when the fields span more; the fields past it are
    // then not carried.
    return std::min<size_t>(size, 680);
}
