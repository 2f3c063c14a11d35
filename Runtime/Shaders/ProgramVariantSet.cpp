/*
 * Turns the sub-program records of a stage into device programs with parameter sets and picks the
 * one that best suits a set of enabled keywords. CreateFromProgram makes a variant from each
 * usable record, groups the variants by keyword mask and passes the chosen ones to AddVariant,
 * which keeps or destroys them. Later lookups try the cache first and reach ScoreAndCache only on
 * a miss. Each variant owns its parameter sets, and its device program is given the first of them,
 * so the program is let go before the sets are freed. Without a device, variants exist with no
 * program.
 */
#include "Runtime/Shaders/ProgramVariantSet.h"

// Notes on building a stage's variants.
//
// A stage's sub-programs come in text order, several per keyword mask when
// the text holds programs of more than one family for the same combination.
// Masks are numbered in order of first appearance; for each mask the
// programs the device accepts are preferred, and only when a mask has none
// are its other programs kept (AddVariant then drops them and the set, and
// so the pass, reports itself unsupported). The flattened order keeps the
// masks' first appearance and, inside a mask, the text order, so the
// first-wins rule of the best match picks the earliest accepted program.

#include <algorithm>
#include <bit>
#include <climits>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderParseSubProgram.h"
#include "Runtime/Shaders/ShaderPropertyName.h"

namespace
{
// No device counts as the null renderer, which is what lets AddVariant keep variants without a
// program.
int CurrentRenderer()
{
    return IsGfxDevice() ? int(GetRealGfxDevice().GetRenderer()) : int(kGfxRendererNull);
}

// 20 becomes 32 and 16 stays 16. Sizes within 15 of INT_MAX would overflow in the addition, so
// they get the largest multiple of 16, 2147483632; zero and negative sizes give 0.
int RoundUpTo16(int size)
{
    if (size <= 0)
        return 0;
    return size > INT_MAX - 15 ? INT_MAX & ~15 : (size + 15) & ~15;
}

// Makes the variant; tells whether the program set its own channel bindings.
GpuProgramVariant* MakeVariant(const char* source, ShaderErrors* errors, bool& outProgramSetChannels)
{
    GpuProgramVariant* variant = KAVIO_NEW(GpuProgramVariant, kMemShader);
    CreateGpuProgramOutput output;
    GpuProgram* program = IsGfxDevice() ? GetGfxDevice().CreateGpuProgram(source, output) : nullptr;
    // Either way every fog slot ends up non-null. In the shared case all slots hold the same
    // pointer, which FreeParameterSets has to allow for.
    if (output.GetPerFogModeParamsEnabled())
    {
        for (GpuProgramParameters*& params : variant->m_Params)
            params = KAVIO_NEW(GpuProgramParameters, kMemShader);
    }
    else
    {
        GpuProgramParameters* shared = KAVIO_NEW(GpuProgramParameters, kMemShader);
        for (GpuProgramParameters*& params : variant->m_Params)
            params = shared;
    }
    // The contents are copied into the variant's own first set, so the variant does not depend on
    // the output object, which ends with this function.
    if (const GpuProgramParameters* made = output.GetParams())
        *variant->m_Params[0] = *made;
    outProgramSetChannels = output.GetChannelAssigns() != nullptr;
    if (outProgramSetChannels)
        variant->m_ChannelAssigns = *output.GetChannelAssigns();
    // The creation's errors join the shader's records (the set may already
    // hold the parse's warnings, which stay).
    if (errors && output.GetErrors())
    {
        for (const GpuProgramError& error : *output.GetErrors())
            errors->Add(error.message, error.line, error.warning);
    }
    variant->m_Program = program;
    if (program)
        program->SetParams(variant->m_Params[0]);
    return variant;
}

void FreeParameterSets(GpuProgramVariant& variant)
{
    for (int i = 0; i < kFogModeCount; ++i)
    {
        GpuProgramParameters* params = variant.m_Params[i];
        if (!params)
            continue;
        // A shared set sits in several slots but may be deleted only once, at its first slot. The
        // slots keep their old pointers until the loop is over: if slot 0 were nulled on deletion,
        // slot 1 would no longer match it and would delete the same set again.
        bool seen = false;
        for (int j = 0; j < i; ++j)
            seen = seen || variant.m_Params[j] == params;
        if (!seen)
            KAVIO_DELETE(params, kMemShader);
    }
    for (GpuProgramParameters*& params : variant.m_Params)
        params = nullptr;
}

// The device unbinds the program wherever it is bound and destroys it.
void ForgetProgram(GpuProgramVariant& variant)
{
    if (!variant.m_Program)
        return;
    if (IsGfxDevice())
        GetGfxDevice().ForgetGpuProgram(variant.m_Program);
    else
        KAVIO_DELETE(variant.m_Program, kMemShader);
    // Nulling makes a second call harmless and lets DestroyGpuProgramVariant skip its program step
    // afterwards.
    variant.m_Program = nullptr;
}
} // namespace

// The answer cache.

void KeywordVariantCache::Rehash(size_t bucketCount)
{
    // The bucket count must be a power of two, because the mask below is the count less one. The
    // entries only move, so m_Count stays as it is.
    dynamic_array<Bucket> old(kMemShader);
    old.swap(m_Buckets);
    m_Buckets.resize_uninitialized(bucketCount);
    // The resize leaves the memory unset, and both probing and lookup recognise a free bucket by
    // the empty key, so each one has to be written first.
    for (Bucket& bucket : m_Buckets)
        bucket = Bucket{kEmptyKey, nullptr};
    const size_t mask = bucketCount - 1;
    for (const Bucket& bucket : old)
    {
        if (bucket.keywords == kEmptyKey)
            continue;
        size_t slot = Hash(bucket.keywords) & mask;
        // The step grows by one each time: from slot 30 of 32 the probe visits 31, 1, 4 and so on.
        // With a power-of-two size this reaches every bucket, and as the table is at most half
        // full, a free one is found. The keys are already distinct, so no test for equality is
        // needed.
        for (size_t probe = 1; m_Buckets[slot].keywords != kEmptyKey; ++probe)
            slot = (slot + probe) & mask;
        m_Buckets[slot] = bucket;
    }
}

// Files or replaces the answer for a keyword set. The all-ones set is turned away because storing
// it would look like a free bucket.
void KeywordVariantCache::Insert(uint64_t keywords, GpuProgramVariant* variant)
{
    if (keywords == kEmptyKey)
        return;
    // Growing comes before the slot is computed, since the mask depends on the size. With 32
    // buckets and 16 entries, the next insert finds 17 * 2 = 34 > 32 and doubles to 64.
    if (m_Buckets.empty())
        Rehash(32);
    else if ((m_Count + 1) * 2 > m_Buckets.size())
        Rehash(m_Buckets.size() * 2);
    const size_t mask = m_Buckets.size() - 1;
    size_t slot = Hash(keywords) & mask;
    for (size_t probe = 1;; ++probe)
    {
        Bucket& bucket = m_Buckets[slot];
        if (bucket.keywords == keywords)
        {
            bucket.variant = variant;
            return;
        }
        if (bucket.keywords == kEmptyKey)
        {
            bucket = Bucket{keywords, variant};
            ++m_Count;
            return;
        }
        slot = (slot + probe) & mask;
    }
}

// The set.

ProgramVariantSet::ProgramVariantSet(int expectedCount, int stage)
    : m_Variants(kMemShader), m_KeywordMasks(kMemShader), m_Stage(stage)
{
    // A negative count cast to size_t would ask for an enormous reservation.
    if (expectedCount > 0)
    {
        m_Variants.reserve(size_t(expectedCount));
        m_KeywordMasks.reserve(size_t(expectedCount));
    }
}

ProgramVariantSet::~ProgramVariantSet()
{
    for (GpuProgramVariant* variant : m_Variants)
    {
        // Forgetting first has the device unbind the program; the destroy call then finds no
        // program and frees only the parameter sets and the variant.
        ForgetProgram(*variant);
        DestroyGpuProgramVariant(variant);
    }
}

void ProgramVariantSet::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    // The acquire-release order makes work done by the other holders before their releases visible
    // to the destructor.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        ProgramVariantSet* self = this;
        KAVIO_DELETE(self, kMemShader);
    }
}

// Takes the variant over in every case, so the caller must not use it after a drop. Cached answers
// are not recomputed here: add all variants before the first lookup.
void ProgramVariantSet::AddVariant(GpuProgramVariant* variant, ShaderKeywordSet keywords)
{
    if (!variant)
        return;
    // Set even when the variant is then dropped; the drop has its own flag, and a single drop
    // makes IsSupported false for the whole set.
    m_HasVariants = true;
    const bool usable = variant->m_Program && variant->m_Program->IsSupported();
    if (usable || CurrentRenderer() == kGfxRendererNull)
    {
        // Both arrays grow together because ChooseVariant pairs them by index.
        m_Variants.push_back(variant);
        m_KeywordMasks.push_back(keywords.GetMask());
        return;
    }
    m_DroppedVariant = true;
    DestroyGpuProgramVariant(variant);
}

GpuProgramVariant* ProgramVariantSet::ChooseVariant(uint64_t requested) const
{
    GpuProgramVariant* best = nullptr;
    int bestScore = INT_MIN;
    for (size_t i = 0; i < m_Variants.size(); ++i)
    {
        const uint64_t mask = m_KeywordMasks[i];
        // For a request of binary 011, mask 001 scores 1, mask 011 scores 2, mask 111 scores 2 -
        // 16 = -14 and mask 0 scores 0. Enabled keywords that a variant lacks cost nothing, so a
        // plain variant beats one that needs a keyword which is off, unless 16 or more others
        // match.
        const int score = std::popcount(requested & mask) - 16 * std::popcount(mask & ~requested);
        // The strict comparison keeps the earliest of equal scores. Starting from INT_MIN lets
        // even a negative score win, so the result is null only when there are no variants.
        if (score > bestScore)
        {
            bestScore = score;
            best = m_Variants[i];
        }
    }
    return best;
}

GpuProgramVariant* ProgramVariantSet::ScoreAndCache(uint64_t requested)
{
    GpuProgramVariant* variant = ChooseVariant(requested);
    ++m_ScoredCount;
    m_Cache.Insert(requested, variant);
    // All ones in m_LastRequested means no answer is held, so that request is neither kept here
    // nor cached and is scored anew each time.
    if (requested != KeywordVariantCache::kEmptyKey)
    {
        m_LastRequested = requested;
        m_LastVariant = variant;
    }
    return variant;
}

void ProgramVariantSet::UpdateShadowKeywordFlag()
{
    const uint64_t shadowBits =
        (uint64_t(1) << kKeywordShadowsDepth) | (uint64_t(1) << kKeywordShadowsCube) |
        (uint64_t(1) << kKeywordShadowsScreen);
    m_UsesShadowKeywords = false;
    for (uint64_t mask : m_KeywordMasks)
        m_UsesShadowKeywords = m_UsesShadowKeywords || (mask & shadowBits) != 0;
}

uint32_t ProgramVariantSet::GetFlags()
{
    UpdateShadowKeywordFlag();
    uint32_t channels = 0;
    for (const GpuProgramVariant* variant : m_Variants)
        channels |= variant->m_ChannelAssigns.GetSourceMap();
    return channels;
}

// Cached answers stay valid pointers, since the variants themselves are not freed; they merely
// have no program any more.
void ProgramVariantSet::ReleaseDeviceResources()
{
    for (GpuProgramVariant* variant : m_Variants)
        ForgetProgram(*variant);
}

ProgramVariantSet* ProgramVariantSet::CreateFromProgram(const std::vector<ShaderParseSubProgram>& subPrograms,
                                                        int stage, int programID, ShaderErrors& errors,
                                                        ShaderPropertyNameCollector& propertyUse)
{
    // The variants of one keyword mask, split by whether the device accepted their program.
    struct Ordinal
    {
        uint64_t mask;
        std::vector<GpuProgramVariant*> preferred;
        std::vector<GpuProgramVariant*> others;
    };
    const uint64_t nativeShadowBit = uint64_t(1) << kKeywordShadowsNative;
    const bool nullDevice = CurrentRenderer() == kGfxRendererNull;
    std::vector<Ordinal> ordinals;
    for (const ShaderParseSubProgram& record : subPrograms)
    {
        // A linear search over a vector keeps the masks in order of first appearance, which a
        // container sorted by mask would lose.
        auto found = std::find_if(ordinals.begin(), ordinals.end(),
                                  [&](const Ordinal& o) { return o.mask == record.keywordMask; });
        if (found == ordinals.end())
        {
            ordinals.push_back(Ordinal{record.keywordMask, {}, {}});
            // push_back may move the elements, so the iterator is taken again.
            found = ordinals.end() - 1;
        }
        // Records skipped here or by the next test never reach AddVariant, so they do not count as
        // dropped and do not make the set unsupported. A group left empty adds nothing.
        if (!nullDevice && !gGraphicsCaps.hasNativeShadowMap && (record.keywordMask & nativeShadowBit))
            continue;
        if (!IsGpuProgramSupported(record.source.c_str()))
            continue;
        GpuProgramVariant* variant = CreateGpuProgramVariantFromSubProgram(record, errors, propertyUse);
        if (variant->m_Program && variant->m_Program->IsSupported())
            found->preferred.push_back(variant);
        else
            found->others.push_back(variant);
    }

    // Counts only what will be offered: a mask with one accepted and two other variants adds 1, a
    // mask with two others alone adds 2, so 3 are reserved.
    size_t count = 0;
    for (const Ordinal& o : ordinals)
        count += o.preferred.empty() ? o.others.size() : o.preferred.size();
    ProgramVariantSet* set = KAVIO_NEW(ProgramVariantSet, kMemShader, int(count), stage);
    set->SetProgramID(programID);
    for (Ordinal& o : ordinals)
    {
        // A mask with an accepted program offers only those; the others are
        // not needed.
        std::vector<GpuProgramVariant*>& kept = o.preferred.empty() ? o.others : o.preferred;
        if (!o.preferred.empty())
        {
            // These are destroyed directly because AddVariant would record them as dropped and
            // make the set unsupported, although the mask has a program that works.
            for (GpuProgramVariant* unused : o.others)
                DestroyGpuProgramVariant(unused);
        }
        for (GpuProgramVariant* variant : kept)
            set->AddVariant(variant, ShaderKeywordSet(o.mask));
    }
    return set;
}

// Variants.

GpuProgramVariant* CreateGpuProgramVariant(const char* source, ShaderErrors* errors)
{
    bool programSetChannels = false;
    return MakeVariant(source, errors, programSetChannels);
}

GpuProgramVariant* CreateGpuProgramVariantFromSubProgram(const ShaderParseSubProgram& record, ShaderErrors& errors,
                                                         ShaderPropertyNameCollector& propertyUse)
{
    bool programSetChannels = false;
    GpuProgramVariant* variant = MakeVariant(record.source.c_str(), &errors, programSetChannels);
    // Bindings that came with the program win; the record's are used only when it brought none. A
    // target mask of binary 101 binds targets 0 and 2.
    if (!programSetChannels)
    {
        VertexChannelBindings& channels = variant->m_ChannelAssigns;
        channels.Reset();
        for (int target = 0; target < kVertexCompCount; ++target)
        {
            if (record.channels.targetMask & (1u << target))
                channels.Bind(record.channels.sources[target], target);
        }
        // A record that names no source still gets the vertex channel, so the input mask does not
        // stay empty.
        if (channels.GetInputMask() == 0)
            channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    }

    GpuProgramParameters& params = *variant->m_Params[0];
    auto addValues = [&](const std::vector<ShaderParseSubProgram::ValueParameter>& values,
                         const std::vector<ShaderParseSubProgram::MatrixParameter>& matrices, int constantBuffer) {
        for (const ShaderParseSubProgram::ValueParameter& v : values)
            params.AddVectorParam(v.index, v.kind, v.componentCount, v.name.c_str(), constantBuffer, &propertyUse);
        for (const ShaderParseSubProgram::MatrixParameter& m : matrices)
            params.AddMatrixParam(m.index, m.name.c_str(), m.rowCount, 4, constantBuffer, &propertyUse);
    };
    // The -1 marks values that lie outside any constant buffer; the loop below passes each
    // buffer's index instead.
    addValues(record.values, record.matrices, -1);
    for (const ShaderParseSubProgram::ConstantBuffer& buffer : record.constantBuffers)
    {
        const int size = RoundUpTo16(buffer.size);
        if (IsGfxDevice())
            GetGfxDevice().RegisterConstantBuffer(ShaderPropertyName(buffer.name.c_str()).m_ID, size);
        // The buffer is added before its values because they are filed under the index this
        // returns. The device and the parameter set are given the same rounded size.
        const int index = params.AddConstantBuffer(buffer.name.c_str(), size);
        addValues(buffer.values, buffer.matrices, index);
    }
    for (const ShaderParseSubProgram::TextureParameter& t : record.textures)
        params.AddTextureParam(t.index, t.samplerIndex, t.name.c_str(), t.dimension, &propertyUse);
    // Tested after the loop, when the number of textures is final; a count equal to the limit
    // still passes. It also comes before CreateFromProgram asks whether the program is supported.
    if (variant->m_Program && int(params.GetTextureParams().size()) > gGraphicsCaps.maxTexImageUnits)
        variant->m_Program->SetFailed(true);
    for (const ShaderParseSubProgram::BufferParameter& b : record.buffers)
        params.AddBufferParam(b.index, b.name.c_str(), &propertyUse);
    // Has to follow the last parameter added, as it finishes the set as it then stands.
    params.MakeReady();
    return variant;
}

// Accepts null and also variants whose program was already forgotten. The program goes before the
// parameter sets because it was handed the first of them.
void DestroyGpuProgramVariant(GpuProgramVariant* variant)
{
    if (!variant)
        return;
    if (variant->m_Program)
    {
        if (IsGfxDevice())
            GetGfxDevice().DeleteGpuProgram(variant->m_Program);
        else
            KAVIO_DELETE(variant->m_Program, kMemShader);
        variant->m_Program = nullptr;
    }
    FreeParameterSets(*variant);
    KAVIO_DELETE(variant, kMemShader);
}
