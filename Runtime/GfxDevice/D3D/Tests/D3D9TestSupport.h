#pragma once

// The Direct3D 9 device on the layer's model: a fixture that installs the
// model, creates the device through its creator, and reads the journal the
// calls left.

#include "PlatformLayers/Direct3D/Tests/D3D9Model.h"
#include "Runtime/GfxDevice/D3D/D3D9Context.h"
#include "Runtime/GfxDevice/D3D/GfxDeviceD3D9.h"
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

    D3D9Model model;
    GfxDeviceD3D9* device = nullptr;
};
