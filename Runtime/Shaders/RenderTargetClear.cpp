/*
 * Uses the device's own clear where that is possible and otherwise fills the viewport with one
 * quad. The quad path gives up before it touches device state if its shader is unusable; after
 * that it saves the wireframe mode and the matrices, draws, and puts both back. The applied shader
 * pass is not restored.
 */
#include "Runtime/Shaders/RenderTargetClear.h"

#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPass.h"

namespace
{
// One pass for each combination of the three clear flags.
const int kClearShaderPassCount = 8;
} // namespace

void ClearRenderTarget(int clearFlags, const float color[4], float depth, int stencil)
{
    GfxDevice& device = GetGfxDevice();
    int viewport[4];
    device.GetViewport(viewport);
    // On a 1920 by 1080 target, a viewport of 0, 0, 960, 1080 is not full, so it needs
    // hasNonFullscreenClear to avoid the quad.
    const bool fullTarget = viewport[0] == 0 && viewport[1] == 0 && viewport[2] == device.GetRenderTargetWidth() &&
                            viewport[3] == device.GetRenderTargetHeight();
    if (GetGraphicsCaps().hasNonFullscreenClear || fullTarget)
    {
        device.Clear(clearFlags, color, depth, stencil);
        return;
    }

    Shader* shader = Shader::GetClearShader();
    ParsedShader* parsed = shader ? shader->GetParsedForm() : nullptr;
    if (!parsed || parsed->GetSubShaderCount() == 0)
        return;
    SubShader& active = parsed->GetActiveSubShader();
    if (active.GetPassArraySize() != kClearShaderPassCount)
        return;
    // The mask keeps the index within 0 to 7, which the pass count check above has made valid.
    // Flags 5 (colour and stencil) pick pass 5.
    active.GetPass(clearFlags & 7)->ApplyPass(0, nullptr, shader);

    const bool wireframe = device.GetWireframe();
    // In wireframe mode only the quad's edges would be drawn.
    device.SetWireframe(false);
    DeviceMatrices saved;
    SaveDeviceMatrices(saved);
    LoadUnitOrthoMatrix(-1.0f, 100.0f);

    device.ImmediateBegin(kPrimitiveQuads);
    device.ImmediateColor(color[0], color[1], color[2], color[3]);
    device.ImmediateVertex(0.0f, 0.0f, -100.0f);
    device.ImmediateVertex(0.0f, 1.0f, -100.0f);
    device.ImmediateVertex(1.0f, 1.0f, -100.0f);
    device.ImmediateVertex(1.0f, 0.0f, -100.0f);
    device.ImmediateEnd();

    device.SetWireframe(wireframe);
    RestoreDeviceMatrices(saved);
}
