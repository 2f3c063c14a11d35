#pragma once

// ProceduralMaterialCore: everything a procedural material is beyond its
// Material part — its graph inputs and their values, its textures, its
// archive and kit handle, the settings that decide when it is generated, and
// the operations the system, the linking, the output cache, the presets and
// the generation job run on it.
//
// The material object (class 185) is a Material and this core; what this
// core needs of the Material part goes through the few virtuals at the end
// (the name for messages, the instance id for message context, the property
// sheet's texture references). Tests use the core alone.
//
// Threads: inputs (values, flags, texture-input sources) are read and written
// under SubstanceInputLock() on the main, loading and worker threads; the
// rest follows the system's locks (SubstanceSystem.h).

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Textures/Procedural/SubstanceLocks.h"
#include "Runtime/Textures/Procedural/SubstanceTypes.h"

class SubstanceArchive;
class ProceduralTexture;
class Texture;
struct TextureID;

// One lock for the inputs of every procedural material.
SubstanceInputMutex& SubstanceInputLock();

enum ProceduralMaterialFlags : uint32_t
{
    kProceduralLegacyGenerateAtLoad = 0x1,
    kProceduralAnimated = 0x4,
    kProceduralRecreateTextures = 0x8,
    kProceduralFixedOutputSizeAndSeed = 0x20,
    kProceduralRequestedBeforeLink = 0x40,
    kProceduralSharedLinkedData = 0x80,
    kProceduralBroken = 0x800,
    kProceduralReadable = 0x1000,
    kProceduralClearCache = 0x2000,
    kProceduralRemovedFromSystem = 0x4000,
};

enum ProceduralLoadingBehavior
{
    kProceduralDoNothing = 0,
    kProceduralGenerate = 1,
    kProceduralBakeAndKeep = 2,
    kProceduralBakeAndDiscard = 3,
    kProceduralCache = 4,
    kProceduralDoNothingAndCache = 5,
};

class ProceduralMaterialCore
{
public:
    ProceduralMaterialCore();
    virtual ~ProceduralMaterialCore();
    ProceduralMaterialCore(const ProceduralMaterialCore&) = delete;
    ProceduralMaterialCore& operator=(const ProceduralMaterialCore&) = delete;

    // ---- inputs ----
    SubstanceInput* FindInput(const std::string& name);
    // Stores a clamped value into the named input now (under the input lock);
    // a fixed "$outputsize" or "$randomseed" re-links the material alone.
    void ApplyInput(const std::string& name, const SubstanceValue& value);
    // The script setters and getters that the presets and tests use.
    bool HasProceduralProperty(const std::string& name);
    float GetProceduralFloat(const std::string& name);
    void SetProceduralVector(const std::string& name, const float v[4]);
    void SetProceduralFloat(const std::string& name, float f);
    // RebuildTextures of the script API.
    void RebuildTextures();
    // "$time" follows the game time at most once per m_AnimationUpdateRate ms.
    void UpdateAnimation(float time);

    // Resolves the package, the image inputs' sources and the textures
    // (threaded: on the loading thread, by the locked lookup of loaded
    // objects only). No textures, no package (unless behaviour 3) or a texture
    // that does not resolve set the broken bit.
    void ResolveTextures(bool threaded);
    // Textures with an alpha source but no source identifier take the package
    // identifier of the first texture of that type.
    void UpdateAlphaSources();

    // ---- kit handle ----
    // Drops this material's use of its handle record (the last user frees it).
    void ReleaseHandle();
    bool HasHandle() const { return m_HandleRecord != nullptr; }

    // ---- generation job (worker thread) ----
    // True when the job has outputs to integrate (or the material is broken).
    bool GenerateOutputs(SubstanceOutputs& outputs);
    // The kit's image request for the image input of that kit index.
    void ApplyTextureInput(unsigned inputIndex, ProceduralKit::ImageRequest* request);
    void FreeTextureInputImages();

    // ---- output cache ----
    std::string GetSubstanceCacheFolder() const;
    bool ReadCachedOutput(ProceduralTexture* texture, SubstanceOutputs& outputs, bool checkOnly);
    bool WriteCachedOutput(ProceduralTexture* texture, const SubstanceOutputRecord& output);
    bool IsCachedDataAvailable();
    bool LoadCachedOutputs(std::set<uint32_t>& cached);
    void SaveCachedOutputs(const SubstanceOutputs& outputs, const std::set<uint32_t>& cached);

    // ---- presets ----
    std::string GetPresetText();
    bool ApplyPresetText(const std::string& text);

    // ---- the Material part's seam ----
    virtual std::string GetMaterialName() const { return m_NameForTests; }
    virtual int GetMaterialInstanceID() const { return 0; }
    // Every texture property that shows the previous texture id now shows texture.
    virtual void RepointTextureProperties(TextureID previous, Texture* texture);
    // ResetTextures of the material: fresh textures, then linking queued.
    virtual void ResetTextures();

    // ---- fields (public: the system, linking, cache and job share them) ----
    // First, side by side, what every queueing on the main thread and every
    // job on the worker reads or writes, so that each of the thousand
    // materials a frame may queue brings two cache lines over, not five.
    //
    // The system's count of this material's jobs in its pending-change list,
    // generation queue and integration list, each changed under that list's
    // lock (SubstanceJobList): whether a material has a job costs no search,
    // and "none" is read without the lock.
    std::atomic<int> m_SystemJobCounts[3]{};
    // 1 while the worker computes a job of this material (written by the
    // worker only, under the system's current-job lock): IsProcessing asks
    // this line, which it reads anyway, and not the worker's own, which the
    // worker writes several times a job (a read of it by the main thread for
    // every material waited for cost the worker a hand-over of that line).
    std::atomic<int> m_SystemJobCurrent{0};
    // Set by the main thread (scripts, rebuild requests) while the worker
    // reads and clears bits during a job: each change is one atomic
    // read-modify-write, so neither thread loses the other's bits.
    std::atomic<uint32_t> m_Flags{0};
    int m_LoadingBehavior = kProceduralGenerate;
    int m_BudgetLevel = 0;
    int m_CacheSize = 4;
    SubstanceHandleRecord* m_HandleRecord = nullptr;
    std::vector<SubstanceInput> m_Inputs;
    std::vector<ProceduralTexture*> m_Textures;

    PPtr<SubstanceArchive> m_SubstancePackage;
    SubstanceArchive* m_Package = nullptr;
    std::string m_PrototypeName;
    int m_Width = 9;
    int m_Height = 9;
    bool m_GenerateMipmaps = true;
    std::vector<PPtr<ProceduralTexture>> m_TextureRefs;
    uint8_t m_Hash[16] = {};
    std::vector<SubstanceTextureInput> m_TextureInputs;
    int m_AnimationUpdateRate = 42;
    float m_LastAnimationTime = 0;
    int m_LoadingGeneration = 0;
    std::string m_NameForTests;

    bool IsBroken() const { return (m_Flags & kProceduralBroken) != 0; }
    bool IsReadable() const { return (m_Flags & kProceduralReadable) != 0; }

    // Cache size setter of the script API: also sets the budget level.
    void SetCacheSize(int size);
};
