/*
 * Maps keyword names to bit indices through a registry created on first use, and holds the global
 * keyword set beside it. Lookup and registration are one call, so asking for an unknown name adds
 * it while there is room. Destroying the registry leaves the global set alone; the state reset
 * clears both.
 */
#include "Runtime/Shaders/ShaderKeywords.h"

#include <map>
#include <string>

#include "Runtime/Core/Memory/StlAllocator.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"

namespace
{
// Registered in this order whenever the registry is created.
const char* const kBuiltinKeywordNames[kBuiltinShaderKeywordCount] = {
    "SPOT",
    "DIRECTIONAL",
    "DIRECTIONAL_COOKIE",
    "POINT",
    "POINT_COOKIE",
    "SHADOWS_OFF",
    "SHADOWS_DEPTH",
    "SHADOWS_SCREEN",
    "SHADOWS_CUBE",
    "SHADOWS_SOFT",
    "SHADOWS_SPLIT_SPHERES",
    "SHADOWS_NATIVE",
    "LIGHTMAP_OFF",
    "LIGHTMAP_ON",
    "DIRLIGHTMAP_OFF",
    "DIRLIGHTMAP_ON",
    "VERTEXLIGHT_ON",
    "SOFTPARTICLES_ON",
    "HDR_LIGHT_PREPASS_ON",
};

typedef std::basic_string<char, std::char_traits<char>, StlAllocator<char, kMemShader>> KeywordString;
typedef std::map<KeywordString, int, std::less<>, StlAllocator<std::pair<const KeywordString, int>, kMemShader>>
    KeywordMap;

// Everything this file keeps for the process, as it is at process start.
struct ShaderKeywordsState
{
    KeywordMap* registry = nullptr; // owned; null until first use
    ShaderKeywordSet globalSet;
};
ShaderKeywordsState s_KeywordsState;

void ResetShaderKeywordsState()
{
    // Must come before the assignment, which would overwrite the only pointer to the registry and
    // leak it.
    DestroyKeywordRegistry();
    s_KeywordsState = ShaderKeywordsState();
}
const bool s_KeywordsStateResetRegistered = RegisterStateReset(ResetShaderKeywordsState, kStateResetSubsystems);
} // namespace

int GetShaderKeywordIndex(std::string_view name)
{
    if (!s_KeywordsState.registry)
    {
        // Stored before the loop because the loop calls this same function: the nested calls must
        // find a registry, or they would recurse without end.
        s_KeywordsState.registry = KAVIO_NEW(KeywordMap, kMemShader);
        for (const char* builtin : kBuiltinKeywordNames)
            GetShaderKeywordIndex(builtin);
    }
    KeywordMap& registry = *s_KeywordsState.registry;
    KeywordMap::const_iterator found = registry.find(name);
    if (found != registry.end())
        return found->second;
    // The current size is the next free index: with the 19 built-ins present, the first new name
    // gets 19. At 64 entries the size is returned and nothing is added.
    const int count = int(registry.size());
    if (count >= kMaxShaderKeywords)
        return count;
    registry.emplace(KeywordString(name), count);
    return count;
}

void DestroyKeywordRegistry()
{
    KAVIO_DELETE(s_KeywordsState.registry, kMemShader);
    s_KeywordsState.registry = nullptr;
}

ShaderKeywordSet& GetGlobalShaderKeywordSet()
{
    return s_KeywordsState.globalSet;
}
