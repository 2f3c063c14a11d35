#include "Runtime/Textures/Texture.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/TexEnv.h"

Texture::Texture(MemoryLabel label, ObjectCreationMode creationMode)
    : NamedObject(label, creationMode), m_TexEnvUsers(kMemDynamicArray)
{
    if (IsGfxDevice())
        m_TexID = GetRealGfxDevice().NewTextureID();
}

Texture::~Texture()
{
    Texture::ReleaseMainThreadResources();
}

bool Texture::ReleaseMainThreadResources()
{
    for (TexEnv* env : m_TexEnvUsers)
    {
        env->m_Texture = nullptr;
        env->m_TextureUserIndex = -1;
    }
    m_TexEnvUsers.free_and_clear();
    return true;
}

void Texture::AddTexEnvUser(TexEnv* env)
{
    env->m_Texture = this;
    env->m_TextureUserIndex = int(m_TexEnvUsers.size());
    m_TexEnvUsers.push_back(env);
}

void Texture::RemoveTexEnvUser(TexEnv* env, int index)
{
    if (index < 0 || size_t(index) >= m_TexEnvUsers.size() || m_TexEnvUsers[size_t(index)] != env)
        return;
    TexEnv* last = m_TexEnvUsers.back();
    m_TexEnvUsers[size_t(index)] = last;
    last->m_TextureUserIndex = index;
    m_TexEnvUsers.pop_back();
    env->m_Texture = nullptr;
    env->m_TextureUserIndex = -1;
}

void Texture::NotifyUVScaleChanged()
{
    for (TexEnv* env : m_TexEnvUsers)
        env->SetUVScale(m_UVScaleX, m_UVScaleY);
}

void Texture::NotifyMipBiasChanged()
{
    for (TexEnv* env : m_TexEnvUsers)
        env->SetMipBias(m_TextureSettings.m_MipBias);
}

void DetachTexEnvFromTexture(TexEnv& env)
{
    if (env.m_Texture)
        env.m_Texture->RemoveTexEnvUser(&env, env.m_TextureUserIndex);
}
