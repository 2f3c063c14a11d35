/*
 * Creates GPU programs from source text, describes their parameters and packs property values for
 * them. The text's prefix selects a table row, which decides whether the device can make the
 * program and which registered factory does so. The Add methods of a parameter set add up the
 * value buffer's size, MakeReady fixes the order of the values, and PrepareValues writes them in
 * that order, registering patches when a display list is being recorded. Values come from a
 * replaceable property access object, with built-in defaults until one is set. SetShaders ties
 * this together: it packs the values of all stages into one temporary buffer and hands it to the
 * device.
 */
#include "Runtime/GfxDevice/GpuProgram.h"

// Notes on the value buffer.
//
// Every parameter takes a fixed number of bytes: a float or vector 16, a
// matrix 68 (a float count, then room for 16 floats), a texture 80, a buffer
// 4, so the buffer's size is known when the set is built and patches of a
// recorded display list name fixed offsets. A matrix parameter may declare
// more rows than four (an array written as a matrix); only the 16 floats its
// slot holds are written, the count says how many of them are values and the
// rest of the slot is zero. The buffer is sized by the slot, so nothing is
// written past it, in a temporary buffer or in the command stream.

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxPatchInfo.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

// Programs.

bool GpuProgram::IsSupported() const
{
    if (m_Failed)
        return false;
    // Only combined programs on OpenGL depend on GLSL. IsGfxDevice is tested before the device is
    // fetched, so with no device the answer is true.
    if (m_Kind == kGpuProgramCombined && IsGfxDevice() && GetRealGfxDevice().GetRenderer() == kGfxRendererOpenGL &&
        !gGraphicsCaps.gl.hasGLSL)
        return false;
    return true;
}

// Parameter sets.

GpuProgramParameters::GpuProgramParameters()
    : m_ValueParams(kMemShader), m_NameIndex(kMemShader), m_BufferParams(kMemShader)
{
    m_BuiltinParams.Reset();
}

GpuProgramParameters::ValueParameterArray& GpuProgramParameters::ListFor(int constantBuffer)
{
    // An index outside the existing constant buffers, -1 included, selects the set's loose list,
    // so AddConstantBuffer must run before parameters that name its index.
    if (constantBuffer >= 0 && constantBuffer < int(m_ConstantBuffers.size()))
        return m_ConstantBuffers[constantBuffer].m_ValueParams;
    return m_ValueParams;
}

void GpuProgramParameters::Collect(ShaderPropertyNameCollector* collector, int name, int bytes)
{
    // Cast to unsigned, negative names turn into large numbers, so this range test shuts out all
    // of them and not just -1.
    if (!collector || name == -1 || uint32_t(name) >= 0x40000000u)
        return;
    // A name counts once per collector. If two programs share one and pass the same collector,
    // only the first adds its bytes to the total.
    if (collector->names.insert(name).second)
        collector->totalBytes += bytes;
}

int GpuProgramParameters::AddConstantBuffer(const char* name, int byteSize)
{
    ConstantBuffer buffer{GetGpuProgramPropertyAccess().ResolveName(name), ValueParameterArray(kMemShader), byteSize};
    m_ConstantBuffers.push_back(buffer);
    // The returned index is what callers pass as constantBuffer when they add parameters to this
    // buffer.
    return int(m_ConstantBuffers.size()) - 1;
}

void GpuProgramParameters::AddVectorParam(int location, int type, int dimension, const char* name,
                                          int constantBuffer, ShaderPropertyNameCollector* collector)
{
    const int cbName = constantBuffer >= 0 && constantBuffer < int(m_ConstantBuffers.size())
                           ? m_ConstantBuffers[constantBuffer].m_Name
                           : -1;
    // A name the built-in set accepts ends here: it gets no slot in the value buffer and adds
    // nothing to m_ValuesSize.
    if (m_BuiltinParams.SetVector(name, location, dimension, cbName))
        return;
    const int id = GetGpuProgramPropertyAccess().ResolveName(name);
    // One row and an array size of one are what send this parameter down the float or vector
    // branch of PrepareValues.
    ValueParameter p{id, location, 1, type, 1, uint8_t(dimension)};
    ListFor(constantBuffer).push_back(p);
    // A single float takes a full 16-byte slot as well, which PrepareValues pads with zeros.
    m_ValuesSize += kVectorValueSize;
    m_State = kStateChanged;
    Collect(collector, id, kVectorValueSize);
}

void GpuProgramParameters::AddMatrixParam(int location, const char* name, int rows, int columns, int constantBuffer,
                                          ShaderPropertyNameCollector* collector)
{
    const int cbName = constantBuffer >= 0 && constantBuffer < int(m_ConstantBuffers.size())
                           ? m_ConstantBuffers[constantBuffer].m_Name
                           : -1;
    // As with vectors, a built-in matrix is kept apart and takes no room in the value buffer.
    if (m_BuiltinParams.SetMatrix(name, location, rows, columns, cbName))
        return;
    const int id = GetGpuProgramPropertyAccess().ResolveName(name);
    ValueParameter p{id, location, 1, 0, uint8_t(rows), uint8_t(columns)};
    ListFor(constantBuffer).push_back(p);
    // The slot is the same 68 bytes whatever the rows and columns, which keeps all offsets
    // independent of the matrix's shape.
    m_ValuesSize += kMatrixValueSize;
    m_State = kStateChanged;
    Collect(collector, id, kMatrixValueSize);
}

void GpuProgramParameters::AddTextureParam(int location, int sampler, const char* name, int dimension,
                                           ShaderPropertyNameCollector* collector)
{
    const int id = GetGpuProgramPropertyAccess().ResolveName(name);
    m_TextureParams.push_back(TextureParameter{id, location, sampler, dimension});
    m_ValuesSize += kTextureValueSize;
    // Every Add method marks the set as changed, so the next MakeReady rebuilds the index.
    m_State = kStateChanged;
    Collect(collector, id, kTextureValueSize);
}

void GpuProgramParameters::AddBufferParam(int location, const char* name, ShaderPropertyNameCollector* collector)
{
    const int id = GetGpuProgramPropertyAccess().ResolveName(name);
    m_BufferParams.push_back(BufferParameter{id, location});
    m_ValuesSize += kBufferValueSize;
    m_State = kStateChanged;
    Collect(collector, id, kBufferValueSize);
}

// Sorts each value list by name, then builds one index over all of them. This also settles the
// slot order in the value buffer: names added as 7, 3 are written as 3, 7. A set that is empty or
// already ready is left alone.
void GpuProgramParameters::MakeReady()
{
    if (m_State != kStateChanged)
        return;
    m_NameIndex.clear();
    auto byName = [](const ValueParameter& a, const ValueParameter& b) { return a.m_Name < b.m_Name; };
    auto index = [this, &byName](ValueParameterArray& list, int constantBuffer) {
        // The list must be sorted before its entries are indexed, because the index stores
        // positions within the list.
        std::stable_sort(list.begin(), list.end(), byName);
        for (size_t i = 0; i < list.size(); ++i)
            m_NameIndex.push_back(NameIndexEntry{list[i].m_Name, int16_t(constantBuffer), uint16_t(i)});
    };
    index(m_ValueParams, -1);
    for (size_t cb = 0; cb < m_ConstantBuffers.size(); ++cb)
        index(m_ConstantBuffers[cb].m_ValueParams, int(cb));
    // Stability decides ties. Loose parameters were indexed first, so a name that is both loose
    // and in a constant buffer keeps the loose entry in front, and FindValueParam returns that
    // one.
    std::stable_sort(m_NameIndex.begin(), m_NameIndex.end(),
                     [](const NameIndexEntry& a, const NameIndexEntry& b) { return a.name < b.name; });
    m_State = kStateReady;
}

// Searches the index and not the lists, so MakeReady must have run since the last change. The
// returned pointer goes into a list, and adding, sorting or clearing can invalidate it.
const GpuProgramParameters::ValueParameter* GpuProgramParameters::FindValueParam(int name,
                                                                                 int* outConstantBuffer) const
{
    for (const NameIndexEntry& entry : m_NameIndex)
    {
        if (entry.name != name)
            continue;
        // A loose parameter reports -1 here. When nothing is found the output is left untouched.
        if (outConstantBuffer)
            *outConstantBuffer = entry.constantBuffer;
        const ValueParameterArray& list =
            entry.constantBuffer < 0 ? m_ValueParams : m_ConstantBuffers[entry.constantBuffer].m_ValueParams;
        return &list[entry.index];
    }
    return nullptr;
}

const GpuProgramParameters::TextureParameter* GpuProgramParameters::FindTextureParam(int name, int dimension) const
{
    for (const TextureParameter& t : m_TextureParams)
        if (t.m_Name == name && t.m_Dim == dimension)
            return &t;
    return nullptr;
}

namespace
{
void Store(uint8_t* at, const void* data, size_t size)
{
    std::memcpy(at, data, size);
}
} // namespace

// Writes loose values, then each constant buffer's values, then textures, then buffers, and
// returns the end of what it wrote. The buffer needs room for GetValuesSize bytes. Patch offsets
// count from bufferBase, so values written 200 bytes into a recording get offsets from 200 up.
// outFailed is only ever set to true, so the caller must clear it first.
uint8_t* GpuProgramParameters::PrepareValues(const PropertySheet* props, uint8_t* buffer, const uint8_t* bufferBase,
                                             GfxPatchInfo* patchInfo, bool* outFailed)
{
    // Sorting has to come first, since it can move parameters to other slots.
    MakeReady();
    GpuProgramPropertyAccess& access = GetGpuProgramPropertyAccess();
    uint8_t* out = buffer;
    auto patch = [&](GfxPatchKind kind, int name, int source, const void* value, const uint8_t* at,
                     int count = 16) {
        // A value that came from the defaults is patched without a pointer, so that playback looks
        // the name up again instead of rereading the default.
        if (patchInfo && IsPatchedPropertySource(source))
            patchInfo->AddPatch(kind, name, source == kGpuPropertySourceDefault ? nullptr : value,
                                size_t(at - bufferBase), count);
    };
    auto writeList = [&](const ValueParameterArray& list) {
        for (const ValueParameter& p : list)
        {
            int source = kGpuPropertySourceDefault;
            if (p.m_RowCount == 1 && p.m_ArraySize == 1)
            {
                if (p.m_ColCount == 1)
                {
                    const float* value = access.LookupFloat(props, p.m_Name, source);
                    // A value of 2.5 is stored as 2.5, 0, 0, 0. The patch covers just the first
                    // four bytes, as the padding does not change.
                    const float v[4] = {*value, 0.0f, 0.0f, 0.0f};
                    Store(out, v, sizeof(v));
                    patch(kGfxPatchFloat, p.m_Name, source, value, out);
                }
                else
                {
                    const float* value = access.LookupVector(props, p.m_Name, source);
                    Store(out, value, 4 * sizeof(float));
                    patch(kGfxPatchVector, p.m_Name, source, value, out);
                }
                out += kVectorValueSize;
                continue;
            }
            // Bounded by the slot: at most 16 floats, whatever the rows.
            int count = 0;
            const float* value = access.LookupMatrix(props, p.m_Name, kMatrixValueFloats, count, source);
            // The count reported by the lookup is forced into 0 to 16 before it sizes the copy, so
            // the copy cannot leave the slot.
            count = std::clamp(count, 0, int(kMatrixValueFloats));
            const int32_t countWord = count;
            Store(out, &countWord, sizeof(countWord));
            // The unused tail is zeroed explicitly because the buffer may be uninitialized. With
            // count 12 the slot holds the word 12, 48 bytes of values and 16 bytes of zeros.
            std::memset(out + 4, 0, kMatrixValueFloats * sizeof(float));
            if (count > 0)
                Store(out + 4, value, size_t(count) * sizeof(float));
            // The patch begins after the count word, so playback refreshes the floats and leaves
            // the recorded count as it is.
            patch(kGfxPatchMatrix, p.m_Name, source, value, out + 4, count);
            out += kMatrixValueSize;
        }
    };
    writeList(m_ValueParams);
    for (const ConstantBuffer& cb : m_ConstantBuffers)
        writeList(cb.m_ValueParams);
    for (const TextureParameter& t : m_TextureParams)
    {
        if (patchInfo)
        {
            // The recording call stands first in the condition because it also fills the slot;
            // with outFailed tested first, a null pointer would skip the binding.
            if (!patchInfo->RecordTextureBinding(props, t.m_Name, -1, t.m_Dim, t.m_Index, out,
                                                 size_t(out - bufferBase)) &&
                outFailed)
                *outFailed = true;
        }
        else
        {
            // Without patches the source does not matter. It is received only because the lookup
            // demands it.
            int source = kGpuPropertySourceDefault;
            access.PrepareBinding(access.LookupTexEnv(props, t.m_Name, t.m_Dim, source), t.m_Index, -1, props, out);
        }
        out += kTextureValueSize;
    }
    for (const BufferParameter& b : m_BufferParams)
    {
        int source = kGpuPropertySourceDefault;
        const int* value = access.LookupBuffer(props, b.m_Name, source);
        // The slot holds the integer the lookup points to, not the pointer itself.
        Store(out, value, sizeof(int));
        patch(kGfxPatchBuffer, b.m_Name, source, value, out);
        out += kBufferValueSize;
    }
    return out;
}

void GpuProgramParameters::Clear()
{
    // The lists, the index and the size are reset together. The state becomes empty, so MakeReady
    // does nothing until a parameter is added again.
    m_ValueParams.clear();
    m_NameIndex.clear();
    m_TextureParams.clear();
    m_BufferParams.clear();
    m_ConstantBuffers.clear();
    m_BuiltinParams.Reset();
    m_ValuesSize = 0;
    m_State = kStateEmpty;
}

// Creation output.

CreateGpuProgramOutput::~CreateGpuProgramOutput()
{
    // The output owns these three objects. They are deleted under the same memory label that the
    // Create methods allocate them with.
    KAVIO_DELETE(m_Params, kMemShader);
    KAVIO_DELETE(m_Errors, kMemShader);
    KAVIO_DELETE(m_Channels, kMemShader);
}

GpuProgramParameters& CreateGpuProgramOutput::CreateParams()
{
    // Made on the first call; later calls return the same object, so several steps of a creation
    // can add to one set.
    if (!m_Params)
        m_Params = KAVIO_NEW(GpuProgramParameters, kMemShader);
    return *m_Params;
}

std::vector<GpuProgramError>& CreateGpuProgramOutput::CreateErrors()
{
    // The list comes into being with the first request, which AddError makes for each message it
    // stores.
    if (!m_Errors)
        m_Errors = KAVIO_NEW(std::vector<GpuProgramError>, kMemShader);
    return *m_Errors;
}

VertexChannelBindings& CreateGpuProgramOutput::CreateChannelAssigns()
{
    if (!m_Channels)
        m_Channels = KAVIO_NEW(VertexChannelBindings, kMemShader);
    return *m_Channels;
}

void CreateGpuProgramOutput::AddError(const std::string& message, int line, bool warning, int api)
{
    CreateErrors().push_back(GpuProgramError{message, line, warning, api});
}

// The prefix table.

namespace
{
// Entries start out null. A family without a registered factory makes CreateGpuProgramForRenderer
// return null.
GpuProgramFactory s_ProgramFactories[kGpuFamilyCount];

// Says on which devices a row's program is made; IsMadeOn turns each value into a test of the
// renderer and the feature level.
enum class Made
{
    Never,        // prints nothing, makes nothing
    NeverATI,     // prints the ATI message, makes nothing
    OpenGL,       // device 0
    GLES3,        // device 11
    GLES,         // device 8 or 10
    D3D9,         // device 1
    D3D11Level9,  // device 2 below level 3, or device 14
    D3D11,        // device 2 at level 3 or more, or device 14
    D3D11AnyLevel // device 2 or 14
};

struct PrefixRow
{
    // Unused places are null, and FindRow passes over them.
    const char* prefixes[4];
    Made made;
    GpuProgramFamily family;
    int kind;
    int skip; // characters of the prefix the program constructor does not see
};

// The first match wins, so longer prefixes must precede the shorter ones they begin with:
// "!!GLES3" before "!!GLES", and the level_9 rows before "vs_4_0" and "ps_4_0". In the other order
// a "!!GLES3" source would match "!!GLES", lose only six characters and reach the wrong family
// with a leading "3".
const PrefixRow kPrefixRows[] = {
    {{"!!ARBvp1.0", "3.0-!!ARBvp1.0"}, Made::OpenGL, kGpuFamilyARBVertex, kGpuProgramVertex, 0},
    {{"!!ARBfp1.0", "3.0-!!ARBfp1.0"}, Made::OpenGL, kGpuFamilyARBFragment, kGpuProgramFragment, 0},
    {{"!!GLSL"}, Made::OpenGL, kGpuFamilyGLSL, kGpuProgramCombined, 6},
    {{"!!GLES3"}, Made::GLES3, kGpuFamilyGLES3, kGpuProgramCombined, 7},
    {{"!!GLES"}, Made::GLES, kGpuFamilyGLES, kGpuProgramCombined, 6},
    {{"!!ATIfs1.0"}, Made::NeverATI, kGpuFamilyCount, kGpuProgramNone, 0},
    {{"vs_1_1", "vs_2_0", "vs_3_0"}, Made::D3D9, kGpuFamilyD3D9Vertex, kGpuProgramVertex, 0},
    {{"ps_2_0", "ps_3_0"}, Made::D3D9, kGpuFamilyD3D9Pixel, kGpuProgramFragment, 0},
    {{"vs_4_0_level_9"}, Made::D3D11Level9, kGpuFamilyD3D11Vertex9x, kGpuProgramVertex, 0},
    {{"ps_4_0_level_9"}, Made::D3D11Level9, kGpuFamilyD3D11Pixel9x, kGpuProgramFragment, 0},
    {{"vs_dx11", "vs_4_0", "vs_5_0"}, Made::D3D11, kGpuFamilyD3D11Vertex, kGpuProgramVertex, 0},
    {{"ps_dx11", "ps_4_0", "ps_5_0"}, Made::D3D11, kGpuFamilyD3D11Pixel, kGpuProgramFragment, 0},
    {{"gs_4_0", "gs_5_0"}, Made::D3D11AnyLevel, kGpuFamilyD3D11Geometry, kGpuProgramGeometry, 0},
    {{"hs_5_0"}, Made::D3D11AnyLevel, kGpuFamilyD3D11Hull, kGpuProgramHull, 0},
    {{"ds_5_0"}, Made::D3D11AnyLevel, kGpuFamilyD3D11Domain, kGpuProgramDomain, 0},
};
// Other platforms' programs: never made, never reported.
const char* const kForeignPrefixes[] = {"vs_360",      "ps_360",      "sce_vp_rsx", "sce_fp_rsx", "agal_vs",
                                        "agal_ps",     "sce_vp_psp2", "sce_fp_psp2", "sce_vs",    "sce_ps",
                                        "sce_hs",      "sce_ds",      "sce_gs"};

const char kATIMessage[] = "@TODO: found ATIfs1.0 shader; those are not supported anymore\n";

bool StartsWith(const char* text, const char* prefix)
{
    // A text shorter than the prefix does not match, because the comparison meets its terminator
    // first.
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

const PrefixRow* FindRow(const char* source)
{
    for (const PrefixRow& row : kPrefixRows)
        for (const char* prefix : row.prefixes)
            if (prefix && StartsWith(source, prefix))
                return &row;
    return nullptr;
}

bool IsForeign(const char* source)
{
    for (const char* prefix : kForeignPrefixes)
        if (StartsWith(source, prefix))
            return true;
    return false;
}

bool IsD3D11Level9(int renderer)
{
    // Feature level 3 is the dividing line: this test and the next one are never both true for the
    // same device.
    return renderer == kGfxRendererD3D11 && gGraphicsCaps.d3d11.featureLevel < 3;
}
bool IsD3D11Level10(int renderer)
{
    return renderer == kGfxRendererD3D11 && gGraphicsCaps.d3d11.featureLevel >= 3;
}

// Whether the row's program is made on the device kind.
bool IsMadeOn(Made made, int renderer)
{
    switch (made)
    {
    case Made::OpenGL: return renderer == kGfxRendererOpenGL;
    case Made::GLES3: return renderer == kGfxRendererOpenGLES30;
    case Made::GLES: return renderer == kGfxRendererOpenGLES20 || renderer == 10;
    case Made::D3D9: return renderer == kGfxRendererD3D9;
    // Renderer 14 passes here and in the next case, so it makes both the level-9 programs and the
    // higher ones.
    case Made::D3D11Level9: return IsD3D11Level9(renderer) || renderer == 14;
    case Made::D3D11: return IsD3D11Level10(renderer) || renderer == 14;
    case Made::D3D11AnyLevel: return renderer == kGfxRendererD3D11 || renderer == 14;
    case Made::Never:
    case Made::NeverATI: return false;
    }
    return false;
}

// The support test differs from creation in two rows: level-9 programs are
// not counted as supported on kind 14, and every Direct3D 11 stage needs
// level 10.
bool IsSupportedOn(const PrefixRow& row, int renderer)
{
    // For example, a "gs_4_0" program on Direct3D 11 at feature level 2 is made by creation but
    // reported here as unsupported.
    switch (row.made)
    {
    case Made::D3D11Level9: return IsD3D11Level9(renderer);
    case Made::D3D11AnyLevel: return IsD3D11Level10(renderer) || renderer == 14;
    default: return IsMadeOn(row.made, renderer);
    }
}
} // namespace

void SetGpuProgramFactory(GpuProgramFamily family, GpuProgramFactory factory)
{
    // A family outside the table is ignored, and a null factory takes an earlier registration
    // away.
    if (family >= 0 && family < kGpuFamilyCount)
        s_ProgramFactories[family] = factory;
}

// Returns null whenever no program results, but only an empty or unrecognized text adds an error
// to the output. A known prefix meant for another device and a foreign prefix both return null
// quietly.
GpuProgram* CreateGpuProgramForRenderer(int renderer, const char* source, CreateGpuProgramOutput& output)
{
    if (!source)
        source = "";
    if (const PrefixRow* row = FindRow(source))
    {
        if (row->made == Made::NeverATI)
        {
            PrintToLog("%s", kATIMessage);
            return nullptr;
        }
        if (!IsMadeOn(row->made, renderer))
            return nullptr;
        const GpuProgramFactory factory = s_ProgramFactories[row->family];
        // The factory receives the text after the skipped characters: a source starting with
        // "!!GLSL" is passed on from its seventh character.
        return factory ? factory(row->family, row->kind, source + row->skip, output) : nullptr;
    }
    if (IsForeign(source))
        return nullptr;
    // The error marker is looked for anywhere in the text, and only once no known prefix has
    // matched. It goes to the log and not to the output's errors.
    if (std::strstr(source, "!!error"))
        PrintToLog("Shader had programs with errors, disabling subshader\n");
    else if (!*source)
        output.AddError("Empty program string");
    else
        output.AddError(Format("Unrecognized program string: %.10s ...", source));
    return nullptr;
}

bool IsGpuProgramSupportedForRenderer(int renderer, const char* source)
{
    // With the null renderer every source counts as supported, before its text is looked at.
    if (renderer == kGfxRendererNull)
        return true;
    if (!source)
        source = "";
    if (const PrefixRow* row = FindRow(source))
    {
        if (row->made == Made::NeverATI)
        {
            PrintToLog("%s", kATIMessage);
            return false;
        }
        return IsSupportedOn(*row, renderer);
    }
    // Unrecognized text counts as supported unless its prefix is foreign. Creation is the step
    // that reports it as an error.
    return !IsForeign(source);
}

bool IsGpuProgramSupported(const char* source)
{
    // With no device present the null renderer is used, so the answer is true.
    const int renderer = IsGfxDevice() ? GetRealGfxDevice().GetRenderer() : kGfxRendererNull;
    return IsGpuProgramSupportedForRenderer(renderer, source);
}

// Property access.

namespace
{
const float kZeros[16] = {};
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const int kZeroBuffer = 0;

// The base class serves as the default access, so s_PropertyAccess always points to an object and
// callers need no null check.
GpuProgramPropertyAccess s_NullPropertyAccess;
GpuProgramPropertyAccess* s_PropertyAccess = &s_NullPropertyAccess;
} // namespace

int GpuProgramPropertyAccess::ResolveName(const char*)
{
    // Every name becomes -1 here, so Collect ignores parameters that were added while the default
    // access is in place.
    return -1;
}

const float* GpuProgramPropertyAccess::LookupFloat(const PropertySheet*, int name, int& source)
{
    // The source tells a parameter without a name from a name that has no value. The returned
    // pointer is valid in both cases, which lets PrepareValues read it unchecked.
    source = name == -1 ? kGpuPropertySourceNoName : kGpuPropertySourceDefault;
    return kZeros;
}

const float* GpuProgramPropertyAccess::LookupVector(const PropertySheet*, int name, int& source)
{
    source = name == -1 ? kGpuPropertySourceNoName : kGpuPropertySourceDefault;
    return kZeros;
}

const float* GpuProgramPropertyAccess::LookupMatrix(const PropertySheet*, int name, int wanted, int& count,
                                                    int& source)
{
    source = name == -1 ? kGpuPropertySourceNoName : kGpuPropertySourceDefault;
    // The count never exceeds the 16 floats that the identity matrix holds.
    count = std::min(wanted, 16);
    return kIdentity;
}

const int* GpuProgramPropertyAccess::LookupBuffer(const PropertySheet*, int name, int& source)
{
    source = name == -1 ? kGpuPropertySourceNoName : kGpuPropertySourceDefault;
    return &kZeroBuffer;
}

const TexEnv* GpuProgramPropertyAccess::LookupTexEnv(const PropertySheet*, int name, int, int& source)
{
    source = name == -1 ? kGpuPropertySourceNoName : kGpuPropertySourceDefault;
    return nullptr;
}

void GpuProgramPropertyAccess::PrepareBinding(const TexEnv*, int unit, int, const PropertySheet*,
                                              uint8_t* outBinding)
{
    // Clears all 80 bytes, then sets the unit at byte 4, the flags at byte 12 and an identity
    // matrix from byte 16. Bit 8 of the flags is the identity flag that GfxPatchInfo::StoreHead
    // preserves.
    std::memset(outBinding, 0, GpuProgramParameters::kTextureValueSize);
    const int32_t unitWord = unit;
    const uint32_t flags = uint32_t(kTexDim2D) | (1u << 8);
    std::memcpy(outBinding + 4, &unitWord, sizeof(unitWord));
    std::memcpy(outBinding + 12, &flags, sizeof(flags));
    std::memcpy(outBinding + 16, kIdentity, sizeof(kIdentity));
}

GpuProgramPropertyAccess& GetGpuProgramPropertyAccess()
{
    return *s_PropertyAccess;
}

void SetGpuProgramPropertyAccess(GpuProgramPropertyAccess* access)
{
    // Null brings the defaults back. The object is not owned here, so it must stay alive until
    // another one is set.
    s_PropertyAccess = access ? access : &s_NullPropertyAccess;
}

// Binding programs.

void GraphicsHelper::SetShaders(GfxDevice& device, GpuProgramVariant* const slots[kShaderTypeCount],
                                const PropertySheet* props)
{
    // The cast further down relies on this test, so devices that are not threadable have to leave
    // first.
    if (!device.IsThreadable())
    {
        device.SetShadersMainThread(slots, props);
        return;
    }
    GfxThreadableDevice& threadable = static_cast<GfxThreadableDevice&>(device);
    const int renderer = device.GetRenderer();
    const bool openGLFamily = renderer == kGfxRendererOpenGL || renderer == kGfxRendererOpenGLES20 ||
                              renderer == 10 || renderer == kGfxRendererOpenGLES30;
    // Only the OpenGL family selects a parameter set by fog mode; other renderers use variant 0,
    // as does a mode out of range.
    int fogVariant = openGLFamily ? int(device.GetFogParams().mode) : 0;
    if (fogVariant < 0 || fogVariant >= kFogModeCount)
        fogVariant = 0;

    // Zero-initialized so that an empty slot reaches the device as null program, parameters and
    // buffer.
    GpuProgram* programs[kShaderTypeCount] = {};
    const GpuProgramParameters* params[kShaderTypeCount] = {};
    const uint8_t* buffers[kShaderTypeCount] = {};
    size_t total = 0;
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        GpuProgramVariant* slot = slots[stage];
        if (!slot)
            continue;
        GpuProgramParameters* set = slot->GetParams(fogVariant);
        if (!set || set->GetState() != GpuProgramParameters::kStateReady)
        {
            threadable.PrepareGpuProgramFogVariant(slot, FogMode(fogVariant));
            // The set is fetched again because preparing the variant may have created it.
            set = slot->GetParams(fogVariant);
        }
        programs[stage] = slot->m_Program;
        params[stage] = set;
        if (set)
            total += size_t(set->GetValuesSize());
    }
    // One allocation serves all stages, which is why the sizes are summed in a first pass. It
    // lasts only until this function returns, and so do the pointers in buffers.
    dynamic_array<uint8_t> values(kMemTempAlloc);
    values.resize_uninitialized(total);
    size_t offset = 0;
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        // The const is cast away because PrepareValues calls MakeReady, which may sort the set.
        GpuProgramParameters* set = const_cast<GpuProgramParameters*>(params[stage]);
        if (!set || set->GetValuesSize() <= 0)
            continue;
        uint8_t* buffer = values.data() + offset;
        // Nothing is being recorded here, so no patch info is passed and the buffer serves as its
        // own base.
        set->PrepareValues(props, buffer, buffer, nullptr, nullptr);
        buffers[stage] = buffer;
        // If the first stage has one vector and one matrix, its values take 16 + 68 = 84 bytes and
        // the next stage starts at offset 84.
        offset += size_t(set->GetValuesSize());
    }
    threadable.SetShadersOnRenderThread(programs, params, buffers);
}
