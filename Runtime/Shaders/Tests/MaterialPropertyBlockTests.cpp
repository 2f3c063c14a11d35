// Material property blocks: the records and value words against bytes typed
// by hand, appending and setting, shape conflicts, colours in linear space,
// textures and views over foreign arrays.

#include <cmath>
#include <cstring>

#include "Runtime/GfxDevice/ColorSpace.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/GfxTestSupport.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"

namespace
{
// The fixture adds two helpers to GfxTest. Names go through ShaderPropertyName, so a test that
// compares raw record bytes depends on the order in which it first uses its names.
class MaterialPropertyBlockTest : public GfxTest
{
protected:
    static ShaderPropertyName Name(const char* name) { return ShaderPropertyName(name); }
    // The sRGB capability is set before the player setting, and the assertion confirms that the
    // linear space really took effect. A failed ASSERT inside a helper returns from the helper
    // alone, so the calling test would still run on and report its colour mismatches too.
    static void UseLinearColorSpace()
    {
        gGraphicsCaps.hasSRGBReadWrite = true;
        SetPlayerSettingsColorSpace(kLinearColorSpace);
        ASSERT_EQ(kLinearColorSpace, GetActiveColorSpace());
    }
};

// N comes from the array's type, so a table that is one byte short or long shows up as a size
// mismatch. The elements are compared as int because gtest would print uint8_t values as
// characters.
template <size_t N>
void ExpectBytes(const void* data, size_t size, const uint8_t (&expected)[N])
{
    // This must be the fatal form: it leaves the function before the loop, which would otherwise
    // read past the end of data when the block is shorter than the table.
    ASSERT_EQ(N, size);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < N; ++i)
        EXPECT_EQ(int(expected[i]), int(bytes[i])) << "byte " << i;
}
} // namespace

TEST_F(MaterialPropertyBlockTest, RecordsAndValueWordsHoldTheTypedBytes)
{
    // Names 0, 1, 2, 3 in a fresh registry.
    MaterialPropertyBlock block;
    // The order of these four calls fixes both the name numbers and the value offsets in the
    // tables below. Swapping two of them, or using another name earlier in the test, changes the
    // expected bytes.
    block.AddFloat(Name("_A"), 0.5f);
    block.AddVector(Name("_B"), Vector4f(1, 2, 3, 4));
    block.AddTexture(Name("_C"), TextureID(11), kTexDim2D);
    block.AddMatrix(Name("_D"), Matrix4x4f::identity);

    const uint8_t records[64] = {
        0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // _A float
        0x01, 0x00, 0x00, 0x00, 0x01, 0x04, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, // _B vector
        0x02, 0x00, 0x00, 0x00, 0x01, 0x01, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, // _C texture
        0x03, 0x00, 0x00, 0x00, 0x04, 0x04, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, // _D matrix
    };
    ExpectBytes(block.GetProperties().data(), block.GetProperties().size() * 16, records);
    // A float and a texture id take one word each, a vector four and a matrix sixteen. The four
    // records therefore start at words 0, 1, 5 and 6, and the total is 22 words of 4 bytes, or 88
    // bytes.
    const uint8_t values[88] = {
        0x00, 0x00, 0x00, 0x3F,                                                 // 0.5
        0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40, // 1, 2, 3
        0x00, 0x00, 0x80, 0x40,                                                 // 4
        0x0B, 0x00, 0x00, 0x00,                                                 // texture id 11
        0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // identity
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F,
    };
    ExpectBytes(block.GetValues().data(), block.GetValues().size() * 4, values);

    float f = 0;
    Vector4f v;
    Matrix4x4f m;
    EXPECT_TRUE(block.GetFloat(Name("_A"), f));
    EXPECT_EQ(0.5f, f);
    EXPECT_TRUE(block.GetVector(Name("_B"), v));
    EXPECT_EQ(3.0f, v.z);
    EXPECT_TRUE(block.GetMatrix(Name("_D"), m));
    EXPECT_EQ(0, std::memcmp(&m, &Matrix4x4f::identity, sizeof(m)));
    EXPECT_EQ(11, block.GetTexture(Name("_C")).m_ID);
    // Shapes must match: the float is no vector, the vector no matrix.
    EXPECT_FALSE(block.GetVector(Name("_A"), v));
    // A vector is one row of four and a matrix four rows of four, so reading one as the other has
    // to fail; otherwise the matrix getter would take twelve words that belong to the records
    // behind _B.
    EXPECT_FALSE(block.GetMatrix(Name("_B"), m));
    EXPECT_FALSE(block.GetFloat(Name("_Missing"), f));

    // Clear keeps the memory; the next record starts at value 0 again.
    block.Clear();
    EXPECT_TRUE(block.IsEmpty());
    EXPECT_TRUE(block.GetValues().empty());
    block.AddMatrix(Name("_D"), Matrix4x4f::identity);
    EXPECT_EQ(0, block.GetProperties()[0].offset);
    EXPECT_EQ(16u, block.GetValues().size());
}

TEST_F(MaterialPropertyBlockTest, AppendsKeepDuplicatesAndSettersUpdateTheFirst)
{
    MaterialPropertyBlock block;
    block.AddFloat(Name("_F"), 1.0f);
    // AddFloat appends without looking for the name, so the block now holds two _F records. The
    // getters and setters search from the front and stop at the first, which leaves the second
    // value, word 1, at 2.0 throughout.
    block.AddFloat(Name("_F"), 2.0f);
    EXPECT_EQ(2u, block.GetProperties().size());
    float f = 0;
    ASSERT_TRUE(block.GetFloat(Name("_F"), f));
    EXPECT_EQ(1.0f, f);
    block.SetFloat(Name("_F"), 3.0f);
    ASSERT_TRUE(block.GetFloat(Name("_F"), f));
    EXPECT_EQ(3.0f, f);
    EXPECT_EQ(2.0f, block.GetValues()[1]);

    // A component of a new vector: zeros but that one.
    block.SetFloatComponent(Name("_V"), 0.5f, 4, 2);
    // Index 2 follows the two _F records, and offset 2 follows their two words. A single component
    // still creates the whole 1 x 4 record, so later components of _V have a place to go.
    const MaterialPropertyBlock::Property& record = block.GetProperties()[2];
    EXPECT_EQ(1, record.rows);
    EXPECT_EQ(4, record.cols);
    EXPECT_EQ(1, record.count);
    EXPECT_EQ(2, record.offset);
    const float expected[4] = {0, 0, 0.5f, 0};
    EXPECT_EQ(0, std::memcmp(expected, block.GetValues().begin() + 2, sizeof(expected)));
    block.SetFloatComponent(Name("_V"), 0.25f, 4, 0);
    // With 4 columns the valid components are 0 to 3. Index 4 is ignored, and neither a record nor
    // a word is added, as the totals at the end of the test confirm.
    block.SetFloatComponent(Name("_V"), 9.0f, 4, 4); // no such component
    block.SetVector(Name("_W"), Vector4f(1, 2, 3, 4));
    block.SetVector(Name("_W"), Vector4f(5, 6, 7, 8));
    Vector4f v;
    ASSERT_TRUE(block.GetVector(Name("_V"), v));
    EXPECT_EQ(0.25f, v.x);
    EXPECT_EQ(0.5f, v.z);
    ASSERT_TRUE(block.GetVector(Name("_W"), v));
    EXPECT_EQ(5.0f, v.x);
    EXPECT_EQ(4u, block.GetProperties().size());
    // One word for each _F and four each for _V and _W make 10. A second SetVector that appended
    // instead of rewriting in place would give 14.
    EXPECT_EQ(10u, block.GetValues().size());
}

TEST_F(MaterialPropertyBlockTest, AnotherShapeIsRefusedWithTheMessage)
{
    MaterialPropertyBlock block;
    block.AddVector(Name("_V"), Vector4f(1, 2, 3, 4));
    float words[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    block.AddProperty(Name("_Array"), words, 1, 4, 2);
    // Starting from an empty log makes the count of four below belong to the four setters alone.
    GfxLog::Lines().clear();
    block.SetFloat(Name("_V"), 9.0f);
    block.SetTexture(Name("_V"), kTexDim2D, TextureID(12));
    // The value would fit, but the caller states 3 columns and the record has 4, so the shape
    // differs and the write is refused.
    block.SetFloatComponent(Name("_V"), 9.0f, 3, 0);
    block.SetVector(Name("_Array"), Vector4f(9, 9, 9, 9)); // count 2
    EXPECT_EQ(4, GfxLog::CountContaining("The material property is different from already stored property."));
    Vector4f v;
    ASSERT_TRUE(block.GetVector(Name("_V"), v));
    EXPECT_EQ(1.0f, v.x);
    EXPECT_EQ(4.0f, v.w);
    EXPECT_EQ(2u, block.GetProperties().size());
    EXPECT_EQ(12u, block.GetValues().size());
    // _V fills words 0 to 3 and _Array words 4 to 11, so word 8 is the first of the array's second
    // vector, given as 5. A setter that ignored the count would have to leave it alone as well.
    EXPECT_EQ(5.0f, block.GetValues()[8]);
}

TEST_F(MaterialPropertyBlockTest, TexturesAreFoundOnlyWithADimension)
{
    MaterialPropertyBlock block;
    block.AddFloat(Name("_Tex"), 0.0f);
    block.AddTexture(Name("_Tex"), TextureID(20), kTexDimNone);
    // Both records so far are 1 x 1 without a dimension: the plain float and the texture added
    // with kTexDimNone. GetTexture passes over them and goes on searching, which is how it reaches
    // the cube record added next as the third.
    EXPECT_FALSE(block.GetTexture(Name("_Tex")).IsValid());
    block.AddTexture(Name("_Tex"), TextureID(21), kTexDimCube);
    EXPECT_EQ(21, block.GetTexture(Name("_Tex")).m_ID);

    // SetTexture rewrites the first 1 x 1 record, dimension included.
    block.SetTexture(Name("_Tex"), kTexDim2D, TextureID(22));
    EXPECT_EQ(22, block.GetTexture(Name("_Tex")).m_ID);
    EXPECT_EQ(kTexDim2D, block.GetProperties()[0].texDim);
    block.SetTexture(Name("_Other"), kTexDim3D, TextureID(23));
    EXPECT_EQ(23, block.GetTexture(Name("_Other")).m_ID);
    EXPECT_EQ(kTexDim3D, block.GetProperties()[3].texDim);
}

TEST_F(MaterialPropertyBlockTest, ColoursEnterLinearAndComeBackInGamma)
{
    // This block is filled before the switch to linear space, so it shows the components stored
    // unchanged. The conversion happens when a colour is added, which makes the order of these
    // steps matter.
    MaterialPropertyBlock gamma;
    gamma.AddColor(Name("_Color"), ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_EQ(0.5f, gamma.GetValues()[0]);

    UseLinearColorSpace();
    MaterialPropertyBlock block;
    block.AddColor(Name("_Color"), ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f));
    // ((0.5 + 0.055) / 1.055) ^ 2.4 = 0.21404; alpha unchanged.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(0.21404f, block.GetValues()[size_t(i)], 1e-5f) << i;
    EXPECT_EQ(0.5f, block.GetValues()[3]);
    ColorRGBA back;
    ASSERT_TRUE(block.GetColor(Name("_Color"), back));
    // The way back raises to 0.41666, not 1 / 2.4: within 1e-4 of 0.5.
    EXPECT_NEAR(0.5f, back.r, 1e-4f);
    EXPECT_NEAR(0.5f, back.b, 1e-4f);
    EXPECT_EQ(0.5f, back.a);
    EXPECT_FALSE(block.GetColor(Name("_Missing"), back));

    // A component is converted whatever its index, alpha too.
    block.SetColorComponent(Name("_Tint"), 0.5f, 4, 3);
    EXPECT_NEAR(0.21404f, block.GetValues()[7], 1e-5f);
}

TEST_F(MaterialPropertyBlockTest, AViewIsCopiedBeforeItIsWritten)
{
    MaterialPropertyBlock source;
    source.AddFloat(Name("_F"), 1.0f);
    source.AddVector(Name("_V"), Vector4f(1, 2, 3, 4));
    // A payload as the command stream carries it.
    MaterialPropertyBlockRecord records[2];
    float values[5];
    // The sizes come from the destination arrays, so their lengths must match the source: two
    // records, and 1 + 4 = 5 values. Longer arrays would read beyond the block's contents.
    std::memcpy(records, source.GetProperties().data(), sizeof(records));
    std::memcpy(values, source.GetValues().data(), sizeof(values));

    MaterialPropertyBlock view(records, 2, values, 5);
    float f = 0;
    ASSERT_TRUE(view.GetFloat(Name("_F"), f));
    EXPECT_EQ(1.0f, f);
    view.SetFloat(Name("_F"), 7.0f);
    view.AddFloat(Name("_G"), 8.0f);
    ASSERT_TRUE(view.GetFloat(Name("_F"), f));
    EXPECT_EQ(7.0f, f);
    // The writes through the view must leave the caller's arrays as they were, both after changing
    // a value and after appending a record.
    EXPECT_EQ(1.0f, values[0]);
    EXPECT_EQ(Name("_V").m_ID, records[1].nameID);

    MaterialPropertyBlock cleared(records, 2, values, 5);
    cleared.Clear();
    // After Clear the next record goes to record 0 and word 0. If the block still wrote into the
    // foreign arrays, it would overwrite the first record and the value 1.0, which the two checks
    // below rule out.
    cleared.AddFloat(Name("_G"), 9.0f);
    EXPECT_EQ(1.0f, values[0]);
    EXPECT_EQ(Name("_F").m_ID, records[0].nameID);

    // Copy assignment takes contents and sizes, also onto a view.
    MaterialPropertyBlock copy(records, 2, values, 5);
    copy = source;
    EXPECT_EQ(2u, copy.GetProperties().size());
    EXPECT_EQ(5u, copy.GetValues().size());
    copy.SetFloat(Name("_F"), 3.0f);
    EXPECT_EQ(1.0f, values[0]);
    ASSERT_TRUE(source.GetFloat(Name("_F"), f));
    EXPECT_EQ(1.0f, f);

    // A block's own values as the data of a new record.
    copy.AddProperty(Name("_Again"), copy.GetValues().begin() + 1, 1, 4, 1);
    Vector4f v;
    ASSERT_TRUE(copy.GetVector(Name("_Again"), v));
    EXPECT_EQ(4.0f, v.w);
}
