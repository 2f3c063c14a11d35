// Property sheets: values, matrices in the float buffer, texture properties
// with their companions and their texture's user list, copies, Lerp and the
// memory figure; the texture environments' own values.

#include <algorithm>
#include <vector>

#include "Runtime/Shaders/Tests/ShaderTestSupport.h"

namespace
{
// The fixture adds no state. Each test holds its sheets and textures as locals, so they are gone
// before TearDown, and the order of their declarations decides which goes first.
class PropertySheetTest : public ShaderPropertiesTest
{
};

// A report as the listeners see it, without the reporter's line ends.
std::string Report(size_t index)
{
    // A copy, so trimming leaves the log as it is. The index is not checked here: a caller has to
    // make sure first that the line exists.
    std::string line = GfxLog::Lines()[index];
    // The test for an empty line comes first, because back() may not be called on an empty string.
    while (!line.empty() && line.back() == '\n')
        line.pop_back();
    return line;
}
} // namespace

TEST_F(PropertySheetTest, AbsentValuesReadSharedDefaults)
{
    PropertySheet sheet;
    // Floats, vectors and buffers can be dereferenced even when absent, since they read a shared
    // zero. Matrices and environments give null instead, so their callers must test the pointer.
    EXPECT_EQ(0.0f, *sheet.GetFloat(Name("_Missing")));
    EXPECT_TRUE(SameVector(Vector4f(0, 0, 0, 0), *sheet.GetVector(Name("_Missing"))));
    EXPECT_EQ(0u, *sheet.GetBuffer(Name("_Missing")));
    // Starts at -1 to show that the count is written as 0 even when there is no matrix.
    int count = -1;
    EXPECT_EQ(nullptr, sheet.GetMatrix(Name("_Missing"), &count));
    EXPECT_EQ(0, count);
    EXPECT_EQ(nullptr, sheet.GetTexEnv(Name("_Missing")));
    EXPECT_EQ(nullptr, sheet.GetTexEnvEntry(Name("_Missing")));
    EXPECT_FALSE(sheet.HasProperty(Name("_Missing")));

    sheet.SetFloat(Name("_F"), 2.5f);
    sheet.SetFloat(Name("_F"), 3.5f);
    // Setting one component creates the vector, with zeros in the other three.
    sheet.SetVectorComponent(Name("_V"), 2, 0.5f);
    sheet.SetVectorComponent(Name("_V"), 4, 9.0f); // no such component
    sheet.SetBuffer(Name("_B"), 7);
    EXPECT_EQ(3.5f, *sheet.GetFloat(Name("_F")));
    EXPECT_TRUE(SameVector(Vector4f(0, 0, 0.5f, 0), Vector(sheet, "_V")));
    EXPECT_EQ(7u, *sheet.GetBuffer(Name("_B")));
    for (const char* name : {"_F", "_V", "_B"})
        EXPECT_TRUE(sheet.HasProperty(Name(name))) << name;
    // This only marks the id as a colour and does not touch the vector.
    sheet.AddColorProperty(Name("_V"));
    EXPECT_TRUE(sheet.IsColorProperty(Name("_V")));
    EXPECT_FALSE(sheet.IsColorProperty(Name("_F")));
    // The colour set is not a kind of value.
    sheet.AddColorProperty(Name("_OnlyColor"));
    EXPECT_FALSE(sheet.HasProperty(Name("_OnlyColor")));
}

TEST_F(PropertySheetTest, AMatrixThatGrowsMovesToTheEndOfTheFloatBuffer)
{
    // Element i holds i + 1, so a value read back tells its position: 16 is the last one, and
    // values + 8 starts with 9.
    float values[16];
    for (int i = 0; i < 16; ++i)
        values[i] = float(i + 1);
    PropertySheet sheet;
    sheet.SetMatrix(Name("_A"), 9, values);
    sheet.SetMatrix(Name("_B"), 16, values);
    // Nine floats at offset 0 and sixteen at offset 9 make 25.
    ASSERT_EQ(25u, sheet.GetFloatBuffer().size());
    // The room at offset 0 ends where "_B" begins, so sixteen floats written there would run over
    // it. The matrix goes to the end instead, at offset 25, and the buffer grows to 25 + 16 = 41.
    // The nine old floats stay behind unused.
    sheet.SetMatrix(Name("_A"), 16, values);
    int count = 0;
    const float* a = sheet.GetMatrix(Name("_A"), &count);
    EXPECT_EQ(16, count);
    EXPECT_EQ(sheet.GetFloatBuffer().begin() + 25, a);
    EXPECT_EQ(41u, sheet.GetFloatBuffer().size());
    EXPECT_EQ(16.0f, a[15]);
    // A shorter value stays in place and reads its own count.
    sheet.SetMatrix(Name("_A"), 4, values + 8);
    // The pointer is fetched again after each change, as an older one may be out of date once the
    // matrix moves.
    a = sheet.GetMatrix(Name("_A"), &count);
    EXPECT_EQ(4, count);
    EXPECT_EQ(sheet.GetFloatBuffer().begin() + 25, a);
    EXPECT_EQ(9.0f, a[0]);
    // Growing back into the room it had does not move it again: alternating
    // sizes never grow the buffer.
    for (int round = 0; round < 3; ++round)
    {
        // The entry has to remember its room of 16 apart from its current count. If growth were
        // judged by the count, each of the three rounds would append 16 floats and the buffer
        // would end at 89 instead of 41.
        sheet.SetMatrix(Name("_A"), 16, values);
        sheet.SetMatrix(Name("_A"), 9, values);
    }
    EXPECT_EQ(sheet.GetFloatBuffer().begin() + 25, sheet.GetMatrix(Name("_A"), &count));
    EXPECT_EQ(9, count);
    EXPECT_EQ(41u, sheet.GetFloatBuffer().size());
}

TEST_F(PropertySheetTest, MemorySizeFollowsTheFormula)
{
    PropertySheet sheet;
    // An empty sheet has a fixed cost of 124, and the rest of the figure is added per value.
    EXPECT_EQ(124, sheet.GetMemorySize());
    float values[16] = {};
    sheet.SetFloat(Name("_F1"), 1);
    sheet.SetFloat(Name("_F2"), 2);
    sheet.SetVector(Name("_V1"), Vector4f(1, 2, 3, 4));
    sheet.SetVector(Name("_V2"), Vector4f(1, 2, 3, 4));
    sheet.SetVector(Name("_V3"), Vector4f(1, 2, 3, 4));
    // A matrix counts twice: 12 for its entry and 16 for its floats in the buffer.
    sheet.SetMatrix(Name("_M"), 16, values);
    sheet.SetTexture(Name("_Tex"), nullptr); // adds "_Tex_ST" and "_Tex_TexelSize"
    // "_V1" is a vector already, so the colour mark adds its own 8 but no sixth vector.
    sheet.AddColorProperty(Name("_V1"));
    sheet.SetBuffer(Name("_Buf"), 3);
    // 124 + 2 floats * 8 + 5 vectors * 20 + 1 matrix * 12 + 16 buffer floats
    // + 1 environment * 16 + 1 colour * 8 + 1 buffer * 8.
    EXPECT_EQ(124 + 16 + 100 + 12 + 16 + 16 + 8 + 8, sheet.GetMemorySize());
}

TEST_F(PropertySheetTest, LerpBlendsFloatsAndVectorsOfTheFirstSheet)
{
    PropertySheet a, b, out;
    a.SetFloat(Name("_Only"), 4.0f);
    a.SetFloat(Name("_Both"), 2.0f);
    b.SetFloat(Name("_Both"), 6.0f);
    b.SetFloat(Name("_OnlyB"), 8.0f);
    a.SetVector(Name("_Vec"), Vector4f(4, 8, 0, 1));
    b.SetVector(Name("_Vec"), Vector4f(8, 0, 4, 1));
    float values[16] = {1};
    a.SetMatrix(Name("_M"), 16, values);
    // A value that the second sheet lacks blends towards zero: "_Only" is 4 + 0.25 * (0 - 4) = 3.
    // "_Both" is 2 + 0.25 * (6 - 2) = 3, and the vector's x is 4 + 0.25 * (8 - 4) = 5.
    out.Lerp(a, b, 0.25f);
    EXPECT_EQ(3.0f, *out.GetFloat(Name("_Only")));
    EXPECT_EQ(3.0f, *out.GetFloat(Name("_Both")));
    // The first sheet decides which names exist in the result, and matrices are not carried over
    // at all.
    EXPECT_FALSE(out.HasProperty(Name("_OnlyB")));
    EXPECT_FALSE(out.HasProperty(Name("_M")));
    EXPECT_TRUE(SameVector(Vector4f(5, 6, 1, 1), Vector(out, "_Vec")));
    // Into one of its own inputs.
    a.Lerp(a, b, 0.5f);
    // The output is also the first input here, so its old values must be read before they are
    // lost: 4 becomes 2 and 2 becomes 4, halfway towards 0 and 6.
    EXPECT_EQ(2.0f, *a.GetFloat(Name("_Only")));
    EXPECT_EQ(4.0f, *a.GetFloat(Name("_Both")));
}

TEST_F(PropertySheetTest, ATextureOfTheWrongDimensionLogsBothMessagesAndStaysBound)
{
    TestTexture flat(kTexDim2D, 64, 32);
    PropertySheet sheet;
    // The requirement has to be set before the texture is assigned, as the assignment is what
    // compares the two dimensions.
    sheet.GetOrCreateTexEnv(Name("_Cube")).m_RequiredDimension = kTexDimCube;
    GfxLog::Lines().clear();
    sheet.SetTexture(Name("_Cube"), &flat);
    // An assertion, because Report reads these two lines by index. The first message names no
    // property and the second does.
    ASSERT_EQ(2u, GfxLog::Lines().size());
    EXPECT_EQ("Error assigning 2D texture to cubemap texture property: Dimensions must match", Report(0));
    EXPECT_EQ("Error assigning 2D texture to cubemap texture property '_Cube': Dimensions must match",
              Report(1));
    // The messages are only a report: the id, the dimension and the texture pointer are still
    // those of the 2D texture.
    const TexEnv* env = sheet.GetTexEnv(Name("_Cube"));
    EXPECT_EQ(flat.GetTextureID(), env->m_TextureID);
    EXPECT_EQ(kTexDim2D, env->m_TextureDimension);
    EXPECT_EQ(&flat, env->m_Texture);

    // "any" takes every dimension without a word.
    GfxLog::Lines().clear();
    // These two are declared after the sheet and so are destroyed while it still has them bound.
    // That works because a texture that goes clears the environments on its user list.
    TestTexture cube(kTexDimCube, 16, 16), volume(kTexDim3D, 8, 8);
    for (Texture* texture : {static_cast<Texture*>(&flat), static_cast<Texture*>(&cube), static_cast<Texture*>(&volume)})
        sheet.SetTexture(Name("_Any"), texture);
    EXPECT_TRUE(GfxLog::Lines().empty());
    // All three went to the same property, so the last one, the volume, is what remains.
    EXPECT_EQ(kTexDim3D, sheet.GetTexEnv(Name("_Any"))->m_TextureDimension);
    // The matching dimension is silent too.
    sheet.SetTexture(Name("_Cube"), &cube);
    EXPECT_TRUE(GfxLog::Lines().empty());
}

TEST_F(PropertySheetTest, TextureCompanionsFollowTheTextureAndItsTransform)
{
    PropertySheet sheet;
    // The vector exists before the environment does, so creating the environment has to adopt it
    // and not write the default (1, 1, 0, 0) over it.
    sheet.SetVector(Name("_Kept_ST"), Vector4f(2, 2, 5, 5));
    sheet.GetOrCreateTexEnv(Name("_Kept"));
    // A companion that exists keeps its value; a new one takes its default.
    EXPECT_TRUE(SameVector(Vector4f(2, 2, 5, 5), Vector(sheet, "_Kept_ST")));
    EXPECT_TRUE(SameVector(Vector4f(1, 1, 1, 1), Vector(sheet, "_Kept_TexelSize")));

    TestTexture texture(kTexDim2D, 64, 32);
    texture.ChangeUVScale(0.5f, 1.0f);
    sheet.SetTexture(Name("_MainTex"), &texture);
    EXPECT_TRUE(SameVector(Vector4f(1.0f / 64, 1.0f / 32, 64, 32), Vector(sheet, "_MainTex_TexelSize")));
    // The scale set before binding is picked up by the assignment: the default 1 times 0.5 gives
    // x.
    EXPECT_TRUE(SameVector(Vector4f(0.5f, 1, 0, 0), Vector(sheet, "_MainTex_ST")));
    const PropertySheet::TexEnvEntry* entry = sheet.GetTexEnvEntry(Name("_MainTex"));
    // The sheet, the entry and the environment point to one and the same vector. A change made
    // through the environment is therefore visible in the sheet without copying, and the pointers
    // must be kept in step whenever that vector moves.
    EXPECT_EQ(sheet.GetVector(Name("_MainTex_ST")), entry->scaleOffset);
    EXPECT_EQ(entry->scaleOffset, entry->texEnv->m_TextureST);

    sheet.SetTextureScale(Name("_MainTex"), 2, 3);
    sheet.SetTextureOffset(Name("_MainTex"), 0.25f, 0.5f);
    // "_ST" holds the material's scale times the texture's UV scale, 2 * 0.5 = 1 and 3 * 1 = 3.
    // The offset is stored as it was given.
    EXPECT_TRUE(SameVector(Vector4f(1, 3, 0.25f, 0.5f), Vector(sheet, "_MainTex_ST")));
    sheet.SetTextureScaleOffsetComponent(Name("_MainTex"), 3, 0.75f);
    EXPECT_TRUE(SameVector(Vector4f(1, 3, 0.25f, 0.75f), Vector(sheet, "_MainTex_ST")));
    // Component 3 is the y offset, which also has to reach element 13 of the texture matrix.
    EXPECT_EQ(0.75f, entry->texEnv->m_Matrix[13]);

    // The texture's UV scale reaches the environment, "_ST" and the owner cache.
    bool ownerDirty = false;
    sheet.SetOwnerCache(&ownerDirty);
    // The environment keeps its own scale (2, 3) apart from the texture's, so the new product is 2
    // * 1 = 2 and 3 * 0.5 = 1.5. It could not be worked out again from the old "_ST" alone.
    texture.ChangeUVScale(1.0f, 0.5f);
    EXPECT_TRUE(ownerDirty);
    EXPECT_TRUE(SameVector(Vector4f(2, 1.5f, 0.25f, 0.75f), Vector(sheet, "_MainTex_ST")));
    // Cleared again, so that the mip bias has to set the flag by itself.
    ownerDirty = false;
    texture.ChangeMipBias(-1.0f);
    EXPECT_TRUE(ownerDirty);
    EXPECT_EQ(-1.0f, entry->texEnv->m_MipBias);

    // Unbound: texel size back to (1, 1, 1, 1) and the texture forgets it.
    sheet.SetTexture(Name("_MainTex"), nullptr);
    EXPECT_TRUE(SameVector(Vector4f(1, 1, 1, 1), Vector(sheet, "_MainTex_TexelSize")));
    EXPECT_EQ(0, texture.GetTexEnvUserCount());
    EXPECT_EQ(nullptr, entry->texEnv->m_Texture);
    // The material's scale and offset survive the unbinding. Only the texture's factor is gone, so
    // y is back from 1.5 to 3.
    EXPECT_TRUE(SameVector(Vector4f(2, 3, 0.25f, 0.75f), Vector(sheet, "_MainTex_ST")));

    // A companion whose name is a built-in vector is the device's vector.
    sheet.SetTexture(Name("_LightTextureB0"), &texture);
    const Vector4f& builtin = GetGfxDevice().GetBuiltinParamValues().GetVectorParam(97);
    // The addresses are compared: the sheet writes straight into the device's vector and keeps
    // none of its own under that name.
    EXPECT_EQ(&builtin, sheet.GetTexEnvEntry(Name("_LightTextureB0"))->texelSize);
    EXPECT_TRUE(SameVector(Vector4f(1.0f / 64, 1.0f / 32, 64, 32), builtin));
    EXPECT_FALSE(sheet.HasProperty(Name("_LightTextureB0_TexelSize")));
}

TEST_F(PropertySheetTest, ScaleAndOffsetSnapToExactValues)
{
    PropertySheet sheet;
    // The scale is half a millionth away from one and is stored as exactly 1. Otherwise the matrix
    // would no longer be an exact identity.
    sheet.SetTextureScale(Name("_MainTex"), 1.0000005f, 1.0f);
    const TexEnv* env = sheet.GetTexEnv(Name("_MainTex"));
    EXPECT_EQ(1.0f, env->m_ScaleX);
    EXPECT_EQ(1.0f, env->m_Matrix[0]);
    EXPECT_TRUE(env->m_IdentityMatrix);
    EXPECT_TRUE(SameVector(Vector4f(1, 1, 0, 0), Vector(sheet, "_MainTex_ST")));
    // Offsets snap to zero in the same way, from either side.
    sheet.SetTextureOffset(Name("_MainTex"), 5e-7f, -5e-7f);
    EXPECT_EQ(0.0f, env->m_OffsetX);
    EXPECT_EQ(0.0f, env->m_OffsetY);
    EXPECT_TRUE(env->m_IdentityMatrix);

    sheet.SetTextureScale(Name("_MainTex"), 1.5f, 1.0f);
    EXPECT_FALSE(env->m_IdentityMatrix);
    EXPECT_EQ(1.5f, env->m_Matrix[0]);
    EXPECT_EQ(1.0f, env->m_Matrix[5]);
    // Back to one: exact, and the flag stays as it was.
    sheet.SetTextureScale(Name("_MainTex"), 1.0000005f, 1.0f);
    EXPECT_EQ(1.0f, env->m_Matrix[0]);
    // A scale of one does not set the flag again. A clear flag therefore does not prove that the
    // matrix differs from identity, while ResetMatrix does restore both.
    EXPECT_FALSE(env->m_IdentityMatrix);

    TexEnv reset;
    reset.SetScale(2, 3);
    reset.SetOffset(0.5f, 0.5f);
    // Any value other than -1 will do, since -1 stands for no matrix property.
    reset.m_MatrixName = 4;
    reset.ResetMatrix();
    EXPECT_EQ(1.0f, reset.m_ScaleX);
    EXPECT_EQ(1.0f, reset.m_ScaleY);
    EXPECT_EQ(0.0f, reset.m_OffsetX);
    EXPECT_EQ(0.0f, reset.m_OffsetY);
    EXPECT_EQ(-1, reset.m_MatrixName);
    EXPECT_TRUE(reset.m_IdentityMatrix);
    // Compared byte by byte, so the matrix must be exactly the identity and not just close to it.
    EXPECT_EQ(0, std::memcmp(&reset.m_Matrix, &Matrix4x4f::identity, sizeof(Matrix4x4f)));

    Matrix4x4f rotation = Matrix4x4f::identity;
    rotation[1] = 1.0f;
    reset.m_MatrixName = 4;
    reset.SetTextureMatrix(rotation);
    // An explicit matrix has to drop the name. A matrix property still named here would replace it
    // when the binding is prepared.
    EXPECT_EQ(-1, reset.m_MatrixName);
    EXPECT_FALSE(reset.m_IdentityMatrix);
    EXPECT_EQ(1.0f, reset.m_Matrix[1]);
}

TEST_F(PropertySheetTest, TheUserListStaysExactThroughRemovalsAndDestruction)
{
    TestTexture texture(kTexDim2D, 4, 4);
    PropertySheet sheet;
    sheet.SetTexture(Name("_A"), &texture);
    sheet.SetTexture(Name("_B"), &texture);
    sheet.SetTexture(Name("_C"), &texture);
    ASSERT_EQ(3, texture.GetTexEnvUserCount());
    TexEnv* a = sheet.GetTexEnv(Name("_A"));
    TexEnv* c = sheet.GetTexEnv(Name("_C"));
    // Removing the first moves the last into its slot.
    texture.RemoveTexEnvUser(a, a->m_TextureUserIndex);
    // The list A, B, C becomes C, B. The environment that moved must learn its new slot 0, because
    // a stale index would make its own later removal hit the wrong entry. The removed one loses
    // its texture and gets the index -1.
    EXPECT_EQ(2, texture.GetTexEnvUserCount());
    EXPECT_EQ(c, texture.GetTexEnvUser(0));
    EXPECT_EQ(0, c->m_TextureUserIndex);
    EXPECT_EQ(nullptr, a->m_Texture);
    EXPECT_EQ(-1, a->m_TextureUserIndex);
    // Rebinding the same texture keeps one entry.
    sheet.SetTexture(Name("_C"), &texture);
    // A second entry for the same environment would leave one behind when it is removed.
    EXPECT_EQ(2, texture.GetTexEnvUserCount());

    // A texture that goes leaves its environments with no texture.
    {
        // This texture is destroyed before the sheet that uses it. Both environments must be
        // cleared, or they would keep pointers to an object that no longer exists.
        TestTexture other(kTexDim2D, 4, 4);
        sheet.SetTexture(Name("_D"), &other);
        sheet.SetTexture(Name("_E"), &other);
    }
    EXPECT_EQ(nullptr, sheet.GetTexEnv(Name("_D"))->m_Texture);
    EXPECT_EQ(nullptr, sheet.GetTexEnv(Name("_E"))->m_Texture);

    // A sheet that goes leaves its textures' lists.
    {
        PropertySheet transient;
        // The name is the same as in the other sheet, but the environment is a separate one, so
        // the count goes from 2 to 3.
        transient.SetTexture(Name("_A"), &texture);
        EXPECT_EQ(3, texture.GetTexEnvUserCount());
    }
    EXPECT_EQ(2, texture.GetTexEnvUserCount());
}

TEST_F(PropertySheetTest, ACopyIsDeepAndItsEnvironmentsJoinTheTextures)
{
    TestTexture texture(kTexDim2D, 16, 8);
    // Created on the heap because the sheets are counted: the last Release destroys them, which
    // the user counts at the end make visible.
    PropertySheet* original = KAVIO_NEW(PropertySheet, kMemShader);
    bool ownerDirty = false;
    original->SetOwnerCache(&ownerDirty);
    original->SetFloat(Name("_F"), 1.0f);
    original->SetVector(Name("_V"), Vector4f(1, 2, 3, 4));
    float values[16] = {5};
    original->SetMatrix(Name("_M"), 16, values);
    original->SetBuffer(Name("_B"), 9);
    original->AddColorProperty(Name("_V"));
    original->SetTextureWithScaleAndOffset(Name("_MainTex"), &texture, 2, 2, 0.5f, 0);
    original->GetOrCreateTexEnv(Name("_MainTex")).m_DefaultTextureName = Name("white").m_ID;
    original->GetOrCreateTexEnv(Name("_MainTex")).SetTexGen(kTexGenCubeReflect);

    PropertySheet* copy = KAVIO_NEW(PropertySheet, kMemShader, *original);
    // The copy starts with a count of its own and without the owner's flag, so its changes do not
    // mark the original's owner.
    EXPECT_EQ(1, copy->GetRefCount());
    EXPECT_EQ(nullptr, copy->GetOwnerCache());
    // Changed after the copy was made. The copy must still read 1.
    original->SetFloat(Name("_F"), 2.0f);
    EXPECT_EQ(1.0f, *copy->GetFloat(Name("_F")));
    EXPECT_TRUE(SameVector(Vector4f(1, 2, 3, 4), Vector(*copy, "_V")));
    EXPECT_NE(original->GetVector(Name("_V")), copy->GetVector(Name("_V")));
    EXPECT_EQ(5.0f, copy->GetMatrix(Name("_M"), nullptr)[0]);
    EXPECT_EQ(9u, *copy->GetBuffer(Name("_B")));
    EXPECT_TRUE(copy->IsColorProperty(Name("_V")));

    const PropertySheet::TexEnvEntry* entry = copy->GetTexEnvEntry(Name("_MainTex"));
    ASSERT_NE(nullptr, entry);
    EXPECT_NE(original->GetTexEnv(Name("_MainTex")), entry->texEnv);
    // The environment's back pointers have to lead to the copy's own sheet and vectors. If they
    // still led to the original, a change of the texture would update the wrong sheet.
    EXPECT_EQ(copy, entry->texEnv->m_OwnerSheet);
    EXPECT_EQ(entry->scaleOffset, entry->texEnv->m_TextureST);
    EXPECT_EQ(copy->GetVector(Name("_MainTex_ST")), entry->scaleOffset);
    EXPECT_TRUE(SameVector(Vector4f(2, 2, 0.5f, 0), *entry->scaleOffset));
    EXPECT_TRUE(SameVector(Vector4f(1.0f / 16, 1.0f / 8, 16, 8), *entry->texelSize));
    EXPECT_EQ(texture.GetTextureID(), entry->texEnv->m_TextureID);
    EXPECT_EQ(kTexGenCubeReflect, entry->texEnv->m_TexGen);
    EXPECT_EQ(Name("white").m_ID, entry->texEnv->m_DefaultTextureName);
    EXPECT_EQ(2.0f, entry->texEnv->m_ScaleX);
    // The copied environment registers with the texture as a user of its own, next to the
    // original's.
    EXPECT_EQ(2, texture.GetTexEnvUserCount());
    EXPECT_EQ(&texture, entry->texEnv->m_Texture);

    // The copy follows the texture on its own; only the original has an owner.
    texture.ChangeUVScale(0.5f, 0.5f);
    // Reached through the copy's own registration: 2 * 0.5 = 1 for both scales, with the offset
    // unchanged.
    EXPECT_TRUE(SameVector(Vector4f(1, 1, 0.5f, 0), *entry->scaleOffset));
    EXPECT_TRUE(ownerDirty);

    copy->AddRef();
    copy->Release();
    EXPECT_EQ(1, copy->GetRefCount());
    // The last reference goes here, so the copy may not be used afterwards. Its environment leaves
    // the texture's list and the count drops from 2 to 1.
    copy->Release();
    EXPECT_EQ(1, texture.GetTexEnvUserCount());
    original->Release();
    EXPECT_EQ(0, texture.GetTexEnvUserCount());
}

TEST_F(PropertySheetTest, ARawTextureIdBindsAsTwoDimensional)
{
    PropertySheet sheet;
    // The size comes before the texel size in the arguments, but the companion vector stores them
    // the other way round: (0.01, 0.02, 100, 50).
    sheet.SetTextureFromId(Name("_Target"), TextureID(40), 100, 50, 0.01f, 0.02f, 0.75f, 0.5f);
    const TexEnv* env = sheet.GetTexEnv(Name("_Target"));
    EXPECT_EQ(40, env->m_TextureID.m_ID);
    EXPECT_EQ(kTexDim2D, env->m_TextureDimension);
    EXPECT_EQ(0.75f, env->m_UVScaleX);
    EXPECT_EQ(0.5f, env->m_UVScaleY);
    EXPECT_TRUE(SameVector(Vector4f(0.01f, 0.02f, 100, 50), Vector(sheet, "_Target_TexelSize")));
    EXPECT_TRUE(SameVector(Vector4f(0.75f, 0.5f, 0, 0), Vector(sheet, "_Target_ST")));

    // An invalid id makes the call ignore the other arguments: the dimension becomes none and both
    // companions go back to their defaults. The environment itself stays in place, so the pointer
    // taken above is still used.
    sheet.SetTextureFromId(Name("_Target"), TextureID(), 100, 50, 0.01f, 0.02f, 0.75f, 0.5f);
    EXPECT_EQ(kTexDimNone, env->m_TextureDimension);
    EXPECT_FALSE(env->m_TextureID.IsValid());
    EXPECT_TRUE(SameVector(Vector4f(1, 1, 1, 1), Vector(sheet, "_Target_TexelSize")));
    EXPECT_TRUE(SameVector(Vector4f(1, 1, 0, 0), Vector(sheet, "_Target_ST")));
}

TEST_F(PropertySheetTest, CompanionValuesCopyIntoANewEntry)
{
    PropertySheet sheet;
    const Vector4f st(3, 3, 0.5f, 0.5f);
    // The call creates the environment if there is none. A null pointer leaves that companion at
    // its default.
    sheet.SetTexEnvCompanions(Name("_Detail"), &st, nullptr);
    EXPECT_TRUE(SameVector(st, Vector(sheet, "_Detail_ST")));
    EXPECT_TRUE(SameVector(Vector4f(1, 1, 1, 1), Vector(sheet, "_Detail_TexelSize")));
    EXPECT_NE(nullptr, sheet.GetTexEnv(Name("_Detail")));
}

TEST_F(PropertySheetTest, TheIdIndexAgreesWithASearchOfTheSortedIds)
{
    // Ids in a scattered order, with gaps and negative and tagged ones, so
    // that the hash index sees collisions and regrows many times.
    SortedPropertyIDs ids;
    // Ids are kept here and not positions, because a later insertion can shift the positions.
    std::vector<int> added;
    // A fixed start value makes each run insert the same ids, so a failure can be repeated. The
    // unsigned arithmetic below wraps around by definition.
    uint32_t state = 12345;
    for (int i = 0; i < 300; ++i)
    {
        state = state * 1664525u + 1013904223u;
        // Each seventh id uses all 32 bits and can be negative. The other 257 are below 1000, so
        // they lie close together and repeats are likely, which exercises the path where nothing
        // is inserted.
        const int id = i % 7 == 0 ? int(state) : int(state % 1000u);
        bool inserted = false;
        // The position returned is that of the id in either case, newly inserted or already there.
        const size_t at = ids.Insert(id, inserted);
        EXPECT_EQ(id, ids[at]);
        if (inserted)
            added.push_back(id);
        // Besides the id itself, this tries a neighbour that may be missing, -1, and a value with
        // the top bits set, so that failing searches are covered too.
        for (int probe : {id, id + 1, -1, int(0xC0000003u)})
        {
            // The sorted ids are the reference for the hash index. One insertion moves every
            // larger id up by one, so the index is compared after each step and not just at the
            // end.
            const int* sorted = std::lower_bound(ids.begin(), ids.end(), probe);
            const int expected = sorted != ids.end() && *sorted == probe ? int(sorted - ids.begin()) : -1;
            ASSERT_EQ(expected, ids.Find(probe)) << probe << " after " << i;
        }
    }
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    // Equal sizes show that a repeated id was reported as not inserted and was not stored twice.
    EXPECT_EQ(added.size(), ids.size());
    // Goes over the early ids once more, now that the index has reached its final size.
    for (int id : added)
        EXPECT_EQ(id, ids[size_t(ids.Find(id))]);
}
