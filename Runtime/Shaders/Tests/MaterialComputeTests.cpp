// Materials, the render-target clear and compute shaders over the logging
// device: colours saved in gamma and held in the active colour space,
// owners' instance copies, the clear as one device clear or as the clear
// shader's quad, and compute buffers and kernels with the refusals of data
// the fixed arrays cannot hold.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/ColorSpace.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Interfaces/MaterialInterface.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/RenderTargetClear.h"
#include "Runtime/Shaders/Tests/ShaderObjectsTestSupport.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
const char kColorShader[] = R"(Shader "Tests/Colour" {
Properties {
    _Color ("Color", Color) = (1, 1, 1, 1)
    _Shininess ("Shininess", Float) = 0.5
}
SubShader { Pass { Color [_Color] } }
})";

// Tests set capability flags or the colour space, call the code, then read what reached the device
// from its log. The logging device is made after the base set-up.
class MaterialComputeTest : public ShaderObjectTest
{
protected:
    void SetUp() override
    {
        ShaderObjectTest::SetUp();
        MakeLoggingDevice(kGfxRendererOpenGL);
    }
    void TearDown() override
    {
        // The linear-space test sets this to 1; setting it to -1 after each test keeps that from
        // reaching the next one.
        SetPlayerSettingsColorSpace(-1);
        ComputeBuffer::ReleaseAll();
        ShaderObjectTest::TearDown();
    }
    // Counts the log lines that hold the text, not its occurrences: a line with it twice adds one.
    // The match is a plain substring, so callers end a number with a space, as in "Clear 3 ", to
    // keep out a longer number such as 30.
    int Count(const std::string& text) const
    {
        int n = 0;
        for (const std::string& line : m_Device->GetLog())
            n += line.find(text) != std::string::npos;
        return n;
    }
};

// Linear-space conversion of 0.5, by the sRGB formula.
const float kHalfInLinear = float(std::pow((0.5 + 0.055) / 1.055, 2.4));
} // namespace

TEST_F(MaterialComputeTest, InLinearSpaceAColourIsSavedInGammaAndHeldLinear)
{
    // The capability is switched on before linear space is asked for. The assert below ends the
    // test if linear did not become active, since the values after it would mean nothing in gamma.
    gGraphicsCaps.hasSRGBReadWrite = true;
    SetPlayerSettingsColorSpace(1);
    ASSERT_EQ(GetActiveColorSpace(), 1);
    Material* material = Material::CreateWithShaderText(kColorShader, 0);
    ASSERT_NE(material, nullptr);
    const ShaderPropertyName color("_Color");
    // The saved maps hold the id once the shader's defaults were merged in.
    material->GetWritableSavedProperties().m_Colors[color] = ColorRGBA(1, 1, 1, 1);
    material->SetColor(color, ColorRGBA(0.5f, 0.5f, 0.5f, 1));
    // The saved map keeps the 0.5 that was set, while the property sheet checked next holds the
    // converted value.
    EXPECT_FLOAT_EQ(material->GetSavedProperties().m_Colors.at(color).r, 0.5f);
    const Vector4f* held = material->GetProperties()->GetVector(color);
    ASSERT_NE(held, nullptr);
    // Checked once against a readable number and once against the formula: (0.555 / 1.055) to the
    // power 2.4 is about 0.21404.
    EXPECT_NEAR(held->x, 0.214f, 0.001f);
    EXPECT_NEAR(held->x, kHalfInLinear, 1e-5f);
    EXPECT_FLOAT_EQ(held->w, 1.0f);
    // Read back in gamma.
    EXPECT_NEAR(material->GetColor(color).r, 0.5f, 1e-4f);
    EXPECT_TRUE(material->IsStale());
}

TEST_F(MaterialComputeTest, AnOwnersCopyIsNamedAsAnInstanceAndMadeOnce)
{
    Material* material = Material::CreateWithShaderText(kColorShader, 0);
    material->SetName("Crate");
    material->SetFloat(ShaderPropertyName("_Shininess"), 0.75f);
    material->EnableKeyword("TESTS_ON");
    // The owner's own contents play no part in the checks, so a second, empty material serves.
    Material* owner = Make<Material>();
    Material* copy = Material::CreateInstanceCopy(material, owner);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, material);
    EXPECT_STREQ(copy->GetName(), "Crate (Instance)");
    EXPECT_EQ(copy->GetShader(), material->GetShader());
    EXPECT_FLOAT_EQ(copy->GetFloat(ShaderPropertyName("_Shininess")), 0.75f);
    EXPECT_EQ(copy->GetShaderKeywords(), std::vector<std::string>{"TESTS_ON"});
    // The copy starts with no cached passes of its own.
    EXPECT_TRUE(copy->GetPassCache().empty());
    // The owner's copy is answered as it is.
    EXPECT_EQ(Material::CreateInstanceCopy(copy, owner), copy);
    // Renderers ask through the materials' owner interface, which the shader
    // classes install: the same copy rule, and an object that is no material
    // comes back as it is.
    Material* viaOwner = static_cast<Material*>(GetMaterialInterface().CreateInstanceCopy(material, *owner, false));
    ASSERT_NE(viaOwner, nullptr);
    EXPECT_NE(viaOwner, material);
    EXPECT_STREQ(viaOwner->GetName(), "Crate (Instance)");
    // Asking again with the copy and the same owner returns the same pointer, so repeated requests
    // do not pile up copies or "(Instance)" suffixes.
    EXPECT_EQ(GetMaterialInterface().CreateInstanceCopy(viaOwner, *owner, false), viaOwner);
    // The shader is the object that is no material here.
    EXPECT_EQ(GetMaterialInterface().CreateInstanceCopy(material->GetShader(), *owner, false), material->GetShader());
}

// A render texture set as a global shader texture: the global sheet's entry
// names it, and a transform set on the entry before is reset.
TEST_F(MaterialComputeTest, ARenderTextureBecomesAGlobalTextureWithItsTransformReset)
{
    RenderTexture* rt = Make<RenderTexture>();
    rt->Reset();
    const ShaderPropertyName id("_GrabTexture");
    PropertySheet& global = GetGlobalProperties();
    // The entry is given a scale of (2, 3) and an offset of (0.5, 0.25) first, so that the 1 and 0
    // expected below can only come from the reset.
    global.SetTexture(id, nullptr);
    global.SetTextureScale(id, 2.0f, 3.0f);
    global.SetTextureOffset(id, 0.5f, 0.25f);
    rt->SetGlobalShaderProperty("_GrabTexture");
    const TexEnv* environment = global.GetTexEnv(id);
    ASSERT_NE(environment, nullptr);
    EXPECT_EQ(environment->m_Texture, rt);
    EXPECT_EQ(environment->m_TextureID.m_ID, rt->GetTextureID().m_ID);
    EXPECT_FLOAT_EQ(environment->m_ScaleX, 1.0f);
    EXPECT_FLOAT_EQ(environment->m_ScaleY, 1.0f);
    EXPECT_FLOAT_EQ(environment->m_Matrix.Get(0, 3), 0.0f);
    // The global sheet outlives the test, so its entry must not go on naming this test's render
    // texture.
    global.SetTexture(id, nullptr);
}

TEST_F(MaterialComputeTest, TheClearIsOneDeviceClearOverTheWholeTargetElseTheClearShadersQuad)
{
    const float color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    gGraphicsCaps.hasNonFullscreenClear = false;
    m_Device->SetViewport(0, 0, 640, 480);
    // Emptied after the viewport is set, so the counts below cover the clear alone.
    m_Device->ClearLog();
    ClearRenderTarget(kGfxClearColor | kGfxClearDepth, color, 1.0f, 0);
    // 3 is the colour and depth flags together, as the device logs them.
    EXPECT_EQ(Count("Clear 3 "), 1);
    EXPECT_EQ(Count("ImmediateBegin"), 0);

    // Part of the target, a device that cannot clear part of one: the quad,
    // with the pass of the flags (3: colour and depth written).
    m_Device->SetViewport(10, 20, 100, 50);
    m_Device->ClearLog();
    ClearRenderTarget(kGfxClearColor | kGfxClearDepth, color, 1.0f, 0);
    EXPECT_EQ(Count("Clear 3 "), 0);
    // The log gives the primitive kind as a number, so the expected text is built from the enum
    // value.
    EXPECT_EQ(Count("ImmediateBegin " + std::to_string(int(kPrimitiveQuads))), 1);
    EXPECT_EQ(Count("ImmediateVertex"), 4);
    // The quad is drawn with the clear shader, which is looked up among the built-in resources.
    // The count is a lower bound, not an exact number of lookups.
    EXPECT_GE(m_Builtins.finds, 1);

    // A device that can: one clear whatever the viewport.
    gGraphicsCaps.hasNonFullscreenClear = true;
    m_Device->ClearLog();
    ClearRenderTarget(kGfxClearStencil, color, 1.0f, 0);
    // The stencil flag alone is logged as 4. The viewport is still the 100 by 50 part, so the
    // capability flag is what brings the device clear back.
    EXPECT_EQ(Count("Clear 4 "), 1);
    EXPECT_EQ(Count("ImmediateBegin"), 0);
}

TEST_F(MaterialComputeTest, ComputeBufferDataGoesInWholeElements)
{
    ComputeBuffer buffer(4, 4, 0);
    ASSERT_NE(buffer.GetBufferID(), 0u);
    EXPECT_EQ(Count("CreateComputeBuffer"), 1);
    const uint8_t bytes[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    m_Device->ClearLog();
    // This buffer holds 2 * 4 = 8 bytes, so the 10 bytes offered are cut at its end.
    ComputeBuffer big(2, 4, 0);
    big.SetData(bytes, sizeof(bytes));
    EXPECT_EQ(Count("SetComputeBufferData " + std::to_string(big.GetBufferID()) + " size=8 "), 1);
    // This buffer holds 16 bytes, so all 10 would fit. They make two whole elements of 4 bytes,
    // and the last two bytes are left out, which gives 8 again.
    buffer.SetData(bytes, sizeof(bytes));
    EXPECT_EQ(Count("SetComputeBufferData " + std::to_string(buffer.GetBufferID()) + " size=8 "), 1);
    // Neither an empty size nor a null pointer reaches the device: the count stays at the two
    // uploads above.
    buffer.SetData(bytes, 0);
    buffer.SetData(nullptr, 4);
    EXPECT_EQ(Count("SetComputeBufferData"), 2);
    buffer.Release();
    // Release sets the id to 0, and data set afterwards is dropped without a device call.
    EXPECT_EQ(buffer.GetBufferID(), 0u);
    buffer.SetData(bytes, 4);
    EXPECT_EQ(Count("SetComputeBufferData"), 2);
}

TEST_F(MaterialComputeTest, ComputeShadersRefuseWhatTheFixedArraysCannotHold)
{
    gGraphicsCaps.hasComputeShaders = true;
    ComputeShader* shader = Make<ComputeShader>();
    ComputeShaderKernel kernel;
    kernel.name = ShaderPropertyName("CSMain");
    kernel.code.push_back(0x44);
    // Seventeen input buffers are one more than a kernel may bind.
    for (int i = 0; i < 17; ++i)
    {
        ComputeShaderResource resource;
        resource.name = ShaderPropertyName(("_Buffer" + std::to_string(i)).c_str());
        resource.bindPoint = i;
        kernel.inBuffers.push_back(resource);
    }
    shader->GetKernels().push_back(kernel);
    // The limits are checked when the shader awakes, not when the kernel is added to the list.
    shader->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
    EXPECT_FALSE(shader->IsAccepted());
    EXPECT_TRUE(shader->GetKernelStates().empty());
    EXPECT_EQ(Count("CreateComputeShader"), 0);
    EXPECT_TRUE(shader->GetKernels().empty()) << "refused as a whole";

    // Sixteen fit; a parameter at a negative offset writes nothing.
    kernel.inBuffers.resize(16);
    ComputeShaderResource globals;
    globals.name = ShaderPropertyName("Globals");
    globals.bindPoint = 2;
    kernel.cbs.push_back(globals);
    // The refusal emptied the shader's own list. The local kernel kept its data, so it can be
    // added again with 16 buffers and a constant buffer that shares its name with the one
    // described below.
    shader->GetKernels().push_back(kernel);
    ComputeShaderCB cb;
    cb.name = ShaderPropertyName("Globals");
    cb.byteSize = 16;
    ComputeShaderParam param;
    param.name = ShaderPropertyName("_Before");
    param.offset = -4;
    cb.params.push_back(param);
    // push_back stored a copy, so reusing param leaves the first entry at offset -4.
    param.name = ShaderPropertyName("_Inside");
    param.offset = 4;
    cb.params.push_back(param);
    shader->GetConstantBuffers().push_back(cb);
    shader->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
    ASSERT_TRUE(shader->IsAccepted());
    EXPECT_EQ(Count("CreateComputeShader"), 1);
    const float value = 2.0f;
    shader->SetValueParam(ShaderPropertyName("_Before"), 4, &value);
    // Bit 0 of the mask stands for constant buffer 0. It stays clear because the write at -4 was
    // dropped, and is set by the write at 4, which covers bytes 4 to 7 of the 16.
    EXPECT_EQ(shader->GetDirtyMask() & 1u, 0u);
    shader->SetValueParam(ShaderPropertyName("_Inside"), 4, &value);
    EXPECT_EQ(shader->GetDirtyMask() & 1u, 1u);
    float stored = 0;
    // The value's place is the start of buffer 0 within the shared data block plus the parameter's
    // offset of 4.
    std::memcpy(&stored, shader->GetConstantBufferData() + shader->GetConstantBufferOffset(0) + 4, 4);
    EXPECT_FLOAT_EQ(stored, 2.0f);
    // Four bytes at offset 14 would pass the end of the 16.
    param.offset = 14;
    shader->GetConstantBuffers()[0].params[1].offset = 14;
    shader->SetValueParam(ShaderPropertyName("_Inside"), 4, &value);

    m_Device->ClearLog();
    shader->Dispatch(shader->FindKernel(ShaderPropertyName("CSMain")), 2, 3, 4);
    // Buffer 0 is still dirty from the write to _Inside, so the dispatch uploads it, once.
    EXPECT_EQ(Count("FillComputeConstantBuffers"), 1);
    EXPECT_EQ(Count("DispatchComputeShader"), 1);
    // The buffers the kernel binds are clean after it ran.
    EXPECT_EQ(shader->GetDirtyMask(), 0u);
    m_Device->ClearLog();
    // With no buffer dirty the kernel still runs.
    shader->Dispatch(0, 1, 1, 1);
    EXPECT_EQ(Count("DispatchComputeShader"), 1);
}

TEST_F(MaterialComputeTest, WithoutComputeADispatchSaysThePlatformCannot)
{
    gGraphicsCaps.hasComputeShaders = false;
    ComputeShader* shader = Make<ComputeShader>();
    ComputeShaderKernel kernel;
    kernel.name = ShaderPropertyName("CSMain");
    shader->GetKernels().push_back(kernel);
    shader->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
    // Starts a new log after the load, so the message found below comes from the dispatch.
    RestartLog();
    shader->Dispatch(0, 1, 1, 1);
    EXPECT_NE(PlainLog().find("Platform does not support compute shaders"), std::string::npos);
    // The message takes the place of the device call; it does not come on top of it.
    EXPECT_EQ(Count("DispatchComputeShader"), 0);
}

namespace
{
// Stored bytes typed field by field, in either byte order.
class StoredBytes
{
public:
    explicit StoredBytes(bool bigEndian) : m_Big(bigEndian) {}
    // Writes the highest byte first for big-endian and the lowest first otherwise: 2450 (0x0992)
    // becomes 00 00 09 92 or 92 09 00 00. The unsigned copy keeps the shifts free of sign bits.
    StoredBytes& Int(int32_t value)
    {
        uint32_t v = uint32_t(value);
        for (int i = 0; i < 4; ++i)
            bytes.push_back(UInt8(m_Big ? v >> (24 - 8 * i) : v >> (8 * i)));
        return *this;
    }
    // The float's bits go through Int, so they are ordered as one 4-byte value: 0.5 (0x3F000000)
    // becomes 3F 00 00 00 or 00 00 00 3F.
    StoredBytes& Float(float value)
    {
        int32_t v;
        std::memcpy(&v, &value, 4);
        return Int(v);
    }
    // Length, bytes, zeros to a multiple of 4.
    StoredBytes& Text(const std::string& text)
    {
        // The length leaves out the zeros added below: "CSMain" stores 6, then 6 bytes and 2
        // zeros, 12 bytes in all.
        Int(int32_t(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
        // Pads the size of the whole buffer, not of this text, so the two agree only when the
        // buffer was aligned before the call.
        while (bytes.size() % 4)
            bytes.push_back(0);
        return *this;
    }
    // Unlike Text, this adds no padding; the caller follows with Align where the stored layout has
    // it.
    StoredBytes& Bytes(const std::vector<UInt8>& raw)
    {
        Int(int32_t(raw.size()));
        bytes.insert(bytes.end(), raw.begin(), raw.end());
        return *this;
    }
    StoredBytes& Align()
    {
        while (bytes.size() % 4)
            bytes.push_back(0);
        return *this;
    }
    // Public so that a test can append a single byte, as for a stored bool.
    std::vector<UInt8> bytes;

private:
    bool m_Big;
};

// Reads the object from the start of the bytes and returns how many were used. Callers compare
// that with the full size, so a field that is missing, extra or of the wrong width shows even when
// the values look right. Swapping is paired with big-endian bytes, which fits a little-endian
// host.
template <bool kSwap, class T>
size_t ReadStored(const std::vector<UInt8>& bytes, T& object)
{
    MemoryStreamReader provider(bytes);
    StreamedBinaryRead<kSwap> reader(kSwap ? UInt32(kTransferSwapEndian) : 0u);
    reader.Init(provider, 0, bytes.size());
    reader.Transfer(object, "Base");
    return reader.End();
}

template <bool kSwap>
void CheckStoredMaterial(Material& material)
{
    // The bytes carry no field names, so the order of these calls is the layout itself and must
    // follow the order in which the material transfers its fields.
    StoredBytes b(kSwap);
    b.Text("Stored");
    b.Int(0).Int(0);                         // m_Shader: none
    b.Int(2).Text("TESTS_A").Text("TESTS_B"); // m_ShaderKeywords
    b.Int(2450);                             // m_CustomRenderQueue
    // One entry: the name, a null texture reference of two ints, the scale (2, 3) and the offset
    // (0.5, 0.25).
    b.Int(1).Text("_MainTex").Int(0).Int(0).Float(2).Float(3).Float(0.5f).Float(0.25f); // m_TexEnvs
    // The same name is stored twice on purpose: the map must end up with one entry.
    b.Int(2).Text("_Glossiness").Float(0.25f).Text("_Glossiness").Float(0.75f);         // m_Floats
    b.Int(1).Text("_Color").Float(0.5f).Float(0.25f).Float(1).Float(0.125f);            // m_Colors
    ASSERT_EQ(ReadStored<kSwap>(b.bytes, material), b.bytes.size());
    EXPECT_STREQ(material.GetName(), "Stored");
    EXPECT_EQ(material.GetShaderKeywords(), (std::vector<std::string>{"TESTS_A", "TESTS_B"}));
    EXPECT_EQ(material.GetCustomRenderQueue(), 2450);
    const KavioPropertySheet& saved = material.GetSavedProperties();
    ASSERT_EQ(saved.m_TexEnvs.size(), 1u);
    const KavioTexEnv& tex = saved.m_TexEnvs.at(ShaderPropertyName("_MainTex"));
    EXPECT_EQ(tex.m_Scale, Vector2f(2, 3));
    EXPECT_EQ(tex.m_Offset, Vector2f(0.5f, 0.25f));
    ASSERT_EQ(saved.m_Floats.size(), 1u);
    EXPECT_FLOAT_EQ(saved.m_Floats.at(ShaderPropertyName("_Glossiness")), 0.25f) << "the first value stays";
    const ColorRGBA& color = saved.m_Colors.at(ShaderPropertyName("_Color"));
    EXPECT_FLOAT_EQ(color.g, 0.25f);
    EXPECT_FLOAT_EQ(color.a, 0.125f);
}

template <bool kSwap>
void CheckStoredComputeShader(ComputeShader& shader)
{
    StoredBytes b(kSwap);
    b.Text("Blur");
    b.Int(1).Text("CSMain");                       // kernels: name
    b.Int(1).Text("Params").Int(0);                // cbs
    b.Int(1).Text("_Source").Int(3);               // textures
    b.Int(1).Int(2).Int(1);                        // builtinSamplers: sampler, bindPoint
    b.Int(0);                                      // inBuffers
    b.Int(1).Text("_Result").Int(4);               // outBuffers
    // The length and three bytes take 7, so Align adds one zero before the next count.
    b.Bytes({0xDE, 0xAD, 0xBE}).Align();           // code
    b.Int(1).Text("Params").Int(32);               // constantBuffers: name, byteSize
    // The second of the five ints is the offset, checked below as 16.
    b.Int(1).Text("_Radius").Int(0).Int(16).Int(0).Int(1).Int(1); // params
    ASSERT_EQ(ReadStored<kSwap>(b.bytes, shader), b.bytes.size());
    ASSERT_EQ(shader.GetKernels().size(), 1u);
    const ComputeShaderKernel& kernel = shader.GetKernels()[0];
    EXPECT_EQ(kernel.name, ShaderPropertyName("CSMain"));
    ASSERT_EQ(kernel.textures.size(), 1u);
    EXPECT_EQ(kernel.textures[0].bindPoint, 3);
    ASSERT_EQ(kernel.builtinSamplers.size(), 1u);
    EXPECT_EQ(kernel.builtinSamplers[0].sampler, 2);
    EXPECT_EQ(kernel.outBuffers[0].bindPoint, 4);
    ASSERT_EQ(kernel.code.size(), 3u);
    EXPECT_EQ(kernel.code[2], 0xBE);
    ASSERT_EQ(shader.GetConstantBuffers().size(), 1u);
    EXPECT_EQ(shader.GetConstantBuffers()[0].byteSize, 32);
    EXPECT_EQ(shader.GetConstantBuffers()[0].params[0].offset, 16);
    EXPECT_EQ(shader.GetConstantBuffers()[0].params[0].colCount, 1);
}
} // namespace

TEST_F(MaterialComputeTest, MaterialsAndComputeShadersReadFromTypedBytesInBothOrders)
{
    // Each call gets a new object, so values read in one byte order cannot pass for those of the
    // other.
    CheckStoredMaterial<false>(*Make<Material>());
    CheckStoredMaterial<true>(*Make<Material>());
    CheckStoredComputeShader<false>(*Make<ComputeShader>());
    CheckStoredComputeShader<true>(*Make<ComputeShader>());
}

namespace
{
template <bool kSwap>
void CheckStoredShaderAndMapper(Shader& shader, ScriptMapper& mapper)
{
    StoredBytes b(kSwap);
    const std::string text = "Shader \"Tests/Stored\" { SubShader { Pass { } } }";
    b.Text("Stored").Text(text).Text("Assets/Stored.shader"); // m_Name, m_Script, m_PathName
    b.Int(1).Int(0).Int(0);                                   // m_Dependencies: one null reference
    // A bool is stored as one byte; Align then fills up to the next multiple of 4.
    b.bytes.push_back(1);                                     // m_ShaderIsBaked
    b.Align();
    ASSERT_EQ(ReadStored<kSwap>(b.bytes, shader), b.bytes.size());
    EXPECT_EQ(shader.GetScript(), text);
    EXPECT_TRUE(shader.IsBaked());
    // A null reference still counts as an entry; it is not dropped on reading.
    EXPECT_EQ(shader.GetDependencies().shaders.size(), 1u);

    StoredBytes m(kSwap);
    // The pair's key is a null reference of two ints, followed by the name.
    m.Int(1).Int(0).Int(0).Text("Tests/Mapped"); // m_Shaders.m_ObjectToName: one pair
    ASSERT_EQ(ReadStored<kSwap>(m.bytes, mapper), m.bytes.size());
    ASSERT_EQ(mapper.GetShaders().m_ObjectToName.size(), 1u);
    EXPECT_EQ(mapper.GetShaders().m_ObjectToName.begin()->second, "Tests/Mapped");
}
} // namespace

TEST_F(MaterialComputeTest, ShadersAndTheScriptMapperReadFromTypedBytesInBothOrders)
{
    // As above, both objects are new for each byte order.
    CheckStoredShaderAndMapper<false>(*Make<Shader>(), *Make<ScriptMapper>());
    CheckStoredShaderAndMapper<true>(*Make<Shader>(), *Make<ScriptMapper>());
}
