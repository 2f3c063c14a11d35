#pragma once

// GPU programs and their parameter sets.
//
// A pass carries, per program stage, text compiled offline for one graphics
// API. CreateGpuProgram (the device's slot 49, GfxDevice::CreateGpuProgram)
// turns the text into a GpuProgram of the running device, chosen by the
// text's prefix, and fills a creation output with the program's parameter set
// (GpuProgramParameters), its errors and its vertex channel bindings. At draw
// time the parameter set packs the current property values into one flat
// value buffer (PrepareValues) that the device, or the render thread, applies
// with the program; GraphicsHelper::SetShaders is the one way callers bind
// programs.
//
// The API program classes belong to the device subsystems: each registers a
// constructor for the program families it makes (SetGpuProgramFactory); a
// family without one makes no program.
//
// Property names and values live in the property sheets, above this layer:
// the sheets' owner installs the access programs use (SetGpuProgramPropertyAccess).
// The null access resolves no name and finds no values.
//
// Main thread, except where said: programs are applied on the device thread.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Core/Memory/dynamic_array.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/VBO.h"

class GfxDevice;
class GpuProgramParameters;
class PropertySheet;
class GfxPatchInfo;
struct TexEnv;

// Program kinds.
enum GpuProgramType : int
{
    kGpuProgramNone = -1,
    kGpuProgramVertex = 1,
    kGpuProgramFragment = 2,
    kGpuProgramGeometry = 3,
    kGpuProgramHull = 4,
    kGpuProgramDomain = 5,
    kGpuProgramCombined = 6 // a GLSL or OpenGL ES program of both stages
};

// Fog variants of a program's parameter sets, one per FogMode value.
enum { kFogModeCount = 4 };

// The base of every API program.
class GpuProgram
{
public:
    explicit GpuProgram(int kind) : m_Kind(kind) {}
    // 0
    virtual ~GpuProgram() = default;
    // 1 Binds the program with a value buffer packed by its parameter set
    // (PrepareValues); device thread.
    virtual void ApplyGpuProgram(const GpuProgramParameters& params, const uint8_t* buffer) = 0;
    // 2 False when the API rejected the program, or a combined GLSL program
    // on desktop OpenGL without GLSL.
    virtual bool IsSupported() const;

    int GetKind() const { return m_Kind; }
    bool IsFailed() const { return m_Failed; }
    void SetFailed(bool failed) { m_Failed = failed; }
    GpuProgramParameters* GetParams() const { return m_Params; }
    void SetParams(GpuProgramParameters* params) { m_Params = params; }

protected:
    int m_Kind;
    bool m_Failed = false;
    GpuProgramParameters* m_Params = nullptr; // not owned
};

// The OpenGL-family programs also keep their source text.
class GpuProgramGL : public GpuProgram
{
public:
    GpuProgramGL(int kind, const char* source) : GpuProgram(kind), m_Source(source ? source : "") {}
    const std::string& GetSource() const { return m_Source; }

protected:
    std::string m_Source;
};

// Names collected over several programs (a shader's): each non-built-in name
// once, with the value-buffer bytes its parameters need.
struct ShaderPropertyNameCollector
{
    std::set<int> names;
    int totalBytes = 0;
};

// A program's parameters: where each value, texture and buffer the program
// reads lives, and the layout of its value buffer.
class GpuProgramParameters
{
public:
    struct ValueParameter
    {
        int m_Name;      // ShaderPropertyName
        int m_Index;     // location
        int m_ArraySize; // always 1
        int m_Type;      // as the program declares it; 0 for matrices
        uint8_t m_RowCount;
        uint8_t m_ColCount;
    };
    typedef dynamic_array<ValueParameter> ValueParameterArray;

    struct NameIndexEntry
    {
        int name;
        int16_t constantBuffer; // -1: the root list
        uint16_t index;         // position in that list
    };

    struct TextureParameter
    {
        int m_Name;
        int m_Index; // location
        int m_SamplerIndex;
        int m_Dim;
    };

    struct BufferParameter
    {
        int m_Name;
        int m_Index; // location
    };

    struct ConstantBuffer
    {
        int m_Name;
        ValueParameterArray m_ValueParams;
        int m_Size;
    };

    enum State : int
    {
        kStateEmpty = 0,
        kStateChanged = 1,
        kStateReady = 2
    };

    // Bytes a parameter of each kind takes in the value buffer.
    enum : int
    {
        kVectorValueSize = 16,
        kMatrixValueSize = 68, // the float count, then at most 16 floats
        kTextureValueSize = 80, // binding head, then the texture matrix
        kBufferValueSize = 4
    };
    enum { kMatrixValueFloats = 16 };

    GpuProgramParameters();

    // A built-in per-object parameter is recorded in the built-in index
    // table only. constantBuffer -1: the root list.
    void AddVectorParam(int location, int type, int dimension, const char* name, int constantBuffer,
                        ShaderPropertyNameCollector* collector);
    void AddMatrixParam(int location, const char* name, int rows, int columns, int constantBuffer,
                        ShaderPropertyNameCollector* collector);
    void AddTextureParam(int location, int sampler, const char* name, int dimension,
                         ShaderPropertyNameCollector* collector);
    void AddBufferParam(int location, const char* name, ShaderPropertyNameCollector* collector);
    // Appends a constant buffer (the API programs declare them before their
    // parameters) and answers its index.
    int AddConstantBuffer(const char* name, int byteSize);

    // Completes the name index when the set has changed.
    void MakeReady();
    GpuProgramParameters& GetReady()
    {
        MakeReady();
        return *this;
    }

    const ValueParameter* FindValueParam(int name, int* outConstantBuffer) const;
    const TextureParameter* FindTextureParam(int name, int dimension) const;

    // Packs the current values into buffer (GetValuesSize bytes; any
    // alignment) and answers its end. Values come from the sheet's lookup
    // order; with patch info (recording a display list) the values that may
    // change between plays get patches at their offsets from bufferBase, and
    // a texture whose patch cannot be set up sets *outFailed.
    uint8_t* PrepareValues(const PropertySheet* props, uint8_t* buffer, const uint8_t* bufferBase,
                           GfxPatchInfo* patchInfo, bool* outFailed);

    void Clear();

    int GetValuesSize() const { return m_ValuesSize; }
    int GetState() const { return m_State; }
    const ValueParameterArray& GetValueParams() const { return m_ValueParams; }
    const std::vector<TextureParameter>& GetTextureParams() const { return m_TextureParams; }
    const dynamic_array<BufferParameter>& GetBufferParams() const { return m_BufferParams; }
    const std::vector<ConstantBuffer>& GetConstantBuffers() const { return m_ConstantBuffers; }
    const dynamic_array<NameIndexEntry>& GetNameIndex() const { return m_NameIndex; }
    const BuiltinShaderParamIndices& GetBuiltinParams() const { return m_BuiltinParams; }

private:
    ValueParameterArray& ListFor(int constantBuffer);
    void Collect(ShaderPropertyNameCollector* collector, int name, int bytes);

    ValueParameterArray m_ValueParams;
    dynamic_array<NameIndexEntry> m_NameIndex;
    std::vector<TextureParameter> m_TextureParams;
    dynamic_array<BufferParameter> m_BufferParams;
    std::vector<ConstantBuffer> m_ConstantBuffers;
    BuiltinShaderParamIndices m_BuiltinParams;
    int m_ValuesSize = 0;
    int m_State = kStateEmpty;
};

// One error of a program's creation.
struct GpuProgramError
{
    std::string message;
    int line = -1; // -1: none
    bool warning = false;
    int api = 0;
};

// What creating a program gives besides the program; each part is made on
// demand.
class CreateGpuProgramOutput
{
public:
    CreateGpuProgramOutput() = default;
    ~CreateGpuProgramOutput();
    CreateGpuProgramOutput(const CreateGpuProgramOutput&) = delete;
    CreateGpuProgramOutput& operator=(const CreateGpuProgramOutput&) = delete;

    GpuProgramParameters& CreateParams();
    std::vector<GpuProgramError>& CreateErrors();
    VertexChannelBindings& CreateChannelAssigns();
    void AddError(const std::string& message, int line = -1, bool warning = false, int api = 0);

    GpuProgramParameters* GetParams() const { return m_Params; }
    const std::vector<GpuProgramError>* GetErrors() const { return m_Errors; }
    const VertexChannelBindings* GetChannelAssigns() const { return m_Channels; }
    // The device keeps one parameter set per fog variant.
    bool GetPerFogModeParamsEnabled() const { return m_PerFogModeParams; }
    void SetPerFogModeParamsEnabled(bool enabled) { m_PerFogModeParams = enabled; }

private:
    GpuProgramParameters* m_Params = nullptr;
    std::vector<GpuProgramError>* m_Errors = nullptr;
    VertexChannelBindings* m_Channels = nullptr;
    bool m_PerFogModeParams = false;
};

// The families of program text, as the prefix table tells them apart.
enum GpuProgramFamily : int
{
    kGpuFamilyARBVertex = 0,
    kGpuFamilyARBFragment,
    kGpuFamilyGLSL,
    kGpuFamilyGLES3,
    kGpuFamilyGLES,
    kGpuFamilyD3D9Vertex,
    kGpuFamilyD3D9Pixel,
    kGpuFamilyD3D11Vertex9x,
    kGpuFamilyD3D11Pixel9x,
    kGpuFamilyD3D11Vertex,
    kGpuFamilyD3D11Pixel,
    kGpuFamilyD3D11Geometry,
    kGpuFamilyD3D11Hull,
    kGpuFamilyD3D11Domain,
    kGpuFamilyCount
};

// An API program constructor. text is the source after the prefix for the
// GLSL and OpenGL ES families, the whole source otherwise; it fills the
// output and answers the program (null when it made none).
typedef GpuProgram* (*GpuProgramFactory)(GpuProgramFamily family, int kind, const char* text,
                                         CreateGpuProgramOutput& output);
// Null removes the family's constructor.
void SetGpuProgramFactory(GpuProgramFamily family, GpuProgramFactory factory);

// The prefix table behind slot 49 for the given device kind.
GpuProgram* CreateGpuProgramForRenderer(int renderer, const char* source, CreateGpuProgramOutput& output);
// Whether the running device can use the text (a text of no known prefix
// counts as supported: its creation reports the error).
bool IsGpuProgramSupported(const char* source);
bool IsGpuProgramSupportedForRenderer(int renderer, const char* source);

// The pass's per-stage program record: the program with one parameter set
// per fog variant (all four may be one shared set) and its vertex channel
// bindings. Built and destroyed by the shader runtime.
struct GpuProgramVariant
{
    GpuProgramParameters* m_Params[kFogModeCount] = {nullptr, nullptr, nullptr, nullptr};
    VertexChannelBindings m_ChannelAssigns;
    GpuProgram* m_Program = nullptr;

    GpuProgramParameters* GetParams(int fogVariant) const
    {
        return m_Params[fogVariant >= 0 && fogVariant < kFogModeCount ? fogVariant : 0];
    }
};

// How programs reach property names and values (see the top of this file).
// Source codes of the lookups, the same codes the property sheets' lookups
// answer: 0 the sheet, 1 the global sheet, 2 a built-in value, 3 no name
// (id -1), 4 a default.
enum GpuPropertySource : int
{
    kGpuPropertySourceSheet = 0,
    kGpuPropertySourceGlobal = 1,
    kGpuPropertySourceBuiltin = 2,
    kGpuPropertySourceNoName = 3,
    kGpuPropertySourceDefault = 4
};
// A value that may change between plays of a recording: from the global
// sheet, a built-in value, or found nowhere (a material's own value is fixed).
inline bool IsPatchedPropertySource(int source)
{
    return source == kGpuPropertySourceGlobal || source == kGpuPropertySourceBuiltin ||
           source == kGpuPropertySourceDefault;
}

// Which list of a display list's patches a value goes to.
enum GfxPatchKind : int
{
    kGfxPatchFloat = 0,
    kGfxPatchVector,
    kGfxPatchMatrix,
    kGfxPatchBuffer,
    kGfxPatchKindCount
};

// A null sheet asks for the global sheet, the built-in values and the
// defaults only (the current value of a display list's patch).
class GpuProgramPropertyAccess
{
public:
    virtual ~GpuProgramPropertyAccess() = default;
    // The property id of a name (-1 for none). The null access resolves
    // no name.
    virtual int ResolveName(const char* name);
    // Never null: a missing value answers a shared default. count: floats
    // available, at most wanted.
    virtual const float* LookupFloat(const PropertySheet* props, int name, int& source);
    virtual const float* LookupVector(const PropertySheet* props, int name, int& source);
    virtual const float* LookupMatrix(const PropertySheet* props, int name, int wanted, int& count, int& source);
    virtual const int* LookupBuffer(const PropertySheet* props, int name, int& source);
    // The environment to bind for a texture property of the dimension (5
    // any): null only when there is none at all (the null access).
    virtual const TexEnv* LookupTexEnv(const PropertySheet* props, int name, int dimension, int& source);
    // The 80-byte texture binding of an environment for a unit (matrixName
    // -1: the environment's own matrix or matrix property); a null
    // environment binds no texture, dimension 2, identity matrix.
    virtual void PrepareBinding(const TexEnv* texEnv, int unit, int matrixName, const PropertySheet* props,
                                uint8_t* outBinding);
};
GpuProgramPropertyAccess& GetGpuProgramPropertyAccess();
// Null restores the null access.
void SetGpuProgramPropertyAccess(GpuProgramPropertyAccess* access);

namespace GraphicsHelper
{
// Binds the programs of the six stages (null where a stage has none) with
// their values from the sheet. A device that is not threadable binds them
// itself (SetShadersMainThread); a threadable one gets the packed values.
void SetShaders(GfxDevice& device, GpuProgramVariant* const slots[kShaderTypeCount], const PropertySheet* props);
} // namespace GraphicsHelper
