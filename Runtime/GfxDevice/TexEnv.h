#pragma once

// TexEnv: the texture environment of one texture property — the bound
// texture, its dimension, its scale and offset mirrored in a texture matrix,
// texture-coordinate generation and the default texture used when none is
// bound. The device keeps the built-in ones among its per-draw values; the
// property sheets own the others. It lives with the device because the
// device's value block holds it by value.
//
// Where the operations live: the ones that only change the environment's own
// values (scale, offset, matrix, generation, and the UV scale and mip bias a
// texture pushes to its users) are the device layer's (TexEnv.cpp here), so
// that textures can call them; binding a texture (which registers the
// environment with the texture's list of users and may read the global
// property sheet for a default texture) and preparing a binding record
// belong to the property sheets (Runtime/Shaders/TexEnvBinding.cpp).
//
// Main thread only.

#include <cstdint>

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

// What an environment knows of the sheet that owns it, below the shader
// layer: the owner cache, the flag the sheet's owner (a material) keeps for
// its cached pass state. An environment raises it when its texture's UV scale
// or mip bias changes; null when the sheet has no owner. PropertySheet
// derives from this.
class TexEnvOwner
{
public:
    void SetOwnerCache(bool* dirtyFlag) { m_OwnerCacheDirty = dirtyFlag; }
    bool* GetOwnerCache() const { return m_OwnerCacheDirty; }
    void RaiseOwnerCacheDirty() const
    {
        if (m_OwnerCacheDirty)
            *m_OwnerCacheDirty = true;
    }

protected:
    bool* m_OwnerCacheDirty = nullptr;
};

// The texture binding record of one texture unit (80 bytes), filled by
// TexEnv::PrepareBinding; the device, the recording client and the display
// lists copy it unchanged.
struct TextureBinding
{
    enum : uint32_t
    {
        kDimensionMask = 0xFu,    // bits 0-3
        kTexGenShift = 4,         // bits 4-7
        kTexGenMask = 0xF0u,
        kIdentityMatrixBit = 0x100u // bit 8
    };

    TextureID textureID; // 0
    int unit = 0;        // 4 (the programs' form leaves this word unread)
    float mipBias = 0;   // 8
    uint32_t flags = 0;  // 12
    float matrix[16] = {}; // 16, column-major

    int GetDimension() const { return int(flags & kDimensionMask); }
    int GetTexGen() const { return int((flags & kTexGenMask) >> kTexGenShift); }
    bool IsIdentityMatrix() const { return (flags & kIdentityMatrixBit) != 0; }
};
static_assert(sizeof(TextureBinding) == 80, "the texture binding record is a fixed 80-byte record");

struct TexEnv
{
    int m_TextureDimension = kTexDimNone;
    int m_RequiredDimension = kTexDimAny; // 5 accepts any texture
    TextureID m_TextureID;                // explicitly bound; 0 for none
    TextureID m_EffectiveTextureID;       // the explicit one, else the default texture's
    Texture* m_Texture = nullptr;
    int m_TextureUserIndex = -1; // this environment's place in the texture's user list
    TexEnvOwner* m_OwnerSheet = nullptr; // the PropertySheet that owns it; null for device and default ones
    Vector4f* m_TextureST = nullptr;     // the companion "_ST" vector, may be null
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

    // --- values of the environment itself (device layer) -------------------

    // Within 1e-6 of 1 (both): exactly 1, identity flag unchanged; otherwise
    // the identity flag is cleared. The matrix diagonal mirrors the scale.
    void SetScale(float x, float y);
    // Within 1e-6 of 0 (both): exactly 0, identity flag unchanged; otherwise
    // cleared. The matrix translation mirrors the offset.
    void SetOffset(float x, float y);
    // Index 0, 1 scale x, y; 2, 3 offset x, y. Clears the identity flag and
    // rewrites the four matrix entries. Other indices change nothing.
    void SetScaleOffsetComponent(int index, float value);
    // Copies the matrix; clears the matrix property id and the identity flag.
    void SetTextureMatrix(const Matrix4x4f& matrix);
    void SetTexGen(int mode) { m_TexGen = mode; }
    // Identity matrix, no matrix property, scale (1, 1), offset (0, 0),
    // identity flag set.
    void ResetMatrix();
    // The bound texture's UV scale changed: stores it, refreshes the "_ST"
    // companion and raises the owner cache's dirty flag.
    void SetUVScale(float x, float y);
    // The bound texture's mip bias changed: stores it and raises the owner
    // cache's dirty flag.
    void SetMipBias(float bias);
    // "_ST" = (scale x * UV scale x, scale y * UV scale y, offset x, offset y)
    // into the given companion (nothing when null).
    void WriteScaleOffset(Vector4f* scaleOffset) const;

    // --- binding (shader layer, Runtime/Shaders/TexEnvBinding.cpp) --------

    // Binds a texture id of the given dimension, with its texture object when
    // there is one (the environment then follows that texture's UV scale and
    // mip bias through its user list), and keeps the "_ST" companion. With a
    // null id the default texture name gives the effective id. A texture
    // whose dimension the property does not accept is bound all the same,
    // with the error "Error assigning %s texture to %s texture property:
    // Dimensions must match".
    void SetTexture(TextureID id, int dimension, Texture* texture, Vector4f* scaleOffset);
    // Binds the texture as SetTexture does (null: no texture) and writes its
    // (texel width, texel height, uploaded width, uploaded height) into the
    // out vector when given and into the device's built-in vector of that
    // index when it is not -1.
    void SetTextureWithTexelSize(Texture* texture, Vector4f* outTexelSize, int builtinVectorIndex);
    // A raw texture id (padded to a power of two): the effective id, mip bias
    // 0, no texture object followed, no "_ST" companion, the given UV scale.
    void SetTextureIdAndUVScale(TextureID id, float uvScaleX, float uvScaleY);
    // The binding record of this environment for a texture unit. matrixName
    // -1: the environment's own matrix property or texture matrix; otherwise
    // that matrix property's value. Values are looked up from the sheet, then
    // the global sheet (the sheet may be null).
    void PrepareBinding(int unit, int matrixName, const PropertySheet* sheet, TextureBinding& out) const;
};

// Dimension names used in messages, by dimension value.
const char* GetTextureDimensionName(int dimension);
