// The floor of the demo scene's frame rate (Tools/bench-player.sh plays the
// scene itself in the player, unpaced, in the same run): a minimal OpenGL
// program of its own drawing what the player draws for that scene at
// 640 x 480 on Mesa's llvmpipe, and nothing more. The same triangles (the
// data-folder writer's sphere), the same GLSL text (the base pass of
// Tools/Demo/Shaders/Lit.shader, read from the file), the same uniform
// values (the scene's below, as the player's forward base pass sets them:
// the ambient colour in the spherical-harmonics constants, the sun towards
// the light and its colour times intensity, the material's colour), cleared
// to the camera's background, one buffer swap of an EGL pbuffer per frame as
// the player's headless device presents. GL is reached through
// eglGetProcAddress; no engine code is used but the writer's sphere and the
// maths types. Besides
// its time, it reports the process's processor time per frame (every
// thread's), which bench-player.sh sets against the player's: the player's
// frame routine caps an unpaced game at 1000 frames a second, the floor has
// no cap. Its empty frame (the buffer swap alone) gives the part of a frame
// that is not render work, as the player's empty scene gives the player's.
//
// The scene (bench-player.sh describes the same): a camera at (0, 1, -5)
// looking along +z with the Camera's defaults (60 degrees, near 0.3, far
// 1000), the sphere of diameter 1 at (0, 1, 0), the sun turned (30, -20, 0)
// with intensity 0.7, ambient (0.2, 0.2, 0.25), colour (1, 0.8, 0.3).

#include <sys/resource.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Tools/DataFolderWriter/WrittenMeshes.h"

namespace
{
const int kWidth = 640, kHeight = 480;

template <class F> F Load(F& f, const char* name)
{
    f = reinterpret_cast<F>(eglGetProcAddress(name));
    return f;
}

// The OpenGL 1.1 functions have no pointer types of their own: theirs are
// taken from the declarations (never called directly, nothing is linked).
struct GL
{
    decltype(&::glClearColor) ClearColor;
    decltype(&::glClear) Clear;
    decltype(&::glEnable) Enable;
    decltype(&::glViewport) Viewport;
    decltype(&::glMatrixMode) MatrixMode;
    decltype(&::glLoadMatrixf) LoadMatrixf;
    decltype(&::glEnableClientState) EnableClientState;
    decltype(&::glVertexPointer) VertexPointer;
    decltype(&::glNormalPointer) NormalPointer;
    decltype(&::glDrawElements) DrawElements;
    decltype(&::glReadPixels) ReadPixels;
    decltype(&::glFinish) Finish;
    decltype(&::glCullFace) CullFace;
    decltype(&::glFrontFace) FrontFace;
    decltype(&::glDepthFunc) DepthFunc;
    PFNGLGENBUFFERSPROC GenBuffers;
    PFNGLBINDBUFFERPROC BindBuffer;
    PFNGLBUFFERDATAPROC BufferData;
    PFNGLCREATESHADERPROC CreateShader;
    PFNGLSHADERSOURCEPROC ShaderSource;
    PFNGLCOMPILESHADERPROC CompileShader;
    PFNGLGETSHADERIVPROC GetShaderiv;
    PFNGLCREATEPROGRAMPROC CreateProgram;
    PFNGLATTACHSHADERPROC AttachShader;
    PFNGLLINKPROGRAMPROC LinkProgram;
    PFNGLGETPROGRAMIVPROC GetProgramiv;
    PFNGLUSEPROGRAMPROC UseProgram;
    PFNGLGETUNIFORMLOCATIONPROC GetUniformLocation;
    PFNGLUNIFORM4FPROC Uniform4f;
    PFNGLUNIFORMMATRIX4FVPROC UniformMatrix4fv;

    bool LoadAll()
    {
        return Load(ClearColor, "glClearColor") && Load(Clear, "glClear") && Load(Enable, "glEnable") &&
               Load(Viewport, "glViewport") && Load(MatrixMode, "glMatrixMode") && Load(LoadMatrixf, "glLoadMatrixf") &&
               Load(EnableClientState, "glEnableClientState") && Load(VertexPointer, "glVertexPointer") &&
               Load(NormalPointer, "glNormalPointer") && Load(DrawElements, "glDrawElements") &&
               Load(ReadPixels, "glReadPixels") && Load(Finish, "glFinish") && Load(CullFace, "glCullFace") &&
               Load(FrontFace, "glFrontFace") && Load(DepthFunc, "glDepthFunc") && Load(GenBuffers, "glGenBuffers") &&
               Load(BindBuffer, "glBindBuffer") && Load(BufferData, "glBufferData") &&
               Load(CreateShader, "glCreateShader") && Load(ShaderSource, "glShaderSource") &&
               Load(CompileShader, "glCompileShader") && Load(GetShaderiv, "glGetShaderiv") &&
               Load(CreateProgram, "glCreateProgram") && Load(AttachShader, "glAttachShader") &&
               Load(LinkProgram, "glLinkProgram") && Load(GetProgramiv, "glGetProgramiv") &&
               Load(UseProgram, "glUseProgram") && Load(GetUniformLocation, "glGetUniformLocation") &&
               Load(Uniform4f, "glUniform4f") && Load(UniformMatrix4fv, "glUniformMatrix4fv");
    }
};

// The base pass's program text: the first "!!GLSL" sub-program of the
// shader file (up to the quote that closes it).
std::string BaseProgram()
{
    std::ifstream in(KAVIO_DEMO_LIT_SHADER);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string shader = text.str();
    const size_t start = shader.find("\"!!GLSL\n");
    if (start == std::string::npos)
        return std::string();
    const size_t end = shader.find('"', start + 1);
    return end == std::string::npos ? std::string() : shader.substr(start + 8, end - start - 8);
}

struct Floor
{
    bool ok = false;
    std::string problem;
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLSurface surface = EGL_NO_SURFACE;
    GL gl {};
    GLsizei indexCount = 0;
    const float background[3] = {49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f};

    Floor()
    {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        display = getPlatformDisplay ? getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr)
                                     : EGL_NO_DISPLAY;
        if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr) || !eglBindAPI(EGL_OPENGL_API))
        {
            problem = "no EGL display";
            return;
        }
        const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_RED_SIZE,
                                 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_DEPTH_SIZE, 24, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        if (!eglChooseConfig(display, wanted, &config, 1, &count) || count < 1)
        {
            problem = "no EGL configuration";
            return;
        }
        const EGLint size[] = {EGL_WIDTH, kWidth, EGL_HEIGHT, kHeight, EGL_NONE};
        surface = eglCreatePbufferSurface(display, config, size);
        EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
        if (surface == EGL_NO_SURFACE || context == EGL_NO_CONTEXT || !eglMakeCurrent(display, surface, surface, context) ||
            !gl.LoadAll())
        {
            problem = "no OpenGL context";
            return;
        }
        const std::string program = BaseProgram();
        if (program.empty() || !MakeProgram(program))
            return;
        MakeSphere();
        gl.Viewport(0, 0, kWidth, kHeight);
        gl.Enable(GL_DEPTH_TEST);
        gl.DepthFunc(GL_LEQUAL);
        gl.Enable(GL_CULL_FACE);
        gl.CullFace(GL_BACK);
        gl.ClearColor(background[0], background[1], background[2], 1.0f);
        // The sphere must be where the player shows it: its centre pixel
        // is not the background.
        DrawFrame();
        unsigned char centre[4] = {};
        gl.ReadPixels(kWidth / 2, kHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, centre);
        if (std::abs(int(centre[2]) - 121) < 10)
        {
            problem = "the sphere is not drawn";
            return;
        }
        ok = true;
    }

    bool MakeProgram(const std::string& text)
    {
        GLuint program = gl.CreateProgram();
        for (GLenum stage : {GLenum(GL_VERTEX_SHADER), GLenum(GL_FRAGMENT_SHADER)})
        {
            const std::string source = std::string(stage == GL_VERTEX_SHADER ? "#define VERTEX\n" : "#define FRAGMENT\n") + text;
            const char* sources[] = {source.c_str()};
            GLuint shader = gl.CreateShader(stage);
            gl.ShaderSource(shader, 1, sources, nullptr);
            gl.CompileShader(shader);
            GLint compiled = 0;
            gl.GetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
            if (!compiled)
            {
                problem = "the base pass does not compile";
                return false;
            }
            gl.AttachShader(program, shader);
        }
        gl.LinkProgram(program);
        GLint linked = 0;
        gl.GetProgramiv(program, GL_LINK_STATUS, &linked);
        if (!linked)
        {
            problem = "the base pass does not link";
            return false;
        }
        gl.UseProgram(program);

        // The uniforms of the scene above, as the forward base pass has them.
        const double pi = 3.14159265358979, x = 30.0 * pi / 180.0, y = -20.0 * pi / 180.0;
        const float shine[3] = {float(std::sin(y) * std::cos(x)), float(-std::sin(x)), float(std::cos(y) * std::cos(x))};
        gl.Uniform4f(gl.GetUniformLocation(program, "_WorldSpaceLightPos0"), -shine[0], -shine[1], -shine[2], 0.0f);
        gl.Uniform4f(gl.GetUniformLocation(program, "_LightColor0"), 0.7f, 0.7f, 0.7f, 0.7f);
        gl.Uniform4f(gl.GetUniformLocation(program, "_Color"), 1.0f, 0.8f, 0.3f, 1.0f);
        gl.Uniform4f(gl.GetUniformLocation(program, "kavio_SHAr"), 0.0f, 0.0f, 0.0f, 0.2f);
        gl.Uniform4f(gl.GetUniformLocation(program, "kavio_SHAg"), 0.0f, 0.0f, 0.0f, 0.2f);
        gl.Uniform4f(gl.GetUniformLocation(program, "kavio_SHAb"), 0.0f, 0.0f, 0.0f, 0.25f);
        Matrix4x4f model;
        model.SetTranslate(Vector3f(0.0f, 1.0f, 0.0f));
        gl.UniformMatrix4fv(gl.GetUniformLocation(program, "_Object2World"), 1, GL_FALSE, model.GetPtr());

        // The camera's: a perspective of 60 degrees, and the view from
        // (0, 1, -5) with its z turned to OpenGL's.
        Matrix4x4f projection, flip, toCamera, view, modelView;
        projection.SetPerspective(60.0f, float(kWidth) / float(kHeight), 0.3f, 1000.0f);
        flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
        toCamera.SetTranslate(Vector3f(0.0f, -1.0f, 5.0f));
        MultiplyMatrices4x4Scalar(&flip, &toCamera, &view);
        MultiplyMatrices4x4Scalar(&view, &model, &modelView);
        gl.MatrixMode(GL_PROJECTION);
        gl.LoadMatrixf(projection.GetPtr());
        gl.MatrixMode(GL_MODELVIEW);
        gl.LoadMatrixf(modelView.GetPtr());
        // The flip turns the writer's clockwise fronts counter-clockwise.
        gl.FrontFace(GL_CCW);
        return true;
    }

    void MakeSphere()
    {
        MeshAssetDescription sphere;
        MakeMeshShape("sphere", sphere);
        std::vector<float> vertices;
        for (size_t i = 0; i + 2 < sphere.positions.size(); i += 3)
            for (const std::vector<float>* list : {&sphere.positions, &sphere.normals})
                vertices.insert(vertices.end(), list->begin() + long(i), list->begin() + long(i) + 3);
        const std::vector<unsigned short> indices(sphere.triangles.begin(), sphere.triangles.end());
        GLuint buffers[2];
        gl.GenBuffers(2, buffers);
        gl.BindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(float)), vertices.data(), GL_STATIC_DRAW);
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(unsigned short)), indices.data(),
                      GL_STATIC_DRAW);
        gl.EnableClientState(GL_VERTEX_ARRAY);
        gl.EnableClientState(GL_NORMAL_ARRAY);
        gl.VertexPointer(3, GL_FLOAT, 6 * sizeof(float), nullptr);
        gl.NormalPointer(GL_FLOAT, 6 * sizeof(float), reinterpret_cast<const void*>(3 * sizeof(float)));
        indexCount = GLsizei(indices.size());
    }

    void DrawFrame()
    {
        gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl.DrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, nullptr);
        eglSwapBuffers(display, surface);
    }
};

double ProcessorMicroseconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    auto micros = [](const timeval& t) { return double(t.tv_sec) * 1e6 + double(t.tv_usec); };
    return micros(usage.ru_utime) + micros(usage.ru_stime);
}

// Frames of the floor, each drawn by FRAME, with the process's processor
// time per frame, every thread's (the rasteriser's among them), as the
// player's clock script measures its own.
template <class Frame> void RunFloorFrames(benchmark::State& state, Frame frame)
{
    static Floor s_Floor;
    if (!s_Floor.ok)
    {
        state.SkipWithError(s_Floor.problem.c_str());
        return;
    }
    const double before = ProcessorMicroseconds();
    for (auto _ : state)
        frame(s_Floor);
    s_Floor.gl.Finish();
    state.counters["processor_us_per_frame"] = (ProcessorMicroseconds() - before) / double(state.iterations());
}

void BM_DemoScene_Floor(benchmark::State& state)
{
    RunFloorFrames(state, [](Floor& floor) { floor.DrawFrame(); });
}
BENCHMARK(BM_DemoScene_Floor)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The floor's empty frame: only the buffer swap, as the player presents a
// scene with nothing to render. The demo frame's cost above it is the
// render work (the clear and the sphere), which bench-player.sh sets
// against the player's frame above its own empty scene.
void BM_EmptyFrame_Floor(benchmark::State& state)
{
    RunFloorFrames(state, [](Floor& floor) { eglSwapBuffers(floor.display, floor.surface); });
}
BENCHMARK(BM_EmptyFrame_Floor)->UseRealTime()->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
