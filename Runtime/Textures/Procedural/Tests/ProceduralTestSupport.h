#pragma once

// A procedural material made by hand over a package of the kit, its textures
// and archive, on the recording texture device, with the system running.

#include <cmath>
#include <string>
#include <vector>

#include "PlatformLayers/ProceduralKit/ProceduralKit.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/Procedural/ProceduralMaterialCore.h"
#include "Runtime/Textures/Procedural/ProceduralTexture.h"
#include "Runtime/Textures/Procedural/SubstanceArchive.h"
#include "Runtime/Textures/Procedural/SubstanceSystem.h"
#include "Runtime/Textures/Tests/TextureTestDevice.h"

// Inputs 10 color (float4), 11 $randomseed, 12 $outputsize (int2),
// 13 $time, 14 count (integer 0-10), 15 picture (image), 16 mode (enum);
// output 20 from the colour, seed and time; output 21 the picture.
extern const char kTestPackage[];

inline uint8_t KitByte(float v)
{
    v = std::fmin(1.0f, std::fmax(0.0f, v));
    return uint8_t(std::floor(v * 255.0f + 0.5f));
}

// The colour output's pixel (px, py) of a level w x h, as the package says.
struct ColorPixel
{
    uint8_t r, g, b, a;
};
ColorPixel ExpectedColorPixel(const float color[4], float seed, float time, int px, int py, int w, int h);

class TestProceduralMaterial : public ProceduralMaterialCore
{
public:
    std::string GetMaterialName() const override { return "TestSubstance"; }
};

class ProceduralTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    SubstanceSystem& System() { return *GetSubstanceSystem(); }
    SubstanceArchive* MakeArchive(const char* package = kTestPackage);
    ProceduralTexture* MakeTexture(uint32_t packageIdentifier, int format = kProceduralRAW);
    // A material of the test package with its inputs and both textures (or
    // only the colour one), not linked.
    TestProceduralMaterial* MakeMaterial(SubstanceArchive* archive, bool withPicture = false);
    // The same inputs and textures on a material object (class 185), named
    // "Substance", not awakened.
    ProceduralMaterial* MakeProceduralMaterial(SubstanceArchive* archive, bool withPicture = false);
    void FillMaterial(ProceduralMaterialCore* material, SubstanceArchive* archive, bool withPicture);
    // Links the material, requests a rebuild and waits for its upload.
    void Generate(ProceduralMaterialCore* material);
    RecordingTextureDevice& Device() { return *m_Device; }

    std::vector<TestProceduralMaterial*> m_Materials;
    RecordingTextureDevice* m_Device = nullptr;
    TextureTestLog m_Log;
};
