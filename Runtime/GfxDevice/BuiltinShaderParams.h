#pragma once

// The built-in shader parameters: engine-provided per-object matrices, camera
// matrices, vectors and texture environments, their fixed names and indices;
// the registry that tells whether a name is built-in; the per-program table
// of where a program expects each per-object parameter; and the block of
// current values every device holds.
//
// The registry is built once (InitializeBuiltinShaderParamNames, also on the
// first lookup) and read from any thread afterwards; lookups are exact and
// case-sensitive.

#include <cstdint>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/GfxDevice/TexEnv.h"

enum BuiltinShaderMatrixParam : int
{
    kShaderMatMVP = 0,
    kShaderMatMV,
    kShaderMatWorld,
    kShaderMatWorldInverse,
    kShaderMatTransMV,
    kShaderMatInvTransMV,
    kShaderMatTexture0, // ... 7 follow
    kShaderMatNormalMatrix = 14,
    kShaderInstanceMatrixCount = 15
};

enum BuiltinShaderObjectVectorParam : int
{
    kShaderInstanceVecScale = 0,
    kShaderInstanceVecCount = 1
};

// Per-object parameters: the 15 matrices, then the scale vector.
enum { kShaderInstanceParamCount = int(kShaderInstanceMatrixCount) + int(kShaderInstanceVecCount) };

enum BuiltinShaderCameraMatrixParam : int
{
    kShaderMatView = 0,
    kShaderMatProj,
    kShaderMatViewProj,
    kShaderMatWorldToCamera,
    kShaderMatCameraToWorld,
    kShaderMatWorldToShadow, // ... 3 follow
    kShaderMatLightmap = 9,
    kShaderMatProjector,
    kShaderMatProjectorDistance,
    kShaderMatProjectorClip,
    kShaderMatGUIClip,
    kShaderMatLight,
    kShaderMatCount = 15
};

enum BuiltinShaderVectorParam : int
{
    kShaderVecLightColor0 = 0,
    kShaderVecLightPosition0 = 8,
    kShaderVecSpotDirection0 = 16,
    kShaderVecLightAtten0 = 24,
    kShaderVecLightModelAmbient = 32,
    kShaderVecWorldSpaceLightPos0,
    kShaderVecLightColor0Forward,
    kShaderVecWorldSpaceCameraPos,
    kShaderVecProjectionParams = 36,
    kShaderVecScreenParams,
    kShaderVecZBufferParams,
    kShaderVecLightPositionRange,
    kShaderVecAmbient = 40,
    kShaderVecTime = 63,
    kShaderVecFogColorBuiltin = 76,
    kShaderVecCameraWorldClipPlanes0 = 79, // ... 5 follow
    kShaderVecFFColor = 101,
    kShaderVecFFTextureEnvColor0 = 102,
    kShaderVecFFMatEmission = 110,
    kShaderVecFFAlphaTestRef = 115,
    kShaderVecFFFogColor = 116,
    kShaderVecFFFogParams = 117,
    kShaderVecCount = 118
};

enum BuiltinTexEnvParam : int
{
    kShaderTexEnvWhite = 0,
    kShaderTexEnvBlack,
    kShaderTexEnvRed,
    kShaderTexEnvGray,
    kShaderTexEnvGrey,
    kShaderTexEnvGrayscaleRamp,
    kShaderTexEnvGreyscaleRamp,
    kShaderTexEnvBump,
    kShaderTexEnvLightmap,
    kShaderTexEnvKavioLightmap,
    kShaderTexEnvKavioLightmapInd,
    kShaderTexEnvKavioLightmapThird,
    kShaderTexEnvDitherMaskLOD,
    kShaderTexEnvRandomRotation16,
    kShaderTexEnvCount = 14
};

void InitializeBuiltinShaderParamNames();
void CleanupBuiltinShaderParamNames();

// Each writes the index when outIndex is given.
bool IsBuiltinObjectMatrixParam(const char* name, int* outIndex = nullptr);
bool IsBuiltinObjectVectorParam(const char* name, int* outIndex = nullptr);
bool IsBuiltinVectorParam(const char* name, int* outIndex = nullptr);
bool IsBuiltinCameraMatrixParam(const char* name, int* outIndex = nullptr);
bool IsBuiltinTexEnvParam(const char* name, int* outIndex = nullptr);

// By 0-based index; the object list has 16 entries, the scale vector last.
// Null for an index out of range.
const char* GetBuiltinObjectMatrixParamName(int index);
const char* GetBuiltinCameraMatrixParamName(int index);
const char* GetBuiltinVectorParamName(int index);
const char* GetBuiltinTexEnvParamName(int index);

// Where one GPU program expects each per-object parameter.
struct BuiltinShaderParamIndices
{
    struct MatrixParamData
    {
        int gpuIndex = -1; // -1: not used by the program
        uint16_t rows = 0;
        uint16_t cols = 0;
        int cbID = -1; // the constant buffer; -1 for none
        bool IsUsed() const { return gpuIndex >= 0; }
    };
    MatrixParamData mat[kShaderInstanceParamCount];

    void Reset();
    // True and stored when the name is a per-object matrix.
    bool SetMatrix(const char* name, int location, int rows, int cols, int cbID);
    // The same for the scale vector (entry 15, rows only).
    bool SetVector(const char* name, int location, int rows, int cbID);
};

// The shared table whose entries all say "not used"; the device's per-stage
// pointers start at it.
const BuiltinShaderParamIndices& GetEmptyBuiltinShaderParamIndices();

// The device's block of current built-in values.
class BuiltinShaderParamValues
{
public:
    BuiltinShaderParamValues();

    const Vector4f& GetVectorParam(int index) const { return m_VectorParams[index]; }
    Vector4f& GetWritableVectorParam(int index) { return m_VectorParams[index]; }
    void SetVectorParam(int index, const Vector4f& v) { m_VectorParams[index] = v; }

    const Matrix4x4f& GetMatrixParam(int index) const { return m_MatrixParams[index]; }
    Matrix4x4f& GetWritableMatrixParam(int index) { return m_MatrixParams[index]; }
    void SetMatrixParam(int index, const Matrix4x4f& m) { m_MatrixParams[index] = m; }

    const TexEnv& GetTexEnvParam(int index) const { return m_TexEnvParams[index]; }
    TexEnv& GetWritableTexEnvParam(int index) { return m_TexEnvParams[index]; }

    const Vector4f& GetInstanceVectorParam() const { return m_InstanceVectorParam; }
    void SetInstanceVectorParam(const Vector4f& v) { m_InstanceVectorParam = v; }

private:
    Vector4f m_VectorParams[kShaderVecCount];
    Matrix4x4f m_MatrixParams[kShaderMatCount];
    TexEnv m_TexEnvParams[kShaderTexEnvCount];
    Vector4f m_InstanceVectorParam;
};
