// A GUI repaint of 200 styled buttons with labels on Mesa's llvmpipe (the
// desktop OpenGL device in a 256 x 256 window context), as the frame routine
// sends it: the dispatcher's layout pass and repaint of one OnGUI that runs
// DoButton 200 times (control ids, the style state, the nine-sliced
// background through DrawGUITexture with the clip-aware blend material, the
// label through the text-mesh cache and the text material), against the
// same backgrounds and text meshes drawn straight through the device by a
// loop, in the same order with the same passes (a background's grid, then
// its label's cached mesh, for each button), so that the driver's cost of
// switching between the two is on both sides. Both end with glFinish, so the rasteriser's
// work is counted on both sides; the ratio is the GUI's cost over the draws.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/OpenGL/GLEntryPoints.h"
#include "Runtime/GfxDevice/OpenGL/GLGraphicsContext.h"
#include "Runtime/GfxDevice/OpenGL/GfxDeviceGL.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/IMGUI/GUIEventDispatcher.h"
#include "Runtime/IMGUI/GUIResources.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUITexture.h"
#include "Runtime/IMGUI/IMGUIClasses.h"
#include "Runtime/IMGUI/Tests/IMGUIClassStartup.h"
#include "Runtime/IMGUI/Tests/GL/BuiltinGUIResources.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/VertexFormatConversion.h"
#include "Runtime/Platform/Windows/WinUtils.h"
#include "PlatformLayers/Windows/HeadlessInjection.h"
#include "PlatformLayers/Windows/WGL.h"
#include "PlatformLayers/Windows/WinApi.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderClasses.h"
#include "Runtime/Shaders/ShaderPropertyName.h"
#include "Runtime/Shaders/SheetPropertyAccess.h"
#include "Runtime/Text/TextClasses.h"
#include "Runtime/Text/TextMeshGenerator.h"

namespace
{
const int kSize = 256;
const int kButtons = 200, kColumns = 10;

struct WindowScreen : ScreenManager
{
    WindowScreen()
    {
        m_Width = kSize;
        m_Height = kSize;
    }
};

// The one behaviour: 200 buttons in a grid.
class ButtonsBehaviour : public GUIBehaviourInterface
{
public:
    bool GetUseGUILayout(BehaviourListNode&) override { return true; }
    GUIControlIDList* GetControlIDList(BehaviourListNode&) override { return &m_IDs; }
    bool DoGUI(BehaviourListNode&, int, int) override
    {
        ImmediateGUIState& state = GetImmediateGUIState();
        return RunOnGUI(state, m_IDs,
                        [&]
                        {
                            for (int i = 0; i < kButtons; ++i)
                                DoButton(state, rects[size_t(i)], contents[size_t(i)], style);
                        });
    }
    GUIStyle style;
    std::vector<Rectf> rects;
    std::vector<GUIContent> contents;
    BehaviourListNode node;

private:
    GUIControlIDList m_IDs;
};

struct GUIScene
{
    bool ok = false;
    BuiltinGUIResources builtin;
    ButtonsBehaviour buttons;
    Texture2D* background = nullptr;
    std::vector<TextMeshGenerator*> generators;

    GUIScene()
    {
        ResetEngineStateForTests();
        InitializeMemory();
        RegisterWindowClass(L"GUIBenchWindow", DefWindowProcW, CS_OWNDC);
        GfxDevice* device = CreateGfxDeviceGL();
        if (!device)
            return;
        SetGfxDevice(device);
        HWND window = CreateWindowExW(0, L"GUIBenchWindow", L"", WS_POPUP, 0, 0, kSize, kSize, nullptr, nullptr,
                                      nullptr, nullptr);
        int samples = 0;
        MakeGraphicsContextCurrent(CreateContextForWindow(window, kSize, kSize, 0, &samples), false, 0);
        device->SetViewport(0, 0, kSize, kSize);
        InstallSheetPropertyAccess();
        imguitest::RunIMGUIClassStartup();
        CreateGUIState();
        SetBuiltinResourcesInterface(&builtin);
        SetScreenManagerFactory([]() -> ScreenManager* { return new WindowScreen(); });
        CreateScreenManager();

        background = NewTexture2D(AwakeFromLoadMode::kInstantiateOrCreate, kMemTexture);
        background->InitTexture(32, 32, kTexFormatRGBA32, 0, 1);
        uint8_t* texels = background->GetRawImageData();
        for (int i = 0; i < 32 * 32; ++i)
        {
            texels[i * 4 + 0] = uint8_t(i);
            texels[i * 4 + 1] = 128;
            texels[i * 4 + 2] = uint8_t(255 - i);
            texels[i * 4 + 3] = 255;
        }
        background->Apply(false, false);

        GUIStyle& style = buttons.style;
        style.m_Normal.m_Background.instanceID = background->GetInstanceID();
        style.m_Normal.m_TextColor = ColorRGBA(1, 1, 1, 1);
        style.m_Border = RectOffset{8, 8, 8, 8};
        style.m_Padding = RectOffset{2, 2, 1, 1};
        style.m_Alignment = 4;
        style.m_FontSize = 8;
        for (int i = 0; i < kButtons; ++i)
        {
            buttons.rects.push_back(Rectf(float(i % kColumns) * 25 + 3, float(i / kColumns) * 12 + 4, 24, 11));
            GUIContent content;
            content.m_Text = UTF16String("B" + std::to_string(i));
            buttons.contents.push_back(content);
        }
        SetGUIBehaviourInterface(&buttons);
        GetGUIEventDispatcher().AddBehaviour(buttons.node);
        ok = true;
    }
    ~GUIScene()
    {
        SetGUIBehaviourInterface(nullptr);
        ResetOpenGLContextsForTests();
        ResetWindowsLayerForTests();
    }

    void Clear()
    {
        const float grey[4] = {0.2f, 0.3f, 0.4f, 1};
        GetGfxDevice().Clear(kGfxClearAll, grey, 1.0f, 0);
    }

    // The same backgrounds and cached text meshes, straight to the device,
    // under the projection a repaint's clip stack sets.
    void DrawStraight()
    {
        ImmediateGUIState& state = GetImmediateGUIState();
        Event event;
        event.type = kGUIRepaint;
        state.SetEvent(event);
        state.m_Clip.BeginOnEvent(state.GetCurrentEvent());
        SetGUIClipRect(state.m_Clip.GetVisibleRect());
        GfxDevice& device = GetGfxDevice();
        DynamicVBO& vbo = device.GetDynamicVBO();

        Material& blend = *GetGUIBlendMaterial();
        Material& text = *GetGUITextMaterial();
        const ShaderPropertyName mainTex("_MainTex");
        const GUIStyle& style = buttons.style;
        Font* font = GetGUIStyleFont(style);
        // The text meshes looked up once: the floor draws them, it does not
        // find them.
        if (generators.empty())
            for (size_t i = 0; i < buttons.rects.size(); ++i)
                generators.push_back(GetGUIStyleTextGenerator(style, buttons.rects[i], buttons.contents[i],
                                                              ColorRGBA32(255, 255, 255, 255)));
        DeviceMatrices saved;
        SaveDeviceMatrices(saved);
        for (size_t i = 0; i < buttons.rects.size(); ++i)
        {
            // The background: its grid through the blend material's pass.
            blend.SetTexture(mainTex, background);
            const VertexChannelBindings* channels = blend.SetPass(0);
            GUITextureVertex vertices[16];
            uint16_t indices[54];
            BuildGUITextureGrid(buttons.rects[i], Rectf(0, 0, 1, 1), 8, 8, 8, 8, Vector2f(32, 32), 0xffffffffu, true,
                                vertices, indices);
            void* v = nullptr;
            void* ix = nullptr;
            if (channels && vbo.GetChunk(kVertexBit | kColorBit | kTexCoord0Bit, 16, 54,
                                         DynamicVBO::kDrawIndexedTriangles, &v, &ix))
            {
                std::memcpy(v, vertices, sizeof(vertices));
                std::memcpy(ix, indices, sizeof(indices));
                vbo.ReleaseChunk(16, 54);
                vbo.DrawChunk(*channels);
            }
            // The label: its cached mesh through the text material's pass.
            TextMeshGenerator* generator = generators[i];
            text.SetTexture(mainTex, font->GetTexture().Resolve());
            const VertexChannelBindings* textChannels = text.SetPass(0);
            if (!generator || !textChannels)
                continue;
            const Vector2f offset = generator->GetTextOffset(RemoveRectOffset(style.m_Padding, buttons.rects[i]));
            Matrix4x4f view;
            view.SetTranslate(Vector3f(offset.x, offset.y, 0));
            device.SetViewMatrix(view.GetPtr());
            generator->RenderRaw(*textChannels);
            device.SetViewMatrix(Matrix4x4f::identity.GetPtr());
        }
        RestoreDeviceMatrices(saved);
        state.m_Clip.EndOnEvent(state.GetCurrentEvent());
    }
};

GUIScene& Scene()
{
    static GUIScene* s_Scene = new GUIScene();
    return *s_Scene;
}

// Times frames that clear the window, draw with `draw` and wait for the
// device to finish.
template <class Draw>
void TimeFrames(benchmark::State& state, Draw draw)
{
    GUIScene& scene = Scene();
    if (!scene.ok)
    {
        state.SkipWithError("no OpenGL device");
        return;
    }
    for (auto _ : state)
    {
        scene.Clear();
        draw(scene);
        gGL.Finish();
    }
}

void BM_GUIRepaintOf200Buttons(benchmark::State& state)
{
    TimeFrames(state, [](GUIScene&) { GetGUIEventDispatcher().Repaint(); });
}
BENCHMARK(BM_GUIRepaintOf200Buttons)->Unit(benchmark::kMicrosecond);

void BM_SameDrawsStraightToTheDevice(benchmark::State& state)
{
    TimeFrames(state, [](GUIScene& scene) { scene.DrawStraight(); });
}
BENCHMARK(BM_SameDrawsStraightToTheDevice)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
