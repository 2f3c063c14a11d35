// The client's records for device objects and the operations around them:
// state objects, surfaces and render targets, texture combiners, programs,
// texture data, compute objects and GPU skinners.

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/TexEnv.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/Threaded/ThreadedVBO.h"

namespace
{
// A null with the element type of the box table. It marks a free entry and is also the answer for
// an unknown id, so the two look the same to callers.
ClientConstantBufferBox* const kNoBox = nullptr;
} // namespace

// State objects.

template <class Description, class Record>
const Record* GfxDeviceClient::CreateState(GfxStateCache<Description, Record>& cache, const Description& description,
                                           GfxCommandId id)
{
    // The count before and after Get tells whether it made a record: 7 then 8 means a new one that
    // still needs its API state, 7 then 7 one that was dealt with on an earlier call.
    const size_t before = cache.GetCount();
    const Record* record = cache.Get(description);
    if (cache.GetCount() == before)
        return record;
    // The command carries the record's address alone, not the description. The record can be
    // handed out at once, because later commands that use it stand behind this one in the stream.
    if (m_Serialize)
    {
        WriteCommand(id);
        Write<const void*>(record);
        EndCommand(id);
    }
    else
    {
        // The cache hands out const records, but the API state can only be filled in after the
        // record exists. The caller has not seen the record yet when it is written here.
        Record* writable = const_cast<Record*>(record);
        if constexpr (std::is_same_v<Description, GfxBlendState>)
            writable->apiState = m_RealDevice->CreateBlendState(description);
        else if constexpr (std::is_same_v<Description, GfxDepthState>)
            writable->apiState = m_RealDevice->CreateDepthState(description);
        else if constexpr (std::is_same_v<Description, GfxStencilState>)
            writable->apiState = m_RealDevice->CreateStencilState(description);
        else
            writable->apiState = m_RealDevice->CreateRasterState(description);
    }
    // On the serialised path apiState may still be unset here, which is why the setters send the
    // record's address and leave apiState to the reader.
    return record;
}

// The id given to CreateState has to match the cache, since the command holds an untyped address
// that does not tell the reader which kind of record it is. The three creators below follow the
// same rule.
const DeviceBlendState* GfxDeviceClient::CreateBlendState(const GfxBlendState& state)
{
    return CreateState(m_BlendStates, state, kGfxCmd_CreateBlendState);
}
const DeviceDepthState* GfxDeviceClient::CreateDepthState(const GfxDepthState& state)
{
    return CreateState(m_DepthStates, state, kGfxCmd_CreateDepthState);
}
const DeviceStencilState* GfxDeviceClient::CreateStencilState(const GfxStencilState& state)
{
    return CreateState(m_StencilStates, state, kGfxCmd_CreateStencilState);
}
const DeviceRasterState* GfxDeviceClient::CreateRasterState(const GfxRasterState& state)
{
    return CreateState(m_RasterStates, state, kGfxCmd_CreateRasterState);
}

// Reading apiState on the direct path requires that the record's creation has been carried out.
// That holds for a record made on the direct path; one made by a command needs the render thread
// to have caught up before the context is lent.
void GfxDeviceClient::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
    if (!m_Serialize)
        return m_RealDevice->SetBlendState(
            state ? static_cast<const ClientDeviceBlendState*>(state)->apiState : nullptr, alphaRef);
    WriteCommand(kGfxCmd_SetBlendState);
    Write<const void*>(state);
    Write<float>(alphaRef);
    EndCommand(kGfxCmd_SetBlendState);
}

void GfxDeviceClient::SetRasterState(const DeviceRasterState* state)
{
    if (!m_Serialize)
        return m_RealDevice->SetRasterState(state ? static_cast<const ClientDeviceRasterState*>(state)->apiState
                                                  : nullptr);
    WriteCommand(kGfxCmd_SetRasterState);
    Write<const void*>(state);
    EndCommand(kGfxCmd_SetRasterState);
}

void GfxDeviceClient::SetDepthState(const DeviceDepthState* state)
{
    if (!m_Serialize)
        return m_RealDevice->SetDepthState(state ? static_cast<const ClientDeviceDepthState*>(state)->apiState
                                                 : nullptr);
    WriteCommand(kGfxCmd_SetDepthState);
    Write<const void*>(state);
    EndCommand(kGfxCmd_SetDepthState);
}

// The reference value is not part of the cached description, so it travels beside the state, and
// one record serves draws with different reference values.
void GfxDeviceClient::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    if (!m_Serialize)
        return m_RealDevice->SetStencilState(
            state ? static_cast<const ClientDeviceStencilState*>(state)->apiState : nullptr, stencilRef);
    WriteCommand(kGfxCmd_SetStencilState);
    Write<const void*>(state);
    Write<int32_t>(stencilRef);
    EndCommand(kGfxCmd_SetStencilState);
}

// Surfaces and render targets.

RenderSurfaceHandle GfxDeviceClient::ApiColorSurface(RenderSurfaceHandle surface) const
{
    // An empty handle has no record and falls back to the screen in the same way as a record
    // without an API surface.
    const ClientDeviceRenderSurface* record = ClientSurface(surface);
    if (!record || !record->apiSurface.IsValid())
        return m_RealDevice->GetScreenColorSurface();
    return record->apiSurface;
}

RenderSurfaceHandle GfxDeviceClient::ApiDepthSurface(RenderSurfaceHandle surface) const
{
    const ClientDeviceRenderSurface* record = ClientSurface(surface);
    if (!record || !record->apiSurface.IsValid())
        return m_RealDevice->GetScreenDepthSurface();
    return record->apiSurface;
}

void GfxDeviceClient::SetSurfaceUsage(RenderSurfaceHandle surface, int usage)
{
    // The test is needed because bound slots may be empty, and ResetBoundSurfacesUsage passes them
    // on without looking.
    if (ClientDeviceRenderSurface* record = ClientSurface(surface))
        record->usage = usage;
}

// The handle wraps the client record and not the API surface, so it is complete when this returns,
// even if the render thread makes the surface later. The size is kept in the record because
// SetRenderTargetsImpl needs it without asking that thread.
RenderSurfaceHandle GfxDeviceClient::CreateColorSurface(TextureID texture, int width, int height, int samples,
                                                        int volumeDepth, int dimension, int format,
                                                        uint32_t createFlags)
{
    ClientDeviceRenderSurface* record = KAVIO_NEW(ClientDeviceRenderSurface, kMemGfxDevice);
    record->textureID = texture;
    record->width = width;
    record->height = height;
    const RenderSurfaceHandle handle(record);
    if (!m_Serialize)
    {
        record->apiSurface = m_RealDevice->CreateColorSurface(texture, width, height, samples, volumeDepth, dimension,
                                                              format, createFlags);
        return handle;
    }
    WriteCommand(kGfxCmd_CreateColorSurface);
    Write<const void*>(record);
    // Samples, volume depth, dimension, format and flags are not kept in the record; on this path
    // they exist in the command alone.
    Write(GfxCmdCreateColorSurface{texture.m_ID, width, height, samples, volumeDepth, dimension, format, createFlags});
    EndCommand(kGfxCmd_CreateColorSurface);
    return handle;
}

// Works like CreateColorSurface, except that the depth format also stays in the record.
RenderSurfaceHandle GfxDeviceClient::CreateDepthSurface(TextureID texture, int width, int height, int samples,
                                                        int dimension, int depthFormat, uint32_t createFlags)
{
    ClientDeviceRenderSurface* record = KAVIO_NEW(ClientDeviceRenderSurface, kMemGfxDevice);
    record->textureID = texture;
    record->width = width;
    record->height = height;
    record->depthFormat = depthFormat;
    const RenderSurfaceHandle handle(record);
    if (!m_Serialize)
    {
        record->apiSurface =
            m_RealDevice->CreateDepthSurface(texture, width, height, samples, dimension, depthFormat, createFlags);
        return handle;
    }
    WriteCommand(kGfxCmd_CreateDepthSurface);
    Write<const void*>(record);
    Write(GfxCmdCreateDepthSurface{texture.m_ID, width, height, samples, dimension, depthFormat, createFlags});
    EndCommand(kGfxCmd_CreateDepthSurface);
    return handle;
}

void GfxDeviceClient::DestroySurface(RenderSurfaceHandle& surface)
{
    ClientDeviceRenderSurface* record = ClientSurface(surface);
    if (!record)
        return;
    // From here on the caller's variable cannot reach the record, whether the record goes below or
    // is left to the stream.
    surface = RenderSurfaceHandle();
    if (m_Serialize)
    {
        // The record is not deleted on this path: commands written earlier, such as a change of
        // render target, may carry its address and not have run yet.
        WriteCommand(kGfxCmd_DestroySurface);
        Write<const void*>(record);
        EndCommand(kGfxCmd_DestroySurface);
        return;
    }
    // A record without an API surface stands for the screen's, which must not be destroyed along
    // with it.
    if (record->apiSurface.IsValid())
        m_RealDevice->DestroySurface(record->apiSurface);
    KAVIO_DELETE(record, kMemGfxDevice);
}

void GfxDeviceClient::DiscardContents(RenderSurfaceHandle& handle)
{
    // The usage is main-thread state, so it is reset whichever path follows. An untouched surface
    // is then skipped when SetRenderTargetsImpl marks the surfaces that were left after use.
    SetSurfaceUsage(handle, kSurfaceUntouched);
    if (!m_Serialize)
    {
        // Needs a named variable, because DiscardContents takes a non-const reference and the
        // value ApiColorSurface returns cannot bind to one.
        RenderSurfaceHandle api = ApiColorSurface(handle);
        return m_RealDevice->DiscardContents(api);
    }
    WriteCommand(kGfxCmd_DiscardContents);
    Write<const void*>(handle.object);
    EndCommand(kGfxCmd_DiscardContents);
}

void GfxDeviceClient::SetRenderTarget(int count, RenderSurfaceHandle* colorHandles, RenderSurfaceHandle depthHandle,
                                      int mipLevel, int cubeFace, uint32_t flags)
{
    SetRenderTargetsImpl(count, colorHandles, depthHandle, mipLevel, cubeFace, flags, true);
}

void GfxDeviceClient::SetRenderTargets(int count, RenderSurfaceHandle* colorHandles, RenderSurfaceHandle depthHandle,
                                       int mipLevel, int cubeFace)
{
    SetRenderTargetsImpl(count, colorHandles, depthHandle, mipLevel, cubeFace, 0, false);
}

void GfxDeviceClient::SetRenderTargetsImpl(int count, RenderSurfaceHandle* colorHandles,
                                           RenderSurfaceHandle depthHandle, int mipLevel, int cubeFace,
                                           uint32_t flags, bool withFlags)
{
    // Bounds the loops below and the four-entry arrays they fill: 6 becomes 4 and -1 becomes 0.
    count = std::clamp(count, 0, 4);
    // Has to run before m_BoundColor is replaced, as it compares the old binding with the new one.
    // With A and B bound and a call for A alone, A keeps its usage, while B sits at i = 1, past
    // the count of 1, and is marked unless it was untouched.
    if (m_Stats.statsEnabled)
    {
        for (int i = 0; i < 4; ++i)
        {
            ClientDeviceRenderSurface* bound = ClientSurface(m_BoundColor[i]);
            // The count is tested before the comparison, so colorHandles is not read past its end.
            if (bound && bound->usage != kSurfaceUntouched && (i >= count || !(colorHandles[i] == m_BoundColor[i])))
                bound->usage = kSurfaceLeftAfterUse;
        }
        ClientDeviceRenderSurface* boundDepth = ClientSurface(m_BoundDepth);
        if (boundDepth && boundDepth->usage != kSurfaceUntouched && !(depthHandle == m_BoundDepth))
            boundDepth->usage = kSurfaceLeftAfterUse;
    }
    for (int i = 0; i < 4; ++i)
        m_BoundColor[i] = i < count ? colorHandles[i] : RenderSurfaceHandle();
    // The depth handle is stored after the statistics step for the same reason as the colours:
    // that step needs the old one.
    m_BoundDepth = depthHandle;

    // Only the first colour surface decides the size. With a count of 0 there is none, and the
    // window's size is used.
    const ClientDeviceRenderSurface* first = ClientSurface(m_BoundColor[0]);
    if (!first || (first->flags & kSurfaceBackBuffer))
    {
        m_RenderTargetWidth = m_WindowWidth;
        m_RenderTargetHeight = m_WindowHeight;
    }
    else
    {
        const ClientDeviceRenderSurface* depth = ClientSurface(depthHandle);
        // A mismatch is reported and the binding still goes ahead with the colour surface's size.
        // An empty depth handle is not compared.
        if (depth && (depth->width != first->width || depth->height != first->height))
            ErrorString("Dimensions of color surface does not match dimensions of depth surface");
        m_RenderTargetWidth = first->width;
        m_RenderTargetHeight = first->height;
    }

    if (!m_Serialize)
    {
        // Only the first count entries are translated. Translating the others would turn their
        // empty handles into the screen surface.
        RenderSurfaceHandle colors[4];
        for (int i = 0; i < count; ++i)
            colors[i] = ApiColorSurface(m_BoundColor[i]);
        // An empty depth handle becomes the API device's screen depth surface here, not an empty
        // API handle.
        const RenderSurfaceHandle depth = ApiDepthSurface(depthHandle);
        if (withFlags)
            return m_RealDevice->SetRenderTarget(count, colors, depth, mipLevel, cubeFace, flags);
        return m_RealDevice->SetRenderTargets(count, colors, depth, mipLevel, cubeFace);
    }
    // Carries client records for all four slots, null where nothing is bound, so the record has
    // one size whatever the count.
    GfxCmdRenderTargets record{{}, depthHandle.object, count, mipLevel, cubeFace};
    for (int i = 0; i < 4; ++i)
        record.colors[i] = m_BoundColor[i].object;
    const GfxCommandId id = withFlags ? kGfxCmd_SetRenderTarget : kGfxCmd_SetRenderTargets;
    WriteCommand(id);
    Write(record);
    // The flags follow the record only under the SetRenderTarget id, so the reader has to go by
    // the id to know how many bytes to take.
    if (withFlags)
        Write<uint32_t>(flags);
    EndCommand(id);
}

// Both ends are looked up as colour surfaces, so a handle without an API surface means the
// screen's colour surface, be it the source or the destination.
void GfxDeviceClient::ResolveMSAASurface(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    if (!m_Serialize)
        return m_RealDevice->ResolveMSAASurface(ApiColorSurface(source), ApiColorSurface(destination));
    WriteCommand(kGfxCmd_ResolveMSAASurface);
    Write<const void*>(source.object);
    Write<const void*>(destination.object);
    EndCommand(kGfxCmd_ResolveMSAASurface);
}

// The two handles fall back differently: the first to the screen's colour surface, the second to
// its depth surface. Their order must therefore be kept in the command as well.
void GfxDeviceClient::ResolveDepthToTexture(RenderSurfaceHandle colorHandle, RenderSurfaceHandle depthHandle)
{
    if (!m_Serialize)
        return m_RealDevice->ResolveDepthToTexture(ApiColorSurface(colorHandle), ApiDepthSurface(depthHandle));
    WriteCommand(kGfxCmd_ResolveDepthToTexture);
    Write(GfxCmdSurfacePair{colorHandle.object, depthHandle.object});
    EndCommand(kGfxCmd_ResolveDepthToTexture);
}

void GfxDeviceClient::SetSurfaceFlags(RenderSurfaceHandle surface, uint32_t flags, uint32_t mask)
{
    if (!m_Serialize)
        return m_RealDevice->SetSurfaceFlags(ApiColorSurface(surface), flags, mask);
    WriteCommand(kGfxCmd_SetSurfaceFlags);
    Write(GfxCmdSurfaceFlags{surface.object, flags, mask});
    EndCommand(kGfxCmd_SetSurfaceFlags);
}

void GfxDeviceClient::GrabIntoRenderTexture(RenderSurfaceHandle colorHandle, RenderSurfaceHandle depthHandle, int x,
                                            int y, int width, int height)
{
    if (!m_Serialize)
        return m_RealDevice->GrabIntoRenderTexture(ApiColorSurface(colorHandle), ApiDepthSurface(depthHandle), x, y,
                                                   width, height);
    WriteCommand(kGfxCmd_GrabIntoRenderTexture);
    Write(GfxCmdGrabIntoRenderTexture{colorHandle.object, depthHandle.object, x, y, width, height});
    EndCommand(kGfxCmd_GrabIntoRenderTexture);
}

void GfxDeviceClient::SetStereoEyeSurfaces(RenderSurfaceHandle left, RenderSurfaceHandle right)
{
    // The base class's part runs on both paths and gets the client handles; the translated ones go
    // to the API device only.
    GfxDevice::SetStereoEyeSurfaces(left, right);
    if (!m_Serialize)
    {
        // ApiColorSurface is not used here: a missing eye surface must stay empty and not turn
        // into the screen's surface.
        const ClientDeviceRenderSurface* l = ClientSurface(left);
        const ClientDeviceRenderSurface* r = ClientSurface(right);
        return m_RealDevice->SetStereoEyeSurfaces(l ? l->apiSurface : RenderSurfaceHandle(),
                                                  r ? r->apiSurface : RenderSurfaceHandle());
    }
    WriteCommand(kGfxCmd_SetStereoEyeSurfaces);
    Write<const void*>(left.object);
    Write<const void*>(right.object);
    EndCommand(kGfxCmd_SetStereoEyeSurfaces);
}

RenderSurfaceHandle GfxDeviceClient::GetBoundColorSurface(int index) const
{
    return index >= 0 && index < 4 ? m_BoundColor[index] : RenderSurfaceHandle();
}

void GfxDeviceClient::ResetBoundSurfacesUsage()
{
    // Copies the handle, which is enough, as the usage lives in the record the handle points to.
    for (RenderSurfaceHandle bound : m_BoundColor)
        SetSurfaceUsage(bound, kSurfaceUntouched);
    SetSurfaceUsage(m_BoundDepth, kSurfaceUntouched);
}

void GfxDeviceClient::ResetSurfaceUsage(RenderSurfaceHandle handle)
{
    SetSurfaceUsage(handle, kSurfaceUntouched);
}

// Texture combiners.
//
// The record keeps a copy of the stages: behind the render thread the API
// device makes its combiner from them later, and every binding looks their
// texture and colour properties up in the sheet of the draw.

TextureCombinersHandle GfxDeviceClient::CreateTextureCombiners(int count, const ShaderLabTexEnv* texEnvs,
                                                               const PropertySheet* props,
                                                               bool hasVertexColorOrLighting, bool usesAddSpecular)
{
    // The checks that can refuse come before the record is allocated, so an early return has
    // nothing to release. A count equal to the limit still passes.
    if (count > gGraphicsCaps.maxTexUnits)
        return TextureCombinersHandle();
    count = std::max(count, 0);
    // The support test belongs to GfxThreadableDevice, so the cast is valid only after
    // IsThreadable. Other devices get no test at this point.
    if (m_RealDevice->IsThreadable())
    {
        GfxThreadableDevice& threadable = static_cast<GfxThreadableDevice&>(*m_RealDevice);
        for (int i = 0; i < count; ++i)
            if (!threadable.IsCombinerSupported(texEnvs[i]))
                return TextureCombinersHandle();
    }
    // Looks the textures up as the sheet has them now, and refuses a 3D texture where the hardware
    // has none. A name that resolves to nothing passes.
    GpuProgramPropertyAccess& access = GetGpuProgramPropertyAccess();
    for (int i = 0; i < count; ++i)
    {
        int source = kGpuPropertySourceDefault;
        const TexEnv* texEnv = access.LookupTexEnv(props, texEnvs[i].textureName, kTexDimAny, source);
        if (texEnv && texEnv->m_TextureDimension == kTexDim3D && !gGraphicsCaps.has3DTextures)
            return TextureCombinersHandle();
    }
    ClientTextureCombiners* record = KAVIO_NEW(ClientTextureCombiners, kMemGfxThread);
    record->count = count;
    // Skipped for a count of 0, so texEnvs is not touched when there are no stages.
    if (count > 0)
        record->stages.assign(texEnvs, texEnvs + count);
    // Combiner creation cannot be recorded. The combiner is made all the
    // same, behind the render thread through the main stream (as programs
    // are): a failed recording is never played, so a command written into it
    // would leave the record without a combiner for good.
    if (IsRecordingList())
        m_CurrentRecording->failed = true;
    // Without a render thread m_Serialize can still be set by a recording. The combiner is then
    // made at once on the API device and not written anywhere.
    if (!m_Serialize || !m_Threaded)
    {
        // The stages passed are the record's copy, which lives as long as the record, and not the
        // caller's array.
        record->apiCombiner = m_RealDevice->CreateTextureCombiners(count, record->stages.data(), props,
                                                                   hasVertexColorOrLighting, usesAddSpecular)
                                  .object;
        return TextureCombinersHandle(record);
    }
    // Only the stream pointer is switched, and for this one command. The current recording stays
    // as it is, with the failed flag already set if a list was being made.
    CommandRingBuffer* saved = m_CurrentStream;
    m_CurrentStream = &m_Recordings[0].stream;
    WriteCommand(kGfxCmd_CreateTextureCombiners);
    Write<const void*>(record);
    // The property sheet is not sent, so a combiner made behind the render thread cannot take
    // values from it; those come with each binding.
    Write(GfxCmdCombinerOptions{count, uint8_t(hasVertexColorOrLighting), uint8_t(usesAddSpecular), {0, 0}});
    EndCommand(kGfxCmd_CreateTextureCombiners);
    // Put back only after EndCommand, so that the end of the command belongs to the main stream as
    // well.
    m_CurrentStream = saved;
    return TextureCombinersHandle(record);
}

void GfxDeviceClient::DeleteTextureCombiners(TextureCombinersHandle& combiners)
{
    ClientTextureCombiners* record = static_cast<ClientTextureCombiners*>(combiners.object);
    if (!record)
        return;
    combiners = TextureCombinersHandle();
    if (m_Serialize)
    {
        // As with surfaces, the record is left alone on this path, because a binding ahead in the
        // stream may still have to read it.
        WriteCommand(kGfxCmd_DeleteTextureCombiners);
        Write<const void*>(record);
        EndCommand(kGfxCmd_DeleteTextureCombiners);
        return;
    }
    // A record whose API combiner does not exist is just freed, with no call to the API device.
    TextureCombinersHandle api(record->apiCombiner);
    if (api.IsValid())
        m_RealDevice->DeleteTextureCombiners(api);
    KAVIO_DELETE(record, kMemGfxThread);
}

void GfxDeviceClient::SetTextureCombiners(TextureCombinersHandle combiners, const PropertySheet* props)
{
    const ClientTextureCombiners* record = static_cast<const ClientTextureCombiners*>(combiners.object);
    if (!record)
        return;
    // The routing masks follow the stages' texture-coordinate generation.
    GpuProgramPropertyAccess& access = GetGpuProgramPropertyAccess();
    // Covers sixteen units and not just the record's: with 2 stages, units 2 to 15 get a texGen of
    // 0 and so lose what an earlier binding gave them. It comes before the gate because the
    // routing state is kept on this side whichever path is taken.
    for (int unit = 0; unit < 16; ++unit)
    {
        int texGen = 0;
        if (unit < record->count)
        {
            int source = kGpuPropertySourceDefault;
            // The texGen comes from the texture the sheet names for this draw, so the same
            // combiners can route differently with another sheet. A name without a texture gives
            // 0.
            const TexEnv* texEnv = access.LookupTexEnv(props, record->stages[size_t(unit)].textureName, kTexDimAny,
                                                       source);
            texGen = texEnv ? texEnv->m_TexGen : 0;
        }
        UpdateRoutingMask(unit, texGen);
    }
    if (!m_Serialize)
        return m_RealDevice->SetTextureCombiners(TextureCombinersHandle(record->apiCombiner), props);

    const size_t count = size_t(record->count);
    WriteCommand(kGfxCmd_SetTextureCombiners);
    Write<const void*>(record);
    const size_t bindingSize = GpuProgramParameters::kTextureValueSize;
    // One block of fixed-size bindings filled in place, stage i starting at i * bindingSize. If no
    // space is returned, nothing is filled in.
    if (uint8_t* bindings = WriteInPlace(count * bindingSize))
    {
        // Outside a recording the binding is resolved against the sheet now. In a list its place
        // is noted for patching, as an offset from the start of the stream: with the block at byte
        // 100, stage 2 is noted at 100 + 2 * bindingSize. A binding that cannot be noted makes the
        // list fail.
        const bool recording = IsRecordingList();
        for (size_t i = 0; i < count; ++i)
        {
            const ShaderLabTexEnv& stage = record->stages[i];
            uint8_t* at = bindings + i * bindingSize;
            if (!recording)
                PrepareTextureStageBinding(stage, int(i), props, at);
            else if (!m_CurrentRecording->patchInfo.RecordTextureBinding(
                         props, stage.textureName, stage.matrixName, kTexDimAny, int(i), at,
                         size_t(at - m_CurrentStream->GetData())))
                m_CurrentRecording->failed = true;
        }
    }
    // The second block holds one colour for each stage, in stage order. The bytes are copied
    // because the space is only sure to be 4-aligned.
    if (uint8_t* colors = WriteInPlace(count * sizeof(Vector4f)))
        for (size_t i = 0; i < count; ++i)
        {
            const Vector4f color = EvaluateTextureStageColor(record->stages[i], props);
            std::memcpy(colors + i * sizeof(Vector4f), &color, sizeof(Vector4f));
        }
    EndCommand(kGfxCmd_SetTextureCombiners);
}

// Programs.

GpuProgram* GfxDeviceClient::CreateGpuProgram(const char* source, CreateGpuProgramOutput& output)
{
    // While this thread borrows the context the render thread holds none: the
    // program is built here, on the context it would be built on.
    if (!m_Threaded || m_ContextNesting > 0)
        return m_RealDevice->CreateGpuProgram(source, output);
    // Program creation and fog variants go to the main stream whatever the
    // recording state: their result is needed at once.
    GpuProgram* result = nullptr;
    CommandRingBuffer* saved = m_CurrentStream;
    if (saved != &m_Recordings[0].stream)
        m_CurrentStream = &m_Recordings[0].stream;
    WriteCommand(kGfxCmd_CreateGpuProgram);
    // The source, the output and the result go by address, and the result lies on this function's
    // stack, so EndCommand must not return before the render thread is done with them.
    Write(GfxCmdCreateGpuProgram{source, &output, &result});
    EndCommand(kGfxCmd_CreateGpuProgram);
    m_CurrentStream = saved;
    // Still null if no program was written through the address in the command.
    return result;
}

void GfxDeviceClient::SetShadersMainThread(GpuProgramVariant* const slots[kShaderTypeCount],
                                           const PropertySheet* props)
{
    GfxRecordingBuffer& recording = *m_CurrentRecording;
    // The flags start from false at each binding, since a slot that is null this time must not
    // keep the flag of the last one.
    std::fill(recording.shaderBound, recording.shaderBound + kShaderTypeCount, false);
    // A negative fog mode is taken as variant 0; the other modes are used as they are.
    const int fogVariant = std::max(0, int(m_FogParams.mode));
    // Zeroed, so that a stage without a slot is sent with a null program, null parameters and a
    // size of 0.
    GfxCmdSetShaders record{};
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        GpuProgramVariant* slot = slots[stage];
        if (!slot)
            continue;
        GpuProgramParameters* set = slot->GetParams(fogVariant);
        // On the direct path the API device's binding prepares the variant.
        if (m_Serialize && (!set || set->GetState() != GpuProgramParameters::kStateReady))
        {
            // The variant has to be ready now, because the size of its values decides how many
            // bytes this command takes. Even inside a list the preparation therefore goes to the
            // main stream and not into the list.
            if (m_Threaded)
            {
                CommandRingBuffer* saved = m_CurrentStream;
                m_CurrentStream = &m_Recordings[0].stream;
                WriteCommand(kGfxCmd_PrepareGpuProgramFogVariant);
                Write(GfxCmdFogVariant{slot, fogVariant});
                EndCommand(kGfxCmd_PrepareGpuProgramFogVariant);
                m_CurrentStream = saved;
            }
            else if (m_RealDevice->IsThreadable())
                static_cast<GfxThreadableDevice*>(m_RealDevice)->PrepareGpuProgramFogVariant(slot,
                                                                                            FogMode(fogVariant));
            // Read again, as the preparation may have made a set where there was none. It can
            // still be null, and the stage then gets a size of 0 and no values.
            set = slot->GetParams(fogVariant);
            if (set)
                set->MakeReady();
        }
        GpuProgram* program = slot->m_Program;
        record.programs[stage] = program;
        record.params[stage] = set;
        record.sizes[stage] = set ? set->GetValuesSize() : 0;
        // A program counts as bound at its slot only if its kind is that stage. A combined program
        // counts for vertex and fragment alike, from whichever slot holds it.
        if (program && program->GetKind() == stage)
            recording.shaderBound[stage] = true;
        if (program && program->GetKind() == kGpuProgramCombined)
            recording.shaderBound[kShaderVertex] = recording.shaderBound[kShaderFragment] = true;
    }
    recording.shadersChanged = true;
    // The direct path passes on the slots and the sheet as they were given and does not use the
    // record built above.
    if (!m_Serialize)
        return GraphicsHelper::SetShaders(*m_RealDevice, slots, props);

    // The record goes first because its sizes tell the reader how to split the bytes behind it,
    // which follow in stage order. With 64 bytes for one stage and 32 for the next, the second run
    // starts 64 bytes after the record.
    WriteCommand(kGfxCmd_SetShadersMainThread);
    Write(record);
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        const int size = record.sizes[stage];
        if (size <= 0)
            continue;
        // Taken with an alignment of 1, so no padding is asked for between the runs, and the plain
        // size is added to m_Unpublished without the rounding that Write does.
        uint8_t* at = static_cast<uint8_t*>(m_CurrentStream->GetWriteDataPointer(unsigned(size), 1));
        m_Unpublished += size_t(size);
        if (!at)
            continue;
        GpuProgramParameters* set = const_cast<GpuProgramParameters*>(record.params[stage]);
        // In a list the base address is the start of the stream, and the patch information and the
        // failed flag go along, so places can be noted relative to the whole recording. Otherwise
        // the run is its own base and nothing is noted.
        if (IsRecordingList())
            set->PrepareValues(props, at, m_CurrentStream->GetData(), &recording.patchInfo, &recording.failed);
        else
            set->PrepareValues(props, at, at, nullptr, nullptr);
    }
    EndCommand(kGfxCmd_SetShadersMainThread);
}

// Sent in order with the bindings, so the device forgets the program only after the earlier
// commands that name it.
void GfxDeviceClient::ForgetGpuProgram(GpuProgram* program)
{
    if (!m_Serialize)
        return m_RealDevice->ForgetGpuProgram(program);
    WriteCommand(kGfxCmd_ForgetGpuProgram);
    Write<const void*>(program);
    EndCommand(kGfxCmd_ForgetGpuProgram);
}

// Texture data: none of it can be recorded.

void GfxDeviceClient::WriteUploadFailure()
{
    if (IsRecordingList())
        m_CurrentRecording->failed = true;
}

void GfxDeviceClient::UploadTexture2D(TextureID texture, int dimension, const uint8_t* srcData, int srcSize,
                                      int width, int height, int format, int mipCount, uint32_t uploadFlags,
                                      int skipMipLevels, int usageMode, int colorSpace)
{
    // Marks the list but does not stop: the command is still written whole, so that the stream
    // keeps its form of id, items and bytes.
    WriteUploadFailure();
    if (!m_Serialize)
        return m_RealDevice->UploadTexture2D(texture, dimension, srcData, srcSize, width, height, format, mipCount,
                                             uploadFlags, skipMipLevels, usageMode, colorSpace);
    WriteCommand(kGfxCmd_UploadTexture2D);
    Write(GfxCmdUploadTexture2D{texture.m_ID, dimension, srcSize, width, height, format, mipCount, uploadFlags,
                                skipMipLevels, usageMode, colorSpace});
    // The bytes go last, behind the record that holds their size. The source must stay valid until
    // this returns, since large data may be streamed in parts.
    WriteBufferData(srcData, srcSize);
    EndCommand(kGfxCmd_UploadTexture2D);
}

void GfxDeviceClient::UploadTextureSubData2D(TextureID texture, const uint8_t* srcData, int srcSize, int mipLevel,
                                             int x, int y, int width, int height, int format, int colorSpace)
{
    WriteUploadFailure();
    if (!m_Serialize)
        return m_RealDevice->UploadTextureSubData2D(texture, srcData, srcSize, mipLevel, x, y, width, height, format,
                                                    colorSpace);
    WriteCommand(kGfxCmd_UploadTextureSubData2D);
    Write(GfxCmdUploadTextureSubData2D{texture.m_ID, srcSize, mipLevel, x, y, width, height, format, colorSpace});
    // Keeps the order of UploadTexture2D, size in the record and bytes behind it; the cube and 3D
    // uploads below do the same.
    WriteBufferData(srcData, srcSize);
    EndCommand(kGfxCmd_UploadTextureSubData2D);
}

void GfxDeviceClient::UploadTextureCube(TextureID texture, const uint8_t* srcData, int srcSize, int faceDataSize,
                                        int faceSize, int format, int mipCount, uint32_t uploadFlags, int colorSpace)
{
    WriteUploadFailure();
    if (!m_Serialize)
        return m_RealDevice->UploadTextureCube(texture, srcData, srcSize, faceDataSize, faceSize, format, mipCount,
                                               uploadFlags, colorSpace);
    WriteCommand(kGfxCmd_UploadTextureCube);
    Write(GfxCmdUploadTextureCube{texture.m_ID, srcSize, faceDataSize, faceSize, format, mipCount, uploadFlags,
                                  colorSpace});
    WriteBufferData(srcData, srcSize);
    EndCommand(kGfxCmd_UploadTextureCube);
}

void GfxDeviceClient::UploadTexture3D(TextureID texture, const uint8_t* srcData, int srcSize, int width, int height,
                                      int depth, int format, int mipCount, uint32_t uploadFlags)
{
    WriteUploadFailure();
    if (!m_Serialize)
        return m_RealDevice->UploadTexture3D(texture, srcData, srcSize, width, height, depth, format, mipCount,
                                             uploadFlags);
    WriteCommand(kGfxCmd_UploadTexture3D);
    Write(GfxCmdUploadTexture3D{texture.m_ID, srcSize, width, height, depth, format, mipCount, uploadFlags});
    WriteBufferData(srcData, srcSize);
    EndCommand(kGfxCmd_UploadTexture3D);
}

// Takes its place in the stream behind the uploads and draws that still use the texture. A direct
// call from a serialising client would remove the texture before those had run.
void GfxDeviceClient::DeleteTexture(TextureID texture)
{
    if (!m_Serialize)
        return m_RealDevice->DeleteTexture(texture);
    WriteCommand(kGfxCmd_DeleteTexture);
    Write<int32_t>(texture.m_ID);
    EndCommand(kGfxCmd_DeleteTexture);
}

void GfxDeviceClient::CreateSparseTexture(TextureID texture, int width, int height, int format, int mipCount,
                                          int colorSpace, int* outTileWidth, int* outTileHeight)
{
    WriteUploadFailure();
    if (!m_Serialize)
        return m_RealDevice->CreateSparseTexture(texture, width, height, format, mipCount, colorSpace, outTileWidth,
                                                 outTileHeight);
    // The tile size is written through this array's address, so EndCommand must have its reply
    // before the array is read or this function returns. A list, marked failed above, is not
    // played and leaves the 1 by 1 set here.
    int32_t tile[2] = {1, 1};
    WriteCommand(kGfxCmd_CreateSparseTexture);
    Write(GfxCmdCreateSparseTexture{texture.m_ID, width, height, format, mipCount, colorSpace, tile});
    EndCommand(kGfxCmd_CreateSparseTexture);
    if (outTileWidth)
        *outTileWidth = tile[0];
    if (outTileHeight)
        *outTileHeight = tile[1];
}

void GfxDeviceClient::UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mipLevel,
                                              const uint8_t* data, int dataSize, int rowPitch)
{
    WriteUploadFailure();
    if (!m_Serialize)
        return m_RealDevice->UploadSparseTextureTile(texture, tileX, tileY, mipLevel, data, dataSize, rowPitch);
    WriteCommand(kGfxCmd_UploadSparseTextureTile);
    Write(GfxCmdUploadSparseTextureTile{texture.m_ID, tileX, tileY, mipLevel, dataSize, rowPitch});
    // An empty tile sends the record alone, and its dataSize of 0 tells the reader that no bytes
    // follow.
    if (data && dataSize)
        WriteBufferData(data, dataSize);
    EndCommand(kGfxCmd_UploadSparseTextureTile);
}

// Compute. The device interface names constant buffers by 32-bit ids, too
// narrow for a record's address: the client hands out its own ids (index + 1
// into a table of boxes) and the stream carries the boxes.

ClientConstantBufferBox* GfxDeviceClient::ConstantBufferBox(uint32_t id) const
{
    // Id 3 reads entry 2. Id 0, an id past the end of the table and the id of a destroyed buffer
    // whose entry is still free all give null.
    return id > 0 && id <= m_ConstantBuffers.size() ? m_ConstantBuffers[id - 1] : kNoBox;
}

void GfxDeviceClient::SetComputeBufferData(uint32_t buffer, const void* data, size_t size)
{
    WriteUploadFailure();
    if (!m_Serialize)
        return m_RealDevice->SetComputeBufferData(buffer, data, size);
    WriteCommand(kGfxCmd_SetComputeBufferData);
    Write<int32_t>(int32_t(buffer));
    // The size goes ahead of the bytes and in 32 bits, so it has to fit in them.
    Write<int32_t>(int32_t(size));
    WriteStreamingData(data, unsigned(size));
    EndCommand(kGfxCmd_SetComputeBufferData);
}

void GfxDeviceClient::GetComputeBufferData(uint32_t buffer, void* destination, size_t size)
{
    if (!m_Serialize)
        return m_RealDevice->GetComputeBufferData(buffer, destination, size);
    WriteCommand(kGfxCmd_GetComputeBufferData);
    Write<int32_t>(int32_t(buffer));
    Write<int32_t>(int32_t(size));
    // A plain address: the result goes into the caller's memory and takes no space in the stream.
    Write<void*>(destination);
    EndCommand(kGfxCmd_GetComputeBufferData);
}

void GfxDeviceClient::CopyComputeBufferCount(uint32_t source, uint32_t destination, uint32_t offset)
{
    if (!m_Serialize)
        return m_RealDevice->CopyComputeBufferCount(source, destination, offset);
    WriteCommand(kGfxCmd_CopyComputeBufferCount);
    Write<uint32_t>(source);
    Write<uint32_t>(destination);
    Write<uint32_t>(offset);
    EndCommand(kGfxCmd_CopyComputeBufferCount);
}

void GfxDeviceClient::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    if (!m_Serialize)
        return m_RealDevice->SetRandomWriteTargetTexture(index, texture);
    WriteCommand(kGfxCmd_SetRandomWriteTargetTexture);
    Write<int32_t>(index);
    Write<int32_t>(texture.m_ID);
    EndCommand(kGfxCmd_SetRandomWriteTargetTexture);
}

void GfxDeviceClient::SetRandomWriteTargetBuffer(int index, uint32_t buffer)
{
    if (!m_Serialize)
        return m_RealDevice->SetRandomWriteTargetBuffer(index, buffer);
    WriteCommand(kGfxCmd_SetRandomWriteTargetBuffer);
    Write<int32_t>(index);
    Write<uint32_t>(buffer);
    EndCommand(kGfxCmd_SetRandomWriteTargetBuffer);
}

void GfxDeviceClient::ClearRandomWriteTargets()
{
    if (!m_Serialize)
        return m_RealDevice->ClearRandomWriteTargets();
    WriteCommand(kGfxCmd_ClearRandomWriteTargets);
    EndCommand(kGfxCmd_ClearRandomWriteTargets);
}

ComputeShaderHandle* GfxDeviceClient::CreateComputeShader(const uint8_t* bytecode, size_t size)
{
    // The box itself is what the caller gets, cast to the API's handle type. It has to be cast
    // back before use and must not reach the API device as if it were a shader of its own.
    ClientComputeShaderBox* box = KAVIO_NEW(ClientComputeShaderBox, kMemGfxThread);
    if (!m_Serialize)
        box->apiShader = m_RealDevice->CreateComputeShader(bytecode, size);
    else
    {
        // Bytecode is treated like texture data: creating a shader while a list is being recorded
        // makes the list fail.
        WriteUploadFailure();
        WriteCommand(kGfxCmd_CreateComputeShader);
        Write<const void*>(box);
        Write<int32_t>(int32_t(size));
        WriteStreamingData(bytecode, unsigned(size));
        EndCommand(kGfxCmd_CreateComputeShader);
    }
    // When serialised, apiShader may still be unset here. A dispatch can follow at once all the
    // same, because it reaches the shader through the box and stands behind the creating command.
    return reinterpret_cast<ComputeShaderHandle*>(box);
}

void GfxDeviceClient::DestroyComputeShader(ComputeShaderHandle* shader)
{
    ClientComputeShaderBox* box = reinterpret_cast<ClientComputeShaderBox*>(shader);
    if (!box)
        return;
    if (m_Serialize)
    {
        // The box is left alone on this path, since a dispatch ahead in the stream may still have
        // to read it.
        WriteCommand(kGfxCmd_DestroyComputeShader);
        Write<const void*>(box);
        EndCommand(kGfxCmd_DestroyComputeShader);
        return;
    }
    m_RealDevice->DestroyComputeShader(box->apiShader);
    KAVIO_DELETE(box, kMemGfxThread);
}

void GfxDeviceClient::CreateComputeConstantBuffers(unsigned count, const uint32_t* sizes, uint32_t* outBuffers)
{
    // Keeps the boxes in call order, because reused entries can scatter them over the table. The
    // order is what pairs box i with sizes[i] and with the API device's ids.
    dynamic_array<ClientConstantBufferBox*> boxes(kMemTempAlloc);
    for (unsigned i = 0; i < count; ++i)
    {
        ClientConstantBufferBox* box = KAVIO_NEW(ClientConstantBufferBox, kMemGfxThread);
        box->size = sizes[i];
        boxes.push_back(box);
        // A free slot of the table, else a new one.
        auto free = std::find(m_ConstantBuffers.begin(), m_ConstantBuffers.end(), kNoBox);
        // With a table of A, free, C, the first new box takes entry 1 and gets id 2; the next
        // finds no gap, is appended as entry 3 and gets id 4. The box must be stored before the
        // next search, or that search would find the same gap.
        if (free == m_ConstantBuffers.end())
        {
            m_ConstantBuffers.push_back(box);
            // Adding an element may move the table, so the position has to be taken from it again.
            free = m_ConstantBuffers.end() - 1;
        }
        else
            *free = box;
        outBuffers[i] = uint32_t(free - m_ConstantBuffers.begin()) + 1;
    }
    if (!m_Serialize)
    {
        uint32_t api[16] = {};
        const unsigned made = std::min(count, 16u);
        m_RealDevice->CreateComputeConstantBuffers(made, sizes, api);
        for (unsigned i = 0; i < made; ++i)
            boxes[i]->apiBuffer = api[i];
        return;
    }
    WriteCommand(kGfxCmd_CreateComputeConstantBuffers);
    Write<int32_t>(int32_t(count));
    // Each box holds its own size, so the sizes are not sent, and the caller's array is not needed
    // after this call.
    for (ClientConstantBufferBox* box : boxes)
        Write<const void*>(box);
    EndCommand(kGfxCmd_CreateComputeConstantBuffers);
}

void GfxDeviceClient::DestroyComputeConstantBuffers(unsigned count, const uint32_t* buffers)
{
    dynamic_array<ClientConstantBufferBox*> boxes(kMemTempAlloc);
    for (unsigned i = 0; i < count; ++i)
    {
        // An unknown id gives null but keeps its place, so that the boxes still match the count
        // sent below.
        boxes.push_back(ConstantBufferBox(buffers[i]));
        // The entry is freed at once, though the box may live on behind the stream; commands carry
        // boxes, so an id handed out again does not reach the old one. Clearing it inside the loop
        // also makes an id named twice give null the second time, and its box is handled once.
        if (boxes.back())
            m_ConstantBuffers[buffers[i] - 1] = kNoBox;
    }
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_DestroyComputeConstantBuffers);
        Write<int32_t>(int32_t(count));
        for (ClientConstantBufferBox* box : boxes)
            Write<const void*>(box);
        EndCommand(kGfxCmd_DestroyComputeConstantBuffers);
        return;
    }
    uint32_t api[16] = {};
    const unsigned destroyed = std::min(count, 16u);
    for (unsigned i = 0; i < count; ++i)
    {
        // The API ids are copied out before the boxes go, because the device call comes after the
        // loop. A null box leaves a 0 in its place.
        if (i < destroyed && boxes[i])
            api[i] = boxes[i]->apiBuffer;
        KAVIO_DELETE(boxes[i], kMemGfxThread);
    }
    m_RealDevice->DestroyComputeConstantBuffers(destroyed, api);
}

// Ordinary compute buffers are named by ids the caller chose, which go on unchanged. They need no
// box, unlike constant buffers, whose API ids are only known once the API device has made them.
void GfxDeviceClient::CreateComputeBuffer(uint32_t id, size_t count, size_t stride, uint32_t flags)
{
    if (!m_Serialize)
        return m_RealDevice->CreateComputeBuffer(id, count, stride, flags);
    WriteCommand(kGfxCmd_CreateComputeBuffer);
    Write<uint32_t>(id);
    Write<int32_t>(int32_t(count));
    Write<int32_t>(int32_t(stride));
    Write<uint32_t>(flags);
    EndCommand(kGfxCmd_CreateComputeBuffer);
}

void GfxDeviceClient::DestroyComputeBuffer(uint32_t id)
{
    // Id 0 is taken as no buffer, so there is nothing to destroy and no command is written.
    if (id == 0)
        return;
    if (!m_Serialize)
        return m_RealDevice->DestroyComputeBuffer(id);
    WriteCommand(kGfxCmd_DestroyComputeBuffer);
    Write<uint32_t>(id);
    EndCommand(kGfxCmd_DestroyComputeBuffer);
}

void GfxDeviceClient::FillComputeConstantBuffers(unsigned count, const uint32_t* buffers, uint32_t dirtyMask,
                                                 const uint8_t* data, const uint32_t* sizes,
                                                 const uint32_t* offsets, const int* bindPoints)
{
    if (count == 0)
        return;
    if (!m_Serialize)
    {
        // The client's ids mean nothing to the API device and are translated here; one that is
        // unknown becomes 0.
        uint32_t api[16] = {};
        const unsigned filled = std::min(count, 16u);
        for (unsigned i = 0; i < filled; ++i)
            if (ClientConstantBufferBox* box = ConstantBufferBox(buffers[i]))
                api[i] = box->apiBuffer;
        return m_RealDevice->FillComputeConstantBuffers(filled, api, dirtyMask, data, sizes, offsets, bindPoints);
    }
    // The data comes without a length, so it is worked out as the furthest end of the buffers: 64
    // bytes at offset 0 and 16 at offset 64 give 80. Everything up to there is sent, gaps and
    // buffers outside dirtyMask included, because the offsets count from the start of the block.
    uint32_t dataSize = 0;
    for (unsigned i = 0; i < count; ++i)
        dataSize = std::max(dataSize, offsets[i] + sizes[i]);
    WriteCommand(kGfxCmd_FillComputeConstantBuffers);
    Write<int32_t>(int32_t(count));
    Write<uint32_t>(dirtyMask);
    for (unsigned i = 0; i < count; ++i)
    {
        // An entry is a box, null for an unknown id, and three 4-byte items. With entries of one
        // size the reader can step through them by the count alone.
        Write<const void*>(ConstantBufferBox(buffers[i]));
        Write<uint32_t>(sizes[i]);
        Write<uint32_t>(offsets[i]);
        Write<int32_t>(bindPoints[i]);
    }
    // Sent as an item of its own, so that the reader need not work out the maximum again before it
    // takes the bytes.
    Write<uint32_t>(dataSize);
    WriteStreamingData(data, dataSize);
    EndCommand(kGfxCmd_FillComputeConstantBuffers);
}

void GfxDeviceClient::BindComputeResources(unsigned textureCount, const TextureID* textures,
                                           const int* textureBindPoints, unsigned samplerCount,
                                           const uint32_t* samplers, unsigned inputCount, const uint32_t* inputBuffers,
                                           const int* inputBindPoints, unsigned outputCount,
                                           const uint32_t* outputBuffers, const TextureID* outputTextures,
                                           const uint32_t* outputBindPoints)
{
    if (!m_Serialize)
        return m_RealDevice->BindComputeResources(textureCount, textures, textureBindPoints, samplerCount, samplers,
                                                  inputCount, inputBuffers, inputBindPoints, outputCount,
                                                  outputBuffers, outputTextures, outputBindPoints);
    // Four groups in a fixed order, each led by its count, with the parallel arrays interleaved.
    // Two textures take 4 + 2 * (4 + 4) = 20 bytes; an empty group takes just the 4 bytes of its
    // count, and its arrays are not read.
    WriteCommand(kGfxCmd_BindComputeResources);
    Write<int32_t>(int32_t(textureCount));
    for (unsigned i = 0; i < textureCount; ++i)
    {
        Write<int32_t>(textures[i].m_ID);
        Write<int32_t>(textureBindPoints[i]);
    }
    Write<int32_t>(int32_t(samplerCount));
    for (unsigned i = 0; i < samplerCount; ++i)
        Write<uint32_t>(samplers[i]);
    Write<int32_t>(int32_t(inputCount));
    for (unsigned i = 0; i < inputCount; ++i)
    {
        Write<uint32_t>(inputBuffers[i]);
        Write<int32_t>(inputBindPoints[i]);
    }
    Write<int32_t>(int32_t(outputCount));
    for (unsigned i = 0; i < outputCount; ++i)
    {
        // An output sends a buffer id and a texture id side by side, so both arrays must have
        // outputCount entries.
        Write<uint32_t>(outputBuffers[i]);
        Write<int32_t>(outputTextures[i].m_ID);
        Write<uint32_t>(outputBindPoints[i]);
    }
    EndCommand(kGfxCmd_BindComputeResources);
}

void GfxDeviceClient::DispatchComputeShader(ComputeShaderHandle* shader, unsigned groupsX, unsigned groupsY,
                                            unsigned groupsZ)
{
    ClientComputeShaderBox* box = reinterpret_cast<ClientComputeShaderBox*>(shader);
    if (!box)
        return;
    // The API shader is read here only on the direct path. The stream gets the box, because the
    // shader may not have been made yet when the dispatch is written.
    if (!m_Serialize)
        return m_RealDevice->DispatchComputeShader(box->apiShader, groupsX, groupsY, groupsZ);
    WriteCommand(kGfxCmd_DispatchComputeShader);
    Write<const void*>(box);
    Write<uint32_t>(groupsX);
    Write<uint32_t>(groupsY);
    Write<uint32_t>(groupsZ);
    EndCommand(kGfxCmd_DispatchComputeShader);
}

void GfxDeviceClient::DrawProcedural(int primitiveType, int vertexCount, int instanceCount)
{
    if (!m_Serialize)
        return m_RealDevice->DrawProcedural(primitiveType, vertexCount, instanceCount);
    WriteCommand(kGfxCmd_DrawProcedural);
    Write<int32_t>(primitiveType);
    Write<int32_t>(vertexCount);
    Write<int32_t>(instanceCount);
    EndCommand(kGfxCmd_DrawProcedural);
}

void GfxDeviceClient::DrawProceduralIndirect(int primitiveType, uint32_t buffer, uint32_t offset)
{
    if (!m_Serialize)
        return m_RealDevice->DrawProceduralIndirect(primitiveType, buffer, offset);
    WriteCommand(kGfxCmd_DrawProceduralIndirect);
    Write<int32_t>(primitiveType);
    Write<uint32_t>(buffer);
    Write<uint32_t>(offset);
    EndCommand(kGfxCmd_DrawProceduralIndirect);
}

// GPU skinners: made by the API device on the main thread, used through the
// render thread.

GpuSkinner* GfxDeviceClient::CreateGpuSkinner()
{
    // Needs the result at once and goes through no stream. If the API device makes no skinner
    // there is no proxy either, and the caller gets null.
    GpuSkinner* api = m_RealDevice->CreateGpuSkinner();
    return api ? KAVIO_NEW(ThreadedGpuSkinner, kMemGfxDevice, api) : nullptr;
}

void GfxDeviceClient::DeleteGpuSkinner(GpuSkinner* skinner)
{
    ThreadedGpuSkinner* proxy = static_cast<ThreadedGpuSkinner*>(skinner);
    if (!proxy)
        return;
    if (m_Threaded)
    {
        WriteCommand(kGfxCmd_DeleteGpuSkinner);
        // The API skinner's address is taken out now because the proxy is deleted below without a
        // wait. No command may carry the proxy itself, or the reader could find it gone.
        Write<const void*>(proxy->GetApiSkinner());
        EndCommand(kGfxCmd_DeleteGpuSkinner);
    }
    else
        m_RealDevice->DeleteGpuSkinner(proxy->GetApiSkinner());
    KAVIO_DELETE(proxy, kMemGfxDevice);
}

void GfxDeviceClient::RunGpuSkinner(GpuSkinner* skinner, bool lastThisFrame)
{
    ThreadedGpuSkinner* proxy = static_cast<ThreadedGpuSkinner*>(skinner);
    if (!proxy)
        return;
    ThreadedVBO* destination = static_cast<ThreadedVBO*>(proxy->GetDestVBO());
    if (!m_Threaded)
    {
        // The proxy's destination is a ThreadedVBO, while the API skinner has to write to the real
        // buffer under it. It is set before each run, so a change on the proxy takes effect at the
        // next one.
        proxy->GetApiSkinner()->SetDestVBO(destination ? destination->GetRealVBO() : nullptr);
        return m_RealDevice->RunGpuSkinner(proxy->GetApiSkinner(), lastThisFrame);
    }
    WriteCommand(kGfxCmd_RunGpuSkinner);
    Write<const void*>(proxy->GetApiSkinner());
    // The handle box goes into the stream and not the real buffer, which may not exist yet when
    // this is written. A missing destination is sent as null.
    Write<const void*>(destination ? destination->GetHandleBox() : nullptr);
    const uint8_t flag = lastThisFrame;
    // A run of one byte, without the padding to 4 that Write would add, so the reader has to take
    // it as a byte run too.
    WriteBytes(&flag, 1);
    EndCommand(kGfxCmd_RunGpuSkinner);
}

void GfxDeviceClient::SetGpuSkinnerSource(GpuSkinner* skinner, const void* vertices, const void* weights, bool dirty)
{
    ThreadedGpuSkinner* proxy = static_cast<ThreadedGpuSkinner*>(skinner);
    if (!proxy)
        return;
    if (!m_Threaded)
        return m_RealDevice->SetGpuSkinnerSource(proxy->GetApiSkinner(), vertices, weights, dirty);
    WriteCommand(kGfxCmd_SetGpuSkinnerSource);
    Write<const void*>(proxy->GetApiSkinner());
    // Both arrays go as addresses without a copy, which is what makes the wait at the end
    // necessary. They must not change until then.
    Write<const void*>(vertices);
    Write<const void*>(weights);
    const uint8_t flag = dirty;
    WriteBytes(&flag, 1);
    EndCommand(kGfxCmd_SetGpuSkinnerSource);
    // The render thread reads the caller's data after this call returns.
    WaitOnCPUFence(InsertCPUFence());
}

void GfxDeviceClient::SetGpuSkinnerBones(GpuSkinner* skinner, int boneCount, const Matrix4x4f* poses)
{
    ThreadedGpuSkinner* proxy = static_cast<ThreadedGpuSkinner*>(skinner);
    if (!proxy)
        return;
    if (!m_Threaded)
        return m_RealDevice->SetGpuSkinnerBones(proxy->GetApiSkinner(), boneCount, poses);
    // A negative count would turn into a huge size when it is converted to size_t below.
    boneCount = std::max(boneCount, 0);
    WriteCommand(kGfxCmd_SetGpuSkinnerBones);
    Write<const void*>(proxy->GetApiSkinner());
    Write<int32_t>(boneCount);
    // The poses are copied into the stream, so the caller may change its array as soon as this
    // returns. With no bones, or no space to write to, the copy is skipped and poses is not read.
    if (uint8_t* at = WriteInPlace(size_t(boneCount) * sizeof(Matrix4x4f)); at && boneCount)
        std::memcpy(at, poses, size_t(boneCount) * sizeof(Matrix4x4f));
    EndCommand(kGfxCmd_SetGpuSkinnerBones);
}
