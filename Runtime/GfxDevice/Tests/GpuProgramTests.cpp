// Program creation by prefix and the value buffer of a parameter set.

#include <cstring>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/LoggingGfxDevice.h"

namespace
{
// Names by a local table, values by name whatever the sheet.
class TableAccess : public GpuProgramPropertyAccess
{
public:
    std::map<std::string, int> ids;
    std::map<int, std::vector<float>> values;

    // A name gets the next free number when it is first seen and the same number on later calls,
    // so a parameter and the test value stored for it meet on one id.
    int ResolveName(const char* name) override
    {
        auto found = ids.find(name);
        if (found != ids.end())
            return found->second;
        // The size is read before the insertion, so the first name gets 1 and the second 2; 0 is
        // not handed out. Entries are not removed here, so a number is not reused.
        const int id = int(ids.size()) + 1;
        ids[name] = id;
        return id;
    }
    const float* LookupFloat(const PropertySheet* props, int name, int& source) override
    {
        return Find(props, name, source, 1);
    }
    const float* LookupVector(const PropertySheet* props, int name, int& source) override
    {
        return Find(props, name, source, 4);
    }
    const float* LookupMatrix(const PropertySheet* props, int name, int wanted, int& count, int& source) override
    {
        const float* value = Find(props, name, source, 16);
        // The count test comes first because values[name] would insert an empty vector for an
        // unknown id, and later lookups would then find that entry. With 24 floats stored and 24
        // wanted, the count is 24.
        count = std::min(wanted, int(values.count(name) ? values[name].size() : 16));
        return value;
    }

private:
    // The returned pointer aims into the vector held in values, so it is good only while that
    // entry is unchanged. An id without an entry goes to the base class, and source is then left
    // to it.
    const float* Find(const PropertySheet* props, int name, int& source, int)
    {
        auto found = values.find(name);
        if (found == values.end())
            return GpuProgramPropertyAccess::LookupVector(props, name, source);
        source = kGpuPropertySourceSheet;
        return found->second.data();
    }
};

struct ProgramTest : ::testing::Test
{
    void SetUp() override
    {
        LoggingGfxDevice::InstallProgramFactory(true);
        SetGpuProgramPropertyAccess(&access);
    }
    void TearDown() override
    {
        // The registered pointer is to a member of this fixture, so it has to be withdrawn before
        // the fixture is destroyed.
        SetGpuProgramPropertyAccess(nullptr);
        LoggingGfxDevice::InstallProgramFactory(false);
    }
    TableAccess access;
};

float FloatAt(const uint8_t* buffer, size_t offset)
{
    float value;
    // Copying the bytes avoids reading through a cast pointer, which would need a suitably aligned
    // address and break the aliasing rules.
    std::memcpy(&value, buffer + offset, sizeof value);
    return value;
}
int IntAt(const uint8_t* buffer, size_t offset)
{
    int value;
    std::memcpy(&value, buffer + offset, sizeof value);
    return value;
}
} // namespace

TEST_F(ProgramTest, ThePrefixChoosesTheProgramAndTheDevice)
{
    LoggingGfxDevice d3d9(kGfxRendererD3D9);
    LoggingGfxDevice gl(kGfxRendererOpenGL);
    const char* d3d9Texts[] = {"vs_1_1", "vs_3_0", "ps_2_0"};
    for (const char* text : d3d9Texts)
    {
        CreateGpuProgramOutput output;
        GpuProgram* program = d3d9.CreateGpuProgram(text, output);
        EXPECT_NE(program, nullptr) << text;
        d3d9.DeleteGpuProgram(program);
        // A fresh output keeps this attempt apart from the successful one. A known prefix on the
        // wrong kind of device gives null and no error list, whereas an unknown text does fill
        // one.
        CreateGpuProgramOutput none;
        EXPECT_EQ(gl.CreateGpuProgram(text, none), nullptr) << text;
        EXPECT_EQ(none.GetErrors(), nullptr);
    }
    CreateGpuProgramOutput glsl;
    GpuProgram* program = gl.CreateGpuProgram("!!GLSL\nvector 0 _Color 4", glsl);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->GetKind(), kGpuProgramCombined);
    // The constructor sees the text after the prefix.
    EXPECT_EQ(static_cast<GpuProgramGL*>(program)->GetSource(), "\nvector 0 _Color 4");
    gl.DeleteGpuProgram(program);

    // The answer follows the global record at the time of the call: at level 1 the level_9_1 text
    // passes and gs_4_0 is refused, at level 3 the two change places.
    gGraphicsCaps.d3d11.featureLevel = 1;
    EXPECT_TRUE(IsGpuProgramSupportedForRenderer(kGfxRendererD3D11, "vs_4_0_level_9_1"));
    EXPECT_FALSE(IsGpuProgramSupportedForRenderer(kGfxRendererD3D11, "gs_4_0"));
    gGraphicsCaps.d3d11.featureLevel = 3;
    EXPECT_FALSE(IsGpuProgramSupportedForRenderer(kGfxRendererD3D11, "vs_4_0_level_9_1"));
    EXPECT_TRUE(IsGpuProgramSupportedForRenderer(kGfxRendererD3D11, "gs_4_0"));
    EXPECT_TRUE(IsGpuProgramSupportedForRenderer(kGfxRendererNull, "ps_360"));
    EXPECT_FALSE(IsGpuProgramSupportedForRenderer(kGfxRendererD3D9, "ps_360"));
}

TEST_F(ProgramTest, UnknownTextsReportWhy)
{
    LoggingGfxDevice device(kGfxRendererD3D9);
    ::testing::internal::CaptureStdout();
    CreateGpuProgramOutput empty, unknown, foreign, errors, ati;
    EXPECT_EQ(device.CreateGpuProgram("", empty), nullptr);
    EXPECT_EQ(device.CreateGpuProgram("hello world program", unknown), nullptr);
    EXPECT_EQ(device.CreateGpuProgram("sce_vp_rsx data", foreign), nullptr);
    EXPECT_EQ(device.CreateGpuProgram("xx !!error yy", errors), nullptr);
    EXPECT_EQ(device.CreateGpuProgram("!!ATIfs1.0", ati), nullptr);
    ASSERT_NE(empty.GetErrors(), nullptr);
    EXPECT_EQ((*empty.GetErrors())[0].message, "Empty program string");
    ASSERT_NE(unknown.GetErrors(), nullptr);
    // The message quotes the first ten characters, "hello worl", and then adds " ...".
    EXPECT_EQ((*unknown.GetErrors())[0].message, "Unrecognized program string: hello worl ...");
    EXPECT_EQ(foreign.GetErrors(), nullptr);
    EXPECT_EQ(errors.GetErrors(), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Shader had programs with errors, disabling subshader\n"
              "@TODO: found ATIfs1.0 shader; those are not supported anymore\n");
}

TEST_F(ProgramTest, ValuesArePackedInFixedSlots)
{
    GpuProgramParameters params;
    params.AddVectorParam(0, 0, 1, "_Scale", -1, nullptr);
    params.AddVectorParam(1, 0, 4, "_Color", -1, nullptr);
    params.AddMatrixParam(2, "_Bones", 6, 4, -1, nullptr);
    params.AddBufferParam(3, "_Buffer", nullptr);
    params.AddTextureParam(4, 0, "_MainTex", kTexDim2D, nullptr);
    // A vector takes 16 bytes whatever its dimension, a matrix 4 bytes of count plus 16 floats
    // (68), a texture 16 bytes plus a 16-float matrix (80), a buffer 4. The slots therefore start
    // at 0, 16, 32, 100 and 180, and end at 184.
    EXPECT_EQ(params.GetValuesSize(), 16 + 16 + 68 + 80 + 4);

    // This relies on the Add calls having resolved the names through access. A name not yet in ids
    // would be inserted here with id 0, and the three values would overwrite each other.
    access.values[access.ids["_Scale"]] = {2.5f};
    access.values[access.ids["_Color"]] = {1, 2, 3, 4};
    // A six-row matrix asks for 24 floats; its slot keeps 16.
    std::vector<float> bones(24);
    for (int i = 0; i < 24; ++i)
        bones[size_t(i)] = float(i + 1);
    access.values[access.ids["_Bones"]] = bones;

    // The 16 extra bytes and the 0xAB fill show both a write past the end and a padding byte that
    // was left unwritten.
    std::vector<uint8_t> buffer(size_t(params.GetValuesSize()) + 16, 0xAB);
    uint8_t* end = params.PrepareValues(nullptr, buffer.data(), buffer.data(), nullptr, nullptr);
    ASSERT_EQ(end - buffer.data(), params.GetValuesSize());
    // Value parameters in id order (_Scale, _Color, _Bones), then textures,
    // then buffers.
    const int scaleAt = 0, colorAt = 16, bonesAt = 32, textureAt = 100, bufferAt = 180;
    EXPECT_EQ(FloatAt(buffer.data(), scaleAt), 2.5f);
    EXPECT_EQ(FloatAt(buffer.data(), scaleAt + 4), 0.0f);
    EXPECT_EQ(FloatAt(buffer.data(), colorAt + 12), 4.0f);
    // The stored count is 16, not the 24 floats offered. As bones[i] is i + 1, the last float
    // kept, at index 15, reads 16.
    EXPECT_EQ(IntAt(buffer.data(), bonesAt), 16);
    EXPECT_EQ(FloatAt(buffer.data(), bonesAt + 4), 1.0f);
    EXPECT_EQ(FloatAt(buffer.data(), bonesAt + 4 + 15 * 4), 16.0f);
    // The null binding: no texture, 2D, identity matrix.
    EXPECT_EQ(IntAt(buffer.data(), textureAt + 12), kTexDim2D | 0x100);
    EXPECT_EQ(FloatAt(buffer.data(), textureAt + 16), 1.0f);
    EXPECT_EQ(IntAt(buffer.data(), bufferAt), 0);
    // Nothing past the buffer.
    EXPECT_EQ(buffer[size_t(params.GetValuesSize())], 0xAB);
}
