// The texture base on the recording device: the sampler settings sent to
// the device, the process-wide anisotropy and its messages, consistency
// clamps, the user list, the texture map, the master texture limit and the
// owner interface.

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/TexEnv.h"
#include "Runtime/Interfaces/TexturesInterface.h"
#include "Runtime/Textures/Tests/TextureTestDevice.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// The device log keeps growing through a test, so a test that counts calls clears it after its
// setup; otherwise the calls made by the first upload would be counted too.
class TextureBaseTest : public TextureObjectTest
{
protected:
    // A 4 x 4 RGBA32 texture without mips, uploaded once.
    Texture2D* MakeUploaded()
    {
        Texture2D* texture = Make<Texture2D>();
        // An ASSERT macro returns without a value and so can't be used in a function that returns
        // a pointer; a failure here is recorded and the helper carries on.
        EXPECT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0));
        texture->UploadTexture(true);
        return texture;
    }
    // The anisotropy of the last settings sent for the texture's id.
    int LastAniso(const Texture& texture)
    {
        // No case expects -1, so a texture whose settings were never sent fails the comparison
        // instead of passing by chance.
        int aniso = -1;
        // The log is in call order and each match overwrites the one before, which leaves the
        // latest value.
        for (const TextureCall& call : Device().Calls("params"))
            if (call.id == texture.GetTextureID().m_ID)
                aniso = call.aniso;
        return aniso;
    }
};

TEST_F(TextureBaseTest, SettersReachTheDeviceOnlyWhenTheValueChanges)
{
    Texture2D* texture = MakeUploaded();
    Device().calls.clear();
    texture->SetFilterMode(1); // the default
    texture->SetWrapMode(0);
    texture->SetAnisoLevel(1);
    texture->SetMipMapBias(0.0f);
    EXPECT_TRUE(Device().calls.empty());

    texture->SetFilterMode(2);
    // One setter gives one call because only one device copy exists; a texture with a scaled and a
    // padded copy gets its settings sent twice.
    ASSERT_EQ(Device().Calls("params").size(), 1u);
    const TextureCall call = Device().Calls("params")[0];
    EXPECT_EQ(call.id, texture->GetTextureID().m_ID);
    EXPECT_EQ(call.dimension, kTexDim2D);
    EXPECT_EQ(call.filter, 2);
    EXPECT_EQ(call.wrap, 0);
    EXPECT_FALSE(call.hasMips);

    // The mip bias also reaches the environments that show the texture.
    TexEnv env;
    texture->AddTexEnvUser(&env);
    texture->SetMipMapBias(-0.5f);
    EXPECT_EQ(env.m_MipBias, -0.5f);
    // The log was not cleared after the filter change, so this is that call plus the one for the
    // bias.
    EXPECT_EQ(Device().Calls("params").size(), 2u);
    // The texture still lists env, which is a local, so the link has to be cut before env goes out
    // of scope.
    DetachTexEnvFromTexture(env);
}

TEST_F(TextureBaseTest, AnisotropyFollowsFilterModeAndTheProcessWideMode)
{
    // Filter 0 turns anisotropy off whatever is asked (9 gives 1). With the other filters the
    // value is held between 1 and 16: 0 gives 1, 9 stays and 20 gives 16.
    struct Case
    {
        int filter, aniso, expected;
    };
    // Mode 1 (per texture), default limits.
    for (const Case& c : {Case {0, 9, 1}, Case {1, 9, 9}, Case {1, 0, 1}, Case {2, 20, 16}})
    {
        Texture2D* texture = MakeUploaded();
        // Writing the fields directly sends nothing, so ApplySettings has to follow before the log
        // can show the result.
        texture->GetSettings().m_FilterMode = c.filter;
        texture->GetSettings().m_Aniso = c.aniso;
        texture->ApplySettings();
        EXPECT_EQ(LastAniso(*texture), c.expected) << c.filter << " " << c.aniso;
    }

    Texture2D* texture = MakeUploaded(); // filter 1, aniso 1
    Texture::SetAnisotropicFilteringMode(0);
    EXPECT_EQ(LastAniso(*texture), 1);
    // Mode 0 overrides the texture's own value: 12 is stored, but 1 is still sent.
    texture->SetAnisoLevel(12);
    EXPECT_EQ(LastAniso(*texture), 1);

    // Forced on: a texture asking 1 gets the forced minimum 9.
    texture->SetAnisoLevel(1);
    Texture::SetAnisotropicFilteringMode(2);
    EXPECT_EQ(Texture::GetAnisotropicFilteringMode(), 2);
    EXPECT_EQ(LastAniso(*texture), 9);
    // Changing the limits sends the settings again without a call on the texture: the asked 1 is
    // raised to the new minimum 3.
    Texture::SetGlobalAnisotropicFilteringLimits(3, 8);
    EXPECT_EQ(LastAniso(*texture), 3);
    // -1 selects the default for either limit, here 9 and 16, and is not reported as out of range.
    Texture::SetGlobalAnisotropicFilteringLimits(-1, -1);
    EXPECT_EQ(Texture::GetUserMinAniso(), 9);
    EXPECT_EQ(Texture::GetUserMaxAniso(), 16);
    EXPECT_EQ(LastAniso(*texture), 9);
    EXPECT_TRUE(TextureTestLog::Messages().empty());

    // Unchanged limits re-apply nothing.
    Device().calls.clear();
    Texture::SetGlobalAnisotropicFilteringLimits(9, 16);
    Texture::SetAnisotropicFilteringMode(2);
    EXPECT_TRUE(Device().calls.empty());
}

TEST_F(TextureBaseTest, LimitsOutsideOneToSixteenAreReportedAndAppliedAllTheSame)
{
    Texture2D* texture = MakeUploaded();
    // 18 lies above the default maximum 16 but inside 0 to 20, so sending 18 unchanged below
    // proves that the wider maximum is really in use.
    texture->SetAnisoLevel(18);
    Texture::SetAnisotropicFilteringMode(2);
    TextureTestLog::Clear();
    Texture::SetGlobalAnisotropicFilteringLimits(0, 20);
    EXPECT_EQ(TextureTestLog::Count("gUserMinAniso < 1"), 1);
    EXPECT_EQ(TextureTestLog::Count("gUserMaxAniso > 16"), 1);
    EXPECT_EQ(Texture::GetUserMinAniso(), 0);
    EXPECT_EQ(Texture::GetUserMaxAniso(), 20);
    EXPECT_EQ(LastAniso(*texture), 18);

    Texture::SetAnisotropicFilteringMode(1);
    TextureTestLog::Clear();
    // Outside the forced mode the passed minimum is not used: 0 becomes 1 without a message, while
    // the maximum 21 is still reported and stored.
    Texture::SetGlobalAnisotropicFilteringLimits(0, 21);
    EXPECT_EQ(TextureTestLog::Count("gUserMinAniso < 1"), 0);
    EXPECT_EQ(TextureTestLog::Count("gUserMaxAniso > 16"), 1);
    EXPECT_EQ(Texture::GetUserMinAniso(), 1);
    EXPECT_EQ(Texture::GetUserMaxAniso(), 21);
}

TEST_F(TextureBaseTest, CheckConsistencyClampsFilterAndWrap)
{
    // Filter is held to 0 to 2 and wrap to 0 to 1, each on its own: 7 and 5 become 2 and 1,
    // negative values become 0, and a valid pair stays.
    struct Case
    {
        int filter, wrap, filterAfter, wrapAfter;
    };
    Texture2D* texture = Make<Texture2D>();
    for (const Case& c : {Case {7, 5, 2, 1}, Case {-3, -1, 0, 0}, Case {1, 1, 1, 1}})
    {
        texture->GetSettings().m_FilterMode = c.filter;
        texture->GetSettings().m_WrapMode = c.wrap;
        texture->CheckConsistency();
        EXPECT_EQ(texture->GetFilterMode(), c.filterAfter) << c.filter;
        EXPECT_EQ(texture->GetWrapMode(), c.wrapAfter) << c.wrap;
    }
}

TEST_F(TextureBaseTest, TheUserListStaysExactAndDestructionLeavesUsersWithoutTexture)
{
    Texture2D* texture = Make<Texture2D>();
    TexEnv envs[3];
    for (TexEnv& env : envs)
        texture->AddTexEnvUser(&env);
    EXPECT_EQ(envs[2].m_TextureUserIndex, 2);
    // Removal fills the gap with the last user, so envs[2] moves from index 2 to 0 and its stored
    // index must move with it. The order of the list is therefore not kept.
    texture->RemoveTexEnvUser(&envs[0], 0);
    EXPECT_EQ(texture->GetTexEnvUserCount(), 2);
    EXPECT_EQ(texture->GetTexEnvUser(0), &envs[2]);
    EXPECT_EQ(envs[2].m_TextureUserIndex, 0);
    EXPECT_EQ(envs[0].m_Texture, nullptr);
    EXPECT_EQ(envs[0].m_TextureUserIndex, -1);

    // Destruction writes to the users still listed, so the envs must be alive at this point. The
    // texture pointer is invalid afterwards.
    Object::DestroyByInstanceID(texture->GetInstanceID());
    for (const TexEnv& env : envs)
        EXPECT_EQ(env.m_Texture, nullptr);
}

TEST_F(TextureBaseTest, UploadedIdsAreMappedUntilTheTextureIsReleased)
{
    Texture2D* texture = MakeUploaded();
    // The id is copied now because the texture can't be asked for it once it is destroyed.
    const TextureID id = texture->GetTextureID();
    EXPECT_EQ(Texture::FindTextureByID(id), texture);
    EXPECT_EQ(Texture::FindTextureByID(texture->GetUnscaledTextureID()), nullptr); // never uploaded
    Device().calls.clear();
    Object::DestroyByInstanceID(texture->GetInstanceID());
    EXPECT_EQ(Texture::FindTextureByID(id), nullptr);
    // The device copy is deleted, then both ids are given back.
    ASSERT_EQ(Device().calls.size(), 3u);
    EXPECT_EQ(Device().calls[0].op, "delete");
    EXPECT_EQ(Device().calls[0].id, id.m_ID);
    EXPECT_EQ(Device().calls[1].op, "release");
    EXPECT_EQ(Device().calls[2].op, "release");
    // The uploaded id is given back last, after its device copy is gone; the release before it is
    // for the unscaled id, which was reserved but never uploaded.
    EXPECT_EQ(Device().calls[2].id, id.m_ID);
}

TEST_F(TextureBaseTest, TheMasterTextureLimitReloadsEveryTextureAndSkipsTopLevels)
{
    Texture2D* texture = Make<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(16, 16, kTexFormatRGBA32)); // 5 levels
    texture->UploadTexture(true);
    Device().calls.clear();
    // The new limit takes effect at once by deleting and uploading again. The 16 and 8 pixel
    // levels are skipped, yet the mip count passed stays that of the whole chain.
    Texture::SetMasterTextureLimit(2, true);
    ASSERT_EQ(Device().Calls("delete").size(), 1u);
    ASSERT_EQ(Device().Calls("upload2d").size(), 1u);
    EXPECT_EQ(Device().Calls("upload2d")[0].skipLevels, 2);
    EXPECT_EQ(Device().Calls("upload2d")[0].mipCount, 5);
    EXPECT_EQ(Device().Calls("upload2d")[0].flags, 1u); // a new device texture

    // At most all levels but the last are skipped; an unchanged limit does
    // nothing.
    Texture::SetMasterTextureLimit(9, false);
    Device().calls.clear();
    Texture::SetMasterTextureLimit(9, true);
    EXPECT_TRUE(Device().calls.empty());
    texture->UploadTexture(false);
    // The limit of 9 is cut to the level count less one, 5 - 1 = 4, so the 1 x 1 level is still
    // uploaded.
    EXPECT_EQ(Device().Calls("upload2d")[0].skipLevels, 4);
    EXPECT_EQ(Device().Calls("upload2d")[0].flags, 0u); // the device texture exists
}

TEST_F(TextureBaseTest, TheOwnerInterfaceCarriesTheQualitySettings)
{
    Texture2D* texture = MakeUploaded();
    GetTexturesInterface().SetAnisotropyMode(0);
    EXPECT_EQ(Texture::GetAnisotropicFilteringMode(), 0);
    Device().calls.clear();
    GetTexturesInterface().SetMasterTextureLimit(1);
    EXPECT_EQ(Texture::GetMasterTextureLimit(), 1);
    // The interface call takes no reload argument and reloads right away. This texture has a
    // single level, and it is uploaded again even though the limit is 1.
    EXPECT_EQ(Device().Calls("upload2d").size(), 1u);
    EXPECT_EQ(Device().Calls("upload2d")[0].id, texture->GetTextureID().m_ID);
}
} // namespace
