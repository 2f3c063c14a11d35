/*
 * Skins mesh vertices on the GPU: a vertex shader transforms points by bone matrices, and
 * transform feedback captures the results in the destination vertex buffer. SetSource uploads
 * vertices and influences, SetBones writes matrices through one of three stores and builds the
 * program and vertex array when missing, and Queue records a pass for FlushGpuSkinningGLES30 to
 * run with rasterization off. Programs and the queue sit in one static state shared by the
 * skinners; the source buffer, store and vertex array belong to one skinner. SetSource has to come
 * before the first SetBones, because the vertex array captures the source buffer.
 */
#include "Runtime/GfxDevice/GLES30/TransformFeedbackSkinnerGLES30.h"

// Notes. The uniform-block store holds its pooled buffer from one Begin to
// the next: the pass marks it submitted and the next Begin hands it back,
// so a skinner run again without new bones still binds its matrices, and a
// buffer is never handed back twice.

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/GLES30/DataBufferGLES30.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/OpenGL/GLESPrograms.h"

namespace
{
// Bits tested against the mask from GetChannelMap, so the values must agree with it; they are not
// consecutive.
enum
{
    kChannelPosition = 1 << 0,
    kChannelNormal = 1 << 1,
    kChannelTangent = 1 << 5
};
// Three rows of four floats, 48 bytes a bone. The fourth row is the constant (0, 0, 0, 1) and is
// added in the shader.
const int kFloatsPerBone = 12;
const int kBoneTextureCount = 3;

// Exists only so that the program links, since ES needs a fragment stage. Its output is never seen
// because passes run with rasterizer discard on.
const char kFragmentText[] = "#version 300 es\n\nprecision lowp float;\nout vec4 outcol;\nvoid main(void) { outcol = "
                             "vec4(1.0, 1.0, 1.0, 1.0); }\n";

// The bone words of an influence record: 1, 4 or 8.
int InfluenceWords(int bonesPerVertex)
{
    // Two bones take 2 weight floats and 2 index ints, so 4 words; four bones take 4 and 4, so 8.
    // A single bone stores its index alone, with no weight.
    return bonesPerVertex == 1 ? 1 : bonesPerVertex == 2 ? 4 : 8;
}

// Scratch memory shared by the block and texture stores. Its contents hold only from a store's
// Begin to its Commit, so two stores must not overlap there; SetBones makes both calls itself, one
// after the other.
std::vector<float>& SharedFloats()
{
    static std::vector<float> s_Floats;
    return s_Floats;
}

// --- the three stores -----------------------------------------------------------

class UniformArrayStore : public BoneMatrixStoreGLES30
{
public:
    float* Begin(int floatCount) override
    {
        // This store keeps its own floats instead of the shared scratch because Bind reads them
        // when the pass runs, by which time other skinners may have set their bones.
        m_Floats.resize(size_t(floatCount));
        return m_Floats.data();
    }
    void Commit() override {}
    void Bind(GLint location) override
    {
        // Uniform values belong to the program, and skinners with the same key share a program, so
        // the matrices are sent again for each pass. A capacity of 8 gives 96 floats, or 24 vec4s,
        // matching bones[max_bone_count*3].
        gGLES.Uniform4fv(location, GLsizei(m_Floats.size() / 4), m_Floats.data());
    }
    void Unbind() override {}
    bool Fits(int boneCount) const override
    {
        // Components are counted in vec4s, ten are held back, and a bone takes three. With 1024
        // components: 256 - 10 = 246, 246 / 3 = 82, so counts below 82 fit and the largest
        // capacity, a multiple of 8, is 80. ChooseBoneStoreGLES30 repeats this test and the two
        // must stay the same.
        return boneCount < (gGraphicsCaps.gles.maxVertexUniformComponents / 4 - 10) / 3;
    }
    int GetKind() const override { return kBoneStoreUniformArray; }

private:
    std::vector<float> m_Floats;
};

class UniformBlockStore : public BoneMatrixStoreGLES30
{
public:
    ~UniformBlockStore() override { GetBufferManagerGLES30().ReleaseBuffer(m_Buffer); }
    float* Begin(int floatCount) override
    {
        BufferManagerGLES30& pool = GetBufferManagerGLES30();
        pool.ReleaseBuffer(m_Buffer);
        // Size in bytes: 8 bones are 96 floats, 384 bytes. Commit uses it for the upload, so it
        // must describe the range the last Begin offered.
        m_Size = floatCount * int(sizeof(float));
        m_Buffer = pool.AcquireBuffer(m_Size, kDataBufferDynamicUniform);
        m_Buffer->EnsureSize(m_Size);
        m_Mapped = gGraphicsCaps.gles.useMapBufferRange;
        // The whole range is rewritten, so the old contents are invalidated and need not be
        // preserved. The returned memory is therefore undefined until written.
        if (m_Mapped)
            if (void* pointer = m_Buffer->Map(0, m_Size, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT))
                return static_cast<float*>(pointer);
        // Reached when mapping is off or Map returned null. The flag has to be false here, because
        // Commit uses it to choose between unmapping and uploading the shared floats.
        m_Mapped = false;
        SharedFloats().resize(size_t(floatCount));
        return SharedFloats().data();
    }
    void Commit() override
    {
        if (m_Mapped)
            m_Buffer->Unmap();
        else
            m_Buffer->Upload(0, m_Size, SharedFloats().data());
        m_Buffer->RecordUse();
    }
    void Bind(GLint location) override
    {
        // The location goes unused: FindOrBuildProgram ties the block to binding point 0, and the
        // buffer is attached to that same point. Before the first Begin there is no buffer to
        // bind.
        if (m_Buffer)
            gGLES3.BindBufferBase(GL_UNIFORM_BUFFER, 0, m_Buffer->GetBuffer());
    }
    void Unbind() override
    {
        if (m_Buffer)
            m_Buffer->SetSubmittedFrame();
    }
    bool Fits(int boneCount) const override
    {
        const GraphicsCaps::GLES& gles = gGraphicsCaps.gles;
        // A std140 array of vec4 is tightly packed, so a bone takes 48 bytes. A 16384-byte block
        // holds 341 bones, which allows capacities up to 336.
        return gles.useUniformBufferBones && gles.maxUniformBlockSize / 48 >= boneCount;
    }
    int GetKind() const override { return kBoneStoreUniformBlock; }

private:
    DataBufferGLES30* m_Buffer = nullptr;
    int m_Size = 0;
    bool m_Mapped = false;
};

// Keeps one bone per texture row, three RGBA texels wide, and rotates through a small ring of
// textures from pass to pass.
class TextureStore : public BoneMatrixStoreGLES30
{
public:
    TextureStore() { gGLES.GenTextures(kBoneTextureCount, m_Textures); }
    ~TextureStore() override { gGLES.DeleteTextures(kBoneTextureCount, m_Textures); }
    float* Begin(int floatCount) override
    {
        SharedFloats().resize(size_t(floatCount));
        // Turns the float count back into rows: 96 floats are 8 bones, so 8 rows of 3 texels.
        m_Bones = floatCount / kFloatsPerBone;
        return SharedFloats().data();
    }
    void Commit() override
    {
        gGLES.BindTexture(GL_TEXTURE_2D, m_Textures[m_Current]);
        if (m_Heights[m_Current] < m_Bones)
        {
            // Float textures are not filterable in core ES 3.0, so a linear filter would leave the
            // texture incomplete. Nearest also returns the stored matrix values without blending
            // neighbouring bones. These settings stay with the texture object, so they are made
            // only when storage is allocated.
            gGLES.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            gGLES.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            gGLES.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            gGLES.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            gGLES.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
            gGLES.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
            gGLES.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 3, m_Bones, 0, GL_RGBA, GL_FLOAT, SharedFloats().data());
        }
        else
            gGLES.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 3, m_Bones, GL_RGBA, GL_FLOAT, SharedFloats().data());
        m_Heights[m_Current] = std::max(m_Heights[m_Current], m_Bones);
    }
    void Bind(GLint location) override
    {
        // The sampler uniform was set to unit 0 when the program was built, so the location is not
        // needed here.
        gGLES.ActiveTexture(GL_TEXTURE0);
        gGLES.BindTexture(GL_TEXTURE_2D, m_Textures[m_Current]);
    }
    void Unbind() override
    {
        gGLES.BindTexture(GL_TEXTURE_2D, 0);
        // Moves on after the draw, 0 to 1 to 2 and back to 0, so the next Commit does not write
        // into the texture the pass just issued reads from.
        m_Current = (m_Current + 1) % kBoneTextureCount;
    }
    bool Fits(int boneCount) const override { return boneCount <= gGraphicsCaps.maxTextureSize; }
    int GetKind() const override { return kBoneStoreTexture; }

private:
    // The names, and the rows allocated for them in m_Heights, share an index; a height of 0 means
    // that no storage exists yet.
    GLuint m_Textures[kBoneTextureCount] = {};
    int m_Heights[kBoneTextureCount] = {};
    int m_Current = 0;
    int m_Bones = 0;
};

// The caller owns the result and must free it with KAVIO_DELETE under the same memory label, as
// SetBones and the skinner's destructor do. An unlisted kind gives a texture store.
BoneMatrixStoreGLES30* MakeStore(int kind)
{
    switch (kind)
    {
    case kBoneStoreUniformArray:
        return KAVIO_NEW(UniformArrayStore, kMemGfxDevice);
    case kBoneStoreUniformBlock:
        return KAVIO_NEW(UniformBlockStore, kMemGfxDevice);
    default:
        return KAVIO_NEW(TextureStore, kMemGfxDevice);
    }
}

// --- programs and the queue -----------------------------------------------------

struct SkinningState
{
    // Keyed by ProgramKey. Skinners keep pointers to these records, which works because a std::map
    // does not move its entries when others are added.
    std::map<uint64_t, SkinningProgramGLES30> programs;
    GLuint fragmentShader = 0;
    // Keyed by feedback object and program name. The skinners are not owned; their destructor
    // removes their entries.
    std::map<std::pair<GLuint, GLuint>, TransformFeedbackSkinnerGLES30*> pending;
    int pendingCount = 0;
};

// A function-local static is built on first use, so the state does not depend on the
// initialisation order of other source files.
SkinningState& Skinning()
{
    static SkinningState s_State;
    return s_State;
}

// Tests: the names go with their context; only the records are forgotten.
void ResetSkinning()
{
    Skinning() = SkinningState();
}
// The variable exists so that the registration runs during static initialisation.
const bool s_SkinningResetRegistered = RegisterStateReset(ResetSkinning, kStateResetSubsystems + 2);

std::string ShaderLog(GLuint shader)
{
    char log[512] = {};
    GLsizei length = 0;
    gGLES.GetShaderInfoLog(shader, sizeof(log), &length, log);
    // The reported length is clamped to the buffer, so the string never reads outside log even if
    // the driver reports an odd value.
    return std::string(log, size_t(std::clamp(length, 0, int(sizeof(log)))));
}

// Returns 0 on failure after logging; the caller must check. The failure text is a format string
// and needs one %s for the driver's log.
GLuint CompileShader(GLenum type, const std::string& text, const char* failure)
{
    const GLuint shader = gGLES.CreateShader(type);
    const char* source = text.c_str();
    gGLES.ShaderSource(shader, 1, &source, nullptr);
    gGLES.CompileShader(shader);
    // Starts at 0, so a query that writes nothing counts as a failed compile.
    GLint compiled = 0;
    gGLES.GetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled)
        return shader;
    PrintToLog(failure, ShaderLog(shader).c_str());
    gGLES.DeleteShader(shader);
    return 0;
}

// Packs the values into separate bit fields: the mask below bit 16, bones per vertex in bits 16 to
// 18, the store kind from bit 19 and the bone capacity from bit 25. Four bones per vertex add
// 262144, still below the 524288 step of the store kind. A value that outgrows its field would
// make different programs share a key.
uint64_t ProgramKey(uint32_t channelMask, int bonesPerVertex, int storeKind, int maxBones)
{
    return uint64_t(channelMask) + uint64_t(bonesPerVertex) * 65536u + uint64_t(storeKind) * 524288u +
           uint64_t(maxBones) * 33554432u;
}

// Looks the program up by key and builds it on a miss. A failure returns null and is not stored,
// so the next call with the same key tries again.
const SkinningProgramGLES30* FindOrBuildProgram(uint32_t channelMask, int bonesPerVertex, int maxBones,
                                                int storeKind)
{
    SkinningState& state = Skinning();
    const uint64_t key = ProgramKey(channelMask, bonesPerVertex, storeKind, maxBones);
    const auto found = state.programs.find(key);
    if (found != state.programs.end())
        return &found->second;

    // One fragment shader serves the skinning programs, so it is compiled once and kept in the
    // shared state.
    if (!state.fragmentShader)
        state.fragmentShader = CompileShader(GL_FRAGMENT_SHADER, kFragmentText,
                                             "ERROR: Unable to compile Transform Feedback fragment shader!\n Error "
                                             "log:\n%s");
    if (!state.fragmentShader)
        return nullptr;

    SkinningProgramGLES30 record;
    record.program = gGLES.CreateProgram();
    record.vertexShader =
        CompileShader(GL_VERTEX_SHADER, MakeSkinningVertexTextGLES30(channelMask, bonesPerVertex, maxBones, storeKind),
                      "ERROR: Unable to compile Transform Feedback vertex shader!\n Error log:\n%s");
    if (!record.vertexShader)
    {
        gGLES.DeleteProgram(record.program);
        return nullptr;
    }
    gGLES.AttachShader(record.program, record.vertexShader);
    gGLES.AttachShader(record.program, state.fragmentShader);
    // The order here is the byte order of the captured vertex: position, normal, tangent. With all
    // three an output vertex takes 12 + 12 + 16 = 40 bytes, and the destination buffer must use
    // the same layout.
    const char* varyings[3];
    int varyingCount = 0;
    if (channelMask & kChannelPosition)
        varyings[varyingCount++] = "out_pos";
    if (channelMask & kChannelNormal)
        varyings[varyingCount++] = "out_normal";
    if (channelMask & kChannelTangent)
        varyings[varyingCount++] = "out_tangent";
    // Varyings take effect only at the next link, so this has to precede LinkProgram.
    gGLES3.TransformFeedbackVaryings(record.program, varyingCount, varyings, GL_INTERLEAVED_ATTRIBS);
    gGLES.LinkProgram(record.program);
    GLint linked = 0;
    gGLES.GetProgramiv(record.program, GL_LINK_STATUS, &linked);
    if (!linked)
    {
        char log[512] = {};
        GLsizei length = 0;
        gGLES.GetProgramInfoLog(record.program, sizeof(log), &length, log);
        PrintToLog("ERROR: Unable to link Transform Feedback shader! Error: \n%s",
                   std::string(log, size_t(std::clamp(length, 0, int(sizeof(log))))).c_str());
        gGLES.DeleteProgram(record.program);
        gGLES.DeleteShader(record.vertexShader);
        return nullptr;
    }

    if (storeKind == kBoneStoreUniformBlock)
    {
        const GLuint index = gGLES3.GetUniformBlockIndex(record.program, "MtxBlock");
        // For this kind the field holds a block index, not a uniform location; UniformBlockStore
        // ignores it when binding.
        record.bonesLocation = GLint(index);
        gGLES3.UniformBlockBinding(record.program, index, 0);
    }
    else
    {
        record.bonesLocation = gGLES.GetUniformLocation(record.program, "bones");
        if (storeKind == kBoneStoreTexture)
        {
            // Uniform1i writes to the program in use, so the new program must be current first.
            UseProgramGLES(record.program);
            gGLES.Uniform1i(record.bonesLocation, 0);
        }
    }
    record.vertexLocation = gGLES.GetAttribLocation(record.program, "in_vertex");
    record.normalLocation = gGLES.GetAttribLocation(record.program, "in_normal");
    record.tangentLocation = gGLES.GetAttribLocation(record.program, "in_tangent");
    record.boneIndicesLocation = gGLES.GetAttribLocation(record.program, "in_boneIndices");
    record.boneWeightsLocation = gGLES.GetAttribLocation(record.program, "in_boneWeights");
    // GL can hold more than one error flag, so they are read until none remains and nothing raised
    // during the build shows up in a later check.
    while (gGLES.GetError() != GL_NO_ERROR)
    {
    }
    return &state.programs.emplace(key, record).first->second;
}

void EnableFloatAttribute(GLint location, int components, GLsizei stride, int offset)
{
    // A location is -1 when the shader does not declare or use the input; passing it on as
    // unsigned would be an invalid index.
    if (location < 0)
        return;
    gGLES.EnableVertexAttribArray(GLuint(location));
    gGLES.VertexAttribPointer(GLuint(location), components, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(intptr_t(offset)));
}

// Bone indices are declared as int or ivec in the shader, so they need the integer pointer call.
// VertexAttribPointer would supply floats, which an integer input cannot read.
void EnableIntAttribute(GLint location, int components, GLsizei stride, int offset)
{
    if (location < 0)
        return;
    gGLES.EnableVertexAttribArray(GLuint(location));
    gGLES3.VertexAttribIPointer(GLuint(location), components, GL_INT, stride,
                                reinterpret_cast<const void*>(intptr_t(offset)));
}
} // namespace

// --- process-level ----------------------------------------------------------------

GLuint GetFeedbackBufferGLES30(VBO* vbo)
{
    // The cast gives null for a null VBO or one that is not a feedback target. Both come back as
    // 0, which RunPass takes as nothing to write to.
    TransformFeedbackTargetGLES30* target = dynamic_cast<TransformFeedbackTargetGLES30*>(vbo);
    return target ? target->GetFeedbackBufferGLES30() : 0;
}

// Rounds up to a multiple of 8 so that small changes in bone count reuse the same program: 1 and 8
// give 8, 9 gives 16. Zero and negative counts give 0.
int BoneCapacityGLES30(int boneCount)
{
    return (std::max(boneCount, 0) + 7) / 8 * 8;
}

// Prefers plain uniforms, then a uniform block, then a texture. The first two tests mirror the
// Fits methods of their stores; if they drifted apart, SetBones could drop a store and then choose
// the same kind again.
int ChooseBoneStoreGLES30(int capacity)
{
    const GraphicsCaps::GLES& gles = gGraphicsCaps.gles;
    if (capacity < (gles.maxVertexUniformComponents / 4 - 10) / 3)
        return kBoneStoreUniformArray;
    if (gles.useUniformBufferBones && gles.maxUniformBlockSize / 48 >= capacity)
        return kBoneStoreUniformBlock;
    return kBoneStoreTexture;
}

// Builds the shader source from the same four values that form the program key. Anything else that
// came to influence the text would have to join ProgramKey, or a cached program with different
// source would be returned.
std::string MakeSkinningVertexTextGLES30(uint32_t channelMask, int bonesPerVertex, int maxBones, int storeKind)
{
    const bool normal = (channelMask & kChannelNormal) != 0;
    const bool tangent = (channelMask & kChannelTangent) != 0;
    std::string text = "#version 300 es\n\nconst int max_bone_count = ";
    text += std::to_string(maxBones);
    text += ";\nconst highp float max_bone_count_inv = 1.0 / float(max_bone_count); \nconst highp float half_texel = "
            "0.5 * max_bone_count_inv; \nin vec3 in_vertex;\n";
    if (normal)
        text += "in vec3 in_normal;\n";
    if (tangent)
        text += "in vec4 in_tangent;\n";
    if (bonesPerVertex == 2)
        text += "in ivec2 in_boneIndices;\nin vec2  in_boneWeights;\n";
    else if (bonesPerVertex == 4)
        text += "in ivec4 in_boneIndices;\nin vec4  in_boneWeights;\n";
    else
        text += "in int in_boneIndices;\n";
    text += "out vec3 out_pos;\n";
    if (normal)
        text += "out vec3 out_normal;\n";
    if (tangent)
        text += "out vec4 out_tangent;\n";
    text += "\n";
    if (storeKind == kBoneStoreUniformArray)
        text += "uniform vec4 bones[max_bone_count*3];\n";
    else if (storeKind == kBoneStoreUniformBlock)
        text += "uniform MtxBlock { vec4 bones[max_bone_count*3]; } Matrices;\n";
    else
        text += "uniform sampler2D bones;\n";
    // GET_MATRIX hides the store from the rest of the shader. For textures it samples texel
    // centres: 1/6, 1/2 and 5/6 across the three texels, and (idx + 0.5) / max_bone_count down the
    // rows. In a texture 8 rows high, bone 2 is read at 0.25 + 0.0625 = 0.3125, the middle of its
    // row.
    text += "#define GET_MATRIX(idx) ";
    if (storeKind == kBoneStoreUniformArray)
        text += "mat4( bones[int(idx)*3 + 0], bones[int(idx)*3 + 1], bones[int(idx)*3 + 2]";
    else if (storeKind == kBoneStoreUniformBlock)
        text += "mat4( Matrices.bones[int(idx)*3 + 0], Matrices.bones[int(idx)*3 + 1], Matrices.bones[int(idx)*3 + 2]";
    else
        text += "mat4(textureLod(bones, vec2(0.166, (float(idx) * max_bone_count_inv) + half_texel), 0.0), "
                "textureLod(bones, vec2(0.5, (float(idx) * max_bone_count_inv) + half_texel), 0.0), "
                "textureLod(bones, vec2(0.833, (float(idx) * max_bone_count_inv) + half_texel), 0.0) ";
    text += ", vec4(0.0, 0.0, 0.0, 1.0))\n\nvoid main(void)\n{\n\tvec4 inpos = vec4(in_vertex.xyz, 1.0);\n";
    if (bonesPerVertex == 1)
        text += " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices);\n";
    else
    {
        // The first influence is used unconditionally and later ones only if their weight is above
        // zero, which saves matrix fetches. The sum is not renormalised, so weights must add up to
        // 1; a total of 0.75 would scale the skinned position by 0.75.
        text += " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices.x) * in_boneWeights[0];\n"
                "\tif(in_boneWeights[1] > 0.0)\n"
                "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.y) * in_boneWeights[1] ;\n ";
        if (bonesPerVertex == 4)
            text += "\tif(in_boneWeights[2] > 0.0)\n"
                    "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.z) * in_boneWeights[2] ;\n "
                    "\tif(in_boneWeights[3] > 0.0)\n"
                    "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.w) * in_boneWeights[3] ;\n ";
    }
    // The matrix is built with the bone's rows as its columns, so the vector has to stand on the
    // left of the product. Swapping the operands would apply the transpose.
    text += "\tout_pos = (inpos * localToWorldMatrix).xyz;\n\tgl_Position = vec4(out_pos.xyz, 1.0);\n";
    // A w of 0 leaves out the translation. The product's w is then 0 too, so normalising the vec4
    // gives the same result as normalising xyz.
    if (normal)
        text += "\tout_normal = normalize( ( vec4(in_normal.xyz, 0.0) * localToWorldMatrix)).xyz;\n";
    // The tangent's w is passed through unchanged; only its direction is skinned.
    if (tangent)
        text += "\tout_tangent = vec4( normalize( ( vec4(in_tangent.xyz, 0.0) * localToWorldMatrix)).xyz, "
                "in_tangent.w);\n";
    text += "}\n";
    return text;
}

void FlushGpuSkinningGLES30()
{
    SkinningState& state = Skinning();
    // The draws are wanted only for their captured output, so rasterization is off for the whole
    // batch and must be turned back on before normal rendering.
    gGLES.Enable(GL_RASTERIZER_DISCARD);
    for (auto& entry : state.pending)
        entry.second->RunPass();
    state.pending.clear();
    state.pendingCount = 0;
    gGLES.Disable(GL_RASTERIZER_DISCARD);
    // Clears what the passes leave bound, such as a block store's buffer and the last vertex
    // array, so later code does not change or read them by accident.
    gGLES3.BindBufferBase(GL_UNIFORM_BUFFER, 0, 0);
    gGLES3.BindVertexArray(0);
    gGLES3.BindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
    gGLES3.BindTransformFeedback(GL_TRANSFORM_FEEDBACK, 0);
}

int GetPendingGpuSkinningCountGLES30()
{
    // Counts distinct entries: queuing a skinner twice with the same program before a flush counts
    // once.
    return int(Skinning().pending.size());
}

void DestroyGpuSkinningProgramsGLES30()
{
    SkinningState& state = Skinning();
    for (auto& entry : state.programs)
    {
        gGLES.DeleteProgram(entry.second.program);
        gGLES.DeleteShader(entry.second.vertexShader);
    }
    state.programs.clear();
    if (state.fragmentShader)
        gGLES.DeleteShader(state.fragmentShader);
    // Zero makes the next FindOrBuildProgram compile the shader again instead of attaching a
    // deleted name.
    state.fragmentShader = 0;
    ForgetProgramBindingGLES();
}

// --- the skinner ----------------------------------------------------------------

TransformFeedbackSkinnerGLES30::~TransformFeedbackSkinnerGLES30()
{
    // A queued pass must not outlive its skinner.
    for (auto it = Skinning().pending.begin(); it != Skinning().pending.end();)
        it = it->second == this ? Skinning().pending.erase(it) : std::next(it);
    if (m_SourceBuffer)
        gGLES.DeleteBuffers(1, &m_SourceBuffer);
    if (m_VertexArray)
        gGLES3.DeleteVertexArrays(1, &m_VertexArray);
    if (m_Feedback)
        gGLES3.DeleteTransformFeedbacks(1, &m_Feedback);
    if (m_Bones)
        KAVIO_DELETE(m_Bones, kMemGfxDevice);
}

GLuint TransformFeedbackSkinnerGLES30::GetProgramName() const
{
    return m_Program ? m_Program->program : 0;
}

// Uploads each vertex followed by its influence words into one buffer. Without force, new data is
// copied only if the buffer was just created or had to grow, so a caller that changes the contents
// at the same size must pass force.
void TransformFeedbackSkinnerGLES30::SetSource(const void* vertices, const void* influences, bool force)
{
    const int vertexWords = GetSourceStride() / 4;
    const int influenceWords = InfluenceWords(GetBonesPerVertex());
    const int words = vertexWords + influenceWords;
    // Bytes for the whole mesh. With 24-byte vertices and two bones that is 6 + 4 = 10 words, so
    // 100 vertices need 4000 bytes.
    const int needed = GetVertexCount() * 4 * words;
    bool changed = false;
    if (!m_SourceBuffer)
    {
        gGLES.GenBuffers(1, &m_SourceBuffer);
        changed = true;
    }
    if (m_SourceSize < needed)
    {
        // Reallocating keeps the buffer name, so a vertex array that already refers to it stays
        // valid. The uniform target serves only as a place to bind for the upload.
        gGLES.BindBuffer(GL_UNIFORM_BUFFER, m_SourceBuffer);
        gGLES.BufferData(GL_UNIFORM_BUFFER, needed, nullptr, GL_STATIC_DRAW);
        m_SourceSize = needed;
        changed = true;
    }
    if (!changed && !force)
        return;

    std::vector<uint32_t> interleaved(size_t(GetVertexCount()) * size_t(words));
    const uint8_t* vertexBytes = static_cast<const uint8_t*>(vertices);
    const uint8_t* influenceBytes = static_cast<const uint8_t*>(influences);
    for (int v = 0; v < GetVertexCount(); ++v)
    {
        uint32_t* out = interleaved.data() + size_t(v) * size_t(words);
        std::memcpy(out, vertexBytes + size_t(v) * size_t(GetSourceStride()), size_t(vertexWords) * 4);
        // Influences must be tightly packed in the input, InfluenceWords words per vertex, while
        // vertices advance by the source stride.
        std::memcpy(out + vertexWords, influenceBytes + size_t(v) * size_t(influenceWords) * 4,
                    size_t(influenceWords) * 4);
    }
    gGLES.BindBuffer(GL_UNIFORM_BUFFER, m_SourceBuffer);
    gGLES.BufferSubData(GL_UNIFORM_BUFFER, 0, GLsizeiptr(interleaved.size() * 4), interleaved.data());
    gGLES.BindBuffer(GL_UNIFORM_BUFFER, 0);
}

// Writes the matrices to the store and makes sure a matching program and vertex array exist. The
// store is kept while it fits the new capacity, so a skinner may stay on another kind than a fresh
// choice would give.
void TransformFeedbackSkinnerGLES30::SetBones(int count, const Matrix4x4f* matrices)
{
    const int capacity = BoneCapacityGLES30(count);
    if (capacity != m_MaxBones && m_Bones)
    {
        if (!m_Bones->Fits(capacity))
        {
            KAVIO_DELETE(m_Bones, kMemGfxDevice);
            m_Bones = nullptr;
        }
        // The program depends on the capacity.
        if (m_VertexArray)
            gGLES3.DeleteVertexArrays(1, &m_VertexArray);
        // Zero marks the array as missing, which sends the end of this method into
        // BuildProgramAndVertexArray. That also picks up a new store's kind.
        m_VertexArray = 0;
    }
    m_MaxBones = capacity;
    if (!m_Bones)
        m_Bones = MakeStore(ChooseBoneStoreGLES30(capacity));

    // Room is asked for the full capacity, since the shader's array has that size, but only count
    // bones are written. Slots beyond them have no defined contents, so influences must index
    // below count.
    float* out = m_Bones->Begin(m_MaxBones * kFloatsPerBone);
    const int written = std::min(count, m_MaxBones);
    for (int b = 0; b < written; ++b)
    {
        const float* m = matrices[b].GetPtr();
        // The source is column-major and the store wants rows, so the top three rows are
        // transposed out. The x translation in m[12] lands in out[3] of its bone, the w of the
        // first vec4.
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 4; ++column)
                out[b * kFloatsPerBone + row * 4 + column] = m[row + column * 4];
    }
    m_Bones->Commit();
    // Also true after a failed build, so a later SetBones tries again.
    if (!m_VertexArray)
        BuildProgramAndVertexArray();
}

void TransformFeedbackSkinnerGLES30::BuildProgramAndVertexArray()
{
    const uint32_t mask = GetChannelMap();
    m_Program = FindOrBuildProgram(mask, GetBonesPerVertex(), m_MaxBones, m_Bones->GetKind());
    // Without a program there are no locations to set up: the skinner's
    // passes are skipped until a build succeeds.
    if (!m_Program)
        return;
    gGLES3.GenVertexArrays(1, &m_VertexArray);
    gGLES3.BindVertexArray(m_VertexArray);
    // The attribute pointer calls record the buffer bound at that moment, so m_SourceBuffer must
    // already exist and be bound here.
    gGLES.BindBuffer(GL_ARRAY_BUFFER, m_SourceBuffer);
    const GLsizei stride = GLsizei(4 * (GetSourceStride() / 4 + InfluenceWords(GetBonesPerVertex())));
    const bool normal = (mask & kChannelNormal) != 0;
    const bool tangent = (mask & kChannelTangent) != 0;
    EnableFloatAttribute(m_Program->vertexLocation, 3, stride, 0);
    if (normal)
        EnableFloatAttribute(m_Program->normalLocation, 3, stride, 12);
    if (tangent)
        EnableFloatAttribute(m_Program->tangentLocation, 4, stride, normal ? 24 : 12);
    // Start of the influence data, which must follow the layout SetSource writes. Position, normal
    // and tangent give 40; with four bones the weights sit at 40, the indices at 56, and the
    // stride is 72 bytes.
    const int h = 12 + (normal ? 12 : 0) + (tangent ? 16 : 0);
    if (GetBonesPerVertex() == 2)
    {
        EnableFloatAttribute(m_Program->boneWeightsLocation, 2, stride, h);
        EnableIntAttribute(m_Program->boneIndicesLocation, 2, stride, h + 8);
    }
    else if (GetBonesPerVertex() == 4)
    {
        EnableFloatAttribute(m_Program->boneWeightsLocation, 4, stride, h);
        EnableIntAttribute(m_Program->boneIndicesLocation, 4, stride, h + 16);
    }
    else
        EnableIntAttribute(m_Program->boneIndicesLocation, 1, stride, h);
    gGLES3.BindVertexArray(0);
    gGLES.BindBuffer(GL_ARRAY_BUFFER, 0);
}

// The feedback object is created on first use because its name is part of the queue key. Without
// flushNow the destination is written only at the next FlushGpuSkinningGLES30.
void TransformFeedbackSkinnerGLES30::Queue(bool flushNow)
{
    if (!m_Feedback)
        gGLES3.GenTransformFeedbacks(1, &m_Feedback);
    SkinningState& state = Skinning();
    state.pending.emplace(std::make_pair(m_Feedback, GetProgramName()), this);
    ++state.pendingCount;
    if (flushNow)
        FlushGpuSkinningGLES30();
}

// Expects to run inside the flush, which turns rasterizer discard on around it. A pass without a
// program, vertex array, store or output buffer is skipped and the destination stays as it was.
void TransformFeedbackSkinnerGLES30::RunPass()
{
    if (!m_Program || !m_VertexArray || !m_Bones)
        return;
    const GLuint output = GetFeedbackBufferGLES30(GetDestVBO());
    if (!output)
        return;
    if (gGraphicsCaps.gles.isEmulator)
        gGLES.Flush();
    // The feedback object must be bound before the output buffer, because the indexed feedback
    // binding is stored in the object that is current.
    gGLES3.BindTransformFeedback(GL_TRANSFORM_FEEDBACK, m_Feedback);
    gGLES3.BindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, output);
    // Comes before the store's Bind, since the uniform array store writes to the program in use.
    UseProgramGLES(m_Program->program);
    m_Bones->Bind(m_Program->bonesLocation);
    gGLES3.BindVertexArray(m_VertexArray);
    // Points give one captured vertex per source vertex in the same order, so indices into the
    // mesh stay valid. The output buffer needs room for the full vertex count, or GL rejects the
    // draw.
    gGLES3.BeginTransformFeedback(GL_POINTS);
    gGLES.DrawArrays(GL_POINTS, 0, GetVertexCount());
    gGLES3.EndTransformFeedback();
    gGLES3.BindTransformFeedback(GL_TRANSFORM_FEEDBACK, 0);
    // Called after the draw, because this is where the block store marks its buffer as submitted
    // and the texture store moves to its next texture.
    m_Bones->Unbind();
    gGLES3.BindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
}
