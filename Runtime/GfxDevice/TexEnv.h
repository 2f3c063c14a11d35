#pragma once

// TexEnv: the texture environment of one texture property — the bound
// texture, its dimension, its scale and offset mirrored in a texture matrix,
// texture-coordinate generation and the default texture used when none is
// bound. The device keeps the built-in ones among its per-draw values; the
// property sheets own the others. It lives with the device because the
// device's value block holds it by value.
//
// Plain data here: binding a texture (which registers the environment with
// the texture's list of users) belongs to the property sheets.

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Texture;
class PropertySheet;

enum TexGenMode : int
{
    kTexGenDisabled = 0,
    kTexGenSphereMap,
    kTexGenObject,
    kTexGenEyeLinear,
    kTexGenCubeReflect,
    kTexGenCubeNormal
};

struct TexEnv
{
    int m_TextureDimension = kTexDimNone;
    int m_RequiredDimension = kTexDimAny; // 5 accepts any texture
    TextureID m_TextureID;                // explicitly bound; 0 for none
    TextureID m_EffectiveTextureID;       // the explicit one, else the default texture's
    Texture* m_Texture = nullptr;
    int m_TextureUserIndex = -1; // this environment's place in the texture's user list
    PropertySheet* m_OwnerSheet = nullptr;
    Vector4f* m_TextureST = nullptr; // the companion "_ST" vector, may be null
    float m_UVScaleX = 1.0f;
    float m_UVScaleY = 1.0f;
    float m_MipBias = 0.0f;
    Matrix4x4f m_Matrix = Matrix4x4f::identity;
    int m_MatrixName = -1; // a matrix property the texture matrix is read from
    float m_ScaleX = 1.0f;
    float m_ScaleY = 1.0f;
    float m_OffsetX = 0.0f;
    float m_OffsetY = 0.0f;
    bool m_IdentityMatrix = true;
    int m_TexGen = kTexGenDisabled;
    int m_DefaultTextureName = -1; // the built-in texture used when none is bound
};

// Dimension names used in messages, by dimension value.
const char* GetTextureDimensionName(int dimension);
