// The OpenGL ES 3.0 device's parts on Mesa (llvmpipe, a surfaceless 64 x 64
// pbuffer context).
//
// Dynamic meshes: 1,000 meshes of 64 vertices (32 bytes each, 2 KB a mesh)
// rewritten every frame, through the buffer pool (acquire, upload, mark
// submitted, release; the pool's frame advanced at the frame's end) against
// a buffer object made, filled and deleted for every mesh every frame. Each
// frame ends with glFinish, so the driver's work is counted on both sides.
//
// Skinning: 10,000 vertices (position and normal) with four bones each out
// of 32, through the transform-feedback skinner (the pass run at once and
// waited for with glFinish) against a plain C++ loop blending the four 3 x 4
// matrices and transforming the position and the normal.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/GfxDevice/GLES30/DataBufferGLES30.h"
#include "Runtime/GfxDevice/GLES30/GLES30Caps.h"
#include "Runtime/GfxDevice/GLES30/GLES30Context.h"
#include "Runtime/GfxDevice/GLES30/GLES30Functions.h"
#include "Runtime/GfxDevice/GLES30/Tests/FeedbackVBOGLES30.h"
#include "Runtime/GfxDevice/GLES30/TransformFeedbackSkinnerGLES30.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/OpenGL/GLESEntryPoints.h"

namespace
{
// Times two parts of the OpenGL ES 3.0 device against simple alternatives: pooled buffers against
// buffers made and deleted each frame, and skinning by transform feedback against a loop on the
// CPU. The benchmarks that use GL share one context through Scope() and skip themselves when it
// could not be made. Both sides of a pair read the same input, from MeshBytes() or Skin(), so only
// the method differs.
const int kMeshes = 1000;
const int kMeshBytes = 64 * 32;
const int kSkinnedVertices = 10000;
const int kBones = 32;

// Holds whether the context came up; it has no destructor, so the context lasts until the process
// ends.
struct ContextScope
{
    bool ready = false;
    ContextScope()
    {
        ResetEngineStateForTests();
        InitializeMemory();
        // The && chain stops at the first failure, so no context is attempted unless all entry
        // points were found.
        ready = LoadGLES30EntryPoints() && FillGLESEntryPoints() && FillGLES30EntryPoints() &&
                CreateEGLContextGLES30(nullptr);
        if (ready)
        {
            // Starts from default caps so that nothing set earlier survives, and fills them only
            // once a context exists to be asked.
            gGraphicsCaps = GraphicsCaps();
            InitGLES30Caps(gGraphicsCaps);
        }
    }
};

ContextScope& Scope()
{
    // Initialised once: after a failed attempt, later calls return the same object with ready
    // still false and do not try again.
    static ContextScope s_Scope;
    return s_Scope;
}

std::vector<uint8_t> MeshBytes()
{
    std::vector<uint8_t> bytes(kMeshBytes);
    // The cast wraps at 256: byte 40 is 280 - 256 = 24.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7);
    return bytes;
}

void BM_DynamicMeshesThroughThePool(benchmark::State& state)
{
    if (!Scope().ready)
    {
        state.SkipWithError("no OpenGL ES 3.0 context");
        return;
    }
    const std::vector<uint8_t> bytes = MeshBytes();
    BufferManagerGLES30& pool = GetBufferManagerGLES30();
    std::vector<DataBufferGLES30*> meshes(kMeshes);
    for (auto _ : state)
    {
        for (DataBufferGLES30*& mesh : meshes)
        {
            mesh = pool.AcquireBuffer(kMeshBytes, kDataBufferDynamicVertex);
            mesh->Upload(0, kMeshBytes, bytes.data());
            // The buffer is stamped before its release because it belongs to the pool afterwards.
            // The pointer left in meshes is not used again; the next frame overwrites it.
            mesh->SetSubmittedFrame();
            pool.ReleaseBuffer(mesh);
        }
        gGLES.Finish();
        // The frame advances after glFinish, when the GPU has completed all the work submitted in
        // it.
        pool.AdvanceFrame();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kMeshes);
    // Runs after the timed loop, so emptying the pool is not measured and its buffers do not stay
    // around for the next benchmark.
    pool.DropAllBuffers();
}
BENCHMARK(BM_DynamicMeshesThroughThePool)->Unit(benchmark::kMillisecond);

void BM_DynamicMeshesMadeAndDeletedEachFrame(benchmark::State& state)
{
    if (!Scope().ready)
    {
        state.SkipWithError("no OpenGL ES 3.0 context");
        return;
    }
    const std::vector<uint8_t> bytes = MeshBytes();
    std::vector<GLuint> names(kMeshes);
    for (auto _ : state)
    {
        for (GLuint& name : names)
        {
            gGLES.GenBuffers(1, &name);
            gGLES.BindBuffer(GL_ARRAY_BUFFER, name);
            gGLES.BufferData(GL_ARRAY_BUFFER, kMeshBytes, bytes.data(), GL_STREAM_DRAW);
            // Deleting a bound buffer also unbinds it, so each mesh starts with no array buffer,
            // and the driver may hand out the same name again.
            gGLES.DeleteBuffers(1, &name);
        }
        gGLES.Finish();
    }
    gGLES.BindBuffer(GL_ARRAY_BUFFER, 0);
    state.SetItemsProcessed(int64_t(state.iterations()) * kMeshes);
}
BENCHMARK(BM_DynamicMeshesMadeAndDeletedEachFrame)->Unit(benchmark::kMillisecond);

// 24 bytes without padding. The size serves as the skinner's source stride and gives the
// destination its 240,000 bytes.
struct SkinVertex
{
    float position[3];
    float normal[3];
};
struct SkinInfluence
{
    float weights[4];
    int indices[4];
};

// Input for both skinning benchmarks, computed by formula so that each run blends the same
// numbers.
struct SkinData
{
    std::vector<SkinVertex> vertices;
    std::vector<SkinInfluence> influences;
    std::vector<Matrix4x4f> bones;
    SkinData() : vertices(kSkinnedVertices), influences(kSkinnedVertices), bones(kBones)
    {
        for (int i = 0; i < kSkinnedVertices; ++i)
        {
            const float t = float(i) / float(kSkinnedVertices);
            vertices[size_t(i)] = {{t, std::sin(t * 6.0f), std::cos(t * 6.0f)}, {0.0f, 0.6f, 0.8f}};
            SkinInfluence& in = influences[size_t(i)];
            for (int b = 0; b < 4; ++b)
            {
                // The offsets 0, 7, 14 and 21 are all below 32, so the four bones of a vertex are
                // always different: vertex 30 gets 30, 5, 12 and 19. The weights 0.4 + 3 x 0.2 add
                // up to 1.
                in.indices[b] = (i + b * 7) % kBones;
                in.weights[b] = b == 0 ? 0.4f : 0.2f;
            }
        }
        for (int b = 0; b < kBones; ++b)
        {
            Matrix4x4f& m = bones[size_t(b)];
            m.SetIdentity();
            // Each bone turns about z and shifts along x and z. Bone 0 stays the identity; bone 10
            // turns by 0.5 radians and moves by 0.1 in x and -0.2 in z.
            const float angle = 0.05f * float(b);
            m.Get(0, 0) = std::cos(angle), m.Get(0, 1) = -std::sin(angle);
            m.Get(1, 0) = std::sin(angle), m.Get(1, 1) = std::cos(angle);
            m.Get(0, 3) = 0.01f * float(b), m.Get(2, 3) = -0.02f * float(b);
        }
    }
};

const SkinData& Skin()
{
    static const SkinData s_Skin;
    return s_Skin;
}

void BM_SkinningByTransformFeedback(benchmark::State& state)
{
    // ready is tested first because the caps are filled in only when the context exists.
    if (!Scope().ready || !gGraphicsCaps.gles.hasTransformFeedbackSkinning)
    {
        state.SkipWithError("no transform-feedback skinning");
        return;
    }
    const SkinData& skin = Skin();
    {
        // The inner block destroys the skinner and its destination before the skinning programs
        // are destroyed at the end of the function.
        FeedbackVBO destination(kSkinnedVertices * int(sizeof(SkinVertex)));
        TransformFeedbackSkinnerGLES30 skinner;
        skinner.SetVertexCount(kSkinnedVertices);
        skinner.SetChannelMap(1 | 2);
        skinner.SetSourceStride(int(sizeof(SkinVertex)));
        skinner.SetDestVBO(&destination);
        skinner.SetSource(skin.vertices.data(), skin.influences.data(), false);
        for (auto _ : state)
        {
            // The bones are set again for every pass, as an animated mesh would need, while the
            // source vertices are set just once.
            skinner.SetBones(kBones, skin.bones.data());
            skinner.Queue(true);
            gGLES.Finish();
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSkinnedVertices);
    DestroyGpuSkinningProgramsGLES30();
}
BENCHMARK(BM_SkinningByTransformFeedback)->Unit(benchmark::kMicrosecond);

// Needs no GL context, so it runs even where the other benchmarks are skipped.
void BM_SkinningByAPlainLoop(benchmark::State& state)
{
    const SkinData& skin = Skin();
    std::vector<SkinVertex> out(kSkinnedVertices);
    for (auto _ : state)
    {
        for (int i = 0; i < kSkinnedVertices; ++i)
        {
            const SkinVertex& v = skin.vertices[size_t(i)];
            const SkinInfluence& in = skin.influences[size_t(i)];
            // The upper three rows of the blended matrix, stored row by row: row 1, column 3 is
            // m[7]. Column 3 holds the translation, and the constant bottom row is left out.
            float m[12] = {};
            for (int b = 0; b < 4; ++b)
            {
                const Matrix4x4f& bone = skin.bones[size_t(in.indices[b])];
                for (int r = 0; r < 3; ++r)
                    for (int c = 0; c < 4; ++c)
                        m[r * 4 + c] += in.weights[b] * bone.Get(r, c);
            }
            SkinVertex& o = out[size_t(i)];
            for (int r = 0; r < 3; ++r)
            {
                o.position[r] = m[r * 4] * v.position[0] + m[r * 4 + 1] * v.position[1] +
                                m[r * 4 + 2] * v.position[2] + m[r * 4 + 3];
                // Leaves out m[r * 4 + 3], since a translation must not change a direction.
                o.normal[r] = m[r * 4] * v.normal[0] + m[r * 4 + 1] * v.normal[1] + m[r * 4 + 2] * v.normal[2];
            }
            // A weighted sum of different rotations shortens a vector, so the normal has to be
            // scaled back to length 1. The length cannot be zero with this data: all bones turn
            // about z, so the normal's z stays at 0.8.
            const float length = std::sqrt(o.normal[0] * o.normal[0] + o.normal[1] * o.normal[1] +
                                           o.normal[2] * o.normal[2]);
            for (float& n : o.normal)
                n /= length;
        }
        // Makes the results count as used; otherwise the compiler could drop the whole loop.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSkinnedVertices);
}
BENCHMARK(BM_SkinningByAPlainLoop)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
