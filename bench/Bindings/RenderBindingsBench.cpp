// The rendering bindings against their floors, over the player started by
// the binding tests' host on the desktop OpenGL device (llvmpipe):
// - a mesh's 10,000 vertices read (a new Vector3[]) and written through the
//   bindings against Marshal.Copy of the same 120,000 bytes in the same run
//   (goal: within 2x); items are vertices;
// - a camera's frame of 1,000 meshes drawn with Graphics.DrawMeshNow in
//   OnPostRender against the same frame of 1,000 mesh renderers drawing the
//   same mesh and material; items are draws.
// Each iteration runs a loop of 100 (vertices) or 1 (frames) inside one
// managed call, so the host's call overhead is spread out.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "artifacts/StandalonePlayerGenerated/Tests/BindingTestHost.h"

namespace
{
constexpr int kVertexLoop = 100;
constexpr int kVertices = 10000;
constexpr int kDraws = 1000;

void RunLoop(benchmark::State& state, const char* className, const char* loop, int times, int itemsPerTime)
{
    if (!BindingTestHost::IsStarted())
    {
        state.SkipWithError(BindingTestHost::StartError().c_str());
        return;
    }
    for (auto _ : state)
    {
        const BindingTestHost::CallResult result = BindingTestHost::CallStatic(className, loop, {times});
        if (result.Threw())
        {
            state.SkipWithError((result.exceptionType + " " + result.exceptionMessage).c_str());
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(times) * itemsPerTime);
}

void BM_MeshVerticesRead(benchmark::State& state) { RunLoop(state, "RenderBench.Vertices", "Read", kVertexLoop, kVertices); }
void BM_MarshalCopyRead(benchmark::State& state)
{
    RunLoop(state, "RenderBench.Vertices", "MarshalRead", kVertexLoop, kVertices);
}
void BM_MeshVerticesWrite(benchmark::State& state) { RunLoop(state, "RenderBench.Vertices", "Write", kVertexLoop, kVertices); }
void BM_MarshalCopyWrite(benchmark::State& state)
{
    RunLoop(state, "RenderBench.Vertices", "MarshalWrite", kVertexLoop, kVertices);
}
void BM_DrawMeshNowFrame(benchmark::State& state) { RunLoop(state, "RenderBench.Draws", "RenderNow", 1, kDraws); }
void BM_MeshRenderersFrame(benchmark::State& state) { RunLoop(state, "RenderBench.Draws", "RenderRenderers", 1, kDraws); }
BENCHMARK(BM_MeshVerticesRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MarshalCopyRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MeshVerticesWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MarshalCopyWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawMeshNowFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MeshRenderersFrame)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const std::string error = BindingTestHost::Start();
    if (!error.empty())
        std::fprintf(stderr, "the player did not start: %s\n", error.c_str());
    else if (BindingTestHost::CallStatic("RenderBench.Vertices", "Prepare").Int() != kVertices ||
             BindingTestHost::CallStatic("RenderBench.Draws", "Prepare").Int() != kDraws)
        std::fprintf(stderr, "the scenes were not made\n");
    benchmark::RunSpecifiedBenchmarks();
    BindingTestHost::Stop();
    benchmark::Shutdown();
    return 0;
}
