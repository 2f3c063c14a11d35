/*
 * Works out which sub-shader a shader renders with and what follows from it: the sub-shader for
 * each rendering path, the render queue and the projector flag.
 * ParsedShader::SelectActiveSubShader drives this: it first has each sub-shader read its own
 * passes and tags through ComputeTagInfo, then compares levels of detail and path masks and stores
 * the results that the getters return. The global maximum is state shared by all shaders without a
 * maximum of their own. In indexes, tag values and a sub-shader's own queue, -1 stands for none.
 */
#include "Runtime/Shaders/ParsedShader.h"

// Notes on choosing the active sub-shader.
//
// Sub-shaders come in order of preference, each with a level of detail;
// the first that fits under the maximum is the one rendering uses. The
// render loops ask separately which sub-shader serves each rendering path
// (the path bits the passes' light modes give): the first fitting one that
// has the bit. Paths 2 and 3 (forward, deferred lighting) give way to an
// earlier path that found an earlier sub-shader, so a shader written for the
// vertex-lit path is not drawn forward by a later, more expensive
// sub-shader; path 1 never gives way.
//
// Tag and keyword ids are looked up at each use instead of being kept: the
// registries can be emptied (shader-runtime shutdown) while parsed forms
// live on in tests and tools.

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Shaders/ProgramVariantSet.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace
{
// INT_MAX excludes no sub-shader, so without a stored limit the first one is active.
int s_GlobalMaximumLOD = INT_MAX;

void ResetGlobalMaximumLOD()
{
    s_GlobalMaximumLOD = INT_MAX;
}
// The bool exists so that the registration runs during static initialisation.
const bool s_GlobalLODResetRegistered = RegisterStateReset(ResetGlobalMaximumLOD, kStateResetSubsystems);

struct QueueName
{
    const char* name;
    int queue;
};
// The names are upper case because ParseRenderQueue raises the text before comparing. None is a
// prefix of another, so at most one entry can match and their order does not matter.
const QueueName kQueueNames[] = {
    {"BACKGROUND", 1000}, {"GEOMETRY", 2000}, {"ALPHATEST", 2450}, {"TRANSPARENT", 3000}, {"OVERLAY", 4000}};

// The queue of a tag's value, or false with "Undefined Queue: '...'" logged.
bool ParseQueueTag(int32_t valueID, int& queue)
{
    const char* value = GetShaderTagName(valueID);
    if (ParseRenderQueue(value, queue))
        return true;
    ErrorString(std::string("Undefined Queue: '") + value + "'");
    return false;
}

bool PassHasLightMode(const ShaderPass& pass, int32_t lightModeTag, int32_t wantedValue)
{
    return pass.FindTag(lightModeTag) == wantedValue;
}
} // namespace

// Reads a queue name in any case, optionally followed by a signed offset: "Geometry+10" gives 2000
// + 10 = 2010, "Transparent-1" gives 2999. On false the caller's queue is left untouched, which
// the callers rely on for their defaults.
bool ParseRenderQueue(const char* text, int& queue)
{
    if (!text)
        return false;
    const std::string upper = ToUpper(std::string(text));
    for (const QueueName& entry : kQueueNames)
    {
        const size_t length = std::strlen(entry.name);
        if (upper.compare(0, length, entry.name) != 0)
            continue;
        if (upper.size() == length)
        {
            queue = entry.queue;
            return true;
        }
        const char* rest = upper.c_str() + length;
        char* end = nullptr;
        errno = 0;
        const long offset = std::strtol(rest, &end, 10);
        // No number follows the name, as in "GeometryX" or "Geometry + 10", where a space parts
        // the sign from the digits. No other entry can match, so the result is false.
        if (end == rest)
            continue;
        // Added in the wider type so that the result can be clamped: an offset of 2147483647 on
        // 2000 makes 2147485647, which is held at INT_MAX instead of wrapping negative.
        const long long sum = (long long)entry.queue + (long long)offset;
        queue = sum > INT_MAX ? INT_MAX : sum < INT_MIN ? INT_MIN : int(sum);
        return true;
    }
    return false;
}

// Sub-shaders.

void SubShader::ComputeTagInfo()
{
    // The mask is built up with OR and this runs again at every selection, so it has to start from
    // zero.
    m_RenderingPathMask = 0;
    m_ForwardAddShadows = false;
    bool hasAlwaysPass = false;
    const int32_t shadowSupportTag = GetShaderTagID("SHADOWSUPPORT");
    for (const ShaderPass* pass : m_Passes)
    {
        // The light mode is the upper half of the word; the lower 16 bits play no part here.
        switch (pass->GetLightModeWord() >> 16)
        {
        case kLightModeVertex: m_RenderingPathMask |= kRenderingPathVertexLit; break;
        case kLightModeVertexLM:
        case kLightModeVertexLMRGBM: m_RenderingPathMask |= kRenderingPathVertexLitLightmaps; break;
        case kLightModeForwardBase: m_RenderingPathMask |= kRenderingPathForward; break;
        case kLightModePrePassBase:
        case kLightModePrePassFinal: m_RenderingPathMask |= kRenderingPathDeferredLighting; break;
        case kLightModeForwardAdd:
        {
            m_HasForwardAddPass = true;
            // The tag counts with whatever value it has, and the programs are then not examined.
            bool shadows = pass->FindTag(shadowSupportTag) != -1;
            for (int stage = 0; stage < kShaderTypeCount && !shadows; ++stage)
            {
                if (ProgramVariantSet* set = pass->GetProgram(stage))
                {
                    // The flag is derived from the set's masks and is only as fresh as its last
                    // update, so it is refreshed before it is read.
                    set->UpdateShadowKeywordFlag();
                    shadows = set->UsesShadowKeywords();
                }
            }
            m_ForwardAddShadows = m_ForwardAddShadows || shadows;
            break;
        }
        case kLightModeAlways: hasAlwaysPass = true; break;
        default: break;
        }
    }
    // Always passes decide the paths only when no pass names one: Always beside ForwardBase leaves
    // just the forward bit.
    if (m_RenderingPathMask == 0 && hasAlwaysPass)
        m_RenderingPathMask = kRenderingPathVertexLit | kRenderingPathForward;

    m_ShadowCasterPass = FindPassWithLightMode(kLightModeShadowCaster);
    m_ShadowCollectorPass = FindPassWithLightMode(kLightModeShadowCollector);

    auto forceNoShadows = m_Tags.find(GetShaderTagID("ForceNoShadowCasting"));
    if (forceNoShadows != m_Tags.end() && forceNoShadows->second == GetShaderTagID("true"))
        m_CanCastShadows = false;

    // Stays -1 for a missing or undefined queue, which makes GetRenderQueue fall back to the
    // shader's queue.
    m_OwnRenderQueue = -1;
    auto queueTag = m_Tags.find(GetShaderTagID("QUEUE"));
    if (queueTag != m_Tags.end())
    {
        int queue = -1;
        if (ParseQueueTag(queueTag->second, queue))
            m_OwnRenderQueue = queue;
    }
}

int SubShader::FindPassWithLightMode(int lightMode) const
{
    // Guards the index into kLightModeNames below.
    if (lightMode < 0 || lightMode >= kLightModeCount)
        return -1;
    const int32_t lightModeTag = GetShaderTagID("LIGHTMODE");
    const int32_t wanted = GetShaderTagID(kLightModeNames[lightMode]);
    for (int i = 0; i < m_PassCount && size_t(i) < m_Passes.size(); ++i)
    {
        if (PassHasLightMode(*m_Passes[size_t(i)], lightModeTag, wanted))
            return i;
    }
    return -1;
}

// Parsed shaders.

int ParsedShader::GetGlobalMaximumLOD()
{
    return s_GlobalMaximumLOD;
}

// Only stores the value. Shaders already selected keep their choice until SelectActiveSubShader
// runs on them again.
void ParsedShader::StoreGlobalMaximumLOD(int lod)
{
    s_GlobalMaximumLOD = lod;
    (void)s_GlobalLODResetRegistered;
}

// Must run again whenever the sub-shaders or the maximum that applies change, since the getters
// return stored results.
void ParsedShader::SelectActiveSubShader()
{
    for (SubShader* subShader : m_SubShaders)
        subShader->ComputeTagInfo();

    const int maximum = m_MaximumLOD == -1 ? s_GlobalMaximumLOD : m_MaximumLOD;
    int active = -1;
    // The active index is set by the first sub-shader under the maximum, whatever its mask,
    // because that test precedes the path test. With levels 600, 300 and 100 and a maximum of 300,
    // index 1 is active; if only index 2 has the bit of path 0, that path gets 2.
    for (int path = 0; path < kRenderingPathCount; ++path)
    {
        m_PathSubShaders[path] = -1;
        for (size_t i = 0; i < m_SubShaders.size(); ++i)
        {
            const SubShader& subShader = *m_SubShaders[i];
            if (subShader.GetLOD() > maximum)
                continue;
            if (active == -1)
                active = int(i);
            if (subShader.GetRenderingPathMask() & (1 << path))
            {
                m_PathSubShaders[path] = int(i);
                break;
            }
        }
    }
    for (int path = 2; path < kRenderingPathCount; ++path)
    {
        if (m_PathSubShaders[path] == -1)
            continue;
        for (int earlier = 0; earlier < path; ++earlier)
        {
            // Path 0 at sub-shader 0 clears path 2 at sub-shader 1. Equal indexes clear nothing,
            // so one sub-shader can serve several paths.
            if (m_PathSubShaders[earlier] != -1 && m_PathSubShaders[earlier] < m_PathSubShaders[path])
            {
                m_PathSubShaders[path] = -1;
                break;
            }
        }
    }
    // When every level exceeds the maximum, sub-shader 0 is active all the same, while all the
    // path entries stay -1.
    m_ActiveSubShader = active == -1 ? 0 : active;

    m_RenderQueue = kDefaultRenderQueue;
    m_IgnoreProjector = false;
    // With no sub-shaders the active index 0 refers to nothing, so the defaults just set are the
    // answer.
    if (m_SubShaders.empty())
        return;
    const ShaderPassTagMap& tags = m_SubShaders[size_t(m_ActiveSubShader)]->GetTags();
    auto queueTag = tags.find(GetShaderTagID("QUEUE"));
    if (queueTag != tags.end())
    {
        int queue = kDefaultRenderQueue;
        if (ParseQueueTag(queueTag->second, queue))
            m_RenderQueue = queue;
    }
    auto projector = tags.find(GetShaderTagID("IGNOREPROJECTOR"));
    m_IgnoreProjector = projector != tags.end() && projector->second == GetShaderTagID("true");
}

void ParsedShader::SetMaximumLOD(int lod)
{
    // Setting the same value does not select again, even if the global maximum has moved since.
    if (lod == m_MaximumLOD)
        return;
    m_MaximumLOD = lod;
    SelectActiveSubShader();
}

// The sub-shader's own queue wins; an index out of range gets the queue of the active sub-shader.
int ParsedShader::GetRenderQueue(int subShaderIndex) const
{
    if (subShaderIndex >= 0 && size_t(subShaderIndex) < m_SubShaders.size())
    {
        const int own = m_SubShaders[size_t(subShaderIndex)]->GetOwnRenderQueue();
        if (own != -1)
            return own;
    }
    return m_RenderQueue;
}

// Without activeOnly the first sub-shader holding the tag answers, even one above the maximum
// level of detail.
int32_t ParsedShader::GetTag(int32_t tagID, bool activeOnly) const
{
    if (m_SubShaders.empty())
        return -1;
    if (activeOnly)
    {
        const ShaderPassTagMap& tags = m_SubShaders[size_t(m_ActiveSubShader)]->GetTags();
        auto it = tags.find(tagID);
        return it == tags.end() ? -1 : it->second;
    }
    for (const SubShader* subShader : m_SubShaders)
    {
        auto it = subShader->GetTags().find(tagID);
        if (it != subShader->GetTags().end())
            return it->second;
    }
    return -1;
}

const std::string* ParsedShader::FindDependencyShaderName(const char* name) const
{
    for (const auto& dependency : m_Dependencies)
    {
        if (dependency.first == name)
            return &dependency.second;
    }
    // The pointer returned above refers into m_Dependencies, so it holds only while that list is
    // unchanged.
    return nullptr;
}

// Searches in order of preference and ignores both the active choice and the maximum, so the pass
// may belong to a sub-shader that is not being rendered.
ShaderPass* ParsedShader::FindPassWithLightMode(int lightMode) const
{
    for (const SubShader* subShader : m_SubShaders)
    {
        const int pass = subShader->FindPassWithLightMode(lightMode);
        if (pass >= 0)
            return subShader->GetPass(size_t(pass));
    }
    return nullptr;
}
