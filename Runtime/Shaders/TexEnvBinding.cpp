// The texture environment's binding operations: a texture (or a raw texture
// id) bound to the environment, and the binding record a texture unit gets.
// The environment's own values (scale, offset, matrix) are the device
// layer's (Runtime/GfxDevice/TexEnv.cpp).

#include "Runtime/GfxDevice/TexEnv.h"

#include <algorithm>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Shaders/PropertyLookup.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture.h"

// Two ids are kept: m_TextureID holds what the caller gave, m_EffectiveTextureID what
// PrepareBinding reads.
void TexEnv::SetTexture(TextureID id, int dimension, Texture* texture, Vector4f* scaleOffset)
{
    m_TextureST = scaleOffset;
    m_TextureID = id;
    m_EffectiveTextureID = id;
    if (!id.IsValid())
    {
        // An invalid id borrows the texture of the environment found under the default name. If
        // there is none, the effective id stays invalid and PrepareBinding picks a built-in
        // texture.
        const TexEnv* named = FindNamedTexEnv(ShaderPropertyName(m_DefaultTextureName));
        m_EffectiveTextureID = named ? named->m_EffectiveTextureID : TextureID();
    }
    // Neutral values come first, because the early return for a null texture would otherwise leave
    // the former texture's scale and bias in place.
    m_UVScaleX = 1.0f;
    m_UVScaleY = 1.0f;
    m_MipBias = 0.0f;
    m_TextureDimension = dimension;
    if (!texture)
    {
        // Unbound: the environment no longer follows its former texture.
        DetachTexEnvFromTexture(*this);
        return;
    }
    m_UVScaleX = texture->GetUVScaleX();
    m_UVScaleY = texture->GetUVScaleY();
    m_MipBias = texture->GetMipBias();
    // Setting the same texture again skips this step, so the environment isn't added to its users
    // a second time.
    if (m_Texture != texture)
    {
        DetachTexEnvFromTexture(*this);
        texture->AddTexEnvUser(this);
    }
    // A mismatch is only logged, after the binding is done, so the new texture stays bound.
    if (m_RequiredDimension != kTexDimAny && m_RequiredDimension != dimension)
        ErrorString(Format("Error assigning %s texture to %s texture property: Dimensions must match",
                           GetTextureDimensionName(dimension), GetTextureDimensionName(m_RequiredDimension)));
}

// The current m_TextureST is passed back in, so the scale and offset pointer survives the change.
// A null texture returns early and writes neither outTexelSize nor the built-in vector.
void TexEnv::SetTextureWithTexelSize(Texture* texture, Vector4f* outTexelSize, int builtinVectorIndex)
{
    if (!texture)
    {
        SetTexture(TextureID(), kTexDimNone, nullptr, m_TextureST);
        return;
    }
    SetTexture(texture->GetTextureID(), texture->GetDimension(), texture, m_TextureST);
    const Vector4f texelSize(texture->GetTexelSizeX(), texture->GetTexelSizeY(), float(texture->GetGLWidth()),
                             float(texture->GetGLHeight()));
    if (outTexelSize)
        *outTexelSize = texelSize;
    if (builtinVectorIndex >= 0 && builtinVectorIndex < kShaderVecCount)
        GetBuiltinPropertyValues().SetVectorParam(builtinVectorIndex, texelSize);
}

void TexEnv::SetTextureIdAndUVScale(TextureID id, float uvScaleX, float uvScaleY)
{
    m_EffectiveTextureID = id;
    m_MipBias = 0.0f;
    DetachTexEnvFromTexture(*this);
    m_TextureST = nullptr;
    m_UVScaleX = uvScaleX;
    m_UVScaleY = uvScaleY;
}

void TexEnv::PrepareBinding(int unit, int matrixName, const PropertySheet* sheet, TextureBinding& out) const
{
    out = TextureBinding();

    TextureID texture = m_EffectiveTextureID;
    int dimension = m_TextureDimension;
    if (!texture.IsValid())
    {
        texture = GetBuiltinTextureIDForDimension(m_RequiredDimension);
        dimension = m_RequiredDimension;
    }
    // The device binds only real dimensions: none and any stand for 2D.
    if (dimension == kTexDimNone || dimension == kTexDimAny)
        dimension = kTexDim2D;
    out.textureID = texture;
    out.unit = unit;
    out.mipBias = m_MipBias;

    const float* matrix = m_Matrix.GetPtr();
    bool identity = m_IdentityMatrix;
    // The caller's matrix name wins over the environment's own; with both at -1 the stored
    // m_Matrix is used.
    const int property = matrixName != -1 ? matrixName : m_MatrixName;
    if (property != -1)
    {
        matrix = LookupMatrix(sheet, ShaderPropertyName(property), 16, nullptr);
        // The looked-up matrix isn't compared with identity, so the flag has to be dropped
        // whatever it holds.
        identity = false;
    }
    std::copy(matrix, matrix + 16, out.matrix);
    if (m_UVScaleX != 1.0f || m_UVScaleY != 1.0f)
    {
        identity = false;
        // Scales the first two rows of a column-major matrix, offset column included, so the UV
        // scale acts after the texture matrix: with an x scale of 0.5, u * 2 + 0.25 becomes u +
        // 0.125.
        for (int column = 0; column < 4; ++column)
        {
            out.matrix[column * 4 + 0] *= m_UVScaleX;
            out.matrix[column * 4 + 1] *= m_UVScaleY;
        }
    }
    out.flags = (uint32_t(dimension) & TextureBinding::kDimensionMask) |
                ((uint32_t(m_TexGen) << TextureBinding::kTexGenShift) & TextureBinding::kTexGenMask) |
                (identity ? TextureBinding::kIdentityMatrixBit : 0u);
}
