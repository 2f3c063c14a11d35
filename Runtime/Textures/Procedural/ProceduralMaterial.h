#pragma once

// ProceduralMaterial (class 185, base Material): a material whose textures
// the procedural-material system computes from the inputs of a packaged
// graph. The Material part draws; the core (ProceduralMaterialCore.h) holds
// the inputs, textures, archive reference and generation settings.
//
// Stored form (after the Material part, layout version 3): "m_Width",
// "m_Height" ints, "m_GenerateMipmaps" bool and alignment, "m_Textures"
// (vector of PPtr<ProceduralTexture>), "m_Flags" unsigned int,
// "m_LoadingBehavior" int, "m_SubstancePackage" PPtr<SubstanceArchive>,
// "m_Inputs" (vector of SubstanceInput), "m_PrototypeName" string,
// "m_AnimationUpdateRate" int, "m_Hash" (Hash128: "bytes[0]" .. "bytes[15]").
//
// Reading: the legacy bit 0x1 of m_Flags becomes the loading behaviour and is
// cleared (a stored m_LoadingBehavior then overwrites it); an empty prototype
// name stands for the object's name. Older tolerant reads (version 2 or
// lower) take one "m_MaximumSize" for width and height.

#include <string>
#include <vector>

#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Procedural/ProceduralMaterialCore.h"

class Texture2D;

// One input as the script API describes it.
struct ProceduralPropertyDescription
{
    std::string name;
    std::string label;
    std::string group;
    int type = 0;
    bool hasRange = false;
    float minimum = 0;
    float maximum = 0;
    float step = 0;
    std::vector<std::string> enumOptions;
    std::vector<std::string> componentLabels;
};

class ProceduralMaterial : public Material, public ProceduralMaterialCore
{
public:
    static constexpr ClassID kClassID = ClassID::ProceduralMaterial;
    static const char* GetClassStringStatic() { return "ProceduralMaterial"; }
    static const char* GetTypeString() { return "ProceduralMaterial"; }

    ProceduralMaterial(MemoryLabel label, ObjectCreationMode creationMode);
    ~ProceduralMaterial() override;
    // The procedural flags, not the object's.
    using ProceduralMaterialCore::m_Flags;

    void AwakeAfterLoad(AwakeFromLoadMode awakeMode) override;
    void AwakeOnLoadingThread() override;
    int GetClassID() const override { return int(kClassID); }
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // A new procedural material sharing this one's package, prototype,
    // textures and inputs; it makes its own textures at its first rebuild
    // and reads its linked data from the package's store.
    Material* CloneForInstance() override;

    // ---- the core's seam ----
    std::string GetMaterialName() const override { return GetName(); }
    int GetMaterialInstanceID() const override { return GetInstanceID(); }
    void RepointTextureProperties(TextureID previous, Texture* texture) override;

    // ---- script properties (the rest are the core's) ----
    bool GetProceduralBoolean(const std::string& name);
    // Vector and colour alike: the four scalars, zero when absent.
    void GetProceduralVector(const std::string& name, float out[4]);
    int GetProceduralEnum(const std::string& name);
    Texture2D* GetProceduralTexture(const std::string& name);
    void SetProceduralBoolean(const std::string& name, bool value);
    void SetProceduralEnum(const std::string& name, int index);
    void SetProceduralTexture(const std::string& name, Texture2D* texture);
    bool IsProceduralPropertyCached(const std::string& name);
    void CacheProceduralProperty(const std::string& name, bool cached);
    void ClearCache();
    int GetCacheSize() const { return m_BudgetLevel; }
    void RebuildTexturesImmediately();
    bool IsProcessing();
    bool IsLoadTimeGenerated() const;
    void SetLoadTimeGenerated(bool generated);
    ProceduralTexture* GetGeneratedTexture(const std::string& name) const;
    std::vector<ProceduralPropertyDescription> GetProceduralPropertyDescriptions();
};

// Every loaded procedural material after a device reset or a texture-quality
// change: behaviour 3 (and an unload without upload) moves the textures'
// baked data, the others generate again.
void ReloadAllProceduralMaterials(bool unload, bool upload);

void RegisterClass_ProceduralMaterial();
