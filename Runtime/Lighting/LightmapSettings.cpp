/*
 * Keeps a scene's baked lightmap list and light probe reference, and turns one list entry into
 * global shader keywords, textures and parameters for the object about to be drawn. Loading,
 * replacing and appending all end by flattening the texture references into a table of ids.
 * Drawing reads that table and not the references, so a changed list shows only after a rebuild.
 * The remaining code registers the classes and installs an adapter through which scene loading can
 * query and merge settings it holds as plain objects.
 */
#include "Runtime/Lighting/LightmapSettings.h"

#include <algorithm>

#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Interfaces/LightmapSettingsInterface.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"

LightmapSettings::LightmapSettings(MemoryLabel label, ObjectCreationMode creationMode)
    : LevelGameManager(label, creationMode)
{
}

LightmapSettings::~LightmapSettings() = default;

template <class TransferFunction>
void LightmapSettings::Transfer(TransferFunction& transfer)
{
    LevelGameManager::Transfer(transfer);
    // The order of these calls is the stored layout, so moving one changes the format. The id
    // table is not stored; AwakeAfterLoad derives it from m_Lightmaps.
    transfer.SetVersion(1);
    transfer.Transfer(m_LightProbes, "m_LightProbes");
    transfer.Transfer(m_Lightmaps, "m_Lightmaps");
    transfer.Transfer(m_LightmapsMode, "m_LightmapsMode");
    transfer.Transfer(m_BakedColorSpace, "m_BakedColorSpace");
    transfer.Transfer(m_UseDualLightmapsInForward, "m_UseDualLightmapsInForward");
    transfer.Align();
}

// Transfer is a template defined in this source file, so its instantiations have to be made here
// too.
KAVIO_INSTANTIATE_TRANSFER(LightmapSettings)
KAVIO_DEFINE_TRANSFER_REDIRECTS(LightmapSettings)

void LightmapSettings::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    LevelGameManager::AwakeAfterLoad(mode);
    RebuildLightmapTable();
}

void LightmapSettings::RebuildLightmapTable()
{
    // Clears old ids as well as sizing the table, so a reference that no longer resolves leaves a
    // default id and not a stale one. Two lightmaps give six slots.
    m_LightmapTable.assign(m_Lightmaps.size() * 3, TextureID());
    for (size_t i = 0; i < m_Lightmaps.size(); ++i)
    {
        // This order fixes the slot of each texture within an entry and must match the
        // environments array in SetupObjectLightmaps.
        const PPtr<Texture2D>* references[3] = {&m_Lightmaps[i].m_Lightmap, &m_Lightmaps[i].m_IndirectLightmap,
                                                &m_Lightmaps[i].m_ThirdLightmap};
        // Entry 1's indirect lightmap (i = 1, k = 1) lands in slot 1 * 3 + 1 = 4.
        for (int k = 0; k < 3; ++k)
            if (Texture2D* texture = references[k]->Resolve())
                m_LightmapTable[i * 3 + size_t(k)] = texture->GetTextureID();
    }
}

void LightmapSettings::SetLightmaps(const std::vector<LightmapData>& lightmaps)
{
    m_Lightmaps = lightmaps;
    RebuildLightmapTable();
}

void LightmapSettings::AppendLightmaps(const std::vector<LightmapData>& lightmaps)
{
    // New entries go after the existing ones, so indices already in use keep their meaning. With
    // 250 present and 10 offered, 260 exceeds 254, allowed becomes 4 and the first four are taken.
    const int current = int(m_Lightmaps.size());
    int appended = int(lightmaps.size());
    if (current + appended > kMaxLightmaps)
    {
        // SetLightmaps can leave more than 254 entries, so the room is held at 0 and never goes
        // negative.
        const int allowed = current < kMaxLightmaps ? kMaxLightmaps - current : 0;
        ErrorString(Format("Can't append %i lightmaps, since that would exceed the %i lightmaps limit. "
                           "Appending only %i lightmaps. Objects that use lightmaps past that limit won't get "
                           "proper lightmaps.",
                           appended, int(kMaxLightmaps), allowed));
        appended = allowed;
    }
    // Reached with an empty input as well as a full list; the table still matches the list, so no
    // rebuild is needed.
    if (appended <= 0)
        return;
    // The source must not be this object's own list, because vector::insert forbids a range taken
    // from the vector itself.
    m_Lightmaps.insert(m_Lightmaps.end(), lightmaps.begin(), lightmaps.begin() + appended);
    RebuildLightmapTable();
}

void LightmapSettings::SetLightProbes(LightProbes* probes)
{
    m_LightProbes = PPtr<LightProbes>(probes);
}

LightProbes* LightmapSettings::GetLightProbes() const
{
    return m_LightProbes.Resolve();
}

LightmapSettings* GetLightmapSettingsPtr()
{
    // The class check is what makes the static_cast valid; an empty slot or another kind of
    // manager gives null.
    Object* manager = GetGameManagerAt(kLightmapSettingsSlot);
    return manager && manager->IsDerivedFrom(int(ClassID::LightmapSettings)) ? static_cast<LightmapSettings*>(manager)
                                                                              : nullptr;
}

LightProbes* GetActiveLightProbes()
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    return settings ? settings->GetLightProbes() : nullptr;
}

bool SetupObjectLightmaps(const LightmapSettings* settings, int lightmapIndex, const Vector4f& scaleOffset,
                          bool setMatrix)
{
    ShaderKeywordSet& keywords = GetGlobalShaderKeywordSet();
    // GetLightmapTableEntry does no bounds check, so the index is tested first. With two entries,
    // index 255 or -1 yields null and takes the unlit path below.
    const TextureID* ids = settings && lightmapIndex >= 0 && lightmapIndex < settings->GetLightmapTableCount()
                               ? settings->GetLightmapTableEntry(lightmapIndex)
                               : nullptr;
    if (!ids || ids[0].m_ID == 0)
    {
        // Keywords are global and persist between objects, so both paths write all four; otherwise
        // the previous object's choice would remain.
        keywords.Enable(kKeywordLightmapOff);
        keywords.Enable(kKeywordDirLightmapOff);
        keywords.Disable(kKeywordLightmapOn);
        keywords.Disable(kKeywordDirLightmapOn);
        return false;
    }
    keywords.Enable(kKeywordLightmapOn);
    keywords.Disable(kKeywordLightmapOff);
    // Single, dual and RNM modes all take the else branch; only directional turns the second
    // keyword on.
    if (settings->GetLightmapsMode() == kLightmapsModeDirectional)
    {
        keywords.Enable(kKeywordDirLightmapOn);
        keywords.Disable(kKeywordDirLightmapOff);
    }
    else
    {
        keywords.Enable(kKeywordDirLightmapOff);
        keywords.Disable(kKeywordDirLightmapOn);
    }

    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    const int environments[3] = {kShaderTexEnvKavioLightmap, kShaderTexEnvKavioLightmapInd,
                                 kShaderTexEnvKavioLightmapThird};
    for (int k = 0; k < 3; ++k)
    {
        TextureID id = ids[k];
        // Black replaces a missing second or third texture so that the previous object's texture
        // does not stay bound. Slot 0 needs no such case, since a zero id there has already
        // returned.
        if (k > 0 && id.m_ID == 0)
            id = GetBuiltinBlackTextureID();
        values.GetWritableTexEnvParam(environments[k]).SetTexture(id, kTexDim2D, Texture::FindTextureByID(id), nullptr);
    }
    // The index is looked up on the first call that gets this far and then reused.
    static const int lightmapST = BuiltinVectorIndex("kavio_LightmapST");
    values.SetVectorParam(lightmapST, scaleOffset);
    if (setMatrix)
    {
        // The same transform in matrix form: u' = u * x + z and v' = v * y + w. A scaleOffset of
        // (0.5, 0.25, 0.1, 0.2) takes (1, 1) to (0.6, 0.45). Without setMatrix the earlier matrix
        // stays in place.
        Matrix4x4f& matrix = values.GetWritableMatrixParam(kShaderMatLightmap);
        matrix.SetIdentity();
        matrix.Get(0, 0) = scaleOffset.x;
        matrix.Get(1, 1) = scaleOffset.y;
        matrix.Get(0, 3) = scaleOffset.z;
        matrix.Get(1, 3) = scaleOffset.w;
    }
    return true;
}

// --- LightProbeGroup ----------------------------------------------------------------------------

LightProbeGroup::LightProbeGroup(MemoryLabel label, ObjectCreationMode creationMode) : Behaviour(label, creationMode)
{
}

LightProbeGroup::~LightProbeGroup() = default;

template <class TransferFunction>
void LightProbeGroup::Transfer(TransferFunction& transfer)
{
    // No fields of its own are stored, only those of Behaviour.
    Behaviour::Transfer(transfer);
}

KAVIO_INSTANTIATE_TRANSFER(LightProbeGroup)
KAVIO_DEFINE_TRANSFER_REDIRECTS(LightProbeGroup)

// --- Classes ------------------------------------------------------------------------------------

namespace
{
// The interface passes plain Object pointers; null or another class becomes null here, which the
// callers answer with 0 or by doing nothing.
LightmapSettings* AsSettings(Object* object)
{
    return object && object->IsDerivedFrom(int(ClassID::LightmapSettings)) ? static_cast<LightmapSettings*>(object)
                                                                            : nullptr;
}

// What scene loading asks of the settings it merges.
class LightmapSettingsOwner : public LightmapSettingsInterface
{
public:
    int GetLightmapCount(Object* object) override
    {
        LightmapSettings* settings = AsSettings(object);
        return settings ? int(settings->GetLightmaps().size()) : 0;
    }
    int GetLightmapsMode(Object* object) override
    {
        // The fallback 0 equals kLightmapsModeSingle, so a caller cannot tell absent settings from
        // single mode.
        LightmapSettings* settings = AsSettings(object);
        return settings ? settings->GetLightmapsMode() : 0;
    }
    void AppendLightmaps(Object* current, Object* loaded) override
    {
        // Comparing the two pointers keeps a list from being appended to itself, which the insert
        // in LightmapSettings::AppendLightmaps cannot handle.
        LightmapSettings* to = AsSettings(current);
        LightmapSettings* from = AsSettings(loaded);
        if (to && from && to != from)
            to->AppendLightmaps(from->GetLightmaps());
    }
};

// Has static storage, so the pointer handed out at initialisation stays valid until clean-up
// withdraws it.
LightmapSettingsOwner s_Owner;

void RegisterClass_LightmapSettings()
{
    // The base is ensured first because the registration below names it as parent.
    EnsureClassRegistered(int(ClassID::LevelGameManager));
    Object::RegisterClass(int(ClassID::LightmapSettings), int(ClassID::LevelGameManager), "LightmapSettings",
                          int(sizeof(LightmapSettings)), ProduceObjectOfClass<LightmapSettings>, false);
}

void InitializeClass_LightmapSettings()
{
    SetLightmapSettingsInterface(&s_Owner);
}

void CleanupClass_LightmapSettings()
{
    SetLightmapSettingsInterface(nullptr);
}

void RegisterClass_LightProbeGroup()
{
    EnsureClassRegistered(int(ClassID::Behaviour));
    Object::RegisterClass(int(ClassID::LightProbeGroup), int(ClassID::Behaviour), "LightProbeGroup",
                          int(sizeof(LightProbeGroup)), ProduceObjectOfClass<LightProbeGroup>, false);
}
} // namespace

void RegisterBakedLightingClasses()
{
    // The callbacks are, in order, register, initialise, post-initialise and clean-up; null marks
    // a stage with no work.
    RegisterClassImplementation(int(ClassID::LightmapSettings),
                                ClassCallbacks {RegisterClass_LightmapSettings, InitializeClass_LightmapSettings,
                                                nullptr, CleanupClass_LightmapSettings});
    RegisterClassImplementation(int(ClassID::LightProbeGroup),
                                ClassCallbacks {RegisterClass_LightProbeGroup, nullptr, nullptr, nullptr});
    RegisterLightProbesClass();
}
