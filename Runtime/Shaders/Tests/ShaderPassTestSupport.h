#pragma once

// Shared pieces of the pass runtime's tests: a fixture with a logging device
// of a chosen kind (capabilities set by the test in gGraphicsCaps), the test
// programs' constructor, the programs' access to the property sheets
// (InstallSheetPropertyAccess) and the shader runtime's globals; building a
// parsed form from text; a texture of the test's own.

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/Tests/GfxTestSupport.h"
#include "Runtime/GfxDevice/Tests/LoggingGfxDevice.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Textures/Texture.h"

struct ParsedShaderDeleter
{
    void operator()(ParsedShader* shader) const { KAVIO_DELETE(shader, kMemShader); }
};
typedef std::unique_ptr<ParsedShader, ParsedShaderDeleter> ParsedShaderPtr;

struct PropertySheetDeleter
{
    void operator()(PropertySheet* sheet) const { sheet->Release(); }
};
typedef std::unique_ptr<PropertySheet, PropertySheetDeleter> PropertySheetPtr;
inline PropertySheetPtr MakeSheet()
{
    return PropertySheetPtr(KAVIO_NEW(PropertySheet, kMemShader));
}

class ShaderPassTest : public GfxTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A logging device of the kind becomes the device; the capability record
    // starts from its defaults (fixed function, no blend extras).
    LoggingGfxDevice& MakeLoggingDevice(GfxDeviceRenderer kind);
    void MakeNullDevice();
    // Parses and builds for the current device's kind; errors land in
    // m_Errors.
    ParsedShaderPtr Build(const std::string& text);
    ParsedShaderPtr Build(const std::string& text, int renderer);
    // The log since the last ClearLog, and the plain log text.
    std::vector<std::string> Log() const { return m_Device ? m_Device->GetLog() : std::vector<std::string>(); }
    static std::string PlainLog() { return GfxLog::Plain(); }

    LoggingGfxDevice* m_Device = nullptr;
    ShaderErrors m_Errors;
};

// A texture of a chosen dimension and size.
class PassTestTexture : public Texture
{
public:
    PassTestTexture(int dimension, int width, int height)
        : Texture(kMemTexture, kCreateObjectDefault), m_Dimension(dimension), m_Width(width), m_Height(height)
    {
    }
    int GetDimension() const override { return m_Dimension; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }

private:
    int m_Dimension;
    int m_Width;
    int m_Height;
};

// Lines as one text, for readable failures.
std::string JoinLines(const std::vector<std::string>& lines);
// The lines that contain the text.
int CountLines(const std::vector<std::string>& lines, const std::string& text);
