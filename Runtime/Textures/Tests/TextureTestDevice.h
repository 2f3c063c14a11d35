/*
 * Tests run real texture code against a device that keeps a list of what it was asked to do. The
 * fixture resets the engine, starts memory and classes, installs the device and then listens to
 * the log; textures made through it reach the device by its virtual calls. Each recorded call
 * becomes one record in a shared list, in order of arrival, which a test filters by operation
 * name. A second fixture repeats that start and then swaps in a device that logs calls as text.
 */
#pragma once

// The texture tests' device and fixture: the null device recording the
// texture calls it receives (with a copy of the uploaded bytes), the class
// start-up of the loading layer with the texture classes, the graphics caps
// a test chooses, and the log listened to.

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Objects/ClassStartup.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/Tests/LoggingGfxDevice.h"
#include "Runtime/Serialize/Loading/LoadingClassStartup.h"
#include "Runtime/Textures/Images/Image.h"
#include "Runtime/Textures/Tests/TextureTestLog.h"
#include "Runtime/Textures/Texture.h"

// One flat record serves every operation. Fields an operation does not fill keep their zero, so a
// zero can mean "not passed" as well as a real value.
struct TextureCall
{
    std::string op; // "params", "upload2d", "uploadcube", "delete", "release"
    int id = 0;
    int dimension = 0;
    int width = 0, height = 0, format = 0, mipCount = 0;
    uint32_t flags = 0;
    int skipLevels = 0, usage = 0, colorSpace = 0;
    // A "readback" record has no fields of its own for the source position: x is kept in filter
    // and y in wrap.
    int filter = 0, wrap = 0, aniso = 0;
    bool hasMips = false;
    // Both are byte counts; the edge length of a cube face goes into width and height instead.
    int size = 0, faceSize = 0;
    std::vector<uint8_t> data;
};

class RecordingTextureDevice : public NullGfxDevice
{
public:
    // Grows for the whole test, as nothing here empties it. A test that wants only later calls has
    // to clear it or count from a known size.
    std::vector<TextureCall> calls;
    // What ReadbackImage writes: this colour into the rectangle, its red
    // channel raised by the row's index within the rectangle.
    ColorRGBA32 readbackColor = ColorRGBA32(10, 20, 30, 40);

    void SetRendererForTests(GfxDeviceRenderer renderer) { m_Renderer = renderer; }
    void SetInsideFrameForTests(bool inside) { m_InsideFrame = inside; }

    void SetTextureParams(TextureID texture, int dimension, int filter, int wrap, int anisoLevel, bool hasMipMap,
                          int colorSpace) override
    {
        TextureCall call;
        call.op = "params";
        call.id = texture.m_ID;
        call.dimension = dimension;
        call.filter = filter;
        call.wrap = wrap;
        call.aniso = anisoLevel;
        call.hasMips = hasMipMap;
        call.colorSpace = colorSpace;
        calls.push_back(call);
    }
    void UploadTexture2D(TextureID texture, int dimension, const uint8_t* srcData, int srcSize, int width, int height,
                         int format, int mipCount, uint32_t uploadFlags, int skipMipLevels, int usageMode,
                         int colorSpace) override
    {
        TextureCall call;
        call.op = "upload2d";
        call.id = texture.m_ID;
        call.dimension = dimension;
        call.width = width;
        call.height = height;
        call.format = format;
        call.mipCount = mipCount;
        call.flags = uploadFlags;
        call.skipLevels = skipMipLevels;
        call.usage = usageMode;
        call.colorSpace = colorSpace;
        call.size = srcSize;
        // The bytes are copied because the texture may drop its data right after the upload; tests
        // can still inspect them then. srcData must hold at least srcSize bytes.
        call.data.assign(srcData, srcData + srcSize);
        calls.push_back(call);
    }
    void UploadTextureCube(TextureID texture, const uint8_t* srcData, int srcSize, int faceDataSize, int faceSize,
                           int format, int mipCount, uint32_t uploadFlags, int colorSpace) override
    {
        TextureCall call;
        call.op = "uploadcube";
        call.id = texture.m_ID;
        call.size = srcSize;
        call.faceSize = faceDataSize;
        call.width = call.height = faceSize;
        call.format = format;
        call.mipCount = mipCount;
        call.flags = uploadFlags;
        call.colorSpace = colorSpace;
        call.data.assign(srcData, srcData + srcSize);
        calls.push_back(call);
    }
    // Deleting and releasing an ID are recorded under separate names, so a test can check that
    // both happened and in which order.
    void DeleteTexture(TextureID texture) override
    {
        TextureCall call;
        call.op = "delete";
        call.id = texture.m_ID;
        calls.push_back(call);
    }
    void ReleaseTextureID(TextureID texture) override
    {
        TextureCall call;
        call.op = "release";
        call.id = texture.m_ID;
        calls.push_back(call);
    }
    bool ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY) override
    {
        TextureCall call;
        call.op = "readback";
        call.width = width;
        call.height = height;
        call.filter = x;
        call.wrap = y;
        calls.push_back(call);
        // A 1 x 1 RGBA32 image is blitted texel by texel so that the image code converts to the
        // target's format: (10, 20, 30, 40) lands in ARGB32 as bytes 40, 10, 20, 30.
        Image pixel(1, 1, kTexFormatRGBA32);
        for (int row = 0; row < height; ++row)
        {
            ColorRGBA32 color = readbackColor;
            // Makes rows distinguishable, so a flipped result shows. The value wraps past 255,
            // which with red 10 happens from row 246 on.
            color.r = uint8_t(color.r + row);
            std::memcpy(pixel.GetImageData(), &color, 4);
            for (int column = 0; column < width; ++column)
                image.ClipImage(destX + column, destY + row, 1, 1).BlitImage(pixel);
        }
        // Reading back succeeds whatever is asked, and the rectangle is not checked here: the
        // caller has to clip it to the image first.
        return true;
    }

    // Returns copies in the order received. The result may be empty, so check its size before
    // taking an element, and store it before keeping a reference into it.
    std::vector<TextureCall> Calls(const std::string& op) const
    {
        std::vector<TextureCall> found;
        for (const TextureCall& call : calls)
            if (call.op == op)
                found.push_back(call);
        return found;
    }
};

class TextureObjectTest : public ::testing::Test
{
protected:
    // The order matters: memory must be running before the device is allocated, and the classes
    // registered before Make can produce a texture. A fixture that overrides this calls it first.
    void SetUp() override
    {
        ResetEngineStateForTests();
        InitializeMemory();
        struct Startup : LoadingClassStartup
        {
            void RegisterClassOwners() override
            {
                // The loading layer's own classes are registered first and the texture classes
                // added to them.
                LoadingClassStartup::RegisterClassOwners();
                RegisterTextureClasses();
            }
        } startup;
        RunClassStartup(startup);
        m_Device = KAVIO_NEW(RecordingTextureDevice, kMemGfxDevice);
        SetGfxDevice(m_Device);
        m_Log.Listen();
    }
    void TearDown() override { ResetEngineStateForTests(); }

    template <class T>
    T* Make()
    {
        // Produces the object by class ID and casts without a check, so T must be a class the
        // start-up registered under that ID.
        return static_cast<T*>(Object::Produce(T::kClassID, 0, kMemTexture, kCreateObjectDefault));
    }
    RecordingTextureDevice& Device() { return *m_Device; }

    RecordingTextureDevice* m_Device = nullptr;
    TextureTestLog m_Log;
};

// The same start on the logging device that stands for the API devices
// (a Direct3D 9 one unless the test says otherwise), for checks on the exact
// calls.
template <GfxDeviceRenderer kRenderer = kGfxRendererD3D9>
class LoggingDeviceTextureTestBase : public TextureObjectTest
{
protected:
    void SetUp() override
    {
        TextureObjectTest::SetUp();
        // The base start has already installed a recording device; it is destroyed and its pointer
        // cleared, so Device() must not be used in tests on this fixture.
        KAVIO_DELETE(m_Device, kMemGfxDevice);
        m_Device = nullptr;
        m_Logging = KAVIO_NEW(LoggingGfxDevice, kMemGfxDevice, kRenderer);
        SetGfxDevice(m_Logging);
    }
    // Reading also empties the log, so each call returns only what the device received since the
    // one before.
    std::vector<std::string> TakeLog()
    {
        std::vector<std::string> log = m_Logging->GetLog();
        m_Logging->ClearLog();
        return log;
    }
    LoggingGfxDevice* m_Logging = nullptr;
};
