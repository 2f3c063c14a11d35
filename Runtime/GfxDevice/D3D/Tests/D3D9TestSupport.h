#pragma once

// The Direct3D 9 device on the layer's model: a fixture that installs the
// model, creates the device through its creator, and reads the journal the
// calls left.

#include "PlatformLayers/Direct3D/Tests/D3D9Model.h"
#include "Runtime/GfxDevice/D3D/D3D9Context.h"
#include "Runtime/GfxDevice/D3D/GfxDeviceD3D9.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/GfxTestSupport.h"

class D3D9DeviceTest : public GfxTest
{
protected:
    void SetUp() override
    {
        GfxTest::SetUp();
        gGraphicsCaps = GraphicsCaps();
        SetD3DAdapter(0);
    }
    void TearDown() override
    {
        if (device)
            KAVIO_DELETE(device, kMemGfxDevice);
        device = nullptr;
        CleanupD3D();
        model.Uninstall();
        gGraphicsCaps = GraphicsCaps();
        GfxTest::TearDown();
    }
    // Creates the device on the model and drops the creation's calls.
    void Create()
    {
        model.Install();
        device = static_cast<GfxDeviceD3D9*>(CreateGfxDeviceD3D9());
        ASSERT_NE(device, nullptr);
        model.Take();
    }
    std::vector<D3DCall> Take() { return model.Take(); }
    // The journal's calls of the given kinds, the journal emptied.
    std::vector<D3DCall> TakeOnly(std::initializer_list<D3DCallKind> kinds)
    {
        std::vector<D3DCall> kept;
        for (D3DCall& call : model.Take())
            for (D3DCallKind kind : kinds)
                if (call.kind == kind)
                {
                    kept.push_back(std::move(call));
                    break;
                }
        return kept;
    }
    // Binds a vertex and a pixel program (either may be null) the way the
    // render thread does, with empty value buffers unless given.
    void BindPrograms(GpuProgram* vertex, const GpuProgramParameters* vertexParams, GpuProgram* pixel,
                      const GpuProgramParameters* pixelParams, const uint8_t* vertexValues = nullptr,
                      const uint8_t* pixelValues = nullptr)
    {
        static const uint8_t kNoValues[16] = {};
        GpuProgram* programs[kShaderTypeCount] = {};
        const GpuProgramParameters* params[kShaderTypeCount] = {};
        const uint8_t* buffers[kShaderTypeCount] = {};
        programs[kShaderVertex] = vertex;
        params[kShaderVertex] = vertexParams;
        buffers[kShaderVertex] = vertexValues ? vertexValues : kNoValues;
        programs[kShaderFragment] = pixel;
        params[kShaderFragment] = pixelParams;
        buffers[kShaderFragment] = pixelValues ? pixelValues : kNoValues;
        device->SetShadersOnRenderThread(programs, params, buffers);
    }

    D3D9Model model;
    GfxDeviceD3D9* device = nullptr;
};
