#pragma once

// Program building shared by the OpenGL ES devices: a pass's GLSL ES text
// (both stages in one text under "#ifdef VERTEX" / "#ifdef FRAGMENT") split
// into its two stage texts, attributes bound by their fixed names, the
// fragment precision line, compile and link with the driver's log reported,
// fog variants made on first use by patching (GLSLPatching.h), uniform
// reflection into the program's parameter set, a per-variant value cache so
// an unchanged value is not sent again, the uniform-buffer set of devices
// with uniform blocks, and the program-binary cache folder.
//
// Failures: compile and link errors are logged and leave the program
// unsupported; a failed fog variant is flagged and never rebuilt; the binary
// cache falls back to compiling on any problem (missing, short or rejected
// file). The context's thread; no locking.
//
// The cache folder lives in the temporary cache folder, so it must be this
// user's alone: it is made 0700 and refused (the cache off) when it exists
// with other owners or permissions or is no directory. Its files are named
// by a digest of both stage texts, the variant, the renderer and the driver
// version, so a file only ever holds the binary of the program it names.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/OpenGL/GLESFunctions.h"

// --- the stage texts ------------------------------------------------------------

// One "#ifdef <section>" ... matching "#endif" block: its body (from after
// the "#ifdef" needle up to the "#endif") and the text without it (the text
// before the needle joined with the text after the "#endif" less its first
// character). Without the needle or a matching "#endif" the body is empty
// and the remainder the whole text.
void ExtractShaderSectionGLES(const std::string& text, const char* section, std::string& outBody,
                              std::string& outRemainder);
// vertex = common + vertex body, fragment = common + fragment body.
void SplitShaderStagesGLES(const std::string& text, std::string& outVertex, std::string& outFragment);
// The head (leading blank lines and lines that begin with '#' after white
// space), the
// precision line ("precision highp float;\n" with hasHighpFragment, else
// mediump), then the rest.
std::string AddFragmentPrecisionGLES(const std::string& fragmentText);

// --- attributes -----------------------------------------------------------------

struct AttributeGLES
{
    const char* name;
    int location; // -1: never bound
    const char* channel; // the vertex channel name, null for none
    int component; // VertexComponent
};
// The twelve fixed attributes, in their order.
const AttributeGLES* GetAttributeTableGLES(int& outCount);
// Variant 0: the fixed attributes the vertex text names, bound at their
// locations with their channels; a tangent named twice or more takes the
// first free input of 7-11 ("_glesTANGENT" at input - 2). False (logged
// "Shader uses too many vertex attributes for this platform") when a named
// attribute's location is at or above maxAttributes.
bool BindProgramAttributesGLES(GLuint program, const std::string& vertexText, VertexChannelBindings& channels);
// Variants 1-3: the attribute locations of variant 0's linked program.
void CopyProgramAttributesGLES(GLuint fromProgram, GLuint toProgram);

// --- compile, link, report ------------------------------------------------------

// Kind 0 vertex, 1 fragment, 2 program. With a source: the shader's name
// line, the stage line and the source, line by line; always the driver's log
// ("-------- GLSL error: %s\n\n"); nothing when the log is empty.
void ReportShaderLogGLES(GLuint object, int kind, const char* source);
// Compiles; false with the log reported (with the source).
bool CompileShaderGLES(GLuint shader, int kind, const std::string& text);

// --- uniforms -------------------------------------------------------------------

// One uniform as reflection finds it (after remapping, arrays split into
// elements named name + index).
struct ReflectedUniformGLES
{
    std::string name;
    GLint location;
    GLint blockIndex; // -1: not in a block
    GLenum type;
};
// The program's active uniforms, without the fog pair and the names still
// beginning with "gl_" after the built-in remapping; an array above 99
// elements logs "GLSL: array sizes larger than 99 not supported" and gives 99.
std::vector<ReflectedUniformGLES> EnumerateUniformsGLES(GLuint program);
// The uniforms as parameters of the set (vectors, matrices, and with
// assignSamplers the samplers on units in order, each unit sent); the
// uniform blocks as constant buffers with uniform buffers on. Answers the
// constant buffers found (name id, size).
std::vector<std::pair<int, int>> ReflectUniformsGLES(GLuint program, GpuProgramParameters& params,
                                                    bool assignSamplers);

// Four floats per uniform location, 16-byte aligned, every byte 0xFF at
// first so the first value of any location is sent.
// Whether two blocks of a multiple of 4 bytes hold the same bytes: the
// per-draw compares of the value caches and the fixed-function key, inlined
// where a library call would cost more than the compare.
inline bool SameBytesGLES(const void* a, const void* b, size_t bytes)
{
    const uint8_t* x = static_cast<const uint8_t*>(a);
    const uint8_t* y = static_cast<const uint8_t*>(b);
    uint32_t differ = 0;
    for (size_t i = 0; i < bytes; i += 4)
    {
        uint32_t u, v;
        std::memcpy(&u, x + i, 4);
        std::memcpy(&v, y + i, 4);
        differ |= u ^ v;
    }
    return differ == 0;
}

class UniformValueCacheGLES
{
public:
    UniformValueCacheGLES() = default;
    explicit UniformValueCacheGLES(int slots) { Allocate(slots); }
    void Allocate(int slots);
    int GetSlotCount() const { return int(m_Slots.size()); }
    // The vector when it differs from the slot (the compared bytes are
    // 4 x components); integer parameters truncate each float.
    // (Inline: the compare runs for every vector of every draw.)
    void SetVector(GLint location, const float value[4], int components, bool isInt)
    {
        if (location < 0 || components < 1 || components > 4)
            return;
        if (size_t(location) < m_Slots.size())
        {
            float* slot = m_Slots[size_t(location)].v;
            const size_t bytes = size_t(components) * sizeof(float);
            if (SameBytesGLES(slot, value, bytes))
                return;
            std::memcpy(slot, value, bytes);
        }
        SendVector(location, value, components, isInt);
    }
    // A built-in matrix of the device's per-draw values (SetUniformMatrixGLES)
    // when it differs from the one last sent to the location: the program
    // keeps a uniform's value, so a repeated draw sends nothing.
    void SetMatrix(GLint location, int rows, const float matrix[16]);
    void Clear()
    {
        m_Slots.clear();
        m_Matrices.clear();
    }

private:
    void SendVector(GLint location, const float value[4], int components, bool isInt);
    struct alignas(16) Slot
    {
        float v[4];
    };
    struct alignas(16) MatrixSlot
    {
        float m[16];
    };
    std::vector<Slot> m_Slots;
    std::vector<MatrixSlot> m_Matrices; // by location, grown on first use
};
// Sized one past the largest location among the set's single-row value
// parameters and the given extra locations.
int UniformCacheSizeGLES(const GpuProgramParameters& params, std::initializer_list<GLint> extra);
// A matrix sent as it is: a 3 x 3 parameter its upper-left 3 x 3.
void SetUniformMatrixGLES(GLint location, int rows, const float matrix[16]);
class UniformBufferSetGLES;

// Every value parameter of the set from a packed value buffer: plain
// uniforms through the cache, uniform-block members into the blocks'
// contents in `blocks` (none without uniform buffers: the 2.0 device);
// answers the end of the buffer's values (where the texture bindings begin).
const uint8_t* UploadParamsGLES(UniformValueCacheGLES& cache, const GpuProgramParameters& params,
                                const uint8_t* buffer, UniformBufferSetGLES* blocks = nullptr);

// --- the program binding cache ----------------------------------------------------

// glUseProgram only when the program differs from the one last made current.
void UseProgramGLES(GLuint program);
// The next UseProgramGLES reaches the driver whatever it names.
void ForgetProgramBindingGLES();
GLint GetCurrentProgramGLES();

// --- uniform buffers ---------------------------------------------------------------

class UniformBufferSetGLES
{
public:
    ~UniformBufferSetGLES() { Clear(); }
    void Create(int nameID, int size);
    // The entry of the key, -1 when none; a binding point of 0 or more is
    // taken by the entry.
    int Find(int nameID, int bindingPoint, int size);
    void Update(int entry, int offset, const void* data, int size);
    void ResetBindingPoints();
    void BindAll();
    void Clear();
    int GetCount() const { return int(m_Keys.size()); }

private:
    struct Entry
    {
        std::vector<uint8_t> data;
        GLuint buffer = 0;
        int bindingPoint = -1;
        bool dirty = true;
    };
    std::vector<std::pair<int, int>> m_Keys; // (name id, size)
    std::vector<Entry> m_Entries;
};

// --- the program-binary cache ------------------------------------------------------

// Refused for "Immersion" or "GC1000" renderers, without both binary entry
// points, without a binary format, or when the private folder cannot be had.
// Otherwise the folder path is kept for the process.
bool InitProgramBinaryCacheGLES();
// The kept folder ("" when the cache is off).
const std::string& GetProgramBinaryCacheFolderGLES();
// The file of a program's variant.
std::string GetProgramBinaryCachePathGLES(const std::string& vertexText, const std::string& fragmentText,
                                          int variant);
// Tests: another folder base (empty: the temporary cache folder), and the
// kept folder forgotten.
void SetProgramBinaryCacheBaseForTests(const std::string& base);
void ResetProgramBinaryCacheGLES();

// --- the program -------------------------------------------------------------------

class GlslGpuProgramGLES : public GpuProgramGL
{
public:
    // The text after the "!!GLES" or "!!GLES3" prefix; variant 0 is built, its uniforms
    // reflected into the output's set with samplers assigned and its
    // attributes into the output's channel bindings.
    GlslGpuProgramGLES(const char* source, CreateGpuProgramOutput& output);
    ~GlslGpuProgramGLES() override;

    // Binds the program for a draw with the device's current fog mode
    // (ApplyForDraw); the OpenGL ES devices apply programs themselves.
    void ApplyGpuProgram(const GpuProgramParameters& params, const uint8_t* buffer) override;

    // The fog mode whose variant is ready (made now when needed; its uniforms
    // go into the given set), or 0.
    int PrepareFogVariant(int fogMode, GpuProgramParameters& params);
    // Makes the fog mode's variant current (0 when it has none) and uploads
    // the packed values (uniform-block members into `blocks`) and texture
    // bindings; then the fog values.
    void ApplyForDraw(const GpuProgramParameters& params, const uint8_t* buffer, const GfxFogParams& fog,
                      UniformBufferSetGLES* blocks = nullptr);

    GLuint GetProgramName(int variant) const { return m_Programs[variant]; }
    const std::string& GetVertexText() const { return m_VertexText; }
    const std::string& GetFragmentText() const { return m_FragmentText; }
    bool IsVariantFailed(int variant) const { return m_VariantFailed[variant] != 0; }
    // The value cache of a variant (the device sends per-draw values through it).
    UniformValueCacheGLES& GetValueCache(int variant) { return m_ValueCaches[variant >= 0 && variant < kFogModeCount ? variant : 0]; }
    // Whether variant v came from the binary cache (tests).
    bool WasLoadedFromCache(int variant) const { return m_FromCache[variant] != 0; }

private:
    bool LinkVariant(int variant);
    void DeleteVariant(int variant);

    std::string m_VertexText, m_FragmentText;
    std::string m_PatchedVertex, m_PatchedFragment; // the fog variant being made
    GLuint m_Programs[kFogModeCount] = {};
    GLuint m_VertexShaders[kFogModeCount] = {};
    GLuint m_FragmentShaders[kFogModeCount] = {};
    UniformValueCacheGLES m_ValueCaches[kFogModeCount];
    GLint m_FogColorLocations[kFogModeCount] = {-1, -1, -1, -1};
    GLint m_FogParamLocations[kFogModeCount] = {-1, -1, -1, -1};
    uint8_t m_VariantFailed[kFogModeCount] = {};
    uint8_t m_FromCache[kFogModeCount] = {};
    VertexChannelBindings* m_Channels = nullptr; // the creation output's, during creation
};

// Installs the constructor of the "!!GLES" and "!!GLES3" families.
void RegisterGLESGpuProgramFactories();

// The name of the shader being loaded, for the messages.
const char* CurrentShaderNameGLES();
