#pragma once

// Shader keywords: which program variant runs.
//
// A process-wide registry gives every keyword name a fixed bit index, in the
// order of first registration; the engine's 19 light, shadow and lightmap
// keywords are registered first whenever the registry is created, so they
// always have the indices below. At most 64 names fit: asked for a new name
// when full, the registry answers its size (64), an index that names no bit.
//
// A ShaderKeywordSet is a 64-bit mask, bit i for keyword index i. One global
// set, initially empty, is switched by the render loops and the scripting
// API; pass set-up merges a material's set into it.
//
// Threads: main thread only (static initialisers run before any other thread
// exists); neither the registry nor the global set is locked.

#include <cstdint>
#include <string_view>

enum BuiltinShaderKeyword : int
{
    kKeywordSpot = 0,
    kKeywordDirectional,
    kKeywordDirectionalCookie,
    kKeywordPoint,
    kKeywordPointCookie,
    kKeywordShadowsOff,
    kKeywordShadowsDepth,
    kKeywordShadowsScreen,
    kKeywordShadowsCube,
    kKeywordShadowsSoft,
    kKeywordShadowsSplitSpheres,
    kKeywordShadowsNative,
    kKeywordLightmapOff,
    kKeywordLightmapOn,
    kKeywordDirLightmapOff,
    kKeywordDirLightmapOn,
    kKeywordVertexLightOn,
    kKeywordSoftParticlesOn,
    kKeywordHDRLightPrepassOn,
    kBuiltinShaderKeywordCount
};

enum { kMaxShaderKeywords = 64 };

// The name's index, registering it when new and the registry holds fewer
// than 64 names; a new name when full gives 64 and registers nothing.
// Creates the registry (with the built-ins) on first use.
int GetShaderKeywordIndex(std::string_view name);

// Frees the registry (shader-runtime shutdown); the next GetShaderKeywordIndex
// creates it again with the built-ins at their indices. The global set is
// left as it is.
void DestroyKeywordRegistry();

class ShaderKeywordSet
{
public:
    constexpr ShaderKeywordSet() = default;
    constexpr explicit ShaderKeywordSet(uint64_t mask) : m_Mask(mask) {}

    // The OR of the names' bits (GetShaderKeywordIndex); a name that gets no
    // bit (registry full) adds nothing. Any range of string-like names.
    template <class Names>
    static ShaderKeywordSet FromNames(const Names& names)
    {
        ShaderKeywordSet set;
        for (const auto& name : names)
            set.Enable(GetShaderKeywordIndex(std::string_view(name)));
        return set;
    }

    // Indices outside 0..63 change nothing and read as off.
    void Enable(int index)
    {
        if (IsBitIndex(index))
            m_Mask |= uint64_t(1) << index;
    }
    void Disable(int index)
    {
        if (IsBitIndex(index))
            m_Mask &= ~(uint64_t(1) << index);
    }
    bool IsEnabled(int index) const { return IsBitIndex(index) && (m_Mask >> index & 1u) != 0; }

    uint64_t GetMask() const { return m_Mask; }
    void SetMask(uint64_t mask) { m_Mask = mask; }
    void Reset() { m_Mask = 0; }
    bool IsEmpty() const { return m_Mask == 0; }

    ShaderKeywordSet& operator|=(ShaderKeywordSet other)
    {
        m_Mask |= other.m_Mask;
        return *this;
    }
    friend ShaderKeywordSet operator|(ShaderKeywordSet a, ShaderKeywordSet b) { return a |= b; }
    friend bool operator==(ShaderKeywordSet a, ShaderKeywordSet b) { return a.m_Mask == b.m_Mask; }
    friend bool operator!=(ShaderKeywordSet a, ShaderKeywordSet b) { return a.m_Mask != b.m_Mask; }

private:
    static bool IsBitIndex(int index) { return index >= 0 && index < kMaxShaderKeywords; }

    uint64_t m_Mask = 0;
};
static_assert(sizeof(ShaderKeywordSet) == 8, "a keyword set is one 64-bit mask");

// The process-wide keyword set the render loops and scripts switch.
ShaderKeywordSet& GetGlobalShaderKeywordSet();
