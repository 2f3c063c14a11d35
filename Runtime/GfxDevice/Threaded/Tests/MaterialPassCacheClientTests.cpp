// A material's pass cache through the recording client, with and without
// the render thread: the first set-up records the pass into a list, a second
// one with the same keywords and fog plays that list again, and a property
// change or a new keyword applies the pass again into a new list. A shader
// given a new text drops the lists of its materials, which named its old
// programs.

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDisplayList.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/Shaders/Tests/ShaderObjectsTestSupport.h"

// Everything here is this file's own: named apart from the other test files
// of the binary, which may be compiled with it in one batch.
namespace material_pass_cache_client_tests
{

namespace
{
const char kCachedShader[] = R"(Shader "Tests/Cached" {
Properties {
    _Color ("Color", Color) = (1, 0.5, 0.25, 1)
}
SubShader {
    Pass {
        Lighting On
        Material { Diffuse [_Color] }
    }
}
})";

GfxDevice* MakeApiDevice(int renderer, bool)
{
    return KAVIO_NEW(LoggingGfxDevice, kMemGfxDevice, GfxDeviceRenderer(renderer));
}

class MaterialPassCacheClientTest : public ShaderObjectTest, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        ShaderObjectTest::SetUp();
        gGraphicsCaps = GraphicsCaps();
        SetRealGfxDeviceFactoryForTests(&MakeApiDevice);
        InstallGfxDeviceClient();
        m_Client = static_cast<GfxDeviceClient*>(
            CreateGfxDeviceClient(kGfxRendererOpenGL, GetParam() ? kGfxCreateThreaded : 0));
        SetGfxDevice(m_Client);
    }
    void TearDown() override
    {
        // The materials' lists go while the client that made them is alive.
        for (Object* object : m_Made)
            Object::DestroyLocked(object);
        m_Client->WaitForGpu();
        SetGfxDevice(nullptr);
        KAVIO_DELETE(m_Client, kMemGfxDevice);
        SetGfxDeviceClientFactory(nullptr);
        SetRealGfxDeviceFactoryForTests(nullptr);
        SetGfxThreadingMode(kGfxThreadingModeDirect);
        ShaderObjectTest::TearDown();
    }
    LoggingGfxDevice& Api() { return *static_cast<LoggingGfxDevice*>(m_Client->GetRealDevice()); }
    GfxDisplayList* CachedList(const Material& material) const
    {
        const auto& cache = material.GetPassCache();
        return cache.empty() || cache[0].passes.empty() ? nullptr : cache[0].passes[0].displayList;
    }
    int ApiLines(const std::string& text)
    {
        m_Client->WaitForGpu();
        int n = 0;
        for (const std::string& line : Api().GetLog())
            n += line.find(text) != std::string::npos;
        return n;
    }

    GfxDeviceClient* m_Client = nullptr;
    std::vector<Object*> m_Made;
};
} // namespace

TEST_P(MaterialPassCacheClientTest, AnUnchangedSetPassPlaysTheRecordedListAndChangesRecordAgain)
{
    Material* material = Material::CreateWithShaderText(kCachedShader, 0);
    ASSERT_NE(material, nullptr);
    m_Made = {material, material->GetShader()};
    ASSERT_TRUE(material->GetShader()->IsSupported());

    ASSERT_NE(material->SetPass(0), nullptr);
    GfxDisplayList* first = CachedList(*material);
    ASSERT_NE(first, nullptr);
    const int applied = ApiLines("SetMaterial");
    EXPECT_GE(applied, 1);

    // A hit: the same list, played once more; the pass reaches the device again.
    Api().ClearLog();
    material->SetPass(0);
    EXPECT_EQ(CachedList(*material), first);
    EXPECT_EQ(ApiLines("SetMaterial"), applied);

    // A property change: the next set-up drops the list and records anew
    // (the old list is held here, so the new one cannot share its address).
    first->AddRef();
    material->SetColor(ShaderPropertyName("_Color"), ColorRGBA(0, 1, 0, 1));
    EXPECT_TRUE(material->IsStale());
    material->SetPass(0);
    GfxDisplayList* second = CachedList(*material);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_FALSE(material->IsStale());
    first->Release();

    // A new keyword of the material: recorded under other keywords, so
    // applied again.
    second->AddRef();
    material->EnableKeyword("TESTS_TINT");
    material->SetPass(0);
    GfxDisplayList* third = CachedList(*material);
    ASSERT_NE(third, nullptr);
    EXPECT_NE(third, second);
    second->Release();
    material->SetPass(0);
    EXPECT_EQ(CachedList(*material), third);
}

TEST_P(MaterialPassCacheClientTest, ANewScriptDropsTheListsOfTheShadersMaterials)
{
    Material* material = Material::CreateWithShaderText(kCachedShader, 0);
    Material* other = Material::CreateWithShaderText(kCachedShader, 0);
    m_Made = {material, other, material->GetShader(), other->GetShader()};
    material->SetPass(0);
    other->SetPass(0);
    ASSERT_NE(CachedList(*material), nullptr);
    ASSERT_NE(CachedList(*other), nullptr);

    material->GetShader()->SetScript(kCachedShader);
    EXPECT_EQ(CachedList(*material), nullptr);
    EXPECT_NE(CachedList(*other), nullptr) << "another shader's material keeps its lists";
    // The next set-up records with the new programs.
    EXPECT_NE(material->SetPass(0), nullptr);
    EXPECT_NE(CachedList(*material), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Client, MaterialPassCacheClientTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Threaded") : std::string("Direct");
                         });

} // namespace material_pass_cache_client_tests
