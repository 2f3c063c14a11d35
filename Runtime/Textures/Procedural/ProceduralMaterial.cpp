/*
 * Loads, stores, clones and scripts a material whose textures are computed from named inputs, on
 * top of a core that holds the state. Transfer fills the fields, then an awake method resolves the
 * references and queues the first generation; after a threaded load that work has already been
 * done on the loading thread. Script setters hand values to the system's queue, or apply them
 * directly when there is no system, and a rebuild turns them into pixels. The worker's job walks
 * the same input list, so the code here takes the input lock around it.
 */
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"

#include <cmath>
#include <cstring>
#include <type_traits>

#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/GfxDevice/TexEnv.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Textures/Procedural/ProceduralTexture.h"
#include "Runtime/Textures/Procedural/SubstanceArchive.h"
#include "Runtime/Textures/Procedural/SubstanceSystem.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// m_Hash as stored: sixteen single bytes.
struct StoredHash128
{
    // A reference, so that reading writes straight into the material's own m_Hash; the wrapper
    // must not outlive the array it was built on.
    uint8_t (&bytes)[16];
    static const char* GetTypeString() { return "Hash128"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"bytes[0]",  "bytes[1]",  "bytes[2]",  "bytes[3]",
                                               "bytes[4]",  "bytes[5]",  "bytes[6]",  "bytes[7]",
                                               "bytes[8]",  "bytes[9]",  "bytes[10]", "bytes[11]",
                                               "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]"};
        for (int i = 0; i < 16; ++i)
            transfer.Transfer(bytes[i], kNames[i]);
    }
};

template <class TransferFunction>
constexpr bool kIsTolerantRead = std::is_same_v<TransferFunction, SafeBinaryRead>;
} // namespace

ProceduralMaterial::ProceduralMaterial(MemoryLabel label, ObjectCreationMode creationMode)
    : Material(label, creationMode)
{
}

// The core's destructor tells the system, drops the handle and frees the
// texture inputs; the Material part goes after it.
ProceduralMaterial::~ProceduralMaterial() = default;

template <class TransferFunction>
void ProceduralMaterial::Transfer(TransferFunction& transfer)
{
    Material::Transfer(transfer);
    // The version test is compiled for the tolerant reader alone; the other transfers carry width
    // and height as two fields.
    if constexpr (kIsTolerantRead<TransferFunction>)
    {
        // A starting value for stored data without this field; where the field exists, the
        // transfer further down overwrites it.
        m_GenerateMipmaps = true;
        if (transfer.IsVersionSmallerOrEqual(2))
        {
            // One stored size serves both sides, so 512 gives 512 by 512. Starting from m_Width
            // keeps the present width if nothing is read.
            int maximumSize = m_Width;
            transfer.Transfer(maximumSize, "m_MaximumSize");
            m_Width = m_Height = maximumSize;
        }
        else
        {
            transfer.Transfer(m_Width, "m_Width");
            transfer.Transfer(m_Height, "m_Height");
        }
    }
    else
    {
        transfer.Transfer(m_Width, "m_Width");
        transfer.Transfer(m_Height, "m_Height");
    }
    transfer.Transfer(m_GenerateMipmaps, "m_GenerateMipmaps");
    transfer.Align();
    transfer.Transfer(m_TextureRefs, "m_Textures");
    // The flags travel through a copy, so writing stores m_Flags as it is and only reading splits
    // off the legacy bit. Stored flags of 0x5 give behaviour 1 and leave 0x4 in m_Flags.
    uint32_t flags = m_Flags;
    transfer.Transfer(flags, "m_Flags");
    if (transfer.IsReading())
    {
        m_LoadingBehavior = int(flags & kProceduralLegacyGenerateAtLoad);
        m_Flags = flags & ~uint32_t(kProceduralLegacyGenerateAtLoad);
    }
    transfer.Transfer(m_LoadingBehavior, "m_LoadingBehavior");
    transfer.Transfer(m_SubstancePackage, "m_SubstancePackage");
    {
        // Reading can reallocate the list and its strings, which must not happen while a job on
        // the worker walks them.
        SubstanceInputMutex::AutoLock lock(SubstanceInputLock());
        transfer.Transfer(m_Inputs, "m_Inputs");
    }
    transfer.Transfer(m_PrototypeName, "m_PrototypeName");
    transfer.Align();
    transfer.Transfer(m_AnimationUpdateRate, "m_AnimationUpdateRate");
    StoredHash128 hash {m_Hash};
    transfer.Transfer(hash, "m_Hash");
    // After reading, writing (the written field stays empty) and remapping,
    // an empty prototype name stands for the object's name in memory.
    if constexpr (!std::is_same_v<TransferFunction, ProxyTransfer>)
        if (m_PrototypeName.empty())
            m_PrototypeName = GetName();
}

KAVIO_INSTANTIATE_TRANSFER(ProceduralMaterial)
KAVIO_DEFINE_TRANSFER_REDIRECTS(ProceduralMaterial)

void ProceduralMaterial::AwakeAfterLoad(AwakeFromLoadMode awakeMode)
{
    Material::AwakeAfterLoad(awakeMode);
    SubstanceSystem* system = GetSubstanceSystem();
    // A threaded load has been through AwakeOnLoadingThread, which resolves and queues by itself;
    // doing so again here would queue the material twice.
    if (!(int(awakeMode) & int(AwakeFromLoadMode::kDidLoadThreaded)))
    {
        ResolveTextures(false);
        // Has to follow ResolveTextures, which fills the texture list that this call searches.
        UpdateAlphaSources();
        if (m_LoadingBehavior != kProceduralDoNothing && m_LoadingBehavior != kProceduralDoNothingAndCache && system)
            system->QueueSubstance(this);
    }
    // Both load paths reach this line, so the material joins the animated list here and not on the
    // loading thread.
    if (system)
        system->AddAnimatedMaterial(this);
}

void ProceduralMaterial::AwakeOnLoadingThread()
{
    Material::AwakeOnLoadingThread();
    ResolveTextures(true);
    UpdateAlphaSources();
    // Narrower than the test in AwakeAfterLoad: just these two behaviours are queued from the
    // loading thread, so a baked material is not.
    if (m_LoadingBehavior == kProceduralGenerate || m_LoadingBehavior == kProceduralCache)
        if (SubstanceSystem* system = GetSubstanceSystem())
            system->QueueLoading(this);
}

Material* ProceduralMaterial::CloneForInstance()
{
    ProceduralMaterial* clone = static_cast<ProceduralMaterial*>(
        Object::Produce(ClassID::ProceduralMaterial, 0, GetMemoryLabel(), kCreateObjectDefault));
    if (!clone)
        return nullptr;
    // Reset comes before the copies, since any defaults it sets would otherwise overwrite them.
    clone->Reset();
    clone->m_SubstancePackage = m_SubstancePackage;
    clone->m_PrototypeName = m_PrototypeName;
    clone->m_Width = m_Width;
    clone->m_Height = m_Height;
    // Until its first rebuild the clone refers to the same texture objects as this material;
    // ResetTextures then replaces them with copies.
    clone->m_TextureRefs = m_TextureRefs;
    clone->m_AnimationUpdateRate = m_AnimationUpdateRate;
    {
        SubstanceInputMutex::AutoLock lock(SubstanceInputLock());
        clone->m_Inputs = m_Inputs;
    }
    clone->m_LoadingBehavior = m_LoadingBehavior;
    // Dropping the fixed bit lets the clone push its own "$outputsize" and "$randomseed", which
    // the job skips while the bit is set. The recreate bit sends the first RebuildTextures to
    // ResetTextures.
    clone->m_Flags = (m_Flags & ~uint32_t(kProceduralFixedOutputSizeAndSeed)) | kProceduralRecreateTextures |
                     kProceduralSharedLinkedData;
    // Comes last because it reads the references, the package, the behaviour and the inputs copied
    // above. Shared textures that already have an owner keep it.
    clone->ResolveTextures(false);
    return clone;
}

void ProceduralMaterial::RepointTextureProperties(TextureID previous, Texture* texture)
{
    // A sheet that has not been built holds no texture entries to repoint, so it is not built just
    // for this.
    const PropertySheet* sheet = GetPropertiesIfBuilt();
    if (!sheet)
        return;
    // Names are gathered first and set afterwards, because SetTexture may change the very sheet
    // that the loop is walking. If two properties show the previous texture, both are repointed.
    std::vector<ShaderPropertyName> names;
    const auto& environments = sheet->GetTexEnvs();
    for (size_t i = 0; i < environments.size(); ++i)
    {
        const TexEnv* environment = environments.ValueAt(i).texEnv;
        if (environment && environment->m_TextureID == previous)
            names.push_back(ShaderPropertyName(environments.IDAt(i)));
    }
    for (ShaderPropertyName name : names)
        SetTexture(name, texture);
}

// Script properties.

bool ProceduralMaterial::GetProceduralBoolean(const std::string& name)
{
    SubstanceInputMutex::AutoLock lock(SubstanceInputLock());
    const SubstanceInput* input = FindInput(name);
    // The setter stores 1 or 0, so one half separates the two. An absent input reads as false.
    return input && input->value.scalar[0] > 0.5f;
}

void ProceduralMaterial::GetProceduralVector(const std::string& name, float out[4])
{
    SubstanceInputMutex::AutoLock lock(SubstanceInputLock());
    const SubstanceInput* input = FindInput(name);
    for (int i = 0; i < 4; ++i)
        out[i] = input ? input->value.scalar[i] : 0.0f;
}

int ProceduralMaterial::GetProceduralEnum(const std::string& name)
{
    SubstanceInputMutex::AutoLock lock(SubstanceInputLock());
    const SubstanceInput* input = FindInput(name);
    if (!input)
        return -1;
    // The input holds the item's value, while scripts work with its index. With items valued 10,
    // 20 and 30, a stored 20 returns 1. A missing input, or a value that no item has, returns -1.
    const int value = TruncateSubstanceComponent(input->value.scalar[0]);
    for (size_t i = 0; i < input->enumValues.size(); ++i)
        if (input->enumValues[i].value == value)
            return int(i);
    return -1;
}

Texture2D* ProceduralMaterial::GetProceduralTexture(const std::string& name)
{
    SubstanceInputMutex::AutoLock lock(SubstanceInputLock());
    const SubstanceInput* input = FindInput(name);
    if (!input || input->internalType != 5)
        return nullptr;
    return dynamic_cast<Texture2D*>(Object::FindByInstanceID(input->value.texture.GetInstanceID()));
}

void ProceduralMaterial::SetProceduralBoolean(const std::string& name, bool value)
{
    SetProceduralFloat(name, value ? 1.0f : 0.0f);
}

void ProceduralMaterial::SetProceduralEnum(const std::string& name, int index)
{
    float value;
    {
        SubstanceInputMutex::AutoLock lock(SubstanceInputLock());
        const SubstanceInput* input = FindInput(name);
        if (!input || index < 0 || size_t(index) >= input->enumValues.size())
            return;
        // The reverse of GetProceduralEnum: with items valued 10, 20 and 30, index 1 sends 20. An
        // index outside the list is ignored and leaves the input as it was.
        value = float(input->enumValues[size_t(index)].value);
    }
    SetProceduralFloat(name, value);
}

void ProceduralMaterial::SetProceduralTexture(const std::string& name, Texture2D* texture)
{
    SubstanceInputMutex::AutoLock lock(SubstanceInputLock());
    // Texture records have no names; a record's position is the number of image inputs ahead of it
    // in the list. In the order float, image, float, image, the last input finds one before it and
    // so uses record 1.
    size_t textureInputsBefore = 0;
    SubstanceInput* found = nullptr;
    for (SubstanceInput& input : m_Inputs)
    {
        if (input.name == name)
        {
            found = &input;
            break;
        }
        if (input.type == 8)
            ++textureInputsBefore;
    }
    // The records are created by ResolveTextures, so before that has run the call changes nothing.
    if (!found || found->type != 8 || textureInputsBefore >= m_TextureInputs.size())
        return;
    // The record gets the new source at once, for ApplyTextureInput to read. The value sent below
    // carries the reference for the input itself and, once applied, marks it as changed.
    m_TextureInputs[textureInputsBefore].source = texture;
    SubstanceValue value;
    value.texture = PPtr<Texture2D>(texture);
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->QueueInput(this, name, value);
    else
        ApplyInput(name, value);
}

bool ProceduralMaterial::IsProceduralPropertyCached(const std::string& name)
{
    SubstanceInputMutex::AutoLock lock(SubstanceInputLock());
    const SubstanceInput* input = FindInput(name);
    return input && (input->flags & kSubstanceInputCached);
}

void ProceduralMaterial::CacheProceduralProperty(const std::string& name, bool cached)
{
    SubstanceInputMutex::AutoLock lock(SubstanceInputLock());
    // A cached input is sent as a hint by each job that reaches the hint pass, even when its value
    // has not changed, unless its no-hint flag is set.
    if (SubstanceInput* input = FindInput(name))
        input->flags = cached ? input->flags | kSubstanceInputCached : input->flags & ~uint32_t(kSubstanceInputCached);
}

void ProceduralMaterial::ClearCache()
{
    {
        // The flags are cleared in a scope of their own, so the lock is released before the system
        // is called.
        SubstanceInputMutex::AutoLock lock(SubstanceInputLock());
        for (SubstanceInput& input : m_Inputs)
            input.flags &= ~uint32_t(kSubstanceInputCached);
    }
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->QueueClearCache(this);
}

void ProceduralMaterial::RebuildTexturesImmediately()
{
    // Queues the work first and then blocks until the system is done with this material. A baked
    // material that is not due to recreate its textures queues nothing.
    RebuildTextures();
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->WaitForMaterial(this);
}

bool ProceduralMaterial::IsProcessing()
{
    SubstanceSystem* system = GetSubstanceSystem();
    return system && system->IsProcessing(this);
}

bool ProceduralMaterial::IsLoadTimeGenerated() const
{
    // An animated material counts as generated at load whatever its behaviour is.
    return (m_Flags & kProceduralAnimated) ||
           (m_LoadingBehavior != kProceduralDoNothing && m_LoadingBehavior != kProceduralDoNothingAndCache);
}

void ProceduralMaterial::SetLoadTimeGenerated(bool generated)
{
    // Only two behaviours can result, so passing true to a material set to cache turns it into
    // plain generate.
    m_LoadingBehavior = generated ? kProceduralGenerate : kProceduralDoNothing;
}

ProceduralTexture* ProceduralMaterial::GetGeneratedTexture(const std::string& name) const
{
    // The first loaded texture with this name wins; references whose object is not found are
    // passed over.
    for (const PPtr<ProceduralTexture>& reference : m_TextureRefs)
        if (ProceduralTexture* texture =
                dynamic_cast<ProceduralTexture*>(Object::FindByInstanceID(reference.GetInstanceID())))
            if (name == texture->GetName())
                return texture;
    return nullptr;
}

std::vector<ProceduralPropertyDescription> ProceduralMaterial::GetProceduralPropertyDescriptions()
{
    // The descriptions are full copies, so the caller can use them after the lock is gone.
    SubstanceInputMutex::AutoLock lock(SubstanceInputLock());
    std::vector<ProceduralPropertyDescription> descriptions;
    descriptions.reserve(m_Inputs.size());
    for (const SubstanceInput& input : m_Inputs)
    {
        ProceduralPropertyDescription description;
        description.name = input.name;
        description.label = input.label;
        description.group = input.group;
        description.type = input.type;
        description.hasRange = (input.flags & kSubstanceInputHasRange) != 0;
        description.minimum = input.minimum;
        description.maximum = input.maximum;
        description.step = input.step;
        for (const SubstanceEnumItem& item : input.enumValues)
            description.enumOptions.push_back(item.text);
        description.componentLabels = input.componentLabels;
        descriptions.push_back(std::move(description));
    }
    return descriptions;
}

void ReloadAllProceduralMaterials(bool unload, bool upload)
{
    std::vector<Object*> objects;
    Object::FindObjectsOfType(int(ClassID::ProceduralMaterial), &objects, true);
    SubstanceSystem* system = GetSubstanceSystem();
    if (objects.empty() || !system)
        return;
    // Generation under way has to finish before the textures it writes to are unloaded or replaced
    // below.
    system->WaitForLoadingGeneration(nullptr);
    for (Object* object : objects)
    {
        ProceduralMaterial* material = dynamic_cast<ProceduralMaterial*>(object);
        if (!material)
            continue;
        // The job requests textures whose last upload width is zero, so the upload record has to
        // go before the material is queued again.
        for (ProceduralTexture* texture : material->m_Textures)
            if (texture)
                texture->ForgetLastUpload();
        // Baked materials move their stored pixels, as there is no generation to bring them back.
        // A pure unload takes this path for each behaviour, since generating would only fill the
        // device again.
        if (material->m_LoadingBehavior == kProceduralBakeAndDiscard || (unload && !upload))
        {
            for (ProceduralTexture* texture : material->m_Textures)
            {
                if (!texture)
                    continue;
                // With both arguments true the old device copy goes before the new one is made.
                if (unload)
                    texture->UnloadFromGfxDevice(false);
                if (upload)
                    texture->UploadToGfxDevice();
            }
        }
        else if (material->m_Flags & kProceduralRecreateTextures)
            material->ResetTextures();
        else
            system->QueueSubstance(material);
    }
    // Waits again, so that the generation queued by the loop is finished when the caller goes on.
    system->WaitForLoadingGeneration(nullptr);
}

void RegisterClass_ProceduralMaterial()
{
    EnsureClassRegistered(ClassID::Material);
    Object::RegisterClass(int(ClassID::ProceduralMaterial), int(ClassID::Material), "ProceduralMaterial",
                          sizeof(ProceduralMaterial), ProduceObjectOfClass<ProceduralMaterial>, false);
}
