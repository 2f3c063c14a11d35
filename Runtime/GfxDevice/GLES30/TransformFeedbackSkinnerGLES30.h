#pragma once

// GPU skinning on OpenGL ES 3.0 by transform feedback.
//
// A skinner keeps an interleaved source buffer (the mesh vertex's position,
// normal and tangent, then the bone influences), a generated vertex program
// that blends up to four bone matrices per vertex, and a vertex array over
// the source. Its passes write skinned positions, normals and tangents into
// the destination vertex buffer's feedback buffer with rasterisation off.
// Bone matrices live, by count, in a plain uniform array, a uniform block
// (a pooled buffer) or a floating-point texture. Passes are queued by
// (feedback object, program) and run together.
//
// The thread that owns the context.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GLES30/GLES30Functions.h"
#include "Runtime/GfxDevice/GpuSkinner.h"

class VBO;
class DataBufferGLES30;

// The destination side: the vertex buffer whose stream 0 receives the
// skinned vertices answers the GL buffer the next pass writes.
class TransformFeedbackTargetGLES30
{
public:
    virtual ~TransformFeedbackTargetGLES30() = default;
    virtual GLuint GetFeedbackBufferGLES30() = 0;
};
// The feedback buffer of a destination (0 when it is none).
GLuint GetFeedbackBufferGLES30(VBO* vbo);

enum BoneStoreKindGLES30 : int
{
    kBoneStoreUniformArray = 0,
    kBoneStoreUniformBlock = 1,
    kBoneStoreTexture = 2
};

// Where the bone matrices go: 12 floats a bone (the first three rows of
// its matrix, each a vec4).
class BoneMatrixStoreGLES30
{
public:
    virtual ~BoneMatrixStoreGLES30() = default;
    virtual float* Begin(int floatCount) = 0;
    virtual void Commit() = 0;
    virtual void Bind(GLint location) = 0;
    virtual void Unbind() = 0;
    virtual bool Fits(int boneCount) const = 0;
    virtual int GetKind() const = 0;
};

// Bone capacity for a count: rounded up to a multiple of 8.
int BoneCapacityGLES30(int boneCount);
// The store a capacity gets with the capabilities in force: the plain
// array below (maxVertexUniformComponents / 4 - 10) / 3, else the block
// when bone buffers are allowed and maxUniformBlockSize / 48 holds it,
// else the texture.
int ChooseBoneStoreGLES30(int capacity);
// The vertex program text of a key (channel bits 0, 1 and 5; 1, 2 or 4 bones).
std::string MakeSkinningVertexTextGLES30(uint32_t channelMask, int bonesPerVertex, int maxBones, int storeKind);

// A cached skinning program: its shaders, the bones' uniform location (the
// block index for the block store) and the five attribute locations.
struct SkinningProgramGLES30
{
    GLuint program = 0;
    GLuint vertexShader = 0;
    GLint bonesLocation = -1;
    GLint vertexLocation = -1, normalLocation = -1, tangentLocation = -1;
    GLint boneIndicesLocation = -1, boneWeightsLocation = -1;
};

class TransformFeedbackSkinnerGLES30 : public GpuSkinner
{
public:
    TransformFeedbackSkinnerGLES30() = default;
    ~TransformFeedbackSkinnerGLES30() override;
    TransformFeedbackSkinnerGLES30(const TransformFeedbackSkinnerGLES30&) = delete;
    TransformFeedbackSkinnerGLES30& operator=(const TransformFeedbackSkinnerGLES30&) = delete;

    // Copies the vertices (the first stride rounded down to 4 bytes of each)
    // and their influences (a bone index; two weights and two indices; four
    // weights and four indices) into the source buffer, when it was made or
    // grown or when forced.
    virtual void SetSource(const void* vertices, const void* influences, bool force);
    virtual void SetBones(int count, const Matrix4x4f* matrices);
    // Queues the pass (once per feedback object and program); flushNow runs
    // every queued pass.
    virtual void Queue(bool flushNow);

    // What a pass needs (the queue's runner).
    void RunPass();
    GLuint GetFeedbackObject() const { return m_Feedback; }
    GLuint GetProgramName() const;
    int GetMaxBones() const { return m_MaxBones; }
    const BoneMatrixStoreGLES30* GetBoneStore() const { return m_Bones; }

private:
    const SkinningProgramGLES30* m_Program = nullptr;
    GLuint m_SourceBuffer = 0;
    int m_SourceSize = 0;
    std::vector<float> m_Scratch;
    BoneMatrixStoreGLES30* m_Bones = nullptr;
    int m_MaxBones = 0;
    GLuint m_VertexArray = 0;
    GLuint m_Feedback = 0;

    void BuildProgramAndVertexArray();
};

// Runs every queued pass, then leaves discard off and the feedback, vertex
// array and uniform bindings cleared.
void FlushGpuSkinningGLES30();
// The queued pass count (tests).
int GetPendingGpuSkinningCountGLES30();
// Deletes every cached skinning program and the shared fragment shader.
void DestroyGpuSkinningProgramsGLES30();
