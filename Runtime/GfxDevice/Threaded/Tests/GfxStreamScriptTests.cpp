// One script of device calls run on the logging device directly, through
// the client without a thread, through the render thread, and through a
// render thread whose ring is only 4 KB (so that items wrap, payloads larger
// than half the ring are streamed and the writer waits for room): every run
// must reach the API device with the same calls in the same order. The
// logging device takes each kind the client may stand in front of: the
// Direct3D ones, desktop OpenGL and OpenGL ES 3.0.

#include <cstring>
#include <numeric>

#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuSkinner.h"
#include "Runtime/GfxDevice/SkinMeshInfo.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/GfxDevice/Threaded/Tests/GfxClientTestSupport.h"

namespace
{
Matrix4x4f Numbered(float first)
{
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m.m_Data[i] = first + float(i);
    return m;
}

// Logs the block's arrays by size and content.
void LogBlocks(LoggingGfxDevice& device)
{
    device.SetMaterialPropertiesHook(
        [&device](const MaterialPropertyBlockView& block)
        {
            device.Log("  block %zu records %08x, %zu values %08x", block.recordCount,
                       LoggingChecksum(block.records, block.recordCount * sizeof(MaterialPropertyBlockRecord)),
                       block.valueCount, LoggingChecksum(block.values, block.valueCount * sizeof(float)));
        });
}

std::vector<uint8_t> Bytes(size_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(seed + i * 7);
    return bytes;
}

// The programs the script binds, kept with their creation outputs (which
// own the parameter sets).
struct ScriptPrograms
{
    CreateGpuProgramOutput vertexOutput, fragmentOutput, brokenOutput;
    GpuProgramVariant vertex, fragment, broken;
};

void RunScript(GfxDevice& d, ScriptPrograms& programs)
{
    const std::vector<uint8_t> small = Bytes(100, 1);
    const std::vector<uint8_t> large = Bytes(3000, 2); // beyond half of a 4 KB ring
    const std::vector<uint8_t> huge = Bytes(9000, 3);  // beyond the whole 4 KB ring

    d.InvalidateState();
    d.SetMaxQueuedFrames(2);
    d.BeginFrame();
    const float color[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    d.Clear(kGfxClearColor | kGfxClearDepth, color, 1.0f, 3);
    d.SetProjectionFlipped(true);

    GfxBlendState blend;
    blend.srcBlend = kBlendSrcAlpha;
    const DeviceBlendState* blendState = d.CreateBlendState(blend);
    EXPECT_EQ(d.CreateBlendState(blend), blendState);
    d.SetBlendState(blendState, 0.5f);
    GfxDepthState depth;
    d.SetDepthState(d.CreateDepthState(depth));
    GfxStencilState stencil;
    d.SetStencilState(d.CreateStencilState(stencil), 9);
    GfxRasterState raster;
    d.SetRasterState(d.CreateRasterState(raster));
    d.SetSRGBWrite(true);
    d.SetWireframe(true);
    d.SetRevertBackfacing(true);

    d.SetWorldMatrix(Numbered(1).m_Data);
    d.SetViewMatrix(Numbered(20).m_Data);
    d.SetProjectionMatrix(Numbered(40));
    d.SetWorldMatrixAndTransformType(Numbered(60).m_Data, 5);
    d.SetScaleVector(2.0f);
    d.SetNormalizationAndFlip(1, true);
    d.SetFFLighting(true, false, 2);
    d.SetMaterial(color, color, color, color, 8.0f);
    d.SetColor(color);
    d.SetViewport(0, 0, 640, 480);
    d.SetScissorRect(1, 2, 3, 4);
    d.DisableScissor();

    d.SetTexture(kShaderFragment, 0, 1, TextureID(12), kTexDim2D, 0.5f);
    d.SetTextureParams(TextureID(12), kTexDim2D, 1, 0, 4, true, 1);
    d.SetTextureTransform(0, kTexDim2D, 2, false, Numbered(3).m_Data);
    d.SetTextureName(TextureID(12), "albedo");
    d.SetTextureName(TextureID(13), "");
    d.UploadTexture2D(TextureID(12), kTexDim2D, small.data(), int(small.size()), 4, 4, 5, 1, 0, 0, 0, 0);
    d.UploadTexture2D(TextureID(13), kTexDim2D, large.data(), int(large.size()), 16, 16, 5, 1, 0, 0, 0, 0);
    d.UploadTextureSubData2D(TextureID(13), huge.data(), int(huge.size()), 0, 1, 1, 8, 8, 5, 0);
    d.UploadTextureCube(TextureID(14), small.data(), int(small.size()), 16, 2, 5, 1, 0, 0);
    d.UploadTexture3D(TextureID(15), small.data(), int(small.size()), 2, 2, 2, 5, 1, 0);
    d.DeleteTexture(TextureID(15));

    GfxVertexLight light;
    light.color = Vector4f(1, 0.5f, 0.25f, 1);
    d.SetLight(0, light);
    d.DisableLights(1);
    d.SetAmbient(color);
    GfxFogParams fog;
    fog.mode = FogMode::kFogLinear;
    fog.start = 1;
    fog.end = 10;
    d.EnableFog(fog);
    d.DisableFog();

    // Per-draw overrides: a small block and one larger than the 4 KB ring.
    MaterialPropertyBlock block;
    block.AddFloat(ShaderPropertyName("_Cutoff"), 0.5f);
    block.AddVector(ShaderPropertyName("_Tint"), Vector4f(4, 3, 2, 1));
    block.AddTexture(ShaderPropertyName("_MainTex"), TextureID(12), kTexDim2D);
    d.SetMaterialProperties(block);
    std::vector<float> bones(16 * 80);
    std::iota(bones.begin(), bones.end(), 0.0f);
    block.AddProperty(ShaderPropertyName("_Bones"), bones.data(), 4, 4, 80);
    d.SetMaterialProperties(block);
    d.SetMaterialProperties(MaterialPropertyBlock());

    // Programs, bound with fog off so that every kind packs the same variant;
    // each kind makes the programs of its own family.
    const GfxDeviceRenderer kind = d.GetRenderer();
    const char* vertexPrefix = "vs_2_0";
    const char* fragmentPrefix = "ps_2_0";
    if (kind == kGfxRendererD3D11)
        vertexPrefix = "vs_4_0_level_9", fragmentPrefix = "ps_4_0_level_9";
    else if (kind == kGfxRendererOpenGL)
        vertexPrefix = "!!ARBvp1.0", fragmentPrefix = "!!ARBfp1.0";
    else if (kind == kGfxRendererOpenGLES30)
        vertexPrefix = fragmentPrefix = "!!GLES3";
    const std::string vertexText = std::string(vertexPrefix) + "\nvector 0 _Tint 4\nmatrix 4 _Bones 6 4";
    const std::string fragmentText = std::string(fragmentPrefix) + "\nfloat 0 _Cutoff\ntexture 0 _MainTex 2";
    programs.vertex.m_Program = d.CreateGpuProgram(vertexText.c_str(), programs.vertexOutput);
    programs.vertex.m_Params[0] = programs.vertexOutput.GetParams();
    programs.fragment.m_Program = d.CreateGpuProgram(fragmentText.c_str(), programs.fragmentOutput);
    programs.fragment.m_Params[0] = programs.fragmentOutput.GetParams();
    GetGlobalProperties().SetVector(ShaderPropertyName("_Tint"), Vector4f(1, 2, 3, 4));
    GetGlobalProperties().SetFloat(ShaderPropertyName("_Cutoff"), 0.75f);
    // A slot whose program failed to be made: no program, no values.
    programs.broken.m_Program = d.CreateGpuProgram("gs_9_9\nfloat 0 _Cutoff", programs.brokenOutput);
    programs.broken.m_Params[0] = programs.brokenOutput.GetParams();
    GpuProgramVariant* slots[kShaderTypeCount] = {nullptr, &programs.vertex, &programs.fragment, &programs.broken};
    GraphicsHelper::SetShaders(d, slots, nullptr);

    // A vertex buffer: upload, draw, map, unmap.
    VBO* vbo = d.CreateVBO();
    vbo->SetVertexStreamMode(0, kStreamModeDynamic);
    vbo->SetIndicesDynamic(true);
    std::vector<float> positions(3 * 8);
    std::iota(positions.begin(), positions.end(), 0.0f);
    VertexBufferData vertices;
    vertices.channels[kShaderChannelVertex].dimension = 3;
    vertices.streams[0].channelMask = kShaderChannelsVertex;
    vertices.streams[0].stride = 12;
    vertices.buffer = reinterpret_cast<uint8_t*>(positions.data());
    vertices.bufferSize = int(positions.size() * sizeof(float));
    vertices.vertexCount = 8;
    vbo->UpdateVertexData(vertices);
    std::vector<uint16_t> indices = {0, 1, 2, 2, 3, 0, 4, 5, 6, 7};
    IndexBufferData indexData;
    indexData.indices = indices.data();
    indexData.count = int(indices.size());
    vbo->UpdateIndexData(indexData);
    VertexChannelBindings channels;
    channels.Bind(kShaderChannelVertex, 0);
    vbo->DrawVBO(channels, 0, 6, kPrimitiveTriangles, 0, 4);
    vbo->DrawCustomIndexed(channels, indices.data(), 3, kPrimitiveTriangles, 0, 3, 3);
    VertexStreamData mapped;
    if (vbo->MapVertexStream(mapped, 0))
    {
        for (int i = 0; i < mapped.vertexCount * 3; ++i)
            reinterpret_cast<float*>(mapped.buffer)[i] += 100.0f;
        vbo->UnmapVertexStream(0);
    }
    vbo->Recreate();

    // A skin job into the buffer (the do-nothing kernel) and a GPU skinner.
    d.StartSkinJobs(1);
    SkinMeshInfo skin;
    skin.vertexCount = 8;
    skin.outStride = 12;
    d.QueueSkinJob(skin, vbo);
    d.FinishSkinJobs();
    // The client makes skinners on the API device at once, ahead of the
    // queued commands: the log is in order only once they have run.
    d.WaitForGpu();
    if (GpuSkinner* skinner = d.CreateGpuSkinner()) // Direct3D 11 only
    {
        skinner->SetDestVBO(vbo);
        const Matrix4x4f poses[2] = {Numbered(80), Numbered(90)};
        d.SetGpuSkinnerBones(skinner, 2, poses);
        d.SetGpuSkinnerSource(skinner, positions.data(), positions.data(), true);
        d.RunGpuSkinner(skinner, true);
        d.DeleteGpuSkinner(skinner);
    }

    // A fence, and the context lent to the main thread around a clear.
    d.WaitOnCPUFence(d.InsertCPUFence());
    d.AcquireContextOwnership();
    d.Clear(kGfxClearDepth, color, 0.5f, 1);
    d.ReleaseContextOwnership();

    // The dynamic buffer.
    DynamicVBO& dynamic = d.GetDynamicVBO();
    void* chunkVertices = nullptr;
    void* chunkIndices = nullptr;
    if (dynamic.GetChunk(kShaderChannelsVertex, 4, 6, DynamicVBO::kDrawIndexedTriangles, &chunkVertices, &chunkIndices))
    {
        std::memcpy(chunkVertices, positions.data(), 4 * 12);
        std::memcpy(chunkIndices, indices.data(), 6 * 2);
        dynamic.ReleaseChunk(4, 6);
        dynamic.DrawChunk(channels);
    }

    // Both batch forms.
    d.BeginIndexBatch(channels, kPrimitiveTriangleStripDeprecated);
    d.AddIndexBatchMesh(0, 4, indexData, 0, 4);
    d.AddIndexBatchMesh(4, 3, indexData, 4, 3);
    d.DrawIndexBatch(vbo, Numbered(5), 0, 0);
    d.BeginVertexBatch(channels, kShaderChannelsVertex, 16, 16, kPrimitiveTriangles);
    d.AddVertexBatchMesh(Numbered(7), vertices, 0, 8, indexData, 0, 6);
    d.DrawVertexBatch(0);
    d.AddBatchStats(1, 2, 3);

    // Surfaces and targets.
    RenderSurfaceHandle colorSurface = d.CreateColorSurface(TextureID(20), 256, 256, 1, 0, kTexDim2D, 0, 0);
    RenderSurfaceHandle depthSurface = d.CreateDepthSurface(TextureID(21), 256, 256, 1, kTexDim2D, 2, 0);
    d.SetRenderTargets(1, &colorSurface, depthSurface, 0, 0);
    d.Clear(kGfxClearColor, color, 1.0f, 0);
    d.DiscardContents(colorSurface);
    d.ResolveMSAASurface(colorSurface, colorSurface);
    d.ResolveDepthToTexture(colorSurface, depthSurface);
    d.SetSurfaceFlags(colorSurface, 1, 3);
    d.GrabIntoRenderTexture(colorSurface, depthSurface, 0, 0, 8, 8);
    RenderSurfaceHandle screen = d.GetScreenColorSurface();
    d.SetRenderTarget(1, &screen, d.GetScreenDepthSurface(), 0, 0, 4);
    d.DestroySurface(colorSurface);
    d.DestroySurface(depthSurface);

    // Immediate mode, compute, read-back.
    d.ImmediateBegin(kPrimitiveTriangles);
    d.ImmediateNormal(0, 0, 1);
    d.ImmediateColor(1, 0, 0, 1);
    d.ImmediateTexCoordAll(0.5f, 0.5f, 0);
    d.ImmediateTexCoord(1, 0.25f, 0.75f, 0);
    d.ImmediateVertex(1, 2, 3);
    d.ImmediateEnd();
    ComputeShaderHandle* shader = d.CreateComputeShader(small.data(), small.size());
    d.CreateComputeBuffer(3, 16, 4, 0);
    d.SetComputeBufferData(3, large.data(), large.size());
    d.DispatchComputeShader(shader, 1, 2, 3);
    d.DrawProcedural(kPrimitiveTriangles, 3, 2);
    d.DestroyComputeShader(shader);
    d.DestroyComputeBuffer(3);
    uint8_t pixels[4 * 4] = {};
    EXPECT_TRUE(d.CaptureScreenshot(1, 1, 2, 2, pixels));
    EXPECT_EQ(pixels[4 + 0], 2); // the second pixel of the first row: x + 1
    d.IssuePluginEvent(7);

    d.ForgetGpuProgram(programs.vertex.m_Program);
    d.ForgetGpuProgram(programs.fragment.m_Program);
    programs.vertex.m_Program = programs.fragment.m_Program = nullptr;
    d.DeleteVBO(vbo);
    d.EndFrame();
    d.Present();
    d.BeginFrame();
    d.EndFrame();
    d.Present();
    d.WaitForGpu();
}

std::vector<std::string> DirectLog(GfxDeviceRenderer kind)
{
    LoggingGfxDevice device(kind);
    LogBlocks(device);
    ScriptPrograms programs;
    RunScript(device, programs);
    return device.GetLog();
}
} // namespace

TEST_F(GfxClientTest, EveryPathReachesTheDeviceWithTheSameCalls)
{
    struct Case
    {
        const char* name;
        bool threaded;
        unsigned ring;
    };
    const Case cases[] = {{"client without a thread", false, unsigned(kGfxMainStreamSize)},
                          {"render thread", true, unsigned(kGfxMainStreamSize)},
                          {"render thread, 4 KB ring", true, 4096}};
    // Direct3D 9 and 11, and the two kinds the player also puts behind the
    // render thread: desktop OpenGL and OpenGL ES 3.0.
    for (GfxDeviceRenderer kind : {kGfxRendererD3D9, kGfxRendererD3D11, kGfxRendererOpenGL, kGfxRendererOpenGLES30})
    {
        const std::vector<std::string> direct = DirectLog(kind);
        ASSERT_GT(direct.size(), 80u);
        // Each kind made the script's two programs of its family (and not
        // the one of no family).
        int made = 0;
        for (const std::string& line : direct)
            made += line.rfind("CreateGpuProgram", 0) == 0 && line.find("' -> 0") == std::string::npos;
        EXPECT_EQ(made, 2) << "kind " << kind;
        for (const Case& c : cases)
        {
            GfxDeviceClient& device = MakeClient(kind, c.threaded, c.ring);
            Real().ClearLog();
            LogBlocks(Real());
            ScriptPrograms programs;
            RunScript(device, programs);
            const std::vector<std::string> log = Real().GetLog();
            EXPECT_EQ(log.size(), direct.size()) << c.name << ", kind " << kind;
            for (size_t i = 0; i < std::min(log.size(), direct.size()); ++i)
                if (log[i] != direct[i])
                {
                    ADD_FAILURE() << c.name << ", kind " << kind << ": line " << i << "\n  direct: " << direct[i]
                                  << "\n  client: " << log[i];
                    break;
                }
            DestroyClient();
        }
    }
}
