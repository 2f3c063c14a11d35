/*
 * Holds what all texture kinds share: the device id, the sampler settings, the list of TexEnvs
 * that use a texture, and the process-wide anisotropy limits and id map. A changed setting is
 * stored first, then ApplySettings sends the sampler values to the device and the mip bias to the
 * users. A change of the global limits runs the same step over all textures. Each user keeps its
 * own position in the texture's list, so both sides have to be updated together.
 */
#include "Runtime/Textures/Texture.h"

#include <algorithm>
#include <map>
#include <vector>

#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/ColorSpace.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/TexEnv.h"
#include "Runtime/Interfaces/PersistentObjectLoader.h"
#include "Runtime/Interfaces/ProceduralMaterialInterface.h"

namespace
{
// Start values of the globals; the two forced limits are also what -1 stands for in
// SetGlobalAnisotropicFilteringLimits.
enum
{
    kDefaultAnisoMode = 1,
    kDefaultForcedMinAniso = 9,
    kDefaultForcedMaxAniso = 16
};

// The initialisers are the reset state, since a reset assigns a fresh object. The user limits
// follow from the mode and the forced limits and are set in UpdateAnisoLimits. The map doesn't own
// its textures.
struct TextureGlobals
{
    int anisoMode = kDefaultAnisoMode;
    int forcedMinAniso = kDefaultForcedMinAniso;
    int forcedMaxAniso = kDefaultForcedMaxAniso;
    int userMinAniso = 1;
    int userMaxAniso = 16;
    int masterTextureLimit = 0;
    std::map<TextureID, Texture*> textureMap;
};

TextureGlobals& Globals()
{
    // Built on first use, so it is ready even for calls made while other files' statics are still
    // being set up.
    static TextureGlobals s_Globals;
    return s_Globals;
}

// Textures still alive after the reset erase their ids from the empty map.
void ResetTextureGlobals()
{
    Globals() = TextureGlobals();
}
// The constant exists so that the registration runs during static initialisation.
const bool s_TextureGlobalsResetRegistered = RegisterStateReset(ResetTextureGlobals, kStateResetSubsystems);

// Every live texture (the instance-id map first, else loaded), in id order.
template <class Visit>
void ForEveryTexture(Visit visit)
{
    // The ids are collected before the first visit and each object is looked up again by id, so a
    // visit may create or destroy objects without breaking the loop.
    std::vector<int> ids;
    Object::FindInstanceIDsOfType(int(ClassID::Texture), &ids, true);
    for (int id : ids)
    {
        Object* object = Object::FindByInstanceID(id);
        if (!object)
            object = GetPersistentObjectLoader().LoadObject(id);
        // The cast also gives null for a null object, so an id that can't be loaded is skipped.
        if (Texture* texture = dynamic_cast<Texture*>(object))
            visit(*texture);
    }
}

// Mode 0 gives the limits 1 to 1, mode 2 the forced minimum to the forced maximum, and other modes
// 1 to the forced maximum. With the defaults, mode 2 means 9 to 16. Pass forced when the limits
// changed but the mode didn't, or the early return would drop them.
void UpdateAnisoLimits(int mode, bool forced)
{
    TextureGlobals& globals = Globals();
    if (mode == globals.anisoMode && !forced)
        return;
    globals.anisoMode = mode;
    int minimum = 1, maximum = globals.forcedMaxAniso;
    if (mode == 0)
        maximum = 1;
    else if (mode == 2)
        minimum = globals.forcedMinAniso;
    globals.userMinAniso = minimum;
    globals.userMaxAniso = maximum;
    // Limits out of range are reported but stay in force; nothing is clamped here.
    if (minimum <= 0)
        ErrorString("gUserMinAniso < 1");
    if (maximum > 16)
        ErrorString("gUserMaxAniso > 16");
    ForEveryTexture([](Texture& texture) { texture.ApplySettings(); });
}
} // namespace

// ---- sampler settings ------------------------------------------------------------

int GLTextureSettings::GetEffectiveAniso() const
{
    // Aniso 0 or filter 0 opts out even of a forced minimum. With limits of 9 to 16, aniso 4
    // becomes 9 while 0 gives 1; with 1 to 1, aniso 8 becomes 1.
    if (m_Aniso == 0 || m_FilterMode == 0)
        return 1;
    const TextureGlobals& globals = Globals();
    if (m_Aniso < globals.userMinAniso)
        return globals.userMinAniso;
    if (m_Aniso > globals.userMaxAniso)
        return globals.userMaxAniso;
    return m_Aniso;
}

void GLTextureSettings::Apply(TextureID texture, int dimension, bool hasMipMap, int colorSpace) const
{
    if (!IsGfxDevice())
        return;
    GetGfxDevice().SetTextureParams(texture, dimension, m_FilterMode, m_WrapMode, GetEffectiveAniso(), hasMipMap,
                                    colorSpace);
}

// ---- the texture -----------------------------------------------------------------

Texture::Texture(MemoryLabel label, ObjectCreationMode creationMode)
    : NamedObject(label, creationMode), m_TexEnvUsers(kMemDynamicArray)
{
    // Without a device the id stays unset, and the release below then skips the map and the
    // device.
    if (IsGfxDevice())
        m_TexID = GetRealGfxDevice().NewTextureID();
}

Texture::~Texture()
{
    // Named with its class because a destructor doesn't dispatch to derived overrides. An earlier
    // release does no harm: the id is then unset and the list empty.
    Texture::ReleaseMainThreadResources();
}

bool Texture::ReleaseMainThreadResources()
{
    if (m_TexID.IsValid())
    {
        // The map entry goes before the id is given back, so a reused id can't lead to this dying
        // texture.
        RemoveFromTextureMap(m_TexID);
        if (IsGfxDevice())
            GetRealGfxDevice().ReleaseTextureID(m_TexID);
        m_TexID = TextureID();
    }
    // The users outlive the texture, so their pointers are cleared. RemoveTexEnvUser would shrink
    // the list during the loop, so the fields are set directly.
    for (TexEnv* env : m_TexEnvUsers)
    {
        env->m_Texture = nullptr;
        env->m_TextureUserIndex = -1;
    }
    m_TexEnvUsers.free_and_clear();
    return true;
}

void Texture::CheckConsistency()
{
    NamedObject::CheckConsistency();
    // Brings stored values into range. Aniso isn't clamped here, as GetEffectiveAniso limits it on
    // each use.
    m_TextureSettings.m_FilterMode = std::clamp(m_TextureSettings.m_FilterMode, 0, 2);
    m_TextureSettings.m_WrapMode = std::clamp(m_TextureSettings.m_WrapMode, 0, 1);
}

void Texture::Reset()
{
    NamedObject::Reset();
    m_LightmapFormat = 0;
    m_ColorSpace = 0;
}

bool Texture::ExtractImage(ImageReference*, int) const
{
    return false;
}

int Texture::GetActiveTextureColorSpace() const
{
    return GetActiveColorSpace() == kLinearColorSpace ? m_ColorSpace : 0;
}

void Texture::ApplySettings()
{
    // The sampler call carries no mip bias, so the bias has to reach the TexEnvs separately.
    m_TextureSettings.Apply(m_TexID, GetDimension(), HasMipMap(), GetActiveTextureColorSpace());
    NotifyMipBiasChanged();
}

namespace
{
// The field is a reference into the same texture and must be written before ApplySettings, which
// reads it back. An equal value costs no device call.
template <class T>
void SetAndApply(Texture& texture, T& field, T value)
{
    if (field == value)
        return;
    field = value;
    texture.ApplySettings();
}
} // namespace

void Texture::SetFilterMode(int mode)
{
    SetAndApply(*this, m_TextureSettings.m_FilterMode, mode);
}

void Texture::SetAnisoLevel(int level)
{
    SetAndApply(*this, m_TextureSettings.m_Aniso, level);
}

void Texture::SetMipMapBias(float bias)
{
    SetAndApply(*this, m_TextureSettings.m_MipBias, bias);
}

void Texture::SetWrapMode(int mode)
{
    SetAndApply(*this, m_TextureSettings.m_WrapMode, mode);
}

void Texture::SetUsageMode(int mode)
{
    SetAndApply(*this, m_LightmapFormat, mode);
}

void Texture::SetStoredColorSpace(int colorSpace)
{
    SetAndApply(*this, m_ColorSpace, colorSpace);
}

void* Texture::GetNativeTexturePtr() const
{
    return IsGfxDevice() ? GetGfxDevice().GetNativeTexturePointer(m_TexID) : nullptr;
}

intptr_t Texture::GetNativeTextureID() const
{
    return IsGfxDevice() ? GetGfxDevice().GetNativeTextureID(m_TexID) : 0;
}

// ---- the user list ---------------------------------------------------------------

void Texture::AddTexEnvUser(TexEnv* env)
{
    // The env must not be on another texture's list: its old index is overwritten here, and that
    // list would keep a pointer it can no longer be removed by.
    env->m_Texture = this;
    env->m_TextureUserIndex = int(m_TexEnvUsers.size());
    m_TexEnvUsers.push_back(env);
}

void Texture::RemoveTexEnvUser(TexEnv* env, int index)
{
    // A stale index or an env of another texture is ignored, so nobody else's entry gets removed.
    if (index < 0 || size_t(index) >= m_TexEnvUsers.size() || m_TexEnvUsers[size_t(index)] != env)
        return;
    // The last entry fills the gap, so removal takes constant time but changes the order: taking A
    // out of A, B, C leaves C, B with C at index 0.
    TexEnv* last = m_TexEnvUsers.back();
    m_TexEnvUsers[size_t(index)] = last;
    last->m_TextureUserIndex = index;
    m_TexEnvUsers.pop_back();
    // Must come after the index update above: when env is itself the last entry, that line has
    // just given it its old index again.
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

// ---- process-wide state ----------------------------------------------------------

void Texture::AddToTextureMap(TextureID id, Texture* texture)
{
    // An id that is already present keeps its first texture, since insert doesn't overwrite.
    Globals().textureMap.insert({id, texture});
}

void Texture::RemoveFromTextureMap(TextureID id)
{
    Globals().textureMap.erase(id);
}

Texture* Texture::FindTextureByID(TextureID id)
{
    const std::map<TextureID, Texture*>& map = Globals().textureMap;
    auto it = map.find(id);
    return it == map.end() ? nullptr : it->second;
}

int Texture::GetAnisotropicFilteringMode()
{
    return Globals().anisoMode;
}

void Texture::SetAnisotropicFilteringMode(int mode)
{
    if (mode == Globals().anisoMode)
        return;
    UpdateAnisoLimits(mode, false);
}

void Texture::SetGlobalAnisotropicFilteringLimits(int minimum, int maximum)
{
    if (minimum == -1)
        minimum = kDefaultForcedMinAniso;
    if (maximum == -1)
        maximum = kDefaultForcedMaxAniso;
    TextureGlobals& globals = Globals();
    if (minimum == globals.forcedMinAniso && maximum == globals.forcedMaxAniso)
        return;
    globals.forcedMinAniso = minimum;
    globals.forcedMaxAniso = maximum;
    // Forced, because the mode is the same as before and only the limits moved.
    UpdateAnisoLimits(globals.anisoMode, true);
}

int Texture::GetUserMinAniso()
{
    return Globals().userMinAniso;
}

int Texture::GetUserMaxAniso()
{
    return Globals().userMaxAniso;
}

int Texture::GetMasterTextureLimit()
{
    return Globals().masterTextureLimit;
}

void Texture::SetMasterTextureLimit(int limit, bool reload)
{
    if (limit == Globals().masterTextureLimit)
        return;
    // Stored before the reload, so uploads made during it already see the new limit. Without
    // reload, textures on the device stay as they are.
    Globals().masterTextureLimit = limit;
    if (reload)
        ReloadAllTextures(true, true, false);
}

void Texture::ReloadAllTextures(bool unload, bool upload, bool forceUnloadAll)
{
    ForEveryTexture(
        [&](Texture& texture)
        {
            // Unload comes first for each texture, as the other order would throw away the fresh
            // upload.
            if (unload)
                texture.UnloadFromGfxDevice(forceUnloadAll);
            if (upload)
                texture.UploadToGfxDevice();
        });
    GetProceduralMaterialInterface().ReloadAllProceduralMaterials(unload, upload);
}
