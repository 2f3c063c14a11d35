/*
 * Resolves the values a pass reads by name to pointers into a property sheet, the global sheet,
 * the built-in block or a shared default, and reports which of them answered. Floats and vectors
 * go through LookupValue; they, matrices and buffers end in LookupInSheets, where a callback
 * decides what counts as present for the type. Texture environments take their own path, because
 * an entry must also have a bound texture of a fitting dimension and may name a replacement. The
 * value lookups never end in null, so the Evaluate methods read their results without a check.
 */
#include "Runtime/Shaders/PropertyLookup.h"

#include <algorithm>

#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Textures/Texture.h"

namespace
{
// The lookups return the addresses of these fallbacks, so they must outlive every call and cannot
// be locals.
const float kNoFloat = 0.0f;
const Vector4f kNoVector(0.0f, 0.0f, 0.0f, 0.0f);
const uint32_t kNoBuffer = 0;
const int kMatrixFloats = 16;

// Everything this file keeps for the process, as it is at process start: the
// built-in values that stand in while no device exists.
struct PropertyLookupState
{
    BuiltinShaderParamValues standInValues;
};
PropertyLookupState s_PropertyLookupState;

void ResetPropertyLookupState()
{
    for (int i = 0; i < kShaderTexEnvCount; ++i)
    {
        // The environments must leave their textures' user lists before the assignment below
        // overwrites them; otherwise a texture would go on listing an environment that no longer
        // knows about it.
        DetachTexEnvFromTexture(s_PropertyLookupState.standInValues.GetWritableTexEnvParam(i));
    }
    s_PropertyLookupState = PropertyLookupState();
}
// The variable exists so that the registration runs during static initialization.
const bool s_PropertyLookupStateResetRegistered = RegisterStateReset(ResetPropertyLookupState, kStateResetSubsystems);

inline void SetSource(int* outSource, int source)
{
    if (outSource)
        *outSource = source;
}

// The device's built-in vector of a built-in id (any tag, as the lookups of
// floats and vectors read it); null for other ids and indices past the table.
const Vector4f* FindBuiltinVector(ShaderPropertyName id)
{
    // The index check keeps an id made from a script from reading past the table. The null result
    // sends the caller on to the sheets.
    if (!id.IsBuiltin() || id.GetBuiltinIndex() >= kShaderVecCount)
        return nullptr;
    return &GetBuiltinPropertyValues().GetVectorParam(id.GetBuiltinIndex());
}

const TexEnv* FindBuiltinTexEnv(ShaderPropertyName id)
{
    if (!id.IsBuiltinTexEnv() || id.GetBuiltinIndex() >= kShaderTexEnvCount)
        return nullptr;
    return &GetBuiltinPropertyValues().GetTexEnvParam(id.GetBuiltinIndex());
}

// The sheet's value (source 0), else the global sheet's (1), else the
// fallback (4). `find` answers a sheet's value or null.
template <class T, class Find>
const T* LookupInSheets(const PropertySheet* sheet, int id, int* outSource, Find find, const T* fallback)
{
    // A null from `find` means "go on", not just "absent": the callbacks also return it for a zero
    // buffer or a matrix that is too short, so the global sheet can still answer.
    if (sheet)
        if (const T* value = find(*sheet, id))
        {
            SetSource(outSource, kPropertySourceSheet);
            return value;
        }
    if (const PropertySheet* global = FindGlobalProperties())
        if (const T* value = find(*global, id))
        {
            SetSource(outSource, kPropertySourceGlobal);
            return value;
        }
    SetSource(outSource, kPropertySourceDefault);
    return fallback;
}

// Accepts a null environment, so callers can pass the result of a find directly.
bool Qualifies(const TexEnv* env, int wantedDimension)
{
    return env && env->m_TextureID.IsValid() &&
           (wantedDimension == kTexDimAny || env->m_TextureDimension == wantedDimension);
}
} // namespace

BuiltinShaderParamValues& GetBuiltinPropertyValues()
{
    return IsGfxDevice() ? GetGfxDevice().GetBuiltinParamValues() : s_PropertyLookupState.standInValues;
}

namespace
{
// The steps floats and vectors share: id -1, a built-in vector (`pick`
// takes the value from it), then the sheets.
template <class T, class Pick, class Find>
const T* LookupValue(const PropertySheet* sheet, ShaderPropertyName id, int* outSource, Pick pick, Find find,
                     const T* fallback)
{
    if (!id.IsValid())
    {
        SetSource(outSource, kPropertySourceNoName);
        return fallback;
    }
    if (const Vector4f* builtin = FindBuiltinVector(id))
    {
        SetSource(outSource, kPropertySourceBuiltin);
        return pick(*builtin);
    }
    return LookupInSheets<T>(sheet, id.m_ID, outSource, find, fallback);
}
} // namespace

const float* LookupFloat(const PropertySheet* sheet, ShaderPropertyName id, int* outSource)
{
    // `pick` takes the vector by reference, so &v.x points into the built-in block itself and
    // stays valid after the lambda returns.
    return LookupValue<float>(
        sheet, id, outSource, [](const Vector4f& v) { return &v.x; },
        [](const PropertySheet& s, int i) { return s.GetFloats().Find(i); }, &kNoFloat);
}

const Vector4f* LookupVector(const PropertySheet* sheet, ShaderPropertyName id, int* outSource)
{
    return LookupValue<Vector4f>(
        sheet, id, outSource, [](const Vector4f& v) { return &v; },
        [](const PropertySheet& s, int i) -> const Vector4f* {
            // The map stores pointers to vectors, so a hit is a pointer to a pointer and is
            // followed once here.
            Vector4f* const* value = s.GetVectors().Find(i);
            return value ? *value : nullptr;
        },
        &kNoVector);
}

const TexEnv* FindNamedTexEnv(ShaderPropertyName name, int* outSource)
{
    // outSource is left untouched for id -1, so a caller must set it beforehand. In the other
    // cases it is set even when the result is null.
    if (!name.IsValid())
        return nullptr;
    if (name.IsBuiltin())
    {
        SetSource(outSource, kPropertySourceBuiltin);
        return FindBuiltinTexEnv(name);
    }
    SetSource(outSource, kPropertySourceGlobal);
    const PropertySheet* global = FindGlobalProperties();
    return global ? global->GetTexEnv(name) : nullptr;
}

const TexEnv* LookupTexEnv(const PropertySheet* sheet, ShaderPropertyName id, int wantedDimension, int* outSource)
{
    if (const TexEnv* builtin = FindBuiltinTexEnv(id); Qualifies(builtin, wantedDimension))
    {
        SetSource(outSource, kPropertySourceBuiltin);
        return builtin;
    }
    if (const TexEnv* own = sheet ? sheet->GetTexEnv(id) : nullptr)
    {
        if (Qualifies(own, wantedDimension))
        {
            SetSource(outSource, kPropertySourceSheet);
            return own;
        }
        // A local source keeps a default texture that does not qualify from changing the caller's
        // outSource. Example: the sheet's entry has no texture and names a plain property whose
        // global environment fits the wanted dimension; that environment is returned with source
        // 1.
        int source = kPropertySourceDefault;
        if (const TexEnv* named = FindNamedTexEnv(ShaderPropertyName(own->m_DefaultTextureName), &source);
            Qualifies(named, wantedDimension))
        {
            SetSource(outSource, source);
            return named;
        }
    }
    if (const PropertySheet* global = FindGlobalProperties())
        if (const TexEnv* env = global->GetTexEnv(id); Qualifies(env, wantedDimension))
        {
            SetSource(outSource, kPropertySourceGlobal);
            return env;
        }
    SetSource(outSource, kPropertySourceDefault);
    return &GetDefaultTexEnv(wantedDimension);
}

const TexEnv* LookupTexEnvAnyDimension(const PropertySheet* sheet, ShaderPropertyName id, int* outSource)
{
    return LookupTexEnv(sheet, id, kTexDimAny, outSource);
}

// Unlike LookupTexEnv, this does not ask for a bound texture: an entry of the sheet without one
// still hides the global sheet's entry.
void LookupTexEnvModes(const PropertySheet* sheet, ShaderPropertyName id, int& outDimension, int& outTexGen)
{
    const TexEnv* env = nullptr;
    if (id.IsBuiltin())
        env = FindBuiltinTexEnv(id);
    else
    {
        env = sheet ? sheet->GetTexEnv(id) : nullptr;
        if (!env)
            if (const PropertySheet* global = FindGlobalProperties())
                env = global->GetTexEnv(id);
    }
    outDimension = env ? env->m_TextureDimension : -1;
    outTexGen = env ? env->m_TexGen : -1;
}

const float* LookupMatrix(const PropertySheet* sheet, ShaderPropertyName id, int wantedCount, int* outCount,
                          int* outSource)
{
    wantedCount = std::max(wantedCount, 0);
    // This is the count for the identity and the built-in matrices: wanting 4 gives 4, wanting 100
    // gives 16. An accepted sheet entry replaces it below.
    int count = std::min(wantedCount, kMatrixFloats);
    const float* values = Matrix4x4f::identity.GetPtr();
    if (!id.IsValid())
        SetSource(outSource, kPropertySourceNoName);
    else if (id.IsBuiltinMatrix() && id.GetBuiltinIndex() < kShaderMatCount)
    {
        SetSource(outSource, kPropertySourceBuiltin);
        values = GetBuiltinPropertyValues().GetMatrixParam(id.GetBuiltinIndex()).GetPtr();
    }
    else
        values = LookupInSheets<float>(
            sheet, id.m_ID, outSource,
            [wantedCount, &count](const PropertySheet& s, int i) -> const float* {
                int stored = 0;
                const float* found = s.GetMatrix(ShaderPropertyName(i), &stored);
                // Wanting 16 from an entry of 12 floats passes it over, as a shader would read 4
                // floats too many. Above 16 the request is for an array, and a shorter entry is
                // accepted: wanting 100 from 40 gives a count of 40.
                if (!found || (wantedCount <= kMatrixFloats && stored < wantedCount))
                    return nullptr;
                // Written only on acceptance, so an entry passed over leaves the identity's count
                // in place.
                count = std::min(wantedCount, stored);
                return found;
            },
            values);
    if (outCount)
        *outCount = count;
    return values;
}

uint32_t LookupBuffer(const PropertySheet* sheet, ShaderPropertyName id, int* outSource)
{
    if (!id.IsValid())
    {
        SetSource(outSource, kPropertySourceNoName);
        return 0;
    }
    return *LookupInSheets<uint32_t>(
        sheet, id.m_ID, outSource,
        [](const PropertySheet& s, int i) -> const uint32_t* {
            const uint32_t* value = s.GetBuffers().Find(i);
            // A stored 0 counts as absent, so a cleared buffer in the sheet lets the global
            // sheet's buffer show through.
            return value && *value != 0 ? value : nullptr;
        },
        &kNoBuffer);
}

float FloatParameter::Evaluate(const PropertySheet* sheet) const
{
    return name == -1 ? val : *LookupFloat(sheet, ShaderPropertyName(name), nullptr);
}

Vector4f VectorParameter::Evaluate(const PropertySheet* sheet) const
{
    if (name != -1)
        return *LookupVector(sheet, ShaderPropertyName(name), nullptr);
    float values[4];
    // Each channel is resolved separately, so constants and float properties can be mixed in one
    // vector. A channel that names a built-in vector yields its x.
    for (int i = 0; i < 4; ++i)
        values[i] = FloatParameter(channels[i]).Evaluate(sheet);
    return Vector4f(values[0], values[1], values[2], values[3]);
}
