/*
 * Builds what the procedural tests stand on: a running substance system over a recording device,
 * and materials, archives and textures made by hand. The same graph is described three times here
 * and the descriptions have to agree: the package text for the kit, the inputs and textures of
 * FillMaterial, and the arithmetic of ExpectedColorPixel. SetUp has to run before the makers are
 * used, and Generate takes a finished material through a rebuild.
 */
#include "Runtime/Textures/Procedural/Tests/ProceduralTestSupport.h"

#include "Runtime/Shaders/ShaderClasses.h"
#include "Runtime/Textures/Procedural/ProceduralClasses.h"

// An input line gives identifier, type, name and default values. An output line ends in one
// expression for each of the four channels, separated by bars; those of output 20 are repeated in
// ExpectedColorPixel.
const char kTestPackage[] =
    "procedural-package 1\n"
    "input 10 3 color 0.25 0.5 0.75 1\n"
    "input 11 4 $randomseed 0\n"
    "input 12 8 $outputsize 2 2\n"
    "input 13 0 $time 0\n"
    "input 14 4 count 0\n"
    "input 15 5 picture\n"
    "input 16 4 mode 1\n"
    "output 20 3 3 color.0 + 0.5*x | color.1 + 0.001*$randomseed | 0.25*y + color.2 + 0.01*$time | color.3\n"
    "output 21 3 3 image(picture).0 | image(picture).1 | image(picture).2 | image(picture).3\n";

ColorPixel ExpectedColorPixel(const float color[4], float seed, float time, int px, int py, int w, int h)
{
    // Sampling is at pixel centres: column 0 of 4 has x = 0.125, so with color.0 at 0.25 red is
    // 0.25 + 0.0625 = 0.3125, which KitByte turns into 80.
    float x = (float(px) + 0.5f) / float(w), y = (float(py) + 0.5f) / float(h);
    // Term by term from 0, as the kit sums.
    float r = 0.0f + 1.0f * color[0];
    r = r + 0.5f * x;
    float g = 0.0f + 1.0f * color[1];
    g = g + 0.001f * seed;
    // Blue starts with the y term because the package lists it first; float sums depend on their
    // order, and another order could round to a different byte.
    float b = 0.0f + 0.25f * y;
    b = b + 1.0f * color[2];
    b = b + 0.01f * time;
    return {KitByte(r), KitByte(g), KitByte(b), KitByte(color[3])};
}

void ProceduralTest::SetUp()
{
    ResetEngineStateForTests();
    InitializeMemory();
    struct Startup : LoadingClassStartup
    {
        void RegisterClassOwners() override
        {
            LoadingClassStartup::RegisterClassOwners();
            RegisterTextureClasses();
            RegisterShaderClasses();
            RegisterProceduralClasses();
        }
    } startup;
    // The class owners have to be registered before the makers ask Object::Produce for an archive,
    // texture or material.
    RunClassStartup(startup);
    CreateSubstanceSystem();
    m_Device = KAVIO_NEW(RecordingTextureDevice, kMemGfxDevice);
    SetGfxDevice(m_Device);
    m_Log.Listen();
    ProceduralKit::ResetCounters();
    ProceduralKit::ClearFailures();
}

// The materials are deleted while the substance system still exists, and the observer is unset
// first so that no call made during the clean-up reaches it.
void ProceduralTest::TearDown()
{
    ProceduralKit::SetCallObserver(nullptr);
    ProceduralKit::ClearFailures();
    for (TestProceduralMaterial* material : m_Materials)
        delete material;
    m_Materials.clear();
    DestroySubstanceSystem();
    ResetEngineStateForTests();
}

SubstanceArchive* ProceduralTest::MakeArchive(const char* package)
{
    SubstanceArchive* archive = static_cast<SubstanceArchive*>(
        Object::Produce(ClassID::SubstanceArchive, 0, kMemTexture, kCreateObjectDefault));
    std::vector<uint8_t>& data = archive->GetPackageData();
    data.assign(package, package + std::strlen(package));
    return archive;
}

ProceduralTexture* ProceduralTest::MakeTexture(uint32_t packageIdentifier, int format)
{
    ProceduralTexture* texture = static_cast<ProceduralTexture*>(
        Object::Produce(ClassID::ProceduralTexture, 0, kMemTexture, kCreateObjectDefault));
    // The package identifier sits in the upper half of the UID: 20 becomes 0x0000001400000000.
    texture->SetSubstanceTextureUID(uint64_t(packageIdentifier) << 32);
    texture->SetFormat(format);
    texture->SetMipmaps(1);
    texture->SetAlphaSourceIsGrayscale(false);
    texture->ComputeDeviceFormat();
    return texture;
}

TestProceduralMaterial* ProceduralTest::MakeMaterial(SubstanceArchive* archive, bool withPicture)
{
    TestProceduralMaterial* material = new TestProceduralMaterial();
    // The fixture owns the material from here on and deletes it in TearDown, so a test must not.
    m_Materials.push_back(material);
    FillMaterial(material, archive, withPicture);
    return material;
}

ProceduralMaterial* ProceduralTest::MakeProceduralMaterial(SubstanceArchive* archive, bool withPicture)
{
    ProceduralMaterial* material = static_cast<ProceduralMaterial*>(
        Object::Produce(ClassID::ProceduralMaterial, 0, kMemBaseObject, kCreateObjectDefault));
    material->Reset();
    material->SetName("Substance");
    FillMaterial(material, archive, withPicture);
    return material;
}

void ProceduralTest::FillMaterial(ProceduralMaterialCore* material, SubstanceArchive* archive, bool withPicture)
{
    material->m_Package = archive;
    material->m_SubstancePackage = PPtr<SubstanceArchive>(archive);
    material->m_PrototypeName = "Test";
    struct Row
    {
        const char* name;
        uint32_t identifier;
        int internalType, type;
        std::vector<float> value;
        // Identifiers of the outputs the input alters; count and mode alter none, as no expression
        // in the package uses them.
        std::vector<uint32_t> altered;
    };
    const Row rows[] = {
        {"color", 10, 3, 5, {0.25f, 0.5f, 0.75f, 1.0f}, {20}}, {"$randomseed", 11, 4, 1, {0}, {20, 21}},
        {"$outputsize", 12, 8, 1, {2, 2}, {20, 21}},           {"$time", 13, 0, 1, {0}, {20}},
        {"count", 14, 4, 1, {0}, {}},                          {"picture", 15, 5, 8, {}, {21}},
        {"mode", 16, 4, 7, {1}, {}},
    };
    for (const Row& row : rows)
    {
        SubstanceInput input;
        input.name = row.name;
        input.internalIdentifier = row.identifier;
        input.internalType = row.internalType;
        input.type = row.type;
        for (size_t c = 0; c < row.value.size(); ++c)
            input.value.scalar[c] = row.value[c];
        input.alteredTexturesUID.insert(row.altered.begin(), row.altered.end());
        if (input.name == "count")
        {
            input.flags |= kSubstanceInputHasRange;
            input.minimum = 0;
            input.maximum = 10;
        }
        if (input.name == "mode")
            input.enumValues = {{1, "one"}, {3, "three"}};
        material->m_Inputs.push_back(input);
    }
    material->m_TextureInputs.resize(1);
    // The colour texture is index 0 and the picture index 1, an order the tests rely on;
    // m_TextureRefs repeats it.
    for (uint32_t id : withPicture ? std::vector<uint32_t> {20, 21} : std::vector<uint32_t> {20})
    {
        ProceduralTexture* texture = MakeTexture(id);
        texture->SetSubstanceMaterial(material);
        material->m_Textures.push_back(texture);
        material->m_TextureRefs.push_back(PPtr<ProceduralTexture>(texture));
    }
}

void ProceduralTest::Generate(ProceduralMaterialCore* material)
{
    material->RebuildTextures();
    // The call above only requests the rebuild; without this wait a test could look at the device
    // or the cache files too early.
    System().WaitForMaterial(material);
}
