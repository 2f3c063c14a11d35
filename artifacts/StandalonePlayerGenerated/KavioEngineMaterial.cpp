// The internal calls of Shader and Material.
//
// Shader calls are static but for the level-of-detail, support and queue
// getters; Material calls resolve their receiver (class Material or derived;
// a missing one raises NullReferenceException and the call returns at once).
// Property names arrive as the ids Shader.PropertyToID handed out, except
// where a call takes the name as a string. Main thread.

#include <vector>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/GfxDevice/TexEnv.h"
#include "Runtime/Serialize/Loading/BuiltinResourceManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderWarmup.h"
#include "Runtime/Textures/Texture.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"
#include "artifacts/StandalonePlayerGenerated/RenderBindingSupport.h"

// Everything of a unit lives in its own namespace: the units are compiled
// together in unity builds.
namespace KavioEngineMaterialBindings
{
using RenderBindings::ScriptingStringToShaderPropertyName;
using Scripting::GetReceiver;

Texture* TextureArgument(MonoObject* wrapper)
{
    return static_cast<Texture*>(GetTextureFromInstanceID(Scripting::GetReferenceArgument(wrapper)));
}

// ---- Shader -------------------------------------------------------------------

MonoObject* Shader_Find(MonoString* name)
{
    ScriptMapper* mapper = GetScriptMapper();
    return mapper ? Scripting::ScriptingWrapperFor(mapper->FindShader(Scripting::ToStdString(name))) : nullptr;
}

MonoObject* Shader_FindBuiltin(MonoString* name)
{
    const std::string text = Scripting::ToStdString(name);
    return Scripting::ScriptingWrapperFor(GetBuiltinResourceRegistry().Find(int(ClassID::Shader), text.c_str()));
}

bool Shader_get_isSupported(MonoObject* self)
{
    Shader* shader = GetReceiver<Shader>(self);
    return shader && shader->IsSupported();
}

int Shader_get_maximumLOD(MonoObject* self)
{
    Shader* shader = GetReceiver<Shader>(self);
    return shader ? shader->GetMaximumLOD() : 0;
}

void Shader_set_maximumLOD(MonoObject* self, int lod)
{
    Shader* shader = GetReceiver<Shader>(self);
    if (shader && shader->GetMaximumLOD() != lod)
        shader->SetMaximumLOD(lod);
}

int Shader_get_globalMaximumLOD()
{
    return Shader::GetGlobalMaximumLOD();
}

void Shader_set_globalMaximumLOD(int lod)
{
    if (Shader::GetGlobalMaximumLOD() != lod)
        Shader::SetGlobalMaximumLOD(lod);
}

int Shader_get_renderQueue(MonoObject* self)
{
    Shader* shader = GetReceiver<Shader>(self);
    if (!shader)
        return 0;
    shader->EnsureParsed();
    const ParsedShader* parsed = shader->GetParsedForm();
    return parsed ? parsed->GetRenderQueue() : int(ParsedShader::kDefaultRenderQueue);
}

int Shader_PropertyToID(MonoString* name)
{
    return ScriptingStringToShaderPropertyName(name).m_ID;
}

void Shader_INTERNAL_CALL_SetGlobalColor(int nameID, const ColorRGBA* color)
{
    GetGlobalProperties().SetVector(ShaderPropertyName(nameID), Vector4f(color->r, color->g, color->b, color->a));
}

void Shader_SetGlobalFloat(int nameID, float value)
{
    GetGlobalProperties().SetFloat(ShaderPropertyName(nameID), value);
}

void Shader_INTERNAL_CALL_SetGlobalMatrix(int nameID, const Matrix4x4f* matrix)
{
    GetGlobalProperties().SetMatrix(ShaderPropertyName(nameID), 16, matrix->GetPtr());
}

void Shader_SetGlobalTexture(int nameID, MonoObject* texture)
{
    GetGlobalProperties().SetTexture(ShaderPropertyName(nameID), TextureArgument(texture));
}

void Shader_SetGlobalBuffer(MonoString* name, MonoObject* buffer)
{
    GetGlobalProperties().SetBuffer(ScriptingStringToShaderPropertyName(name),
                                    RenderBindings::GetComputeBufferDeviceID(buffer));
}

// A name with no texture environment in the global sheet yet (no global
// texture was ever set under it) has nothing to change: the call does
// nothing rather than make an empty environment.
void Shader_SetGlobalTexGenMode(MonoString* name, int mode)
{
    if (TexEnv* texEnv = GetGlobalProperties().GetTexEnv(ScriptingStringToShaderPropertyName(name)))
        texEnv->SetTexGen(mode);
}

void Shader_SetGlobalTextureMatrixName(MonoString* propertyName, MonoString* matrixName)
{
    const std::string property = Scripting::ToStdString(propertyName);
    if (property.empty())
    {
        ErrorString("SetGlobalTextureMatrixName: Invalid empty propertyName");
        return;
    }
    const std::string matrix = Scripting::ToStdString(matrixName);
    if (matrix.empty())
    {
        ErrorString("SetGlobalTextureMatrixName: Invalid empty matrixName");
        return;
    }
    if (TexEnv* texEnv = GetGlobalProperties().GetTexEnv(ShaderPropertyName(property.c_str())))
    {
        texEnv->m_MatrixName = ShaderPropertyName(matrix.c_str()).m_ID;
        texEnv->m_IdentityMatrix = false;
    }
}

// A name that gets no keyword index (64: the registry is full) changes no bit.
void Shader_EnableKeyword(MonoString* keyword)
{
    GetGlobalShaderKeywordSet().Enable(GetShaderKeywordIndex(Scripting::ToStdString(keyword)));
}

void Shader_DisableKeyword(MonoString* keyword)
{
    GetGlobalShaderKeywordSet().Disable(GetShaderKeywordIndex(Scripting::ToStdString(keyword)));
}

// ---- Material: creation --------------------------------------------------------------

void Material_Internal_CreateWithString(MonoObject* wrapper, MonoString* contents)
{
    if (Material* material = Material::CreateWithShaderText(Scripting::ToStdString(contents), 0))
        Scripting::ConnectScriptingWrapper(material, wrapper);
}

void Material_Internal_CreateWithShader(MonoObject* wrapper, MonoObject* shaderWrapper)
{
    Shader* shader = GetReceiver<Shader>(shaderWrapper);
    if (!shader)
        return;
    if (Material* material = Material::CreateMaterial(shader, 0))
        Scripting::ConnectScriptingWrapper(material, wrapper);
}

void Material_Internal_CreateWithMaterial(MonoObject* wrapper, MonoObject* sourceWrapper)
{
    Material* source = GetReceiver<Material>(sourceWrapper);
    if (!source)
        return;
    if (Material* material = Material::CreateMaterialCopy(*source, 0))
        Scripting::ConnectScriptingWrapper(material, wrapper);
}

// ---- Material: shader and properties -------------------------------------------------

MonoObject* Material_get_shader(MonoObject* self)
{
    Material* material = GetReceiver<Material>(self);
    return material ? Scripting::ScriptingWrapperFor(material->GetShader()) : nullptr;
}

void Material_set_shader(MonoObject* self, MonoObject* shader)
{
    if (Material* material = GetReceiver<Material>(self))
        material->SetShader(Scripting::GetObjectArgument<Shader>(shader));
}

void Material_INTERNAL_CALL_SetColor(MonoObject* self, int nameID, const ColorRGBA* color)
{
    if (Material* material = GetReceiver<Material>(self))
        material->SetColor(ShaderPropertyName(nameID), *color);
}

ColorRGBA Material_GetColor(MonoObject* self, int nameID)
{
    Material* material = GetReceiver<Material>(self);
    return material ? material->GetColor(ShaderPropertyName(nameID)) : ColorRGBA();
}

void Material_SetFloat(MonoObject* self, int nameID, float value)
{
    if (Material* material = GetReceiver<Material>(self))
        material->SetFloat(ShaderPropertyName(nameID), value);
}

float Material_GetFloat(MonoObject* self, int nameID)
{
    Material* material = GetReceiver<Material>(self);
    return material ? material->GetFloat(ShaderPropertyName(nameID)) : 0.0f;
}

void Material_INTERNAL_CALL_SetMatrix(MonoObject* self, int nameID, const Matrix4x4f* matrix)
{
    if (Material* material = GetReceiver<Material>(self))
        material->SetMatrix(ShaderPropertyName(nameID), *matrix);
}

Matrix4x4f Material_GetMatrix(MonoObject* self, int nameID)
{
    Material* material = GetReceiver<Material>(self);
    return material ? material->GetMatrix(ShaderPropertyName(nameID)) : Matrix4x4f::identity;
}

void Material_SetTexture(MonoObject* self, int nameID, MonoObject* texture)
{
    if (Material* material = GetReceiver<Material>(self))
        material->SetTexture(ShaderPropertyName(nameID), TextureArgument(texture));
}

MonoObject* Material_GetTexture(MonoObject* self, int nameID)
{
    Material* material = GetReceiver<Material>(self);
    return material ? Scripting::ScriptingWrapperFor(material->GetTexture(ShaderPropertyName(nameID))) : nullptr;
}

void Material_Internal_GetTextureOffset(MonoObject* self, MonoString* name, Vector2f* output)
{
    const ShaderPropertyName id = ScriptingStringToShaderPropertyName(name);
    if (Material* material = GetReceiver<Material>(self))
        *output = material->GetTextureOffset(id);
}

void Material_Internal_GetTextureScale(MonoObject* self, MonoString* name, Vector2f* output)
{
    const ShaderPropertyName id = ScriptingStringToShaderPropertyName(name);
    if (Material* material = GetReceiver<Material>(self))
        *output = material->GetTextureScale(id);
}

void Material_INTERNAL_CALL_SetTextureOffset(MonoObject* self, MonoString* name, const Vector2f* offset)
{
    const ShaderPropertyName id = ScriptingStringToShaderPropertyName(name);
    if (Material* material = GetReceiver<Material>(self))
        material->SetTextureOffset(id, *offset);
}

void Material_INTERNAL_CALL_SetTextureScale(MonoObject* self, MonoString* name, const Vector2f* scale)
{
    const ShaderPropertyName id = ScriptingStringToShaderPropertyName(name);
    if (Material* material = GetReceiver<Material>(self))
        material->SetTextureScale(id, *scale);
}

void Material_SetBuffer(MonoObject* self, MonoString* name, MonoObject* buffer)
{
    const ShaderPropertyName id = ScriptingStringToShaderPropertyName(name);
    if (Material* material = GetReceiver<Material>(self))
        material->SetBuffer(id, RenderBindings::GetComputeBufferDeviceID(buffer));
}

bool Material_HasProperty(MonoObject* self, int nameID)
{
    Material* material = GetReceiver<Material>(self);
    return material && material->HasProperty(ShaderPropertyName(nameID));
}

// The managed flag asks for every sub-shader; the engine's flag means the
// active sub-shader only, so it is handed over negated.
MonoString* Material_GetTag(MonoObject* self, MonoString* tag, bool searchFallbacks, MonoString* defaultValue)
{
    Material* material = GetReceiver<Material>(self);
    if (!material)
        return nullptr;
    return Scripting::StringToManaged(
        material->GetTag(Scripting::ToStdString(tag), !searchFallbacks, Scripting::ToStdString(defaultValue)));
}

void Material_Lerp(MonoObject* self, MonoObject* start, MonoObject* end, float t)
{
    Material* from = GetReceiver<Material>(start);
    if (!from)
        return;
    from->GetProperties();
    Material* to = GetReceiver<Material>(end);
    if (!to)
        return;
    to->GetProperties();
    Material* destination = GetReceiver<Material>(self);
    if (!destination)
        return;
    destination->Lerp(*from, *to, t);
}

int Material_get_passCount(MonoObject* self)
{
    Material* material = GetReceiver<Material>(self);
    return material ? material->GetPassCount() : 0;
}

// Passes carry no required options of their own here (soft vegetation is
// the only one a quality level can satisfy), so every pass in range applies.
bool Material_SetPass(MonoObject* self, int pass)
{
    Material* material = GetReceiver<Material>(self);
    if (!material)
        return false;
    const int passCount = material->GetPassCount();
    if (pass >= passCount)
    {
        ErrorString(Format("Trying to access pass %d, but material '%s' subshader (0) has only %d valid passes.", pass,
                           material->GetName(), passCount));
        return false;
    }
    // A pass whose required options the quality level does not offer is
    // neither applied nor remembered for immediate drawing.
    if (!material->CheckPassRequiredOptions(pass))
        return false;
    RenderBindings::ImmediatePass& immediate = RenderBindings::GetImmediatePass();
    immediate.shaderInstanceID = material->GetShaderPPtr().GetInstanceID();
    const VertexChannelBindings* channels = material->SetPass(pass, 0, true);
    if (channels)
        immediate.channels = *channels;
    else
        immediate.channels.Reset();
    return channels && channels->GetSourceMap() != 0;
}

int Material_get_renderQueue(MonoObject* self)
{
    Material* material = GetReceiver<Material>(self);
    return material ? material->GetActualRenderQueue() : 0;
}

void Material_set_renderQueue(MonoObject* self, int queue)
{
    if (Material* material = GetReceiver<Material>(self))
        material->SetCustomRenderQueue(queue);
}

void Material_CopyPropertiesFromMaterial(MonoObject* self, MonoObject* other)
{
    Material* source = Scripting::GetObjectArgument<Material>(other);
    if (!source)
    {
        ErrorString("Trying to copy properties from null material.");
        return;
    }
    if (Material* material = GetReceiver<Material>(self))
        material->CopyPropertiesFromMaterial(*source);
}

void Material_EnableKeyword(MonoObject* self, MonoString* keyword)
{
    if (Material* material = GetReceiver<Material>(self))
        material->EnableKeyword(Scripting::ToStdString(keyword));
}

void Material_DisableKeyword(MonoObject* self, MonoString* keyword)
{
    if (Material* material = GetReceiver<Material>(self))
        material->DisableKeyword(Scripting::ToStdString(keyword));
}

MonoArray* Material_get_shaderKeywords(MonoObject* self)
{
    Material* material = GetReceiver<Material>(self);
    return material ? Scripting::StringVectorToArray(material->GetShaderKeywords()) : nullptr;
}

void Material_set_shaderKeywords(MonoObject* self, MonoArray* keywords)
{
    std::vector<std::string> names;
    const int count = Scripting::GetArrayLengthOrZero(keywords);
    names.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        names.push_back(Scripting::ToStdString(reinterpret_cast<MonoString*>(Scripting::GetArrayElementRef(keywords, i))));
    if (Material* material = GetReceiver<Material>(self))
        material->SetShaderKeywords(names);
}

const char* const kNames[] = {
    "KavioEngine.Shader::Find",
    "KavioEngine.Shader::FindBuiltin",
    "KavioEngine.Shader::get_isSupported",
    "KavioEngine.Shader::get_maximumLOD",
    "KavioEngine.Shader::set_maximumLOD",
    "KavioEngine.Shader::get_globalMaximumLOD",
    "KavioEngine.Shader::set_globalMaximumLOD",
    "KavioEngine.Shader::get_renderQueue",
    "KavioEngine.Shader::PropertyToID",
    "KavioEngine.Shader::INTERNAL_CALL_SetGlobalColor",
    "KavioEngine.Shader::SetGlobalFloat",
    "KavioEngine.Shader::INTERNAL_CALL_SetGlobalMatrix",
    "KavioEngine.Shader::SetGlobalTexture",
    "KavioEngine.Shader::SetGlobalBuffer",
    "KavioEngine.Shader::SetGlobalTexGenMode",
    "KavioEngine.Shader::SetGlobalTextureMatrixName",
    "KavioEngine.Shader::EnableKeyword",
    "KavioEngine.Shader::DisableKeyword",
    "KavioEngine.Shader::WarmupAllShaders",
    "KavioEngine.Material::Internal_CreateWithString",
    "KavioEngine.Material::Internal_CreateWithShader",
    "KavioEngine.Material::Internal_CreateWithMaterial",
    "KavioEngine.Material::get_shader",
    "KavioEngine.Material::set_shader",
    "KavioEngine.Material::INTERNAL_CALL_SetColor",
    "KavioEngine.Material::GetColor",
    "KavioEngine.Material::SetFloat",
    "KavioEngine.Material::GetFloat",
    "KavioEngine.Material::INTERNAL_CALL_SetMatrix",
    "KavioEngine.Material::GetMatrix",
    "KavioEngine.Material::SetTexture",
    "KavioEngine.Material::GetTexture",
    "KavioEngine.Material::Internal_GetTextureOffset",
    "KavioEngine.Material::Internal_GetTextureScale",
    "KavioEngine.Material::INTERNAL_CALL_SetTextureOffset",
    "KavioEngine.Material::INTERNAL_CALL_SetTextureScale",
    "KavioEngine.Material::SetBuffer",
    "KavioEngine.Material::HasProperty",
    "KavioEngine.Material::GetTag",
    "KavioEngine.Material::Lerp",
    "KavioEngine.Material::get_passCount",
    "KavioEngine.Material::SetPass",
    "KavioEngine.Material::get_renderQueue",
    "KavioEngine.Material::set_renderQueue",
    "KavioEngine.Material::CopyPropertiesFromMaterial",
    "KavioEngine.Material::EnableKeyword",
    "KavioEngine.Material::DisableKeyword",
    "KavioEngine.Material::get_shaderKeywords",
    "KavioEngine.Material::set_shaderKeywords",
    nullptr,
};

const void* const kFunctions[] = {
    reinterpret_cast<const void*>(&Shader_Find),
    reinterpret_cast<const void*>(&Shader_FindBuiltin),
    reinterpret_cast<const void*>(&Shader_get_isSupported),
    reinterpret_cast<const void*>(&Shader_get_maximumLOD),
    reinterpret_cast<const void*>(&Shader_set_maximumLOD),
    reinterpret_cast<const void*>(&Shader_get_globalMaximumLOD),
    reinterpret_cast<const void*>(&Shader_set_globalMaximumLOD),
    reinterpret_cast<const void*>(&Shader_get_renderQueue),
    reinterpret_cast<const void*>(&Shader_PropertyToID),
    reinterpret_cast<const void*>(&Shader_INTERNAL_CALL_SetGlobalColor),
    reinterpret_cast<const void*>(&Shader_SetGlobalFloat),
    reinterpret_cast<const void*>(&Shader_INTERNAL_CALL_SetGlobalMatrix),
    reinterpret_cast<const void*>(&Shader_SetGlobalTexture),
    reinterpret_cast<const void*>(&Shader_SetGlobalBuffer),
    reinterpret_cast<const void*>(&Shader_SetGlobalTexGenMode),
    reinterpret_cast<const void*>(&Shader_SetGlobalTextureMatrixName),
    reinterpret_cast<const void*>(&Shader_EnableKeyword),
    reinterpret_cast<const void*>(&Shader_DisableKeyword),
    reinterpret_cast<const void*>(&WarmupAllShaders),
    reinterpret_cast<const void*>(&Material_Internal_CreateWithString),
    reinterpret_cast<const void*>(&Material_Internal_CreateWithShader),
    reinterpret_cast<const void*>(&Material_Internal_CreateWithMaterial),
    reinterpret_cast<const void*>(&Material_get_shader),
    reinterpret_cast<const void*>(&Material_set_shader),
    reinterpret_cast<const void*>(&Material_INTERNAL_CALL_SetColor),
    reinterpret_cast<const void*>(&Material_GetColor),
    reinterpret_cast<const void*>(&Material_SetFloat),
    reinterpret_cast<const void*>(&Material_GetFloat),
    reinterpret_cast<const void*>(&Material_INTERNAL_CALL_SetMatrix),
    reinterpret_cast<const void*>(&Material_GetMatrix),
    reinterpret_cast<const void*>(&Material_SetTexture),
    reinterpret_cast<const void*>(&Material_GetTexture),
    reinterpret_cast<const void*>(&Material_Internal_GetTextureOffset),
    reinterpret_cast<const void*>(&Material_Internal_GetTextureScale),
    reinterpret_cast<const void*>(&Material_INTERNAL_CALL_SetTextureOffset),
    reinterpret_cast<const void*>(&Material_INTERNAL_CALL_SetTextureScale),
    reinterpret_cast<const void*>(&Material_SetBuffer),
    reinterpret_cast<const void*>(&Material_HasProperty),
    reinterpret_cast<const void*>(&Material_GetTag),
    reinterpret_cast<const void*>(&Material_Lerp),
    reinterpret_cast<const void*>(&Material_get_passCount),
    reinterpret_cast<const void*>(&Material_SetPass),
    reinterpret_cast<const void*>(&Material_get_renderQueue),
    reinterpret_cast<const void*>(&Material_set_renderQueue),
    reinterpret_cast<const void*>(&Material_CopyPropertiesFromMaterial),
    reinterpret_cast<const void*>(&Material_EnableKeyword),
    reinterpret_cast<const void*>(&Material_DisableKeyword),
    reinterpret_cast<const void*>(&Material_get_shaderKeywords),
    reinterpret_cast<const void*>(&Material_set_shaderKeywords),
    nullptr,
};

static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]),
              "each name pairs with one function");
} // namespace KavioEngineMaterialBindings

void RegisterBindingUnit_KavioEngineMaterial()
{
    RegisterBindingUnit(KavioEngineMaterialBindings::kNames, KavioEngineMaterialBindings::kFunctions);
}
