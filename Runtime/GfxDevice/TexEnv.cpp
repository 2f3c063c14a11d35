#include "Runtime/GfxDevice/TexEnv.h"

#include <cmath>

namespace
{
// Within this of 1 (scale) or 0 (offset) a value is taken as exact, so that
// values that went through a float round trip keep the matrix an identity.
const float kScaleOffsetSnap = 1e-6f;

// Scale in the two diagonal entries, offset in the translation entries.
void MirrorScaleOffset(TexEnv& env)
{
    env.m_Matrix[0] = env.m_ScaleX;
    env.m_Matrix[5] = env.m_ScaleY;
    env.m_Matrix[12] = env.m_OffsetX;
    env.m_Matrix[13] = env.m_OffsetY;
}

// A scale or offset pair into its two fields and two matrix entries. Both
// within the snap of the exact value: stored exactly, identity flag
// unchanged; otherwise stored as given and the identity flag cleared.
void StoreSnapped(TexEnv& env, float x, float y, float exact, float& fieldX, float& fieldY, int matrixX, int matrixY)
{
    if (std::fabs(x - exact) < kScaleOffsetSnap && std::fabs(y - exact) < kScaleOffsetSnap)
    {
        x = exact;
        y = exact;
    }
    else
    {
        env.m_IdentityMatrix = false;
    }
    fieldX = x;
    fieldY = y;
    env.m_Matrix[matrixX] = x;
    env.m_Matrix[matrixY] = y;
}
} // namespace

void TexEnv::SetScale(float x, float y)
{
    StoreSnapped(*this, x, y, 1.0f, m_ScaleX, m_ScaleY, 0, 5);
}

void TexEnv::SetOffset(float x, float y)
{
    StoreSnapped(*this, x, y, 0.0f, m_OffsetX, m_OffsetY, 12, 13);
}

void TexEnv::SetScaleOffsetComponent(int index, float value)
{
    float* const components[4] = {&m_ScaleX, &m_ScaleY, &m_OffsetX, &m_OffsetY};
    if (index < 0 || index > 3)
        return;
    *components[index] = value;
    m_IdentityMatrix = false;
    MirrorScaleOffset(*this);
}

void TexEnv::SetTextureMatrix(const Matrix4x4f& matrix)
{
    m_Matrix = matrix;
    m_MatrixName = -1;
    m_IdentityMatrix = false;
}

void TexEnv::ResetMatrix()
{
    m_Matrix = Matrix4x4f::identity;
    m_MatrixName = -1;
    m_ScaleX = 1.0f;
    m_ScaleY = 1.0f;
    m_OffsetX = 0.0f;
    m_OffsetY = 0.0f;
    m_IdentityMatrix = true;
}

void TexEnv::SetUVScale(float x, float y)
{
    m_UVScaleX = x;
    m_UVScaleY = y;
    WriteScaleOffset(m_TextureST);
    if (m_OwnerSheet)
        m_OwnerSheet->RaiseOwnerCacheDirty();
}

void TexEnv::SetMipBias(float bias)
{
    m_MipBias = bias;
    if (m_OwnerSheet)
        m_OwnerSheet->RaiseOwnerCacheDirty();
}

void TexEnv::WriteScaleOffset(Vector4f* scaleOffset) const
{
    if (scaleOffset)
        *scaleOffset = Vector4f(m_ScaleX * m_UVScaleX, m_ScaleY * m_UVScaleY, m_OffsetX, m_OffsetY);
}
