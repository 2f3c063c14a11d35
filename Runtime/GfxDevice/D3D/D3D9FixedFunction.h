#pragma once

// The generated vertex shaders of the fixed-function state: a library of
// text fragments (transform, normals, texture-coordinate producers, light
// loops, colour outputs), the list a fixed-function key calls for, and the
// linker that gives the fragments input and temporary registers and joins
// them into one "vs_2_0" text. Plain text work; any thread.

#include <cstdint>
#include <string>
#include <vector>

enum FixedFunctionFragmentId : int
{
    kFragTransform,
    kFragObjectNormal,
    kFragNormalize,
    kFragObjectPosition,
    kFragCameraPosition,
    kFragCameraNormal,
    kFragViewVector,
    kFragReflection,
    kFragSphereMap,
    kFragFirstUV,
    kFragSecondUV,
    kFragTexCoordOut,
    kFragTexCoordMatrix2D,
    kFragTexCoordMatrix3D,
    kFragVertexColorOut,
    kFragWhiteOut,
    kFragLightInit,
    kFragLightInitSpecular,
    kFragDirectionalLights,
    kFragPointLights,
    kFragSpotLights,
    kFragDirectionalLightsSpecular,
    kFragPointLightsSpecular,
    kFragSpotLightsSpecular,
    kFragMaterialDiffuseOut,
    kFragAmbientAndDiffuseOut,
    kFragEmissionOut,
    kFragSpecularOut,
    kFragCount
};

// Vertex inputs a fragment reads.
enum : uint32_t
{
    kFFInputPosition = 1,
    kFFInputNormal = 2,
    kFFInputUV0 = 4,
    kFFInputUV1 = 8,
    kFFInputColor = 16
};
// Constant groups beyond those always written.
enum : uint32_t
{
    kFFConstNormalMatrix = 4,
    kFFConstSpecular = 0x100
};

struct FixedFunctionFragment
{
    uint32_t inputs;
    uint32_t constants;
    uint32_t dependencies; // 1 camera position, 2 camera normal, 4 view vector, 8 reflection, 16 object normal
    bool texMatrix;
    int temporaries;
    const char* reads;
    const char* writes;
    const char* code;
};
const FixedFunctionFragment& GetFixedFunctionFragment(int id);

struct FragmentUse
{
    int fragment;
    std::string name; // the value a texcoord fragment reads ("UV0", "SPHR", ...); empty for none
    int unit;         // -1 for none
};

// The fragment list a key calls for (in order, each once, producers before
// their users); at most 32 entries.
class FragmentList
{
public:
    bool Add(int fragment, const std::string& name = std::string(), int unit = -1);
    const std::vector<FragmentUse>& Uses() const { return m_Uses; }

private:
    std::vector<FragmentUse> m_Uses;
};

std::vector<FragmentUse> BuildFixedFunctionFragments(uint64_t key);

struct LinkedShader
{
    std::string text;
    uint32_t constants = 0;
    bool ok = false; // false when the values need more than the twelve temporaries
};
LinkedShader LinkFragments(const std::vector<FragmentUse>& list);
