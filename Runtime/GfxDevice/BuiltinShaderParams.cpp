/*
 * Translates between built-in shader parameter names and their fixed indices, in both directions.
 * The name arrays answer index to name directly; name to index goes through a Registry of five
 * sorted lists, one per Group, which BuildRegistry derives from the same arrays plus some alias
 * names. Lookup reaches the registry through GetRegistry, which builds it under the lock when the
 * pointer is null, and CleanupBuiltinShaderParamNames returns it to that state. SetMatrix and
 * SetVector use these lookups to sort a program's parameters into the per-object table.
 */
#include "Runtime/GfxDevice/BuiltinShaderParams.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Core/Objects/StartupCallbacks.h"

namespace
{
// The position in this array is the parameter's index, so the order has to follow
// BuiltinShaderMatrixParam: "_glesNormalMatrix" stands at 14, which is kShaderMatNormalMatrix.
// BuildRegistry splits the array at kShaderInstanceMatrixCount into matrices and vectors.
const char* const kObjectParamNames[kShaderInstanceParamCount] = {
    "glstate_matrix_mvp",
    "glstate_matrix_modelview0",
    "_Object2World",
    "_World2Object",
    "glstate_matrix_transpose_modelview0",
    "glstate_matrix_invtrans_modelview0",
    "glstate_matrix_texture0",
    "glstate_matrix_texture1",
    "glstate_matrix_texture2",
    "glstate_matrix_texture3",
    "glstate_matrix_texture4",
    "glstate_matrix_texture5",
    "glstate_matrix_texture6",
    "glstate_matrix_texture7",
    "_glesNormalMatrix",
    "kavio_Scale", // the per-object vector follows the matrices
};

// Ordered as BuiltinShaderCameraMatrixParam: "_World2Shadow" at 5 is kShaderMatWorldToShadow, its
// three numbered successors fill 6 to 8, and the lightmap matrix follows at 9.
const char* const kCameraMatrixNames[kShaderMatCount] = {
    "kavio_MatrixV",  "glstate_matrix_projection", "kavio_MatrixVP",      "_WorldToCamera",
    "_CameraToWorld", "_World2Shadow",             "_World2Shadow1",      "_World2Shadow2",
    "_World2Shadow3", "kavio_LightmapMatrix",      "_Projector",          "_ProjectorDistance",
    "_ProjectorClip", "_GUIClipTextureMatrix",     "_LightMatrix0",
};

// Ordered as BuiltinShaderVectorParam; inserting or dropping a name shifts the index of those
// after it. The array size is fixed by kShaderVecCount, so raising the count without adding a name
// would leave a null pointer at the end, from which AddNames would try to construct a std::string.
const char* const kVectorNames[kShaderVecCount] = {
    "kavio_LightColor0", "kavio_LightColor1", "kavio_LightColor2", "kavio_LightColor3",
    "kavio_LightColor4", "kavio_LightColor5", "kavio_LightColor6", "kavio_LightColor7",
    "kavio_LightPosition0", "kavio_LightPosition1", "kavio_LightPosition2", "kavio_LightPosition3",
    "kavio_LightPosition4", "kavio_LightPosition5", "kavio_LightPosition6", "kavio_LightPosition7",
    "kavio_SpotDirection0", "kavio_SpotDirection1", "kavio_SpotDirection2", "kavio_SpotDirection3",
    "kavio_SpotDirection4", "kavio_SpotDirection5", "kavio_SpotDirection6", "kavio_SpotDirection7",
    "kavio_LightAtten0", "kavio_LightAtten1", "kavio_LightAtten2", "kavio_LightAtten3",
    "kavio_LightAtten4", "kavio_LightAtten5", "kavio_LightAtten6", "kavio_LightAtten7",
    "glstate_lightmodel_ambient", // 32
    "_WorldSpaceLightPos0", "_LightColor0", "_WorldSpaceCameraPos",
    "_ProjectionParams", // 36
    "_ScreenParams", "_ZBufferParams", "_LightPositionRange",
    "kavio_Ambient", // 40
    "kavio_LightmapFade",
    "_ShadowOffsets0", "_ShadowOffsets1", "_ShadowOffsets2", "_ShadowOffsets3", // 42-45
    "_LightShadowData", "kavio_LightShadowBias", "_LightSplitsNear", "_LightSplitsFar",
    "kavio_ShadowSplitSpheres0", "kavio_ShadowSplitSpheres1", "kavio_ShadowSplitSpheres2",
    "kavio_ShadowSplitSpheres3", // 50-53
    "kavio_ShadowSplitSqRadii", "kavio_ShadowFadeCenterAndType",
    "kavio_SHAr", // 56
    "kavio_SHAg", "kavio_SHAb", "kavio_SHBr", "kavio_SHBg", "kavio_SHBb", "kavio_SHC",
    "_Time", // 63
    "_SinTime", "_CosTime", "_PiTime", "kavio_DeltaTime",
    "kavio_4LightPosX0", // 68
    "kavio_4LightPosY0", "kavio_4LightPosZ0", "kavio_4LightAtten0",
    "kavio_LightmapST", // 72
    "kavio_FogStart", "kavio_FogEnd", "kavio_FogDensity",
    "kavio_FogColor", // 76
    "kavio_ColorSpaceGrey", "kavio_NPOTScale",
    "kavio_CameraWorldClipPlanes0", "kavio_CameraWorldClipPlanes1", "kavio_CameraWorldClipPlanes2",
    "kavio_CameraWorldClipPlanes3", "kavio_CameraWorldClipPlanes4", "kavio_CameraWorldClipPlanes5", // 79-84
    "white_TexelSize", // 85
    "black_TexelSize", "red_TexelSize", "gray_TexelSize", "grey_TexelSize", "grayscaleRamp_TexelSize",
    "greyscaleRamp_TexelSize", "bump_TexelSize", "lightmap_TexelSize", "kavio_Lightmap_TexelSize",
    "kavio_LightmapInd_TexelSize", "kavio_LightmapThird_TexelSize", "_LightTextureB0_TexelSize",
    "_GUIClipTexture_TexelSize", "_DitherMaskLOD_TexelSize",
    "kavio_RandomRotation16_TexelSize", // 100
    "_glesFFColor", // 101
    "_glesTextureEnvColor0", "_glesTextureEnvColor1", "_glesTextureEnvColor2", "_glesTextureEnvColor3",
    "_glesTextureEnvColor4", "_glesTextureEnvColor5", "_glesTextureEnvColor6",
    "_glesTextureEnvColor7", // 102-109
    "_glesFrontMaterial.emission", // 110
    "_glesFrontMaterial.ambient", "_glesFrontMaterial.diffuse", "_glesFrontMaterial.specular",
    "_glesFrontMaterial.shininess",
    "_glesAlphaTestReference", // 115
    "_glesFogColor", "_glesFogParams", // 116, 117
};

// "gray" and "grey", like the two ramp spellings, are separate entries with their own indices, not
// aliases of one slot.
const char* const kTexEnvNames[kShaderTexEnvCount] = {
    "white",          "black",          "red",
    "gray",           "grey",           "grayscaleRamp",
    "greyscaleRamp",  "bump",           "lightmap",
    "kavio_Lightmap", "kavio_LightmapInd", "kavio_LightmapThird",
    "_DitherMaskLOD", "kavio_RandomRotation16",
};

struct NamedIndex
{
    std::string name;
    int index;
    // Orders by strcmp, the same comparison Lookup uses for its binary search. The two must stay
    // alike, or lookups would miss names that are present.
    bool operator<(const NamedIndex& o) const { return std::strcmp(name.c_str(), o.name.c_str()) < 0; }
};

// The values only select a list in Registry::groups, so their order is free as long as kGroupCount
// stays last and gives the number of lists.
enum Group { kGroupObjectMatrix, kGroupObjectVector, kGroupVector, kGroupCameraMatrix, kGroupTexEnv, kGroupCount };

struct Registry
{
    std::vector<NamedIndex> groups[kGroupCount];
};

// Everything this file keeps for the process, as it is at process start: no
// registry until the first lookup. The lock guards the registry pointer.
struct BuiltinShaderParamsState
{
    std::mutex lock;
    Registry* registry = nullptr; // owned
};
BuiltinShaderParamsState s_BuiltinShaderParamsState;

// The stored index counts from 0 within the group, not from the start of the array. For the object
// vectors first is 15, so "kavio_Scale" is read from names[15] but stored with index 0.
void AddNames(std::vector<NamedIndex>& group, const char* const* names, int first, int count)
{
    for (int i = 0; i < count; ++i)
        group.push_back({names[first + i], i});
}

Registry* BuildRegistry()
{
    Registry* r = new Registry;
    AddNames(r->groups[kGroupObjectMatrix], kObjectParamNames, 0, kShaderInstanceMatrixCount);
    AddNames(r->groups[kGroupObjectVector], kObjectParamNames, kShaderInstanceMatrixCount, kShaderInstanceVecCount);
    AddNames(r->groups[kGroupCameraMatrix], kCameraMatrixNames, 0, kShaderMatCount);
    // Aliases share an index with a name from the array. Index 5 is reached by "_World2Shadow",
    // "kavio_World2Shadow" and "kavio_World2Shadow0", while "kavio_World2Shadow3" gives 5 + 3 = 8.
    r->groups[kGroupCameraMatrix].push_back({"kavio_World2Shadow", kShaderMatWorldToShadow});
    for (int i = 0; i < 4; ++i)
        r->groups[kGroupCameraMatrix].push_back({"kavio_World2Shadow" + std::to_string(i), kShaderMatWorldToShadow + i});
    AddNames(r->groups[kGroupVector], kVectorNames, 0, kShaderVecCount);
    // The glstate names of the first four lights map onto the slots of the kavio light arrays:
    // "glstate_light2_position" gives 8 + 2 = 10, the slot of "kavio_LightPosition2".
    for (int i = 0; i < 4; ++i)
    {
        const std::string light = "glstate_light" + std::to_string(i);
        r->groups[kGroupVector].push_back({light + "_diffuse", kShaderVecLightColor0 + i});
        r->groups[kGroupVector].push_back({light + "_position", kShaderVecLightPosition0 + i});
        r->groups[kGroupVector].push_back({light + "_attenuation", kShaderVecLightAtten0 + i});
        r->groups[kGroupVector].push_back({light + "_spotDirection", kShaderVecSpotDirection0 + i});
    }
    AddNames(r->groups[kGroupTexEnv], kTexEnvNames, 0, kShaderTexEnvCount);
    // Sorting comes after the last push_back because the aliases are appended out of order and
    // std::lower_bound in Lookup needs sorted lists.
    for (std::vector<NamedIndex>& group : r->groups)
        std::sort(group.begin(), group.end());
    return r;
}

// The lock covers the check and the build, so two threads making the first lookup cannot both
// build. The returned reference is used after the lock is released and stays valid only until
// CleanupBuiltinShaderParamNames, so no lookup may be running during cleanup.
const Registry& GetRegistry()
{
    std::lock_guard<std::mutex> lock(s_BuiltinShaderParamsState.lock);
    if (!s_BuiltinShaderParamsState.registry)
        s_BuiltinShaderParamsState.registry = BuildRegistry();
    return *s_BuiltinShaderParamsState.registry;
}

// Binary search in one group. On a null or unknown name it returns false and leaves *outIndex as
// it was, so callers must check the result before using the index.
bool Lookup(Group group, const char* name, int* outIndex)
{
    if (!name)
        return false;
    const std::vector<NamedIndex>& names = GetRegistry().groups[group];
    auto it = std::lower_bound(names.begin(), names.end(), name, [](const NamedIndex& entry, const char* key) {
        return std::strcmp(entry.name.c_str(), key) < 0;
    });
    // lower_bound gives the first entry not less than the key, which may be a different name or
    // the end of the list, hence the test for equality.
    if (it == names.end() || std::strcmp(it->name.c_str(), name) != 0)
        return false;
    if (outIndex)
        *outIndex = it->index;
    return true;
}

// N is deduced from the array, so the bound follows each table's own size. With the 16 object
// names, index 15 gives "kavio_Scale" and 16 gives null.
template <size_t N> const char* NameAt(const char* const (&names)[N], int index)
{
    return index >= 0 && index < int(N) ? names[index] : nullptr;
}

const BuiltinShaderParamIndices& MakeEmptyIndices()
{
    static BuiltinShaderParamIndices s_Empty;
    s_Empty.Reset();
    return s_Empty;
}
} // namespace

// Building ahead of time spares the first lookup the cost; calling it again while the registry
// exists changes nothing.
void InitializeBuiltinShaderParamNames()
{
    GetRegistry();
}

void CleanupBuiltinShaderParamNames()
{
    std::lock_guard<std::mutex> lock(s_BuiltinShaderParamsState.lock);
    delete s_BuiltinShaderParamsState.registry;
    // Clearing the pointer makes the next GetRegistry build a new registry instead of returning
    // the deleted one. A second cleanup in a row is harmless, since deleting null does nothing.
    s_BuiltinShaderParamsState.registry = nullptr;
}

bool IsBuiltinObjectMatrixParam(const char* name, int* outIndex)
{
    return Lookup(kGroupObjectMatrix, name, outIndex);
}
bool IsBuiltinObjectVectorParam(const char* name, int* outIndex)
{
    return Lookup(kGroupObjectVector, name, outIndex);
}
bool IsBuiltinVectorParam(const char* name, int* outIndex)
{
    return Lookup(kGroupVector, name, outIndex);
}
bool IsBuiltinCameraMatrixParam(const char* name, int* outIndex)
{
    return Lookup(kGroupCameraMatrix, name, outIndex);
}
bool IsBuiltinTexEnvParam(const char* name, int* outIndex)
{
    return Lookup(kGroupTexEnv, name, outIndex);
}

// Covers the whole object array, so index 15 yields "kavio_Scale" even though
// IsBuiltinObjectMatrixParam rejects that name.
const char* GetBuiltinObjectMatrixParamName(int index)
{
    return NameAt(kObjectParamNames, index);
}
// Returns the name from the array, never an alias: 5 gives "_World2Shadow" whichever name was
// looked up.
const char* GetBuiltinCameraMatrixParamName(int index)
{
    return NameAt(kCameraMatrixNames, index);
}
const char* GetBuiltinVectorParamName(int index)
{
    return NameAt(kVectorNames, index);
}
const char* GetBuiltinTexEnvParamName(int index)
{
    return NameAt(kTexEnvNames, index);
}

void BuiltinShaderParamIndices::Reset()
{
    for (MatrixParamData& entry : mat)
        entry = MatrixParamData();
}

// A successful lookup in the matrix group gives 0 to 14, so the write stays inside mat and cannot
// touch the scale entry at 15. An unknown name leaves the table unchanged, and a repeated name
// overwrites its earlier entry.
bool BuiltinShaderParamIndices::SetMatrix(const char* name, int location, int rows, int cols, int cbID)
{
    int index = 0;
    if (!IsBuiltinObjectMatrixParam(name, &index))
        return false;
    mat[index].gpuIndex = location;
    mat[index].rows = uint16_t(rows);
    mat[index].cols = uint16_t(cols);
    mat[index].cbID = cbID;
    return true;
}

bool BuiltinShaderParamIndices::SetVector(const char* name, int location, int rows, int cbID)
{
    // The index is not requested because the group holds a single name; its entry is 15 + 0 = 15.
    // A second object vector would need the index here.
    if (!IsBuiltinObjectVectorParam(name))
        return false;
    MatrixParamData& entry = mat[int(kShaderInstanceMatrixCount) + int(kShaderInstanceVecScale)];
    entry.gpuIndex = location;
    entry.rows = uint16_t(rows);
    entry.cbID = cbID;
    return true;
}

const BuiltinShaderParamIndices& GetEmptyBuiltinShaderParamIndices()
{
    // The static reference makes MakeEmptyIndices, and with it Reset, run once only. Each call
    // returns the same object, so its address can be kept and compared.
    static const BuiltinShaderParamIndices& s_Empty = MakeEmptyIndices();
    return s_Empty;
}

BuiltinShaderParamValues::BuiltinShaderParamValues()
{
    // Fills x of slots 8 to 15, the eight light positions, stopping just before
    // kShaderVecSpotDirection0 at 16.
    for (int i = 0; i < 8; ++i)
        m_VectorParams[kShaderVecLightPosition0 + i].x = 1.0f;
}

// kNames needs an entry for each value up to kTexDimAny, as that constant and not the array size
// is the upper bound. Unlike NameAt, an index out of range does not produce null.
const char* GetTextureDimensionName(int dimension)
{
    static const char* const kNames[] = {"NONE", "1D", "2D", "3D", "cubemap", "any"};
    return dimension >= 0 && dimension <= kTexDimAny ? kNames[dimension] : "";
}

namespace
{
// The registry is rebuilt on first use after a test reset.
void ResetBuiltinShaderParamsState()
{
    CleanupBuiltinShaderParamNames();
}
// The constant exists for its initialiser, which performs the registration during static
// initialisation.
const bool s_BuiltinShaderParamsStateResetRegistered =
    RegisterStateReset(ResetBuiltinShaderParamsState, kStateResetGraphicsDevice);
} // namespace
