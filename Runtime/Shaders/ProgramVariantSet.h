#pragma once

// Program keyword variants: the programs of one stage of a pass.
//
// Shader text ships a pass's program for a stage compiled for many keyword
// combinations. The sub-programs the parser kept for the running API become
// GpuProgramVariants (a device program with its parameter sets), each filed
// under the keyword mask it was compiled for; at pass set-up the enabled
// keywords pick one variant (FindVariant): every enabled keyword the variant
// uses gains a point, every keyword it needs that is not enabled costs 16,
// the best score wins and of equal scores the first. Answers are cached per
// requested keyword set, so a repeated set is one hash lookup.
//
// Sets are reference-counted (the count starts at 1, the last Release
// destroys the set and its variants through the device). Main thread only;
// the count is atomic because passes are released from shader teardown.

#include <atomic>
#include <cstdint>
#include <vector>

#include "Runtime/Core/Memory/dynamic_array.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/ShaderKeywords.h"

class ShaderErrors;
struct ShaderParseSubProgram;

// The answer cache: an open-addressing map from a requested keyword set to
// the variant chosen for it (null allowed), over a power-of-two number of
// buckets (at least 32, doubled when more than half full) with triangular
// probing. The all-ones set is the empty key: it is never cached.
class KeywordVariantCache
{
public:
    KeywordVariantCache() : m_Buckets(kMemShader) {}

    bool Find(uint64_t keywords, GpuProgramVariant*& outVariant) const
    {
        if (m_Buckets.empty() || keywords == kEmptyKey)
            return false;
        const size_t mask = m_Buckets.size() - 1;
        size_t slot = Hash(keywords) & mask;
        for (size_t probe = 1;; ++probe)
        {
            const Bucket& bucket = m_Buckets[slot];
            if (bucket.keywords == keywords)
            {
                outVariant = bucket.variant;
                return true;
            }
            if (bucket.keywords == kEmptyKey)
                return false;
            slot = (slot + probe) & mask;
        }
    }
    void Insert(uint64_t keywords, GpuProgramVariant* variant);
    size_t size() const { return m_Count; }
    size_t GetBucketCount() const { return m_Buckets.size(); }

    static const uint64_t kEmptyKey = ~uint64_t(0);
    // Every bit of the set reaches the low bits the buckets are chosen by:
    // multiply, fold, multiply, keep the upper half (one-keyword and
    // two-keyword sets spread like random keys). A shift-and-add integer hash
    // that keeps the low bits of its input would send every one-keyword set
    // above keyword 11 to the same first bucket.
    static uint32_t Hash(uint64_t keywords)
    {
        uint64_t h = keywords * 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
        return uint32_t((h * 0xBF58476D1CE4E5B9ull) >> 32);
    }

private:
    struct Bucket
    {
        uint64_t keywords;
        GpuProgramVariant* variant;
    };
    void Rehash(size_t bucketCount);

    dynamic_array<Bucket> m_Buckets;
    size_t m_Count = 0;
};

class ProgramVariantSet
{
public:
    ProgramVariantSet(int expectedCount, int stage);
    virtual ~ProgramVariantSet();
    ProgramVariantSet(const ProgramVariantSet&) = delete;
    ProgramVariantSet& operator=(const ProgramVariantSet&) = delete;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // The last release destroys the set (made with KAVIO_NEW under kMemShader).
    void Release();
    int GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    // A null variant is ignored. The variant joins when its device program
    // is usable, or always on the null device; otherwise the set remembers
    // that it dropped one and the variant is destroyed. The set owns what
    // joined.
    void AddVariant(GpuProgramVariant* variant, ShaderKeywordSet keywords);
    // The best variant for the keywords (see the top of this file), cached
    // per set of keywords; null with no variants. Inline, and the last
    // answer is kept in front of the cache: pass set-up asks for every stage
    // of every draw, mostly under the keywords of the draw before.
    GpuProgramVariant* FindVariant(ShaderKeywordSet keywords)
    {
        const uint64_t requested = keywords.GetMask();
        if (requested == m_LastRequested && requested != KeywordVariantCache::kEmptyKey)
            return m_LastVariant;
        if (m_Variants.empty() && m_ProgramID == -1)
            return nullptr;
        GpuProgramVariant* variant = nullptr;
        if (!m_Cache.Find(requested, variant))
            variant = ScoreAndCache(requested);
        else if (requested != KeywordVariantCache::kEmptyKey)
        {
            m_LastRequested = requested;
            m_LastVariant = variant;
        }
        return variant;
    }
    // Some variant was offered (or the set has a program id) and none was
    // dropped.
    bool IsSupported() const { return (m_HasVariants || m_ProgramID != -1) && !m_DroppedVariant; }
    // Refreshes the shadow-keyword flag, then the source channels all
    // variants read.
    uint32_t GetFlags();
    // Set when a variant's mask holds SHADOWS_DEPTH, SHADOWS_CUBE or
    // SHADOWS_SCREEN.
    void UpdateShadowKeywordFlag();
    bool UsesShadowKeywords() const { return m_UsesShadowKeywords; }
    // Forgets the device programs (the device unbinds and destroys them);
    // the variants stay, without programs.
    void ReleaseDeviceResources();

    int GetStage() const { return m_Stage; }
    int GetProgramID() const { return m_ProgramID; }
    void SetProgramID(int id) { m_ProgramID = id; }
    size_t GetVariantCount() const { return m_Variants.size(); }
    GpuProgramVariant* GetVariant(size_t i) const { return m_Variants[i]; }
    ShaderKeywordSet GetKeywordMask(size_t i) const { return ShaderKeywordSet(m_KeywordMasks[i]); }
    bool HasDroppedVariant() const { return m_DroppedVariant; }
    // How many requested sets were scored (not answered from the cache).
    int GetScoredCount() const { return m_ScoredCount; }

    // Builds the set of one stage from the sub-programs the parser kept for
    // it (in text order), with one reference for the caller. Every parameter
    // name also enters the pass's property-use set.
    static ProgramVariantSet* CreateFromProgram(const std::vector<ShaderParseSubProgram>& subPrograms, int stage,
                                                int programID, ShaderErrors& errors,
                                                ShaderPropertyNameCollector& propertyUse);

private:
    GpuProgramVariant* ScoreAndCache(uint64_t requested);
    GpuProgramVariant* ChooseVariant(uint64_t requested) const;

    std::atomic<int> m_RefCount{1};
    dynamic_array<GpuProgramVariant*> m_Variants;
    dynamic_array<uint64_t> m_KeywordMasks; // parallel to the variants
    KeywordVariantCache m_Cache;
    int m_ProgramID = -1;
    int m_Stage;
    bool m_HasVariants = false;
    bool m_DroppedVariant = false;
    bool m_UsesShadowKeywords = false;
    int m_ScoredCount = 0;
    // The last answer; the all-ones set (never cached, never kept here)
    // stands for none.
    uint64_t m_LastRequested = KeywordVariantCache::kEmptyKey;
    GpuProgramVariant* m_LastVariant = nullptr;
};

// A variant of the running device made from program text: the device
// program, its parameter sets (one shared by the four fog variants unless the
// device asks for separate ones) and its channel bindings. The creation's
// errors are added to the error set (when given).
GpuProgramVariant* CreateGpuProgramVariant(const char* source, ShaderErrors* errors);
// A variant made from one sub-program record: the program, then the record's
// channel bindings, parameters, constant buffers, textures and buffers.
GpuProgramVariant* CreateGpuProgramVariantFromSubProgram(const ShaderParseSubProgram& record, ShaderErrors& errors,
                                                         ShaderPropertyNameCollector& propertyUse);
// Deletes the device program and the parameter sets, then the variant.
void DestroyGpuProgramVariant(GpuProgramVariant* variant);
