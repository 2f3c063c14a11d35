/*
 * Keeps shaders findable by name, with a table of renamed shaders as a second chance. The
 * reference-to-name map is the source of truth, and the name index is derived from it, so whatever
 * changes the map has to rebuild the index before the next lookup. FindShader goes through the
 * index, resolves the references it finds there and picks one of the loaded shaders.
 */
#include "Runtime/Shaders/ScriptMapper.h"

#include <cstring>

#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// One rename: the exact text of the old name and the name that is looked up in its place.
struct LegacyShaderName
{
    const char* oldName;
    const char* newName;
};
// The old names that begin with a space carry it.
const LegacyShaderName kLegacyShaderNames[] = {
    {" VertexLit", "VertexLit"},
    {" Diffuse", "Diffuse"},
    {" Glossy", "Specular"},
    {" Bumped", "Bumped Diffuse"},
    {" BumpedSpecular", "Bumped Specular"},
    {"ParallaxBump/Diffuse", "Parallax Diffuse"},
    {"ParallaxBump/Specular", "Parallax Specular"},
    {"Alpha/VertexLit", "Transparent/VertexLit"},
    {"Alpha/Diffuse", "Transparent/Diffuse"},
    {"Alpha/Glossy", "Transparent/Specular"},
    {"Alpha/Bumped", "Transparent/Bumped Diffuse"},
    {"Alpha/BumpedSpecular", "Transparent/Bumped Specular"},
    {"ParallaxBump/AlphaDiffuse", "Transparent/Parallax Diffuse"},
    {"ParallaxBump/AlphaSpecular", "Transparent/Parallax Specular"},
    {"Reflective/Glossy", "Reflective/Specular"},
    {"Reflective/Bumped", "Reflective/Bumped Diffuse"},
    {"Reflective/BumpedSpecular", "Reflective/Bumped Specular"},
    {"ParallaxBump/ReflectDiffuse", "Reflective/Parallax Diffuse"},
    {"ParallaxBump/ReflectSpecular", "Reflective/Parallax Specular"},
    {"Lightmapped/Glossy", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/BumpedSpecular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Lightmapped/VertexLit", "Legacy Shaders/Lightmapped/VertexLit"},
    {"Lightmapped/Diffuse", "Legacy Shaders/Lightmapped/Diffuse"},
    {"Lightmapped/Specular", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped Diffuse", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/Bumped Specular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Diffuse Fast", "Legacy Shaders/Diffuse Fast"},
    {"Self-Illumin/Glossy", "Self-Illumin/Specular"},
    {"Self-Illumin/Bumped", "Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/BumpedSpecular", "Self-Illumin/Bumped Specular"},
    {"ParallaxBump/IlluminDiffuse", "Self-Illumin/Parallax Diffuse"},
    {"ParallaxBump/IlluminSpecular", "Self-Illumin/Parallax Specular"},
    {" DiffuseDetail", "Diffuse Detail"},
    {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},
    {" Decal", "Decal"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass", "Nature/Terrain/Diffuse"},
};
// Adding or removing a rename means changing this count as well, or the build stops here.
static_assert(sizeof(kLegacyShaderNames) / sizeof(kLegacyShaderNames[0]) == 37, "37 legacy names");

// The hide-flag combination (1 | 4 | 8) of objects the editor keeps out of
// the game: such a shader loses to any other of its name.
constexpr int kHiddenShaderFlags = 13;
} // namespace

// A linear search that compares whole strings, so "Diffuse" without the leading space is not a
// legacy name. The returned pointer refers to a string literal and stays valid.
const char* FindLegacyShaderName(const std::string& name)
{
    for (const LegacyShaderName& entry : kLegacyShaderNames)
    {
        if (name == entry.oldName)
            return entry.newName;
    }
    return nullptr;
}

template <class TransferFunction>
void NameToObjectMap::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ObjectToName, "m_ObjectToName");
    // The index holds copies of the references, so it is rebuilt after a pass that may have
    // changed references as well as after a full read.
    if (transfer.IsReading() || transfer.IsReadingPPtr())
        RebuildNameIndex();
}

void NameToObjectMap::RebuildNameIndex()
{
    m_NameToObject.clear();
    // With the end as hint, an entry goes behind those of equal name. That keeps the map's order
    // among duplicates, on which the choice in FindShaderUnderName depends.
    for (const auto& entry : m_ObjectToName)
        m_NameToObject.insert(m_NameToObject.end(), {entry.second, entry.first});
}

template <class TransferFunction>
void ScriptMapper::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.Transfer(m_Shaders, "m_Shaders");
}

KAVIO_INSTANTIATE_TRANSFER(ScriptMapper)
KAVIO_DEFINE_TRANSFER_REDIRECTS(ScriptMapper)

Shader* ScriptMapper::FindShaderUnderName(const std::string& name) const
{
    Shader* result = nullptr;
    auto range = m_Shaders.m_NameToObject.equal_range(name);
    // References that do not resolve are passed over. The first loaded shader is taken whatever
    // its flags, and later ones replace it only if they are not hidden: with flags 0, 13, 0 the
    // third wins, with 13, 13 the first stays. Flags 12 do not count as hidden, because all three
    // bits must be set.
    for (auto it = range.first; it != range.second; ++it)
    {
        Shader* shader = it->second.Resolve();
        if (!shader)
            continue;
        if (!result || (shader->GetHideFlags() & kHiddenShaderFlags) != kHiddenShaderFlags)
            result = shader;
    }
    return result;
}

Shader* ScriptMapper::FindShader(const std::string& name) const
{
    // The name as given comes first, so a loaded shader registered as "Alpha/Glossy" is preferred
    // to the replacement "Transparent/Specular".
    if (Shader* shader = FindShaderUnderName(name))
        return shader;
    // The replacement is looked up once and is not itself translated again.
    if (const char* replacement = FindLegacyShaderName(name))
        return FindShaderUnderName(replacement);
    return nullptr;
}

void ScriptMapper::AddShader(Shader* shader, const std::string& name)
{
    // A shader that is already registered has its name overwritten. The full rebuild is what
    // removes the old name from the index; its cost grows with the number of shaders, for each
    // call.
    m_Shaders.m_ObjectToName[PPtr<Shader>(shader)] = name;
    m_Shaders.RebuildNameIndex();
}

ScriptMapper* GetScriptMapper()
{
    // A placeholder of the class table stands in the slot while the class is
    // not registered as itself.
    return dynamic_cast<ScriptMapper*>(GetGameManagerSlot(kScriptMapperSlot));
}

void RegisterClass_ScriptMapper()
{
    // The base class goes first, since the registration below names it as the parent.
    EnsureClassRegistered(GlobalGameManager::kClassID);
    Object::RegisterClass(ScriptMapper::kClassID, GlobalGameManager::kClassID, "ScriptMapper", sizeof(ScriptMapper),
                          ProduceObjectOfClass<ScriptMapper>, false);
}
