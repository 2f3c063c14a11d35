// Compute shaders and compute buffers through the recording client, with
// and without the render thread: what a kernel's creation, a dispatch and a
// buffer's life send to the API device, which command of the stream carried
// each step, and which constant buffers stay dirty after a dispatch.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/Tests/ShaderObjectsTestSupport.h"

// Everything here is this file's own: named apart from the other test files
// of the binary, which may be compiled with it in one batch.
namespace compute_shader_client_tests
{

namespace
{
GfxDevice* MakeApiDevice(int renderer, bool)
{
    return KAVIO_NEW(LoggingGfxDevice, kMemGfxDevice, GfxDeviceRenderer(renderer));
}

ComputeShaderResource Resource(const char* name, int bindPoint)
{
    ComputeShaderResource resource;
    resource.name = ShaderPropertyName(name);
    resource.bindPoint = bindPoint;
    return resource;
}

ComputeShaderCB ConstantBuffer(const char* name, int byteSize, const char* param, int offset)
{
    ComputeShaderCB cb;
    cb.name = ShaderPropertyName(name);
    cb.byteSize = byteSize;
    ComputeShaderParam p;
    p.name = ShaderPropertyName(param);
    p.offset = offset;
    cb.params.push_back(p);
    return cb;
}

class ComputeShaderClientTest : public ShaderObjectTest, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        ShaderObjectTest::SetUp();
        gGraphicsCaps = GraphicsCaps();
        gGraphicsCaps.hasComputeShaders = true;
        SetRealGfxDeviceFactoryForTests(&MakeApiDevice);
        InstallGfxDeviceClient();
        m_Client = static_cast<GfxDeviceClient*>(
            CreateGfxDeviceClient(kGfxRendererOpenGL, GetParam() ? kGfxCreateThreaded : 0));
        SetGfxDevice(m_Client);
    }
    void TearDown() override
    {
        ComputeBuffer::ReleaseAll();
        m_Client->WaitForGpu();
        SetGfxDevice(nullptr);
        KAVIO_DELETE(m_Client, kMemGfxDevice);
        SetGfxDeviceClientFactory(nullptr);
        SetRealGfxDeviceFactoryForTests(nullptr);
        SetGfxThreadingMode(kGfxThreadingModeDirect);
        gGraphicsCaps = GraphicsCaps();
        ShaderObjectTest::TearDown();
    }
    LoggingGfxDevice& Api() { return *static_cast<LoggingGfxDevice*>(m_Client->GetRealDevice()); }
    bool Threaded() const { return GetParam(); }
    // The API device's lines since the last clear, everything sent having
    // arrived (the waits themselves left out).
    std::vector<std::string> ApiLog()
    {
        m_Client->WaitForGpu();
        std::vector<std::string> lines;
        for (const std::string& line : Api().GetLog())
            if (line.find("WaitForGpu") == std::string::npos)
                lines.push_back(line);
        Api().ClearLog();
        return lines;
    }
    // The id of the stream's last command the render thread executed: an
    // unknown command makes it report the one before.
    int LastCommand()
    {
        GfxLog::Lines().clear();
        m_Client->WriteCommand(GfxCommandId(10002));
        m_Client->WaitForGpu();
        for (const std::string& line : GfxLog::Lines())
        {
            int unknown = 0, last = 0;
            const size_t at = line.find("Gfx command not handled: ");
            if (at != std::string::npos &&
                std::sscanf(line.c_str() + at, "Gfx command not handled: %d (Last command: %d)", &unknown, &last) == 2)
                return last;
        }
        return -1;
    }
    // On the render thread, the step's last command was the given one.
    void ExpectLastCommand(int id, const char* why = "")
    {
        if (Threaded())
        {
            EXPECT_EQ(LastCommand(), id) << why;
        }
    }
    static int Count(const std::vector<std::string>& lines, const std::string& text)
    {
        int n = 0;
        for (const std::string& line : lines)
            n += line.find(text) != std::string::npos;
        return n;
    }
    static std::string Find(const std::vector<std::string>& lines, const std::string& text)
    {
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos)
                return line;
        return "";
    }

    // Three 16-byte constant buffers A, B and C; kernel "CSMain" uses A at
    // bind point 0 and C at 1, a texture at 3, built-in sampler 2 at 1, an
    // input buffer at 0 and an output at 2.
    ComputeShader* MakeShader()
    {
        ComputeShader* shader = Make<ComputeShader>();
        ComputeShaderKernel kernel;
        kernel.name = ShaderPropertyName("CSMain");
        kernel.code.push_back(0x44);
        kernel.code.push_back(0x58);
        kernel.cbs = {Resource("A", 0), Resource("C", 1)};
        kernel.textures = {Resource("_Source", 3)};
        ComputeShaderBuiltinSampler sampler;
        sampler.sampler = 2;
        sampler.bindPoint = 1;
        kernel.builtinSamplers = {sampler};
        kernel.inBuffers = {Resource("_Input", 0)};
        kernel.outBuffers = {Resource("_Output", 2)};
        shader->GetKernels().push_back(kernel);
        shader->GetConstantBuffers() = {ConstantBuffer("A", 16, "_Last", 12), ConstantBuffer("B", 16, "_B", 0),
                                        ConstantBuffer("C", 16, "_C", 0)};
        shader->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
        return shader;
    }

    GfxDeviceClient* m_Client = nullptr;
};
} // namespace

TEST_P(ComputeShaderClientTest, AKernelsDeviceObjectsAreMadeAndReleasedInTheirOrder)
{
    ComputeShader* shader = MakeShader();
    ASSERT_TRUE(shader->IsAccepted());
    ExpectLastCommand(10146, "the constant buffers come after the kernels");
    std::vector<std::string> log = ApiLog();
    ASSERT_EQ(Count(log, "CreateComputeShader"), 1);
    EXPECT_NE(Find(log, "CreateComputeShader").find("size=2"), std::string::npos);
    EXPECT_EQ(Count(log, "CreateComputeConstantBuffers 3"), 1);

    Object::DestroyLocked(shader);
    ExpectLastCommand(10147);
    log = ApiLog();
    EXPECT_EQ(Count(log, "DestroyComputeShader"), 1);
    EXPECT_EQ(Count(log, "DestroyComputeConstantBuffers 3"), 1);
}

TEST_P(ComputeShaderClientTest, ADispatchSendsTheDirtyBuffersAndCleansOnlyThoseTheKernelBinds)
{
    ComputeShader* shader = MakeShader();
    ApiLog();
    // A float at offset 12 of a 16-byte buffer fits and dirties A; a
    // vector there would pass the end and writes nothing.
    const float value = 3.0f;
    const float vector[4] = {9, 9, 9, 9};
    shader->SetValueParam(ShaderPropertyName("_Last"), 4, &value);
    EXPECT_EQ(shader->GetDirtyMask(), 1u);
    shader->SetValueParam(ShaderPropertyName("_Last"), 16, vector);
    float stored[4] = {};
    std::memcpy(stored, shader->GetConstantBufferData(), 16);
    EXPECT_EQ(stored[3], 3.0f);
    EXPECT_EQ(stored[0], 0.0f);
    shader->SetValueParam(ShaderPropertyName("_B"), 4, &value);
    shader->SetValueParam(ShaderPropertyName("_C"), 4, &value);
    EXPECT_EQ(shader->GetDirtyMask(), 7u);

    ComputeBuffer input(4, 4, 0);
    const int kernel = shader->FindKernel(ShaderPropertyName("CSMain"));
    ASSERT_EQ(kernel, 0);
    EXPECT_EQ(shader->FindKernel(ShaderPropertyName("Other")), -1);
    shader->SetTexture(kernel, ShaderPropertyName("_Source"), TextureID(7));
    shader->SetBuffer(kernel, ShaderPropertyName("_Input"), input.GetBufferID());
    ApiLog();

    shader->Dispatch(kernel, 2, 3, 4);
    ExpectLastCommand(10152);
    const std::vector<std::string> log = ApiLog();
    ASSERT_EQ(log.size(), 3u) << "fill, bind, dispatch";
    EXPECT_NE(log[0].find("FillComputeConstantBuffers dirty=00000007"), std::string::npos) << log[0];
    EXPECT_NE(log[0].find("16@0 bind 0]"), std::string::npos) << log[0];
    EXPECT_NE(log[0].find("16@16 bind -1]"), std::string::npos) << log[0];
    EXPECT_NE(log[0].find("16@32 bind 1]"), std::string::npos) << log[0];
    const std::string bind = "BindComputeResources textures 7@3 | samplers 00020001 | in " +
                             std::to_string(input.GetBufferID()) + "@0 | out 0/0@00000002";
    EXPECT_NE(log[1].find(bind), std::string::npos) << log[1];
    EXPECT_NE(log[2].find("DispatchComputeShader"), std::string::npos);
    EXPECT_NE(log[2].find(" 2 3 4"), std::string::npos) << log[2];
    // A and C went with the kernel; B, which it does not bind, stays dirty.
    EXPECT_EQ(shader->GetDirtyMask(), 2u);

    // An index past the kernels dispatches nothing.
    shader->Dispatch(1, 1, 1, 1);
    EXPECT_TRUE(ApiLog().empty());
    Object::DestroyLocked(shader);
}

TEST_P(ComputeShaderClientTest, ABuffersDataGoesInWholeElementsAndItsIdIsReleased)
{
    ComputeBuffer buffer(4, 4, 0);
    const uint32_t id = buffer.GetBufferID();
    ASSERT_NE(id, 0u);
    ExpectLastCommand(10148);
    EXPECT_EQ(Count(ApiLog(), "CreateComputeBuffer " + std::to_string(id) + " 4 4 0"), 1);

    const uint8_t data[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    buffer.SetData(data, sizeof(data));
    EXPECT_EQ(Count(ApiLog(), "SetComputeBufferData " + std::to_string(id) + " size=8"), 1);

    // A buffer of plain flags has no count to copy.
    ComputeBuffer target(4, 4, 0);
    ApiLog();
    ComputeBuffer::CopyCount(&buffer, &target, 0);
    EXPECT_TRUE(ApiLog().empty());

    buffer.Release();
    EXPECT_EQ(buffer.GetBufferID(), 0u);
    ExpectLastCommand(10149);
    EXPECT_EQ(Count(ApiLog(), "DestroyComputeBuffer " + std::to_string(id)), 1);
    buffer.SetData(data, sizeof(data));
    EXPECT_TRUE(ApiLog().empty()) << "a released buffer sends nothing";
}

INSTANTIATE_TEST_SUITE_P(Client, ComputeShaderClientTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Threaded") : std::string("Direct");
                         });

} // namespace compute_shader_client_tests
