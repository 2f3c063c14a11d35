/*
 * Declares a device whose commands are mostly empty inline bodies and whose queries return
 * constants, so engine code can run its normal path without a GPU. Setters and getters are not
 * connected: a matrix, viewport or flag passed to a setter does not come back from the matching
 * getter. What does have an effect is small: the frame flag, the vertex buffers, program deletion
 * and the handles written back to the caller. A buffer from CreateVBO goes back through DeleteVBO,
 * while the dynamic buffer belongs to the device.
 */
#pragma once

// The device that draws nothing: batch mode and renderer kind 4. It accepts
// every operation, keeps what callers read back (frame state, statistics,
// vertex data in system memory) and answers every query with a fixed,
// harmless value. Main thread only; never behind a client or render thread.

#include "Runtime/GfxDevice/GfxDevice.h"

class NullGfxDevice : public GfxDevice
{
public:
    NullGfxDevice();
    ~NullGfxDevice() override;

    // Nothing to forget, as none of the state setters below stores anything.
    void InvalidateState() override {}
    void Clear(int, const float*, float, int) override {}
    void SetProjectionFlipped(bool) override {}

    // The four calls return shared constants whatever state is asked for; the caller owns nothing,
    // and equal pointers do not mean equal requests.
    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;

    void SetBlendState(const DeviceBlendState*, float) override {}
    void SetRasterState(const DeviceRasterState*) override {}
    void SetDepthState(const DeviceDepthState*) override {}
    void SetStencilState(const DeviceStencilState*, int) override {}
    void SetSRGBWrite(bool) override {}
    bool GetSRGBWrite() override { return false; }
    void SetRevertBackfacing(bool) override {}
    void SetWireframe(bool) override {}
    bool GetWireframe() const override { return false; }

    void SetWorldMatrix(const float*) override {}
    void SetViewMatrix(const float*) override {}
    void SetProjectionMatrix(const Matrix4x4f&) override {}
    // Sixteen zeros, not an identity, so the result cannot be inverted.
    void GetModelViewMatrix(float outMatrix[16]) const override { std::memset(outMatrix, 0, 16 * sizeof(float)); }
    // These pointers stay valid for the process. PushDeviceMatrices therefore saves the same fixed
    // matrices each time, and the sets made by PopDeviceMatrices are dropped.
    const float* GetWorldMatrix() const override;
    const float* GetViewMatrix() const override;
    const float* GetProjectionMatrix() const override;
    const float* GetApiProjectionMatrix() const override;
    void SetNormalizationAndFlip(int, bool) override {}
    void SetFFLighting(bool, bool, int) override {}
    void SetMaterial(const float*, const float*, const float*, const float*, float) override {}
    void SetColor(const float*) override {}
    void SetViewport(int, int, int, int) override {}
    // Answers 0, 0, 1, 1 whatever SetViewport was given; the last two are not zero, so a caller
    // may divide by them.
    void GetViewport(int outRect[4]) const override { FillUnitRect(outRect); }
    void SetScissorRect(int, int, int, int) override {}
    void DisableScissor() override {}
    bool IsScissorEnabled() const override { return false; }
    void GetScissorRect(int outRect[4]) const override { FillUnitRect(outRect); }

    TextureCombinersHandle CreateTextureCombiners(int, const ShaderLabTexEnv*, const PropertySheet*, bool,
                                                  bool) override
    {
        // The device's own address serves as a token that tests as set. Nothing is allocated for
        // it, so DeleteTextureCombiners only clears the caller's handle and must not free what it
        // points at.
        return TextureCombinersHandle(this); // non-null, whatever the stages
    }
    void DeleteTextureCombiners(TextureCombinersHandle& combiners) override { combiners = TextureCombinersHandle(); }
    void SetTextureCombiners(TextureCombinersHandle, const PropertySheet*) override {}
    void SetTexture(int, int, int, TextureID, int, float) override {}
    void SetTextureParams(TextureID, int, int, int, int, bool, int) override {}
    void SetTextureTransform(int, int, int, bool, const float*) override {}
    void SetTextureName(TextureID, const char*) override {}

    void SetShadersMainThread(GpuProgramVariant* const*, const PropertySheet*) override {}
    bool HasShaderBound(int) const override { return false; }
    // Here the call has a real effect: the program goes to DeleteGpuProgram, so the caller must
    // not use the pointer afterwards.
    void ForgetGpuProgram(GpuProgram* program) override { DeleteGpuProgram(program); } // nothing is bound
    void RegisterConstantBuffer(int, int) override {}
    void DisableLights(int) override {}
    void SetLight(int, const GfxVertexLight&) override {}
    void SetAmbient(const float*) override {}
    void EnableFog(const GfxFogParams&) override {}
    void DisableFog() override {}

    VBO* CreateVBO() override;
    void DeleteVBO(VBO* vbo) override;
    DynamicVBO& GetDynamicVBO() override;

    // Null tells the caller that there is no skinner, so the result has to be tested before use.
    GpuSkinner* CreateGpuSkinner() override { return nullptr; }

    // Every request answers the process-wide screen colour / depth record.
    RenderSurfaceHandle CreateColorSurface(TextureID, int, int, int, int, int, int, uint32_t) override;
    RenderSurfaceHandle CreateDepthSurface(TextureID, int, int, int, int, int, uint32_t) override;
    // The surface records are shared by the handles given out and belong to the process, so
    // destroying one must not touch them.
    void DestroySurface(RenderSurfaceHandle&) override {} // the caller's handle stays
    void SetRenderTargets(int, RenderSurfaceHandle*, RenderSurfaceHandle, int, int) override {}
    void ResolveMSAASurface(RenderSurfaceHandle, RenderSurfaceHandle) override {}
    void DiscardContents(RenderSurfaceHandle&) override {}
    void ResolveDepthToTexture(RenderSurfaceHandle, RenderSurfaceHandle) override {}
    // An empty handle, even though the constructor registers screen surfaces; a caller that saves
    // the bound surface does not get the screen record.
    RenderSurfaceHandle GetBoundColorSurface(int) const override { return RenderSurfaceHandle(); }
    RenderSurfaceHandle GetBoundDepthSurface() const override { return RenderSurfaceHandle(); }
    void SetSurfaceFlags(RenderSurfaceHandle, uint32_t, uint32_t) override {}

    void UploadTexture2D(TextureID, int, const uint8_t*, int, int, int, int, int, uint32_t, int, int, int) override {}
    void UploadTextureSubData2D(TextureID, const uint8_t*, int, int, int, int, int, int, int, int) override {}
    void UploadTextureCube(TextureID, const uint8_t*, int, int, int, int, int, uint32_t, int) override {}
    void UploadTexture3D(TextureID, const uint8_t*, int, int, int, int, int, int, uint32_t) override {}
    void DeleteTexture(TextureID) override {}

    bool ShouldPresentAtFrameEnd() const override { return false; }
    // A flag, not a counter: after two BeginFrame calls one EndFrame already leaves the frame.
    void BeginFrame() override { m_InsideFrame = true; }
    void EndFrame() override { m_InsideFrame = false; }
    void Present() override {}
    bool IsValidState() override { return true; }
    void WaitForGpu() override {}
    // Every fence is 0 and WaitOnCPUFence returns at once, as there is never GPU work to wait for.
    uint32_t InsertCPUFence() override { return 0; }
    uint32_t GetNextCPUFence() override { return 0; }
    void WaitOnCPUFence(uint32_t) override {}
    void AcquireContextOwnership() override {}
    void ReleaseContextOwnership() override {}

    void ImmediateVertex(float, float, float) override {}
    void ImmediateNormal(float, float, float) override {}
    void ImmediateColor(float, float, float, float) override {}
    void ImmediateTexCoordAll(float, float, float) override {}
    void ImmediateTexCoord(int, float, float, float) override {}
    void ImmediateBegin(int) override {}
    void ImmediateEnd() override {}

    // Succeed and write no pixel: batch mode's screenshots keep the image's
    // initial (black) pixels.
    bool CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba32) override;
    bool ReadbackImage(ImageReference&, int, int, int, int, int, int) override { return true; }
    void GrabIntoRenderTexture(RenderSurfaceHandle, RenderSurfaceHandle, int, int, int, int) override {}
    void PrepareForDraw(bool) override {}
    bool IsTexCoordSet0Routed() const override { return false; }
    bool IsUnitOnTexCoordSet0(int) const override { return false; }
    bool IsTexCoordSet1Routed() const override { return false; }
    bool IsUnitOnTexCoordSet1(int) const override { return false; }

    // Zero, unlike the 1 by 1 viewport, and unaffected by SetRenderTargetSize; a caller that
    // divides by the target size has to test it first.
    int GetRenderTargetWidth() const override { return 0; }
    int GetRenderTargetHeight() const override { return 0; }
    void SetRenderTargetSize(int, int) override {}
    void SetWindowSize(int, int) override {}

private:
    // Only named here; its body is in the source file, so code that creates or deletes it has to
    // live there too.
    class NullDynamicVBO;
    static void FillUnitRect(int outRect[4])
    {
        outRect[0] = 0;
        outRect[1] = 0;
        outRect[2] = 1;
        outRect[3] = 1;
    }

    // Owned. Null until the first GetDynamicVBO, then deleted by the destructor.
    NullDynamicVBO* m_DynamicVBO = nullptr;
};

// Fills the capability record with the null values, prints the null
// device's lines and makes the device; null when allocation fails.
GfxDevice* CreateNullGfxDevice();
