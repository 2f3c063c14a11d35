#include "Runtime/Shaders/ShaderWarmup.h"

// A pass's keyword list is the set of keyword masks its programs were
// compiled for: the fragment program's when it has at least as many as the
// vertex program's, else the vertex program's. Each mask is made the global
// keyword set in turn, so that the pass's set-up picks (and the device
// creates) that variant; a pass without programs is applied once with the
// keywords as they are.
//
// A list's sets are its distinct masks, each warmed once: a variant set may
// hold several programs of one mask (the null device keeps every API's
// sub-programs, where the others keep their own API's one), and the pass's
// set-up picks the same variant for each of them. So every device counts
// the combinations of the passes it keeps alike.

#include <algorithm>
#include <cstring>
#include <vector>

#include "PlatformLayers/Linux/SystemInfo.h"
#include "Runtime/Core/Objects/BaseObject.h"
#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/ProgramVariantSet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPass.h"

namespace
{
// Position, normal, colour, both texture coordinates and tangent.
const uint32_t kWarmupChannels = 63;

void ApplyAndDraw(ShaderPass& pass, const PropertySheet* sheet, Shader& shader, DynamicVBO& vbo)
{
    if (const VertexChannelBindings* channels = pass.ApplyPass(0, sheet, &shader))
        vbo.DrawChunk(*channels);
}

const ProgramVariantSet* KeywordList(const ShaderPass& pass, int stage)
{
    const ProgramVariantSet* program = pass.GetProgram(stage);
    return program && program->GetVariantCount() > 0 ? program : nullptr;
}

// The list's distinct keyword masks, in the order of their first variant.
std::vector<ShaderKeywordSet> KeywordSets(const ProgramVariantSet& list)
{
    std::vector<ShaderKeywordSet> sets;
    for (size_t i = 0; i < list.GetVariantCount(); ++i)
    {
        const ShaderKeywordSet mask = list.GetKeywordMask(i);
        if (std::find(sets.begin(), sets.end(), mask) == sets.end())
            sets.push_back(mask);
    }
    return sets;
}
} // namespace

int WarmupPass(ShaderPass& pass, const PropertySheet* sheet, Shader& shader, DynamicVBO& vbo,
               ShaderWarmupState& state)
{
    if (pass.GetKind() != 0)
        return 0;
    if (!state.seenPasses.insert(&pass).second)
        return 0;
    const ProgramVariantSet* vertex = KeywordList(pass, kShaderVertex);
    const ProgramVariantSet* fragment = KeywordList(pass, kShaderFragment);
    if (!vertex && !fragment)
    {
        ApplyAndDraw(pass, sheet, shader, vbo);
        return 1;
    }
    const std::vector<ShaderKeywordSet> vertexSets = vertex ? KeywordSets(*vertex) : std::vector<ShaderKeywordSet>();
    const std::vector<ShaderKeywordSet> fragmentSets =
        fragment ? KeywordSets(*fragment) : std::vector<ShaderKeywordSet>();
    const bool useFragment = fragment && (!vertex || fragmentSets.size() >= vertexSets.size());
    const ProgramVariantSet* list = useFragment ? fragment : vertex;
    if (!state.seenKeywordLists.insert(list).second)
        return 0;
    ShaderKeywordSet& keywords = GetGlobalShaderKeywordSet();
    const std::vector<ShaderKeywordSet>& sets = useFragment ? fragmentSets : vertexSets;
    for (const ShaderKeywordSet& set : sets)
    {
        keywords = set;
        ApplyAndDraw(pass, sheet, shader, vbo);
    }
    return int(sets.size());
}

int WarmupShader(ParsedShader& parsed, Shader& shader, DynamicVBO& vbo, ShaderWarmupState& state)
{
    ShaderKeywordSet& keywords = GetGlobalShaderKeywordSet();
    const ShaderKeywordSet saved = keywords;
    int combinations = 0;
    for (size_t s = 0; s < parsed.GetSubShaderCount(); ++s)
    {
        const SubShader& sub = parsed.GetSubShader(s);
        for (int p = 0; p < sub.GetPassCount(); ++p)
            combinations += WarmupPass(*sub.GetPass(size_t(p)), parsed.GetDefaultProperties(), shader, vbo, state);
    }
    keywords = saved;
    return combinations;
}

void WarmupAllShaders()
{
    const double start = GetElapsedSeconds();
    int shaders = 0, combinations = 0;

    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* vertices = nullptr;
    if (!vbo.GetChunk(kWarmupChannels, 3, 0, DynamicVBO::kDrawTriangleStrip, &vertices, nullptr))
        return;
    if (vertices)
        std::memset(vertices, 0, size_t(3 * GetChannelStride(kWarmupChannels)));
    vbo.ReleaseChunk(3, 0);

    DeviceMatrices matrices;
    SaveDeviceMatrices(matrices);
    LoadUnitOrthoMatrix(-1.0f, 100.0f, false);

    ShaderWarmupState state;
    std::vector<int> ids;
    Object::FindInstanceIDsOfType(int(ClassID::Shader), &ids, false);
    for (int id : ids)
    {
        Shader* shader = PPtr<Shader>(id).Resolve();
        ParsedShader* parsed = shader ? shader->GetParsedForm() : nullptr;
        if (!parsed)
            continue;
        ++shaders;
        combinations += WarmupShader(*parsed, *shader, vbo, state);
    }
    PrintToLog("Shader warmup: %i shaders %i combinations %.3fs\n", shaders, combinations,
               GetElapsedSeconds() - start);
    RestoreDeviceMatrices(matrices);
}
