/*
 * Sets up and takes down the process-wide state that the pass tests share: the program factory,
 * the sheet access, the shader globals and the current device. A test makes a device first and
 * builds afterwards, because the text is built for the current device's renderer. Two helpers join
 * log lines and count those containing a text.
 */
#include "Runtime/Shaders/Tests/ShaderPassTestSupport.h"

#include <cstdio>

#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/SheetPropertyAccess.h"

void ShaderPassTest::SetUp()
{
    GfxTest::SetUp();
    LoggingGfxDevice::InstallProgramFactory(true);
    InstallSheetPropertyAccess();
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
    // The pointer is borrowed; the device itself was handed to SetGfxDevice.
    m_Device = nullptr;
    GfxTest::TearDown();
}

LoggingGfxDevice& ShaderPassTest::MakeLoggingDevice(GfxDeviceRenderer kind)
{
    DestroyGfxDevice();
    // Capabilities start over with each device, so a test sets them after this call.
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
    // Counts lines, not occurrences: a line holding the text twice adds one.
    return n;
}
