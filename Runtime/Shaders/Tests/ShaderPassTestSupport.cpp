#include "Runtime/Shaders/Tests/ShaderPassTestSupport.h"

#include <cstdio>
#include <cstring>

#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/TexEnv.h"
#include "Runtime/Shaders/PropertyLookup.h"

namespace
{
class TestPropertyAccess final : public GpuProgramPropertyAccess
{
public:
    int ResolveName(const char* name) override { return name ? ShaderPropertyName(name).m_ID : -1; }
    const float* LookupFloat(const PropertySheet* props, int name, int& source) override
    {
        return ::LookupFloat(props, ShaderPropertyName(name), &source);
    }
    const float* LookupVector(const PropertySheet* props, int name, int& source) override
    {
        return &::LookupVector(props, ShaderPropertyName(name), &source)->x;
    }
    const float* LookupMatrix(const PropertySheet* props, int name, int wanted, int& count, int& source) override
    {
        return ::LookupMatrix(props, ShaderPropertyName(name), wanted, &count, &source);
    }
    const int* LookupBuffer(const PropertySheet* props, int name, int& source) override
    {
        m_Buffer = ::LookupBuffer(props, ShaderPropertyName(name), &source);
        return reinterpret_cast<const int*>(&m_Buffer);
    }
    const TexEnv* LookupTexEnv(const PropertySheet* props, int name, int dimension, int& source) override
    {
        return ::LookupTexEnv(props, ShaderPropertyName(name), dimension, &source);
    }
    void PrepareBinding(const TexEnv* texEnv, int unit, int matrixName, const PropertySheet* props,
                        uint8_t* outBinding) override
    {
        if (!texEnv)
            return GpuProgramPropertyAccess::PrepareBinding(texEnv, unit, matrixName, props, outBinding);
        TextureBinding binding;
        texEnv->PrepareBinding(unit, matrixName, props, binding);
        std::memcpy(outBinding, &binding, sizeof(binding));
    }

private:
    uint32_t m_Buffer = 0;
};
TestPropertyAccess s_Access;
} // namespace

void InstallTestPropertyAccess()
{
    SetGpuProgramPropertyAccess(&s_Access);
}

void ShaderPassTest::SetUp()
{
    GfxTest::SetUp();
    LoggingGfxDevice::InstallProgramFactory(true);
    InstallTestPropertyAccess();
    InitializeShaderPropertyGlobals();
}

void ShaderPassTest::TearDown()
{
    // While the log file is open the standard output goes to it, failure
    // messages included: show them.
    const std::string plain = GfxLog::Plain();
    if (HasFailure())
        std::fprintf(stdout, "--- the log of the failed test ---\n%s---\n", plain.c_str());
    CleanupShaderPropertyGlobals();
    SetGpuProgramPropertyAccess(nullptr);
    LoggingGfxDevice::InstallProgramFactory(false);
    m_Device = nullptr;
    GfxTest::TearDown();
}

LoggingGfxDevice& ShaderPassTest::MakeLoggingDevice(GfxDeviceRenderer kind)
{
    DestroyGfxDevice();
    gGraphicsCaps = GraphicsCaps();
    m_Device = KAVIO_NEW(LoggingGfxDevice, kMemGfxDevice, kind);
    SetGfxDevice(m_Device);
    return *m_Device;
}

void ShaderPassTest::MakeNullDevice()
{
    DestroyGfxDevice();
    gGraphicsCaps = GraphicsCaps();
    m_Device = nullptr;
    SetGfxDevice(CreateNullGfxDevice());
}

ParsedShaderPtr ShaderPassTest::Build(const std::string& text)
{
    return Build(text, IsGfxDevice() ? int(GetGfxDevice().GetRenderer()) : int(kGfxRendererNull));
}

ParsedShaderPtr ShaderPassTest::Build(const std::string& text, int renderer)
{
    std::unique_ptr<ShaderParseResult> tree;
    ParsedShader* parsed =
        ParsedShader::CreateFromText(text.data(), text.size(), nullptr, false, tree, m_Errors, renderer, nullptr);
    return ParsedShaderPtr(parsed);
}

std::string JoinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

int CountLines(const std::vector<std::string>& lines, const std::string& text)
{
    int n = 0;
    for (const std::string& line : lines)
        n += line.find(text) != std::string::npos;
    return n;
}
