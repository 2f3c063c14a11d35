// The GUI bindings against the native operations they call, in the same
// binary, over the player started by the binding tests' host (null device):
// - GUI.Button from C# against GUI's native DoButton with the same state,
//   content, style and event (goal: within 3x); items are calls. Two events:
//   a mouse move outside the button (the control takes its id and looks at
//   the event, so the binding's own cost shows whole) and a repaint (the
//   button draws its background and text, on the null device);
// - TextMesh.text set to a changed text from C# against the component's own
//   setter (each set lays the text out again; goal: within 2x); items are
//   sets.
// Each iteration runs a loop of 1,000 (buttons) or 100 (texts) inside one
// managed call, so the host's call overhead is spread out.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "Runtime/Core/Objects/BaseObject.h"
#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Mono/Serialization/ScriptValueWrappers.h"
#include "Runtime/Text/TextMesh.h"
#include "artifacts/StandalonePlayerGenerated/Tests/BindingTestHost.h"

namespace
{
constexpr int kButtonLoop = 1000;
constexpr int kTextLoop = 100;

const GUIStyle* s_Style = nullptr;
TextMesh* s_Mesh = nullptr;

void RunLoop(benchmark::State& state, const char* className, const char* loop, int times)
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
    state.SetItemsProcessed(state.iterations() * int64_t(times));
}

constexpr int kMouseMove = 2, kRepaint = 7;

void SetEventType(int type)
{
    BindingTestHost::CallStatic("GUIBench.Buttons", "SetEventType", {type});
}

void BM_ManagedGUIButton(benchmark::State& state)
{
    SetEventType(int(state.range(0)));
    RunLoop(state, "GUIBench.Buttons", "Press", kButtonLoop);
}

void BM_NativeDoButton(benchmark::State& state)
{
    SetEventType(int(state.range(0)));
    if (!s_Style)
    {
        state.SkipWithError("no style");
        return;
    }
    GUIContent content;
    content.m_Text = UTF16String("Press");
    const Rectf rect(10, 10, 100, 30);
    ImmediateGUIState& gui = GetImmediateGUIState();
    int clicks = 0;
    for (auto _ : state)
        for (int i = 0; i < kButtonLoop; ++i)
            clicks += DoButton(gui, rect, content, *s_Style) ? 1 : 0;
    benchmark::DoNotOptimize(clicks);
    state.SetItemsProcessed(state.iterations() * int64_t(kButtonLoop));
}

void BM_ManagedTextMeshText(benchmark::State& state) { RunLoop(state, "GUIBench.Texts", "Set", kTextLoop); }

void BM_NativeTextMeshSetText(benchmark::State& state)
{
    if (!s_Mesh)
    {
        state.SkipWithError("no text mesh");
        return;
    }
    const std::string texts[2] = {"Score 12345", "Score 12346"};
    for (auto _ : state)
        for (int i = 0; i < kTextLoop; ++i)
            s_Mesh->SetText(texts[i & 1]);
    state.SetItemsProcessed(state.iterations() * int64_t(kTextLoop));
}

BENCHMARK(BM_ManagedGUIButton)->Arg(kMouseMove)->Arg(kRepaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NativeDoButton)->Arg(kMouseMove)->Arg(kRepaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ManagedTextMeshText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NativeTextMeshSetText)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const std::string error = BindingTestHost::Start();
    if (!error.empty())
        std::fprintf(stderr, "the player did not start: %s\n", error.c_str());
    else
    {
        BindingTestHost::CallStatic("GUIBench.Buttons", "Prepare");
        MonoObject* style = BindingTestHost::CallStatic("GUIBench.Buttons", "Style").object;
        s_Style = GetScriptValue<GUIStyle>(style);
        Object* mesh = Object::FindByInstanceID(BindingTestHost::CallStatic("GUIBench.Texts", "Prepare").Int());
        s_Mesh = mesh && mesh->IsDerivedFrom(int(ClassID::TextMesh)) ? static_cast<TextMesh*>(mesh) : nullptr;
    }
    benchmark::RunSpecifiedBenchmarks();
    BindingTestHost::Stop();
    benchmark::Shutdown();
    return 0;
}
