/*
 * Keeps a material's values in two forms and applies shader passes with them. The saved form is
 * what Transfer stores; the working property sheet is a copy of the shader's defaults with the
 * saved values laid over it, built on demand by GetProperties and thrown away by
 * ReleaseProperties. Setters write to both forms where they can, raise m_PropertiesDirty and
 * refresh the hashes that depend on the changed name. SetPass and ApplyShadowPass merge the
 * keywords, make sure a sheet exists, drop stale display lists, find the pass and hand over to
 * ApplyCached, which replays a list or applies the pass and tries to record it. The free functions
 * at the end walk the loaded materials when something shared by many of them has changed.
 */
#include "Runtime/Shaders/Material.h"

// Notes on the pass cache.
//
// Applying a pass resolves its state against the sheet, chooses programs
// for the keywords and sends every value; recorded once into a display
// list, the same set-up is one call. A list fixes the material's own values
// at recording (global and built-in values are patched at each play), so
// every property change raises the stale flag and the next set-up drops
// every list first. A list is valid for the global keyword set it was
// recorded under (the material's keywords merged in) and, for pass entries,
// the fog mode: those are the three integer comparisons of a cache hit.
//
// Passes whose render state reads per-material values (a state property the
// shader does not declare) and grab passes are never recorded: their device
// state is chosen at every application.

#include <algorithm>
#include <cstring>

#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/GfxDevice/ColorSpace.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDisplayList.h"
#include "Runtime/Interfaces/QualitySettingsInterface.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace
{
constexpr int kBuiltinMaterialHideFlags = 13;

// The process-wide materials, by instance id (0: none yet).
struct DefaultMaterials
{
    int defaultMaterial = 0;
    int defaultDiffuse = 0;
};
DefaultMaterials s_DefaultMaterials;

// Only the ids are forgotten; the materials themselves are not destroyed here. The next request
// for a default then creates a new one.
void ResetDefaultMaterials()
{
    s_DefaultMaterials = DefaultMaterials();
}
// The initializer does the registering during static initialisation; the stored value matters to
// nobody.
const bool s_DefaultMaterialsResetRegistered = RegisterStateReset(ResetDefaultMaterials, kStateResetSubsystems);

bool IsLinearColorSpace()
{
    return GetActiveColorSpace() == kLinearColorSpace;
}

// A pass whose set-up may be recorded: not a grab pass, and a render state
// that reads no per-material value.
bool IsRecordable(const ShaderPass& pass)
{
    return pass.GetKind() != kShaderPassGrab && !pass.StateDependsOnMaterial();
}

// Null when the shader has no parsed form or either index is out of range. The slot itself may
// also be empty, so a null result is normal even for an index inside the array.
ShaderPass* FindShaderPass(const Shader& shader, int subShaderIndex, int passIndex)
{
    const ParsedShader* parsed = shader.GetParsedForm();
    if (!parsed || subShaderIndex < 0 || size_t(subShaderIndex) >= parsed->GetSubShaderCount())
        return nullptr;
    const SubShader& subShader = parsed->GetSubShader(size_t(subShaderIndex));
    if (passIndex < 0 || size_t(passIndex) >= subShader.GetPassArraySize())
        return nullptr;
    return subShader.GetPass(size_t(passIndex));
}

// Gives up the entry's reference before the pointer is overwritten, since nothing could release
// the list afterwards. Resetting to a default entry makes a second call on the same entry
// harmless.
void ReleaseEntry(MaterialPassCacheEntry& entry)
{
    if (entry.displayList)
        entry.displayList->Release();
    entry = MaterialPassCacheEntry();
}

// The global keyword set with the material's keywords merged in, restored
// when the set-up ends.
class MergedKeywordScope
{
public:
    // The set is copied before the body changes it, so early returns in the caller still restore
    // it. With global bits 0101 and material bits 0010 the set-up sees 0111, and 0101 is back when
    // the scope ends. The scope must therefore enclose both the mask read in ApplyCached and the
    // pass application.
    explicit MergedKeywordScope(ShaderKeywordSet keywords) : m_Saved(GetGlobalShaderKeywordSet())
    {
        GetGlobalShaderKeywordSet() |= keywords;
    }
    ~MergedKeywordScope() { GetGlobalShaderKeywordSet() = m_Saved; }

private:
    ShaderKeywordSet m_Saved;
};

// Gathers raw pointers first and visits them afterwards, so a visitor must not destroy materials
// that are still waiting in the list.
template <class Visit>
void ForEachLoadedMaterial(Visit visit)
{
    std::vector<Object*> objects;
    Object::FindObjectsOfType(ClassID::Material, &objects, false);
    for (Object* object : objects)
    {
        if (Material* material = dynamic_cast<Material*>(object))
            visit(*material);
    }
}
} // namespace

// Life.

Material::Material(MemoryLabel label, ObjectCreationMode creationMode) : NamedObject(label, creationMode)
{
    (void)s_DefaultMaterialsResetRegistered;
}

// The material holds one reference to each recorded display list and one to its sheet; both kinds
// are given back here.
Material::~Material()
{
    ClearPassCache();
    ReleaseProperties();
}

// Stores the persistent state only. The property sheet, the keyword mask and the hashes are
// derived from these fields and are rebuilt by AwakeAfterLoad, so a new derived field belongs
// there and not here. The strings are the names the values are stored under, so changing one
// changes the stored form.
template <class TransferFunction>
void Material::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_Shader, "m_Shader");
    transfer.Transfer(m_ShaderKeywords, "m_ShaderKeywords");
    transfer.Transfer(m_CustomRenderQueue, "m_CustomRenderQueue");
    transfer.Transfer(m_SavedProperties, "m_SavedProperties");
}

KAVIO_INSTANTIATE_TRANSFER(Material)
KAVIO_DEFINE_TRANSFER_REDIRECTS(Material)

void Material::AwakeAfterLoad(AwakeFromLoadMode awakeMode)
{
    NamedObject::AwakeAfterLoad(awakeMode);
    // The mask comes before the sheet because BuildProperties ends by hashing the shadow passes
    // with m_KeywordMask; in the other order the hashes would describe the previous keywords.
    RebuildKeywordMask();
    ReleaseProperties();
    BuildProperties();
}

void Material::Reset()
{
    NamedObject::Reset();
    // Negative means that no custom queue is set and GetActualRenderQueue asks the shader.
    m_CustomRenderQueue = -1;
    ReleaseProperties();
    // The saved values are emptied, then filled again with the shader's defaults by
    // BuildProperties. The keyword names are left as they were, and the mask is derived from them
    // anew.
    m_SavedProperties = KavioPropertySheet();
    if (GetShader())
    {
        RebuildKeywordMask();
        BuildProperties();
    }
}

int Material::GetRuntimeMemorySize() const
{
    // Counts the property sheet alone, so a material whose sheet is not built reports 0.
    return m_Properties ? m_Properties->GetMemorySize() : 0;
}

// Returns a material with no shader of its own, whose sheet comes from the error shader if there
// is one. A caller that then assigns m_Shader directly has to call BuildProperties again, as the
// factories below do; otherwise the sheet would still describe the error shader.
Material* Material::Create(MemoryLabel label)
{
    Material* material = static_cast<Material*>(Object::Produce(ClassID::Material, 0, label, kCreateObjectDefault));
    if (!material)
        return nullptr;
    material->Reset();
    material->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
    return material;
}

// A null shader is accepted: the name is left alone and the properties are built from the error
// shader, through GetShader.
Material* Material::CreateMaterial(Shader* shader, int hideFlags)
{
    Material* material = Create();
    if (!material)
        return nullptr;
    material->SetHideFlags(hideFlags);
    if (shader)
        material->SetName(shader->GetName());
    material->m_Shader = PPtr<Shader>(shader);
    material->BuildProperties();
    return material;
}

Material* Material::CreateMaterialCopy(const Material& other, int hideFlags)
{
    Material* material = Create();
    if (!material)
        return nullptr;
    material->SetHideFlags(hideFlags);
    material->SetName(other.GetName());
    material->m_Shader = other.m_Shader;
    KavioPropertySheet& saved = material->m_SavedProperties;
    saved.m_Floats.insert(other.m_SavedProperties.m_Floats.begin(), other.m_SavedProperties.m_Floats.end());
    saved.m_Colors.insert(other.m_SavedProperties.m_Colors.begin(), other.m_SavedProperties.m_Colors.end());
    saved.m_TexEnvs.insert(other.m_SavedProperties.m_TexEnvs.begin(), other.m_SavedProperties.m_TexEnvs.end());
    // The sheet is built last because it reads both the shader reference and the saved values set
    // above.
    material->BuildProperties();
    return material;
}

// The shader object is created first and must be awake before CreateMaterial, which builds its
// sheet from the parsed form. The explicitly qualified SetScript call runs the TextAsset version
// whatever Shader itself defines, which leaves the parsing to the awakening.
Material* Material::CreateWithShaderText(const std::string& shaderText, int hideFlags)
{
    Shader* shader = static_cast<Shader*>(Object::Produce(ClassID::Shader, 0, kMemBaseObject, kCreateObjectDefault));
    if (!shader)
        return nullptr;
    shader->Reset();
    shader->SetHideFlags(hideFlags);
    // The awakening parses the text once.
    shader->TextAsset::SetScript(shaderText);
    shader->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
    return CreateMaterial(shader, hideFlags);
}

Material* Material::GetDefaultMaterial()
{
    // The material is looked up by id at each call and not kept as a pointer, so an id that no
    // longer leads to a material simply causes a new one to be made.
    if (Material* existing = dynamic_cast<Material*>(Object::FindByInstanceID(s_DefaultMaterials.defaultMaterial)))
        return existing;
    Material* material = Create();
    if (!material)
        return nullptr;
    material->SetHideFlags(kBuiltinMaterialHideFlags);
    s_DefaultMaterials.defaultMaterial = material->GetInstanceID();
    return material;
}

Material* Material::GetDefaultDiffuseMaterial()
{
    if (Material* existing = dynamic_cast<Material*>(Object::FindByInstanceID(s_DefaultMaterials.defaultDiffuse)))
        return existing;
    Shader* shader = nullptr;
    if (ScriptMapper* mapper = GetScriptMapper())
        shader = mapper->FindShader("Diffuse");
    // The error shader stands in both when there is no mapper and when the mapper does not know
    // the name.
    if (!shader)
        shader = Shader::GetErrorShader();
    Material* material = CreateMaterial(shader, kBuiltinMaterialHideFlags);
    // A failed creation stores 0, so the next call tries again.
    s_DefaultMaterials.defaultDiffuse = material ? material->GetInstanceID() : 0;
    return material;
}

// Gives an owner its private copy of a material, and returns the material itself when it already
// belongs to that owner. For example, a material with owner id 7 requested for owner 9 is cloned;
// passing that clone in again for owner 9 returns it unchanged, so repeated calls do not pile up
// copies. A null material is replaced by the default diffuse one, and a null owner counts as id 0.
// The result is null only if a material could not be created.
Material* Material::CreateInstanceCopy(Material* material, Object* owner)
{
    if (!material)
        material = GetDefaultDiffuseMaterial();
    if (!material)
        return nullptr;
    const int ownerID = owner ? owner->GetInstanceID() : 0;
    if (ownerID == material->m_OwnerID)
        return material;
    Material* copy = material->CloneForInstance();
    if (!copy)
        return nullptr;
    copy->SetName((std::string(material->GetName()) + " (Instance)").c_str());
    copy->m_Shader = material->m_Shader;
    copy->m_OwnerID = ownerID;
    copy->m_CustomRenderQueue = material->m_CustomRenderQueue;
    copy->m_SavedProperties = material->m_SavedProperties;
    copy->m_ShaderKeywords = material->m_ShaderKeywords;
    // The mask, hashes and state key are copied and not recomputed: they follow from the shader,
    // keywords and sheet values, which are the same in the copy.
    copy->m_KeywordMask = material->m_KeywordMask;
    copy->m_ShadowCasterHash = material->m_ShadowCasterHash;
    copy->m_ShadowCollectorHash = material->m_ShadowCollectorHash;
    copy->m_StateKey = material->m_StateKey;
    // CloneForInstance went through Create, which may already have built a sheet for the clone. It
    // has to be released before the pointer is replaced below, or its reference would be lost.
    copy->ReleaseProperties();
    if (material->m_Properties)
    {
        // The source's sheet is cloned instead of rebuilt, so values that live only in the sheet,
        // such as matrices and buffers, carry over to the copy.
        copy->m_Properties = KAVIO_NEW(PropertySheet, kMemShader, *material->m_Properties);
        // The cloned sheet has to report to the copy's flag; a change in the copy must not mark
        // the source material as stale.
        copy->m_Properties->SetOwnerCache(&copy->m_PropertiesDirty);
    }
    return copy;
}

Material* Material::CloneForInstance()
{
    return Create(GetMemoryLabel());
}

// The saved values stay, so the next GetProperties builds a fresh sheet from the shader's current
// defaults and those values. Values held only in the sheet are lost.
void Material::InvalidateProperties()
{
    ReleaseProperties();
}

void Material::ReleaseProperties()
{
    if (m_Properties)
    {
        // The link to this material's flag is cut before the reference is dropped, so a sheet that
        // is still held elsewhere keeps no pointer into the material.
        m_Properties->SetOwnerCache(nullptr);
        m_Properties->Release();
        m_Properties = nullptr;
    }
    // Raised even when there was no sheet, so lists recorded with earlier values are dropped at
    // the next set-up.
    m_PropertiesDirty = true;
}

// Shader, queue and tags.

Shader* Material::GetShader() const
{
    // An unset or unresolvable reference falls back to the error shader. Callers still test the
    // result for null, since the fallback is passed on unchecked.
    if (Shader* shader = m_Shader.Resolve())
        return shader;
    return Shader::GetErrorShader();
}

void Material::SetShader(Shader* shader)
{
    if (!shader)
    {
        m_Shader = PPtr<Shader>();
        return;
    }
    m_Shader = PPtr<Shader>(shader);
    BuildProperties();
    // Cache entries are found by sub-shader and pass index and do not record which shader they
    // came from, so the old shader's lists would be replayed for the new one if they stayed. The
    // order also matters for the flag: BuildProperties raises it, and this call lowers it once
    // nothing stale is left.
    ClearPassCache();
}

int Material::GetActualRenderQueue() const
{
    // Zero is a valid custom queue, hence the test for non-negative and not for positive.
    if (m_CustomRenderQueue >= 0)
        return m_CustomRenderQueue;
    const Shader* shader = GetShader();
    const ParsedShader* parsed = shader ? shader->GetParsedForm() : nullptr;
    return parsed ? parsed->GetRenderQueue() : int(ParsedShader::kDefaultRenderQueue);
}

// Tells whether the current quality settings offer all the options the pass requires. A missing
// parsed form, an index out of range or an empty slot has no requirements and gives true.
bool Material::CheckPassRequiredOptions(int passIndex) const
{
    const Shader* shader = GetShader();
    const ParsedShader* parsed = shader ? shader->GetParsedForm() : nullptr;
    if (!parsed || parsed->GetSubShaderCount() == 0)
        return true;
    const SubShader& subShader = parsed->GetActiveSubShader();
    if (passIndex < 0 || passIndex >= subShader.GetPassCount() || !subShader.GetPass(size_t(passIndex)))
        return true;
    // Only the low 16 bits of the word carry required options; the rest is masked off before the
    // comparison.
    const int required = subShader.GetPass(size_t(passIndex))->GetLightModeWord() & 0xFFFF;
    const int offered =
        GetQualitySettingsInterface().GetRenderValues().softVegetation ? int(kRequireOptionSoftVegetation) : 0;
    // True when no required bit is missing from the offered ones. A requirement of 0 passes with
    // any settings, while a pass needing soft vegetation passes only when that setting is on.
    return (required & ~offered) == 0;
}

int Material::GetPassCount() const
{
    const Shader* shader = GetShader();
    const ParsedShader* parsed = shader ? shader->GetParsedForm() : nullptr;
    return parsed && parsed->GetSubShaderCount() > 0 ? parsed->GetActiveSubShader().GetPassCount() : 0;
}

std::string Material::GetTag(const std::string& tag, bool searchFallbacks, const std::string& defaultValue) const
{
    // Resolves the reference directly and not through GetShader, so a material without a shader
    // answers with the caller's default and never with a tag of the error shader.
    const Shader* shader = m_Shader.Resolve();
    const ParsedShader* parsed = shader ? shader->GetParsedForm() : nullptr;
    if (!parsed)
        return defaultValue;
    // The last argument has the opposite sense of searchFallbacks, hence the negation. The value
    // is a tag id, with -1 for a tag that was not found.
    const int32_t value = parsed->GetTag(GetShaderTagID(tag.c_str()), !searchFallbacks);
    return value == -1 ? defaultValue : std::string(GetShaderTagName(value));
}

// Properties.

PropertySheet* Material::GetProperties()
{
    // The result can still be null after the build, when the shader has no parsed form or no
    // default properties, so callers have to check it.
    if (!m_Properties)
        BuildProperties();
    return m_Properties;
}

// Builds the sheet in layers: a copy of the shader's defaults, then the saved values on top. The
// copy is needed because the defaults belong to the parsed shader and must not take on one
// material's values. Missing saved entries are added before the saved values are applied, and the
// hashes come last because they read the finished sheet.
void Material::BuildProperties()
{
    ReleaseProperties();
    const Shader* shader = GetShader();
    const ParsedShader* parsed = shader ? shader->GetParsedForm() : nullptr;
    if (!parsed || !parsed->GetDefaultProperties())
        return;
    const PropertySheet& defaults = *parsed->GetDefaultProperties();
    m_Properties = KAVIO_NEW(PropertySheet, kMemShader, defaults);
    m_Properties->SetOwnerCache(&m_PropertiesDirty);
    AddMissingSavedProperties(defaults);
    ApplySavedProperties(*m_Properties);
    UpdateAllPropertyHashes();
}

// Gives each property the shader declares a saved entry. Existing entries win: insert does nothing
// for a name that is already there, so a saved float of 0.3 survives a default of 1.0.
void Material::AddMissingSavedProperties(const PropertySheet& defaults)
{
    for (size_t i = 0; i < defaults.GetFloats().size(); ++i)
        m_SavedProperties.m_Floats.insert({ShaderPropertyName(defaults.GetFloats().IDAt(i)), defaults.GetFloats().ValueAt(i)});

    // The companions of the texture properties are not colours.
    std::vector<const Vector4f*> companions;
    const PropertyIDMap<PropertySheet::TexEnvEntry>& texEnvs = defaults.GetTexEnvs();
    for (size_t i = 0; i < texEnvs.size(); ++i)
    {
        companions.push_back(texEnvs.ValueAt(i).scaleOffset);
        companions.push_back(texEnvs.ValueAt(i).texelSize);
    }
    const PropertyIDMap<Vector4f*>& vectors = defaults.GetVectors();
    for (size_t i = 0; i < vectors.size(); ++i)
    {
        const Vector4f* value = vectors.ValueAt(i);
        // The comparison is by address, not by value: a vector is skipped only if it is the very
        // object a texture entry points to. A real colour that happens to hold the same four
        // numbers is still saved.
        if (std::find(companions.begin(), companions.end(), value) != companions.end())
            continue;
        m_SavedProperties.m_Colors.insert(
            {ShaderPropertyName(vectors.IDAt(i)), ColorRGBA(value->x, value->y, value->z, value->w)});
    }

    for (size_t i = 0; i < texEnvs.size(); ++i)
    {
        const ShaderPropertyName id(texEnvs.IDAt(i));
        if (m_SavedProperties.m_TexEnvs.count(id))
            continue;
        const Matrix4x4f& matrix = texEnvs.ValueAt(i).texEnv->m_Matrix;
        KavioTexEnv saved;
        // The texture matrix holds the scale on its diagonal and the offset in its fourth column.
        // A matrix with 2 at (0,0), 3 at (1,1) and 0.5 at (0,3) gives scale (2, 3) and offset x
        // 0.5.
        saved.m_Scale = Vector2f(matrix.Get(0, 0), matrix.Get(1, 1));
        saved.m_Offset = Vector2f(matrix.Get(0, 3), matrix.Get(1, 3));
        m_SavedProperties.m_TexEnvs.insert({id, saved});
    }
}

// Only names present in the sheet are looked up. Saved values the current shader does not declare
// are left in m_SavedProperties, so they apply again if the material returns to a shader that
// declares them.
void Material::ApplySavedProperties(PropertySheet& sheet) const
{
    // The ids are collected before any value is set, so the loop does not walk the sheet's maps
    // while the setters write to the same sheet.
    std::vector<int> ids;
    for (size_t i = 0; i < sheet.GetFloats().size(); ++i)
        ids.push_back(sheet.GetFloats().IDAt(i));
    for (int id : ids)
    {
        auto saved = m_SavedProperties.m_Floats.find(ShaderPropertyName(id));
        if (saved != m_SavedProperties.m_Floats.end())
            sheet.SetFloat(ShaderPropertyName(id), saved->second);
    }

    ids.clear();
    for (size_t i = 0; i < sheet.GetVectors().size(); ++i)
        ids.push_back(sheet.GetVectors().IDAt(i));
    const bool linear = IsLinearColorSpace();
    for (int id : ids)
    {
        auto saved = m_SavedProperties.m_Colors.find(ShaderPropertyName(id));
        if (saved == m_SavedProperties.m_Colors.end())
            continue;
        ColorRGBA color = saved->second;
        // Saved colours are in gamma space. In linear mode the red, green and blue of colour
        // properties are converted for the sheet, while alpha and plain vector properties pass
        // through unchanged.
        if (linear && sheet.IsColorProperty(ShaderPropertyName(id)))
            color = ColorRGBA(GammaToLinearSpace(color.r), GammaToLinearSpace(color.g), GammaToLinearSpace(color.b),
                              color.a);
        sheet.SetVector(ShaderPropertyName(id), Vector4f(color.r, color.g, color.b, color.a));
    }

    ids.clear();
    for (size_t i = 0; i < sheet.GetTexEnvs().size(); ++i)
        ids.push_back(sheet.GetTexEnvs().IDAt(i));
    for (int id : ids)
    {
        auto saved = m_SavedProperties.m_TexEnvs.find(ShaderPropertyName(id));
        if (saved == m_SavedProperties.m_TexEnvs.end())
            continue;
        const KavioTexEnv& env = saved->second;
        sheet.SetTextureWithScaleAndOffset(ShaderPropertyName(id), env.m_Texture.Resolve(), env.m_Scale.x,
                                           env.m_Scale.y, env.m_Offset.x, env.m_Offset.y);
    }
}

void Material::SetFloat(ShaderPropertyName id, float value)
{
    auto saved = m_SavedProperties.m_Floats.find(id);
    // Only an existing saved entry is updated. A name without one reaches the sheet alone, so its
    // value is gone once the sheet is rebuilt. The other setters with a saved counterpart follow
    // the same rule.
    if (saved != m_SavedProperties.m_Floats.end())
        saved->second = value;
    if (PropertySheet* sheet = GetProperties())
        sheet->SetFloat(id, value);
    m_PropertiesDirty = true;
    // Comes after the sheet is written, because the hashes are computed from the sheet's values.
    UpdatePropertyHashes(id);
}

float Material::GetFloat(ShaderPropertyName id)
{
    const PropertySheet* sheet = GetProperties();
    const float* value = sheet ? sheet->GetFloat(id) : nullptr;
    return value ? *value : 0.0f;
}

void Material::SetColor(ShaderPropertyName id, const ColorRGBA& color)
{
    auto saved = m_SavedProperties.m_Colors.find(id);
    // The saved copy keeps the colour as given, in gamma space, and only the sheet gets the
    // converted one. Saving the converted value would convert it a second time at the next
    // BuildProperties.
    if (saved != m_SavedProperties.m_Colors.end())
        saved->second = color;
    if (PropertySheet* sheet = GetProperties())
    {
        const ColorRGBA value = sheet->IsColorProperty(id) ? GammaToActiveColorSpace(color) : color;
        sheet->SetVector(id, Vector4f(value.r, value.g, value.b, value.a));
    }
    m_PropertiesDirty = true;
    UpdatePropertyHashes(id);
}

void Material::SetColorComponent(ShaderPropertyName id, int index, float value)
{
    if (index < 0 || index > 3)
        return;
    auto saved = m_SavedProperties.m_Colors.find(id);
    if (saved != m_SavedProperties.m_Colors.end())
        saved->second[index] = value;
    if (PropertySheet* sheet = GetProperties())
    {
        const float converted = IsLinearColorSpace() && sheet->IsColorProperty(id) ? GammaToLinearSpace(value) : value;
        sheet->SetVectorComponent(id, index, converted);
    }
    m_PropertiesDirty = true;
    UpdatePropertyHashes(id);
}

// Reads the sheet and undoes the conversion made by SetColor, so callers work in gamma space in
// either mode. An unknown name gives transparent black.
ColorRGBA Material::GetColor(ShaderPropertyName id)
{
    const PropertySheet* sheet = GetProperties();
    const Vector4f* value = sheet ? sheet->GetVector(id) : nullptr;
    if (!value)
        return ColorRGBA(0, 0, 0, 0);
    const ColorRGBA color(value->x, value->y, value->z, value->w);
    return sheet->IsColorProperty(id) ? ActiveColorSpaceToGamma(color) : color;
}

// Matrices have no saved form; the value lives in the sheet until that is released.
void Material::SetMatrix(ShaderPropertyName id, const Matrix4x4f& matrix)
{
    if (PropertySheet* sheet = GetProperties())
        sheet->SetMatrix(id, 16, matrix.GetPtr());
    m_PropertiesDirty = true;
    UpdatePropertyHashes(id);
}

Matrix4x4f Material::GetMatrix(ShaderPropertyName id)
{
    const PropertySheet* sheet = GetProperties();
    int count = 0;
    const float* values = sheet ? sheet->GetMatrix(id, &count) : nullptr;
    Matrix4x4f matrix = Matrix4x4f::identity;
    // Only a full set of 16 floats is copied; an unknown name or a matrix of another size yields
    // the identity.
    if (values && count == 16)
        std::memcpy(matrix.GetPtr(), values, 16 * sizeof(float));
    return matrix;
}

void Material::SetTexture(ShaderPropertyName id, Texture* texture)
{
    auto saved = m_SavedProperties.m_TexEnvs.find(id);
    if (saved != m_SavedProperties.m_TexEnvs.end())
        saved->second.m_Texture = PPtr<Texture>(texture);
    const Shader* shader = m_Shader.Resolve();
    // Without a resolved, parsed shader of its own the material changes only its saved entry, so
    // the texture is not put into a sheet built from the error shader.
    if (shader && shader->GetParsedForm())
    {
        if (PropertySheet* sheet = GetProperties())
        {
            sheet->SetTexture(id, texture);
            m_PropertiesDirty = true;
        }
    }
    UpdatePropertyHashes(id);
}

// Reads the saved entry and not the sheet, so a texture set under a name with no saved entry is
// not returned here.
Texture* Material::GetTexture(ShaderPropertyName id) const
{
    auto saved = m_SavedProperties.m_TexEnvs.find(id);
    return saved == m_SavedProperties.m_TexEnvs.end() ? nullptr : saved->second.m_Texture.Resolve();
}

void Material::SetTextureOffset(ShaderPropertyName id, const Vector2f& offset)
{
    auto saved = m_SavedProperties.m_TexEnvs.find(id);
    if (saved != m_SavedProperties.m_TexEnvs.end())
        saved->second.m_Offset = offset;
    if (PropertySheet* sheet = GetProperties())
        sheet->SetTextureOffset(id, offset.x, offset.y);
    m_PropertiesDirty = true;
    UpdatePropertyHashes(id);
}

void Material::SetTextureScale(ShaderPropertyName id, const Vector2f& scale)
{
    auto saved = m_SavedProperties.m_TexEnvs.find(id);
    if (saved != m_SavedProperties.m_TexEnvs.end())
        saved->second.m_Scale = scale;
    if (PropertySheet* sheet = GetProperties())
        sheet->SetTextureScale(id, scale.x, scale.y);
    m_PropertiesDirty = true;
    UpdatePropertyHashes(id);
}

void Material::SetTextureScaleOffsetComponent(ShaderPropertyName id, int index, float value)
{
    if (index < 0 || index > 3)
        return;
    auto saved = m_SavedProperties.m_TexEnvs.find(id);
    if (saved != m_SavedProperties.m_TexEnvs.end())
    {
        KavioTexEnv& env = saved->second;
        // The index follows the order scale x, scale y, offset x, offset y, so index 2 writes the
        // horizontal offset. The range check above protects this array.
        float* components[4] = {&env.m_Scale.x, &env.m_Scale.y, &env.m_Offset.x, &env.m_Offset.y};
        *components[index] = value;
    }
    if (PropertySheet* sheet = GetProperties())
        sheet->SetTextureScaleOffsetComponent(id, index, value);
    m_PropertiesDirty = true;
    UpdatePropertyHashes(id);
}

// The sheet's texture environment answers first and the saved entry is the fallback. With neither,
// the result is the neutral value: offset (0, 0) here and scale (1, 1) in GetTextureScale.
Vector2f Material::GetTextureOffset(ShaderPropertyName id)
{
    const PropertySheet* sheet = GetProperties();
    if (const TexEnv* env = sheet ? sheet->GetTexEnv(id) : nullptr)
        return Vector2f(env->m_OffsetX, env->m_OffsetY);
    auto saved = m_SavedProperties.m_TexEnvs.find(id);
    return saved == m_SavedProperties.m_TexEnvs.end() ? Vector2f(0, 0) : saved->second.m_Offset;
}

Vector2f Material::GetTextureScale(ShaderPropertyName id)
{
    const PropertySheet* sheet = GetProperties();
    if (const TexEnv* env = sheet ? sheet->GetTexEnv(id) : nullptr)
        return Vector2f(env->m_ScaleX, env->m_ScaleY);
    auto saved = m_SavedProperties.m_TexEnvs.find(id);
    return saved == m_SavedProperties.m_TexEnvs.end() ? Vector2f(1, 1) : saved->second.m_Scale;
}

void Material::SetBuffer(ShaderPropertyName id, uint32_t buffer)
{
    if (PropertySheet* sheet = GetProperties())
        sheet->SetBuffer(id, buffer);
    m_PropertiesDirty = true;
}

bool Material::HasProperty(ShaderPropertyName id)
{
    const PropertySheet* sheet = GetProperties();
    return sheet && sheet->HasProperty(id);
}

// Blends into this material's sheet only; the saved values are not touched, so a rebuild of the
// sheet discards the blend. The factor is clamped, so 1.5 gives the same result as 1. If any of
// the three sheets is missing, nothing changes.
void Material::Lerp(Material& a, Material& b, float t)
{
    PropertySheet* sheet = GetProperties();
    const PropertySheet* from = a.GetProperties();
    const PropertySheet* to = b.GetProperties();
    if (!sheet || !from || !to)
        return;
    sheet->Lerp(*from, *to, std::clamp(t, 0.0f, 1.0f));
    m_PropertiesDirty = true;
}

void Material::CopyPropertiesFromMaterial(Material& other)
{
    m_SavedProperties = other.m_SavedProperties;
    ReleaseProperties();
    if (const PropertySheet* sheet = other.GetProperties())
    {
        // Cloning the other material's sheet also brings over values that have no saved form. The
        // shader and keywords remain this material's own, and the hashes below are computed with
        // them.
        m_Properties = KAVIO_NEW(PropertySheet, kMemShader, *sheet);
        m_Properties->SetOwnerCache(&m_PropertiesDirty);
    }
    m_PropertiesDirty = true;
    UpdateAllPropertyHashes();
}

// Keywords.

void Material::RebuildKeywordMask()
{
    m_KeywordMask = ShaderKeywordSet::FromNames(m_ShaderKeywords);
}

// A name already in the list is ignored, so each EnableKeyword is undone by a single
// DisableKeyword. The stale flag is not raised: a cache entry is compared with the merged keyword
// mask and misses by itself when the mask differs. The shadow hashes do take in the mask and are
// recomputed.
void Material::EnableKeyword(const std::string& name)
{
    if (std::find(m_ShaderKeywords.begin(), m_ShaderKeywords.end(), name) != m_ShaderKeywords.end())
        return;
    m_ShaderKeywords.push_back(name);
    RebuildKeywordMask();
    UpdateAllPropertyHashes();
}

void Material::DisableKeyword(const std::string& name)
{
    auto it = std::find(m_ShaderKeywords.begin(), m_ShaderKeywords.end(), name);
    if (it == m_ShaderKeywords.end())
        return;
    m_ShaderKeywords.erase(it);
    RebuildKeywordMask();
    UpdateAllPropertyHashes();
}

void Material::SetShaderKeywords(const std::vector<std::string>& names)
{
    m_ShaderKeywords = names;
    RebuildKeywordMask();
    UpdateAllPropertyHashes();
}

// Hashes.

void Material::UpdateAllPropertyHashes()
{
    // Cleared first, so a material with no sheet, or a shader without one of the shadow passes,
    // ends up with 0 instead of an old hash.
    m_ShadowCasterHash = 0;
    m_ShadowCollectorHash = 0;
    m_StateKey = 0;
    Shader* shader = GetShader();
    ParsedShader* parsed = shader ? shader->GetParsedForm() : nullptr;
    if (!parsed || !m_Properties)
        return;
    m_StateKey = HashFloatProperties(parsed->GetStateProperties(), m_Properties);
    // The state belonging to this key is prepared here, ahead of drawing; ApplyPass is later given
    // the same key. Whoever changes m_StateKey has to keep the two calls together.
    parsed->PrepareStateForKey(int(m_StateKey), m_Properties);
    const int active = parsed->GetActiveSubShaderIndex();
    if (ShaderPass* caster = shader->GetShadowCasterPass(active))
        m_ShadowCasterHash = caster->HashProgramParameters(m_Properties, m_KeywordMask);
    if (ShaderPass* collector = shader->GetShadowCollectorPass(active))
        m_ShadowCollectorHash = collector->HashProgramParameters(m_Properties, m_KeywordMask);
}

// The cheap variant for a single changed name: a hash is recomputed only if the pass uses that
// name, and the state key only if the name is among the shader's state properties. A name used by
// none of them costs just the lookups.
void Material::UpdatePropertyHashes(ShaderPropertyName id)
{
    Shader* shader = GetShader();
    ParsedShader* parsed = shader ? shader->GetParsedForm() : nullptr;
    if (!parsed || !m_Properties)
        return;
    const int active = parsed->GetActiveSubShaderIndex();
    ShaderPass* caster = shader->GetShadowCasterPass(active);
    if (caster && caster->GetPropertyUse().names.count(id.m_ID))
        m_ShadowCasterHash = caster->HashProgramParameters(m_Properties, m_KeywordMask);
    ShaderPass* collector = shader->GetShadowCollectorPass(active);
    if (collector && collector->GetPropertyUse().names.count(id.m_ID))
        m_ShadowCollectorHash = collector->HashProgramParameters(m_Properties, m_KeywordMask);
    const dynamic_array<int>& stateProperties = parsed->GetStateProperties();
    if (std::find(stateProperties.begin(), stateProperties.end(), id.m_ID) != stateProperties.end())
    {
        m_StateKey = HashFloatProperties(stateProperties, m_Properties);
        parsed->PrepareStateForKey(int(m_StateKey), m_Properties);
    }
}

// Passes.

void Material::ClearPassCache()
{
    for (MaterialPassCacheSet& set : m_PassCache)
    {
        for (MaterialPassCacheEntry& entry : set.passes)
            ReleaseEntry(entry);
        ReleaseEntry(set.shadowCaster);
        ReleaseEntry(set.shadowCollector);
    }
    // Nothing recorded with old values is left at this point, so the flag can go down.
    m_PropertiesDirty = false;
}

// Grows on demand: index 2 on an empty cache makes three sets. The index must not be negative.
// Growing may move the sets, so a reference obtained earlier must not be used after a call with a
// higher index.
MaterialPassCacheSet& Material::GetCacheSet(int subShaderIndex)
{
    if (m_PassCache.size() < size_t(subShaderIndex) + 1)
        m_PassCache.resize(size_t(subShaderIndex) + 1);
    return m_PassCache[size_t(subShaderIndex)];
}

// Replays the entry's list or applies the pass, and returns the vertex channel bindings in both
// cases. A null entry means no lookup and no recording. The caller must have merged the keywords
// and dropped stale entries already, because a changed property value is not noticed here.
const VertexChannelBindings* Material::ApplyCached(MaterialPassCacheEntry* entry, Shader& shader, ShaderPass* pass,
                                                   bool cacheable, bool compareFog)
{
    const uint64_t keywords = GetGlobalShaderKeywordSet().GetMask();
    if (entry && entry->displayList)
    {
        // With compareFog off, a change of fog mode alone is still a hit; the shadow entries use
        // this.
        if (entry->keywords == keywords && (!compareFog || entry->fogMode == gSceneFogMode))
        {
            entry->displayList->Call();
            return entry->channels;
        }
        // A mismatched list is dropped before recording, so each entry holds one variant at most.
        // Switching back and forth between two keyword sets therefore records anew at each switch.
        ReleaseEntry(*entry);
    }
    GfxDevice* device = IsGfxDevice() ? &GetGfxDevice() : nullptr;
    // BeginRecording stands last so that it runs only when there is an entry to fill, the pass may
    // be recorded and a device exists. If it declines, the pass is simply applied.
    const bool recording = entry && cacheable && device && device->BeginRecording();
    const VertexChannelBindings* channels = pass->ApplyPass(int(m_StateKey), m_Properties, &shader);
    if (recording)
    {
        GfxDisplayList* list = nullptr;
        // Once recording has begun it has to be ended, whatever the pass did. If no list comes
        // back, the entry stays empty and the next set-up tries again.
        if (device->EndRecording(&list) && list)
        {
            entry->displayList = list;
            entry->channels = channels;
            entry->keywords = keywords;
            entry->fogMode = gSceneFogMode;
        }
    }
    return channels;
}

const VertexChannelBindings* Material::SetPass(int passIndex, int subShaderIndex, bool useCache)
{
    MergedKeywordScope keywords(m_KeywordMask);
    Shader* shader = GetShader();
    // Asking for the sheet comes before the test of the flag: building a missing sheet raises it,
    // and testing first would let old lists through for this set-up.
    if (!shader || !GetProperties())
        return nullptr;
    if (m_PropertiesDirty)
        ClearPassCache();
    ShaderPass* pass = FindShaderPass(*shader, subShaderIndex, passIndex);
    if (!pass)
        return nullptr;
    MaterialPassCacheEntry* entry = nullptr;
    if (useCache)
    {
        MaterialPassCacheSet& set = GetCacheSet(subShaderIndex);
        if (set.passes.size() < size_t(passIndex) + 1)
            set.passes.resize(size_t(passIndex) + 1);
        // Taken after ClearPassCache and after both resizes, so the pointer stays valid for the
        // call below.
        entry = &set.passes[size_t(passIndex)];
    }
    return ApplyCached(entry, *shader, pass, shader->IsPassStateCacheable(subShaderIndex, passIndex), true);
}

// Applies a pass of another shader with this material's values. This route bypasses the cache,
// whose entries are indexed by the passes of the material's own shader and would be mixed up with
// the other one's. A null shader or the material's own goes through SetPass, which opens its own
// keyword scope.
const VertexChannelBindings* Material::SetPassWithShader(int passIndex, Shader* shader, int subShaderIndex)
{
    if (!shader || shader == GetShader())
        return SetPass(passIndex, subShaderIndex, true);
    MergedKeywordScope keywords(m_KeywordMask);
    PropertySheet* sheet = GetProperties();
    ShaderPass* pass = FindShaderPass(*shader, subShaderIndex, passIndex);
    return pass ? pass->ApplyPass(int(m_StateKey), sheet, shader) : nullptr;
}

const VertexChannelBindings* Material::ApplyShadowPass(Shader* shader, int subShaderIndex, bool caster)
{
    MergedKeywordScope keywords(m_KeywordMask);
    Shader* own = GetShader();
    // Passing null or the material's own shader selects the cached route; any other shader is
    // applied directly each time, as in SetPassWithShader.
    const bool cached = !shader || shader == own;
    if (cached)
        shader = own;
    if (!shader || !GetProperties())
        return nullptr;
    if (cached && m_PropertiesDirty)
        ClearPassCache();
    ShaderPass* pass =
        caster ? shader->GetShadowCasterPass(subShaderIndex) : shader->GetShadowCollectorPass(subShaderIndex);
    if (!pass)
        return nullptr;
    if (!cached)
        return pass->ApplyPass(int(m_StateKey), m_Properties, shader);
    MaterialPassCacheSet& set = GetCacheSet(subShaderIndex);
    // Each sub-shader has one slot for the caster and one for the collector, separate from the
    // indexed passes.
    return ApplyCached(caster ? &set.shadowCaster : &set.shadowCollector, *shader, pass, IsRecordable(*pass), false);
}

const VertexChannelBindings* Material::SetShadowCasterPass(int subShaderIndex)
{
    return ApplyShadowPass(nullptr, subShaderIndex, true);
}

const VertexChannelBindings* Material::SetShadowCollectorPass(int subShaderIndex)
{
    return ApplyShadowPass(nullptr, subShaderIndex, false);
}

const VertexChannelBindings* Material::SetShadowCasterPassWithShader(Shader* shader, int subShaderIndex)
{
    return ApplyShadowPass(shader, subShaderIndex, true);
}

const VertexChannelBindings* Material::SetShadowCollectorPassWithShader(Shader* shader, int subShaderIndex)
{
    return ApplyShadowPass(shader, subShaderIndex, false);
}

// The shader layer's walks.

void ClearAllMaterialPassCaches()
{
    // This drops the lists only; sheets and hashes are kept, and each material records again when
    // it is next set up.
    ForEachLoadedMaterial([](Material& material) { material.ClearPassCache(); });
}

void ClearMaterialPassCachesOfShader(int shaderInstanceID, bool alsoWithoutShader)
{
    ForEachLoadedMaterial(
        [shaderInstanceID, alsoWithoutShader](Material& material)
        {
            const int id = material.GetShaderPPtr().GetInstanceID();
            // Id 0 is a material with no shader set, which draws with the error shader through
            // GetShader. With alsoWithoutShader such materials are included, for changes that
            // concern the error shader as well.
            if (id == shaderInstanceID || (alsoWithoutShader && id == 0))
                material.ClearPassCache();
        });
}

// Recomputes the hashes and prepares the state again for every loaded material, without releasing
// any recorded lists.
void UpdateAllMaterialPropertyHashes()
{
    ForEachLoadedMaterial([](Material& material) { material.UpdateAllPropertyHashes(); });
}

void RegisterClass_Material()
{
    // The base class is registered first, since the call below names it as Material's parent.
    EnsureClassRegistered(ClassID::NamedObject);
    Object::RegisterClass(int(ClassID::Material), int(ClassID::NamedObject), "Material", sizeof(Material),
                          ProduceObjectOfClass<Material>, false);
}
