// The lookup order of pass set-up (material sheet, global sheet, built-in
// values, defaults) with the source each value reports, the binding record
// of a texture unit, the environments' texture binding and the
// fixed-function parameters.

#include <cstdint>
#include <optional>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Shaders/PropertyLookup.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"
#include "Runtime/Textures/BuiltinTextures.h"

namespace
{
// A material sheet over the global sheet, with the device's "white" and
// "bump" environments bound (as the built-in textures bind them).
class PropertyLookupTest : public ShaderPropertiesTest
{
protected:
    // The base class goes first, because the textures and the built-in values below belong to the
    // device it sets up. The creation order is part of the contract: the binding test has the ids
    // 11 and 13 typed into its byte tables.
    void SetUp() override
    {
        ShaderPropertiesTest::SetUp();
        // Ids 11, 12, 13, 14 in this order.
        whiteTexture.emplace(kTexDim2D, 4, 4);
        bumpTexture.emplace(kTexDim2D, 4, 4);
        flatTexture.emplace(kTexDim2D, 32, 32);
        cubeTexture.emplace(kTexDimCube, 8, 8);
        materialSheet.emplace();
        BuiltinShaderParamValues& builtins = GetGfxDevice().GetBuiltinParamValues();
        // With a null vector pointer the texel size goes to the built-in vector of the given
        // index, so white's 4 by 4 size puts (0.25, 0.25, 4, 4) into vector 85.
        builtins.GetWritableTexEnvParam(kShaderTexEnvWhite).SetTextureWithTexelSize(&white(), nullptr, 85);
        builtins.GetWritableTexEnvParam(kShaderTexEnvBump).SetTextureWithTexelSize(&bump(), nullptr, 92);
        // Four different components show which one a float lookup reads: it has to answer 7, the
        // x.
        builtins.SetVectorParam(kShaderVecTime, Vector4f(7, 8, 9, 10));
    }

    // Gone before the device: the device's environments are their users.
    void TearDown() override
    {
        // The sheet goes before the textures its environments may still be bound to, and the
        // textures go in reverse order of creation.
        materialSheet.reset();
        cubeTexture.reset();
        flatTexture.reset();
        bumpTexture.reset();
        whiteTexture.reset();
        ShaderPropertiesTest::TearDown();
    }

    // These references are valid only between SetUp and TearDown, while the optionals hold a
    // value.
    TestTexture& white() { return *whiteTexture; }
    TestTexture& bump() { return *bumpTexture; }
    TestTexture& flat() { return *flatTexture; }
    TestTexture& cube() { return *cubeTexture; }
    PropertySheet& material() { return *materialSheet; }

    // Optionals let SetUp and TearDown decide when the objects live. Plain members would be built
    // with the fixture, before SetUp has run, and destroyed after TearDown.
    std::optional<TestTexture> whiteTexture, bumpTexture, flatTexture, cubeTexture;
    std::optional<PropertySheet> materialSheet;
};
} // namespace

TEST_F(PropertyLookupTest, FloatsAndVectorsComeFromTheFirstSourceThatHasThem)
{
    // The lookups take only the material sheet as an argument and reach the global sheet by
    // themselves, so what is stored here counts even when the sheet passed is null.
    PropertySheet& global = GetGlobalProperties();
    // Each holder of a name gets its own number, so the value read already tells which sheet
    // answered.
    material().SetFloat(Name("_Both"), 1.0f);
    global.SetFloat(Name("_Both"), 2.0f);
    global.SetFloat(Name("_GlobalOnly"), 3.0f);
    material().SetVector(Name("_Both"), Vector4f(1, 1, 1, 1));
    global.SetVector(Name("_Both"), Vector4f(2, 2, 2, 2));
    global.SetVector(Name("_GlobalOnly"), Vector4f(3, 3, 3, 3));
    // A material value under a built-in name is not read: the device's is.
    material().SetFloat(Name("_Time"), 99.0f);

    struct Case
    {
        ShaderPropertyName id;
        const PropertySheet* sheet;
        int source;
        // One number serves both lookups: the float itself, and the x of the vector.
        float value;
    };
    // "_Both" appears twice on purpose: with the material it gives 1 from the sheet, with a null
    // sheet it gives 2 from the global one. The id -1 and a missing name both read 0, and only the
    // reported source tells them apart.
    const Case cases[] = {
        {ShaderPropertyName(-1), &material(), kPropertySourceNoName, 0.0f},
        {Name("_Time"), &material(), kPropertySourceBuiltin, 7.0f},
        {Name("_Both"), &material(), kPropertySourceSheet, 1.0f},
        {Name("_GlobalOnly"), &material(), kPropertySourceGlobal, 3.0f},
        {Name("_Both"), nullptr, kPropertySourceGlobal, 2.0f},
        {Name("_Missing"), &material(), kPropertySourceDefault, 0.0f},
        // A tagged id past its table (from a script) is no built-in value.
        {ShaderPropertyName(int(0x40000000u | 118u)), &material(), kPropertySourceDefault, 0.0f},
    };
    for (const Case& c : cases)
    {
        int source = -1;
        // The result is dereferenced without a null test. Even the id -1 and a missing name have
        // to give a pointer to a readable value.
        EXPECT_EQ(c.value, *LookupFloat(c.sheet, c.id, &source)) << c.id.GetName();
        EXPECT_EQ(c.source, source) << c.id.GetName();
        // Reset between the two lookups, so that the source left by the float lookup cannot pass
        // for the one of the vector lookup.
        source = -1;
        const Vector4f* vector = LookupVector(c.sheet, c.id, &source);
        EXPECT_EQ(c.value, vector->x) << c.id.GetName();
        EXPECT_EQ(c.source, source) << c.id.GetName();
    }
    // The loop compares only x, so the other three components of a built-in vector are checked
    // here.
    EXPECT_TRUE(SameVector(Vector4f(7, 8, 9, 10), *LookupVector(&material(), Name("_Time"))));

    // Parameters: a constant is itself; a vector id ignores its components.
    EXPECT_EQ(0.5f, FloatParameter(0.5f, -1).Evaluate(&material()));
    // Once a parameter has an id, its constant 0.5 no longer counts: the global 3 is the result.
    EXPECT_EQ(3.0f, FloatParameter(0.5f, Name("_GlobalOnly").m_ID).Evaluate(&material()));
    // Without a name of its own the vector is put together channel by channel: 0.5 is a constant,
    // 1 is the material's "_Both", 7 is the x of "_Time" and 0.25 is a constant.
    VectorParameter color;
    color.channels[0] = {0.5f, -1};
    color.channels[1] = {0.0f, Name("_Both").m_ID};
    color.channels[2] = {0.0f, Name("_Time").m_ID};
    color.channels[3] = {0.25f, -1};
    EXPECT_TRUE(SameVector(Vector4f(0.5f, 1, 7, 0.25f), color.Evaluate(&material())));
    color.name = Name("_GlobalOnly").m_ID;
    EXPECT_TRUE(SameVector(Vector4f(3, 3, 3, 3), color.Evaluate(&material())));
    // The name has to survive the conversion to the device's parameter and back. The null sheet is
    // enough here, because "_GlobalOnly" is found in the global sheet.
    const GfxColorParam recorded = color;
    EXPECT_TRUE(SameVector(Vector4f(3, 3, 3, 3), VectorParameter(recorded).Evaluate(nullptr)));
}

TEST_F(PropertyLookupTest, TextureEnvironmentsComeFromTheFirstSourceThatQualifies)
{
    PropertySheet& global = GetGlobalProperties();
    // The same name is 2D in the material and a cube map in the global sheet, so the dimension
    // asked for decides which of the two answers.
    material().SetTexture(Name("_MainTex"), &flat());
    global.SetTexture(Name("_MainTex"), &cube());
    global.SetTexture(Name("_GlobalTex"), &flat());
    global.SetTexture(Name("_MyDefault"), &flat());
    // Unbound material entries with a default texture name: a built-in one,
    // a plain one held by the global sheet, and none.
    material().GetOrCreateTexEnv(Name("_Detail")).m_DefaultTextureName = Name("white").m_ID;
    material().GetOrCreateTexEnv(Name("_Plain")).m_DefaultTextureName = Name("_MyDefault").m_ID;
    // An entry with neither a texture nor a default name cannot answer, so the search goes on to
    // the global sheet under the same name.
    material().GetOrCreateTexEnv(Name("_Bare"));
    global.SetTexture(Name("_Bare"), &flat());

    const TexEnv* builtinWhite = &GetGfxDevice().GetBuiltinParamValues().GetTexEnvParam(kShaderTexEnvWhite);
    struct Case
    {
        const char* name;
        int wanted;
        int source;
        // Compared by address: another environment with equal contents would be the wrong answer.
        const TexEnv* env;
    };
    // "_MainTex" shows the whole path. Asked for 2D, the material's flat texture fits. Asked for a
    // cube map, that entry is passed over for the global one. Asked for 3D, neither fits and the
    // shared default of that dimension is returned. "_Plain" takes a detour through its default
    // name to the global "_MyDefault", which is 2D, so asking it for a cube map also ends at the
    // default.
    const Case cases[] = {
        {"white", kTexDim2D, kPropertySourceBuiltin, builtinWhite},
        {"white", kTexDimAny, kPropertySourceBuiltin, builtinWhite},
        {"white", kTexDimCube, kPropertySourceDefault, &GetDefaultTexEnv(kTexDimCube)},
        {"_MainTex", kTexDim2D, kPropertySourceSheet, material().GetTexEnv(Name("_MainTex"))},
        {"_MainTex", kTexDimCube, kPropertySourceGlobal, global.GetTexEnv(Name("_MainTex"))},
        {"_MainTex", kTexDim3D, kPropertySourceDefault, &GetDefaultTexEnv(kTexDim3D)},
        // The default name "white" is a built-in environment: source 2.
        {"_Detail", kTexDim2D, kPropertySourceBuiltin, builtinWhite},
        {"_Plain", kTexDim2D, kPropertySourceGlobal, global.GetTexEnv(Name("_MyDefault"))},
        {"_Plain", kTexDimCube, kPropertySourceDefault, &GetDefaultTexEnv(kTexDimCube)},
        {"_Bare", kTexDim2D, kPropertySourceGlobal, global.GetTexEnv(Name("_Bare"))},
        {"_GlobalTex", kTexDimAny, kPropertySourceGlobal, global.GetTexEnv(Name("_GlobalTex"))},
        {"_Missing", kTexDimAny, kPropertySourceDefault, &GetDefaultTexEnv(kTexDimAny)},
    };
    for (const Case& c : cases)
    {
        int source = -1;
        EXPECT_EQ(c.env, LookupTexEnv(&material(), Name(c.name), c.wanted, &source)) << c.name << " " << c.wanted;
        EXPECT_EQ(c.source, source) << c.name << " " << c.wanted;
    }
    int source = -1;
    // The variant without a wanted dimension follows the default texture name as well: the unbound
    // "_Detail" leads to the built-in white.
    EXPECT_EQ(builtinWhite, LookupTexEnvAnyDimension(&material(), Name("_Detail"), &source));
    EXPECT_EQ(kPropertySourceBuiltin, source);
    // Unlike the float, vector, matrix and buffer lookups, this one reports the id -1 as a
    // default, not as a missing name, and it still returns an environment.
    EXPECT_EQ(&GetDefaultTexEnv(kTexDimNone), LookupTexEnv(nullptr, ShaderPropertyName(-1), kTexDimNone, &source));
    EXPECT_EQ(kPropertySourceDefault, source);
    // The loop includes kTexDimAny itself, so each value from 0 up to it needs its own default
    // environment. Such an environment states its dimension both as the one it has and as the one
    // it requires.
    for (int dimension = 0; dimension <= kTexDimAny; ++dimension)
    {
        EXPECT_EQ(dimension, GetDefaultTexEnv(dimension).m_TextureDimension);
        EXPECT_EQ(dimension, GetDefaultTexEnv(dimension).m_RequiredDimension);
    }

    // Modes: the first environment found, qualifying or not.
    material().GetOrCreateTexEnv(Name("_MainTex")).SetTexGen(kTexGenObject);
    // The entry exists already and keeps its flat texture. Only the generation mode changes, which
    // is why the table below still expects 2D.
    global.GetOrCreateTexEnv(Name("_GlobalTex")).SetTexGen(kTexGenSphereMap);
    struct ModeCase
    {
        const char* name;
        int dimension, texGen;
    };
    // "_Bare" is where this differs from LookupTexEnv: the material's empty entry is found first
    // and its "no dimension" is the answer, although the global sheet has a 2D texture under that
    // name. A name found nowhere gives -1 for both modes.
    const ModeCase modes[] = {
        {"_MainTex", kTexDim2D, kTexGenObject},
        {"_GlobalTex", kTexDim2D, kTexGenSphereMap},
        {"_Bare", kTexDimNone, kTexGenDisabled},
        {"bump", kTexDim2D, kTexGenDisabled},
        {"_Missing", -1, -1},
    };
    for (const ModeCase& m : modes)
    {
        // Zeros to start with, so the -1 expected for a missing name must have been written by the
        // call.
        int dimension = 0, texGen = 0;
        LookupTexEnvModes(&material(), Name(m.name), dimension, texGen);
        EXPECT_EQ(m.dimension, dimension) << m.name;
        EXPECT_EQ(m.texGen, texGen) << m.name;
    }
}

TEST_F(PropertyLookupTest, MatricesAndBuffersComeFromTheFirstSourceThatHasEnough)
{
    PropertySheet& global = GetGlobalProperties();
    // The values encode their origin: 112 can only be element 12 of the material's array and 212
    // only element 12 of the global one. The material's array is longer than a matrix to test
    // counts above 16.
    float mine[20], theirs[16];
    for (int i = 0; i < 20; ++i)
        mine[i] = float(i + 100);
    for (int i = 0; i < 16; ++i)
        theirs[i] = float(i + 200);
    material().SetMatrix(Name("_Full"), 16, mine);
    material().SetMatrix(Name("_Short"), 9, mine);
    global.SetMatrix(Name("_Short"), 16, theirs);
    material().SetMatrix(Name("_Array"), 20, mine);
    Matrix4x4f view = Matrix4x4f::identity;
    // A view matrix left as identity would look just like the default result. The 5 in element 12
    // tells them apart.
    view[12] = 5.0f;
    GetGfxDevice().GetBuiltinParamValues().SetMatrixParam(kShaderMatView, view);

    struct Case
    {
        ShaderPropertyName id;
        int wanted;
        int source;
        int count;
        float first, thirteenth; // elements 0 and 12
    };
    // "_Short" has nine floats in the material: too few when 16 are asked for, so the global
    // matrix answers, but enough when nine are. "_Array" holds 20 and is accepted for a request of
    // 32. The returned count is then 20, less than was asked for, so a caller must go by the count
    // and not by its request.
    const Case cases[] = {
        {ShaderPropertyName(-1), 16, kPropertySourceNoName, 16, 1, 0},
        {Name("kavio_MatrixV"), 16, kPropertySourceBuiltin, 16, 1, 5},
        {Name("_Full"), 16, kPropertySourceSheet, 16, 100, 112},
        {Name("_Short"), 16, kPropertySourceGlobal, 16, 200, 212},
        {Name("_Short"), 9, kPropertySourceSheet, 9, 100, 0},
        {Name("_Array"), 32, kPropertySourceSheet, 20, 100, 112},
        {Name("_Missing"), 16, kPropertySourceDefault, 16, 1, 0},
        {Name("_Missing"), 4, kPropertySourceDefault, 4, 1, 0},
    };
    for (const Case& c : cases)
    {
        int source = -1, count = -1;
        const float* values = LookupMatrix(&material(), c.id, c.wanted, &count, &source);
        EXPECT_EQ(c.source, source) << c.id.GetName() << " " << c.wanted;
        EXPECT_EQ(c.count, count) << c.id.GetName() << " " << c.wanted;
        EXPECT_EQ(c.first, values[0]) << c.id.GetName() << " " << c.wanted;
        // Only as many elements as the count says may be read. The 0 in the rows with 9 and 4
        // elements is a filler that is not compared.
        if (c.count > 12)
        {
            EXPECT_EQ(c.thirteenth, values[12]) << c.id.GetName() << " " << c.wanted;
        }
    }

    material().SetBuffer(Name("_Mine"), 5);
    material().SetBuffer(Name("_Zero"), 0);
    // Buffer 0 in the material counts as no buffer, so the lookup goes on and finds the 6 here.
    global.SetBuffer(Name("_Zero"), 6);
    struct BufferCase
    {
        ShaderPropertyName id;
        int source;
        uint32_t buffer;
    };
    const BufferCase buffers[] = {
        {ShaderPropertyName(-1), kPropertySourceNoName, 0},
        {Name("_Mine"), kPropertySourceSheet, 5},
        {Name("_Zero"), kPropertySourceGlobal, 6},
        {Name("_Missing"), kPropertySourceDefault, 0},
    };
    for (const BufferCase& b : buffers)
    {
        int source = -1;
        EXPECT_EQ(b.buffer, LookupBuffer(&material(), b.id, &source)) << b.id.GetName();
        EXPECT_EQ(b.source, source) << b.id.GetName();
    }
}

namespace
{
// The 80 bytes of a binding record, compared with bytes typed by hand.
void ExpectBindingBytes(const TextureBinding& binding, const uint8_t (&expected)[80])
{
    // The record is compared as raw memory, so the tables depend on its field order and on the low
    // byte coming first. The array reference in the signature makes the compiler refuse a table
    // that is not 80 bytes long.
    uint8_t bytes[80];
    std::memcpy(bytes, &binding, sizeof(bytes));
    for (int i = 0; i < 80; ++i)
        EXPECT_EQ(int(expected[i]), int(bytes[i])) << "byte " << i;
}
} // namespace

TEST_F(PropertyLookupTest, BindingRecordsHoldTheTypedBytes)
{
    // Identity environment: texture id 11 (the first the device hands out is
    // white's), unit 3, mip bias -0.5, eye-linear generation, 2D.
    TexEnv identity;
    identity.SetTexture(TextureID(11), kTexDim2D, nullptr, nullptr);
    identity.m_MipBias = -0.5f;
    identity.SetTexGen(kTexGenEyeLinear);
    TextureBinding binding;
    identity.PrepareBinding(3, -1, &material(), binding);
    // The head is four 32-bit words: id 11, unit 3, the float -0.5 (0xBF000000) and the flags
    // 0x0132. In the flags the lowest hex digit 2 is the dimension, the next digit 3 the
    // generation mode and 0x0100 the identity bit.
    const uint8_t identityBytes[80] = {
        0x0B, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xBF, 0x32, 0x01, 0x00, 0x00, // head
        0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // column 0
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // column 1
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00, // column 2
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F, // column 3
    };
    ExpectBindingBytes(binding, identityBytes);
    EXPECT_EQ(kTexDim2D, binding.GetDimension());
    EXPECT_EQ(kTexGenEyeLinear, binding.GetTexGen());
    EXPECT_TRUE(binding.IsIdentityMatrix());

    // UV scale (0.5, 1) from the texture, offset x 0.25: the first row
    // (elements 0, 4, 8, 12) halved, bit 8 clear. Texture id 13 (flat's).
    material().SetTextureWithScaleAndOffset(Name("_MainTex"), &flat(), 1, 1, 0.25f, 0);
    // The scale changes after the texture was bound, so the environment has to follow it. Element
    // 0 becomes 1 * 0.5 = 0.5 and the offset in element 12 becomes 0.25 * 0.5 = 0.125.
    flat().ChangeUVScale(0.5f, 1.0f);
    // The table starts with a typed 0x0D. If the creation order in SetUp changes, this stops the
    // test before a confusing byte mismatch.
    ASSERT_EQ(13, flat().GetTextureID().m_ID);
    // The record is reused as it is, so each field must be written again: the unit, mip bias,
    // generation mode and identity bit of the first binding would show up in the bytes.
    material().GetTexEnv(Name("_MainTex"))->PrepareBinding(0, -1, &material(), binding);
    const uint8_t scaledBytes[80] = {
        0x0D, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, // head
        0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // 0.5
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x3E, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F, // 0.125
    };
    ExpectBindingBytes(binding, scaledBytes);

    // No texture, required dimension 5: the default texture (none yet) as 2D.
    ASSERT_FALSE(GetBuiltinTextureIDForDimension(kTexDimAny).IsValid());
    TexEnv none;
    // A null sheet is allowed, and so is an environment with nothing bound. The flags 0x0102 are
    // the identity bit and the dimension 2.
    none.PrepareBinding(1, -1, nullptr, binding);
    const uint8_t noneBytes[80] = {
        0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x01, 0x00, 0x00, // head
        0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F,
    };
    ExpectBindingBytes(binding, noneBytes);
    // A cube-map property without a texture stays a cube map.
    none.m_RequiredDimension = kTexDimCube;
    none.PrepareBinding(1, -1, nullptr, binding);
    EXPECT_EQ(kTexDimCube, binding.GetDimension());

    // A matrix property (the unit's, else the environment's) replaces the
    // texture matrix and clears the identity flag.
    float matrix[16] = {};
    // The other elements stay zero, so element 15 shows whether the whole matrix was replaced: the
    // texture's own matrix has 1 there.
    matrix[0] = 2.0f;
    GetGlobalProperties().SetMatrix(Name("_TexMatrix"), 16, matrix);
    // The unit names the matrix here. The material does not have it, so the value comes from the
    // global sheet.
    identity.PrepareBinding(0, Name("_TexMatrix").m_ID, &material(), binding);
    EXPECT_EQ(2.0f, binding.matrix[0]);
    EXPECT_EQ(0.0f, binding.matrix[15]);
    EXPECT_FALSE(binding.IsIdentityMatrix());
    identity.m_MatrixName = Name("_TexMatrix").m_ID;
    // With -1 the unit names no matrix, and the environment's own name is used.
    identity.PrepareBinding(0, -1, &material(), binding);
    EXPECT_EQ(2.0f, binding.matrix[0]);
    EXPECT_FALSE(binding.IsIdentityMatrix());
}

TEST_F(PropertyLookupTest, EnvironmentsBindTexturesAndDefaultNames)
{
    // The device's "white" took white's texel size into built-in vector 85.
    EXPECT_TRUE(SameVector(Vector4f(0.25f, 0.25f, 4, 4),
                           GetGfxDevice().GetBuiltinParamValues().GetVectorParam(85)));
    // Here the caller's vector receives the texel size, and the index -1 means that no built-in
    // vector is written.
    Vector4f texelSize;
    TexEnv env;
    env.SetTextureWithTexelSize(&flat(), &texelSize, -1);
    EXPECT_TRUE(SameVector(Vector4f(1.0f / 32, 1.0f / 32, 32, 32), texelSize));
    EXPECT_EQ(&flat(), env.m_Texture);
    env.SetTextureWithTexelSize(nullptr, &texelSize, -1);
    EXPECT_EQ(nullptr, env.m_Texture);
    EXPECT_FALSE(env.m_TextureID.IsValid());

    // Without a texture the default name gives the effective id: a built-in
    // name the device's environment's, a plain name the global sheet's.
    env.m_DefaultTextureName = Name("bump").m_ID;
    // An invalid id binds nothing, so m_TextureID stays invalid and only the effective id takes
    // bump's. Code that asks whether a texture was assigned must not look at the effective id.
    env.SetTexture(TextureID(), kTexDimNone, nullptr, nullptr);
    EXPECT_EQ(bump().GetTextureID(), env.m_EffectiveTextureID);
    EXPECT_FALSE(env.m_TextureID.IsValid());
    GetGlobalProperties().SetTexture(Name("_Fallback"), &cube());
    env.m_DefaultTextureName = Name("_Fallback").m_ID;
    env.SetTexture(TextureID(), kTexDimNone, nullptr, nullptr);
    EXPECT_EQ(cube().GetTextureID(), env.m_EffectiveTextureID);
    env.m_DefaultTextureName = Name("_NotInTheGlobalSheet").m_ID;
    env.SetTexture(TextureID(), kTexDimNone, nullptr, nullptr);
    // A name that the global sheet lacks must clear the effective id. The cube map's id from the
    // step before may not stay behind.
    EXPECT_FALSE(env.m_EffectiveTextureID.IsValid());

    // A raw id with its UV scale: no texture followed, no "_ST".
    Vector4f st(1, 1, 0, 0);
    env.SetTexture(flat().GetTextureID(), kTexDim2D, &flat(), &st);
    // The mip bias reaching the environment proves that it follows flat, so the next call has a
    // real link to cut.
    flat().ChangeMipBias(2.0f);
    EXPECT_EQ(2.0f, env.m_MipBias);
    // The environment leaves flat's user list, and what came from flat goes with it: the mip bias
    // drops from 2 to 0 and the "_ST" pointer becomes null.
    env.SetTextureIdAndUVScale(TextureID(77), 0.5f, 0.25f);
    EXPECT_EQ(77, env.m_EffectiveTextureID.m_ID);
    EXPECT_EQ(0.0f, env.m_MipBias);
    EXPECT_EQ(nullptr, env.m_Texture);
    EXPECT_EQ(nullptr, env.m_TextureST);
    EXPECT_EQ(0.25f, env.m_UVScaleY);
    EXPECT_EQ(0, flat().GetTexEnvUserCount());
    // Flat no longer knows the environment, so its new scale must not overwrite the 0.5 given with
    // the raw id.
    flat().ChangeUVScale(0.75f, 0.75f);
    EXPECT_EQ(0.5f, env.m_UVScaleX);
}
