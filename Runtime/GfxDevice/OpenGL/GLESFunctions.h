#pragma once

// The OpenGL ES devices' call tables.
//
// gGLES: the typed entry points the devices call (the OpenGL ES 2.0 core,
// the OES buffer mapping of the core loader and the EGL calls), copied from
// the loader's table (GLESEntryPoints.h) once the libraries are loaded. One
// declaration list (KAVIO_GLES_ENTRY_POINTS) gives the fields, their indices
// and their export names, so tests wrap every entry in a counting forwarder
// and check redundant-state filtering on the real driver.
//
// GLESExtensionFunctions: the optional entry points (queries, program
// binaries, uniform blocks, buffer mapping, multisampling, discard, draw
// buffers, debug markers, the vendor alpha test), one pointer-sized slot
// each in a fixed order, with one instance per device kind and a current
// one that the shared OpenGL ES code goes through; every user tests its
// entry for null. The OpenGL ES 2.0 instance is filled by name through the
// extension-lookup hook (eglGetProcAddress, or a switch that answers null
// for every name, as a platform without the lookup does); the OpenGL ES 3.0
// one from the loaded core entry points.
//
// The thread that owns the OpenGL ES context; filling a table while another
// thread draws is a programming error.

#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#define KAVIO_GLES_ENTRY_POINTS(X)                                                                                     \
    X(void, ActiveTexture, (GLenum texture))                                                                           \
    X(void, AttachShader, (GLuint program, GLuint shader))                                                             \
    X(void, BindAttribLocation, (GLuint program, GLuint index, const GLchar* name))                                    \
    X(void, BindBuffer, (GLenum target, GLuint buffer))                                                                \
    X(void, BindFramebuffer, (GLenum target, GLuint framebuffer))                                                      \
    X(void, BindRenderbuffer, (GLenum target, GLuint renderbuffer))                                                    \
    X(void, BindTexture, (GLenum target, GLuint texture))                                                              \
    X(void, BlendEquationSeparate, (GLenum modeRGB, GLenum modeAlpha))                                                 \
    X(void, BlendFuncSeparate, (GLenum sfactorRGB, GLenum dfactorRGB, GLenum sfactorAlpha, GLenum dfactorAlpha))       \
    X(void, BufferData, (GLenum target, GLsizeiptr size, const void* data, GLenum usage))                              \
    X(void, BufferSubData, (GLenum target, GLintptr offset, GLsizeiptr size, const void* data))                        \
    X(GLenum, CheckFramebufferStatus, (GLenum target))                                                                 \
    X(void, Clear, (GLbitfield mask))                                                                                  \
    X(void, ClearColor, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha))                                     \
    X(void, ClearDepthf, (GLfloat d))                                                                                  \
    X(void, ClearStencil, (GLint s))                                                                                   \
    X(void, ColorMask, (GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha))                              \
    X(void, CompileShader, (GLuint shader))                                                                            \
    X(void, CompressedTexImage2D, (GLenum target, GLint level, GLenum internalformat, GLsizei width, GLsizei height,   \
                                   GLint border, GLsizei imageSize, const void* data))                                 \
    X(void, CopyTexSubImage2D, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y,            \
                                GLsizei width, GLsizei height))                                                        \
    X(GLuint, CreateProgram, ())                                                                                       \
    X(GLuint, CreateShader, (GLenum type))                                                                             \
    X(void, CullFace, (GLenum mode))                                                                                   \
    X(void, DeleteBuffers, (GLsizei n, const GLuint* buffers))                                                         \
    X(void, DeleteFramebuffers, (GLsizei n, const GLuint* framebuffers))                                               \
    X(void, DeleteProgram, (GLuint program))                                                                           \
    X(void, DeleteRenderbuffers, (GLsizei n, const GLuint* renderbuffers))                                             \
    X(void, DeleteShader, (GLuint shader))                                                                             \
    X(void, DeleteTextures, (GLsizei n, const GLuint* textures))                                                       \
    X(void, DepthFunc, (GLenum func))                                                                                  \
    X(void, DepthMask, (GLboolean flag))                                                                               \
    X(void, Disable, (GLenum cap))                                                                                     \
    X(void, DisableVertexAttribArray, (GLuint index))                                                                  \
    X(void, DrawArrays, (GLenum mode, GLint first, GLsizei count))                                                     \
    X(void, DrawElements, (GLenum mode, GLsizei count, GLenum type, const void* indices))                              \
    X(void, Enable, (GLenum cap))                                                                                      \
    X(void, EnableVertexAttribArray, (GLuint index))                                                                   \
    X(void, Finish, ())                                                                                                \
    X(void, Flush, ())                                                                                                 \
    X(void, FramebufferRenderbuffer, (GLenum target, GLenum attachment, GLenum renderbuffertarget,                     \
                                      GLuint renderbuffer))                                                            \
    X(void, FramebufferTexture2D, (GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level))   \
    X(void, FrontFace, (GLenum mode))                                                                                  \
    X(void, GenBuffers, (GLsizei n, GLuint * buffers))                                                                 \
    X(void, GenFramebuffers, (GLsizei n, GLuint * framebuffers))                                                       \
    X(void, GenRenderbuffers, (GLsizei n, GLuint * renderbuffers))                                                     \
    X(void, GenTextures, (GLsizei n, GLuint * textures))                                                               \
    X(void, GenerateMipmap, (GLenum target))                                                                           \
    X(void, GetActiveAttrib, (GLuint program, GLuint index, GLsizei bufSize, GLsizei * length, GLint * size,           \
                              GLenum * type, GLchar * name))                                                           \
    X(void, GetActiveUniform, (GLuint program, GLuint index, GLsizei bufSize, GLsizei * length, GLint * size,          \
                               GLenum * type, GLchar * name))                                                          \
    X(GLint, GetAttribLocation, (GLuint program, const GLchar* name))                                                  \
    X(GLenum, GetError, ())                                                                                            \
    X(void, GetIntegerv, (GLenum pname, GLint * data))                                                                 \
    X(void, GetProgramInfoLog, (GLuint program, GLsizei bufSize, GLsizei * length, GLchar * infoLog))                  \
    X(void, GetProgramiv, (GLuint program, GLenum pname, GLint * params))                                              \
    X(void, GetShaderInfoLog, (GLuint shader, GLsizei bufSize, GLsizei * length, GLchar * infoLog))                    \
    X(void, GetShaderiv, (GLuint shader, GLenum pname, GLint * params))                                                \
    X(const GLubyte*, GetString, (GLenum name))                                                                        \
    X(GLint, GetUniformLocation, (GLuint program, const GLchar* name))                                                 \
    X(void, LinkProgram, (GLuint program))                                                                             \
    X(void, PixelStorei, (GLenum pname, GLint param))                                                                  \
    X(void, PolygonOffset, (GLfloat factor, GLfloat units))                                                            \
    X(void, ReadPixels, (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels))    \
    X(void, RenderbufferStorage, (GLenum target, GLenum internalformat, GLsizei width, GLsizei height))               \
    X(void, Scissor, (GLint x, GLint y, GLsizei width, GLsizei height))                                                \
    X(void, ShaderSource, (GLuint shader, GLsizei count, const GLchar* const* string, const GLint* length))            \
    X(void, StencilFunc, (GLenum func, GLint ref, GLuint mask))                                                        \
    X(void, StencilFuncSeparate, (GLenum face, GLenum func, GLint ref, GLuint mask))                                   \
    X(void, StencilMask, (GLuint mask))                                                                                \
    X(void, StencilOp, (GLenum fail, GLenum zfail, GLenum zpass))                                                      \
    X(void, StencilOpSeparate, (GLenum face, GLenum sfail, GLenum dpfail, GLenum dppass))                              \
    X(void, TexImage2D, (GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height,              \
                         GLint border, GLenum format, GLenum type, const void* pixels))                                \
    X(void, TexParameterf, (GLenum target, GLenum pname, GLfloat param))                                               \
    X(void, TexParameteri, (GLenum target, GLenum pname, GLint param))                                                 \
    X(void, TexSubImage2D, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height,   \
                            GLenum format, GLenum type, const void* pixels))                                           \
    X(void, Uniform1fv, (GLint location, GLsizei count, const GLfloat* value))                                         \
    X(void, Uniform2fv, (GLint location, GLsizei count, const GLfloat* value))                                         \
    X(void, Uniform3fv, (GLint location, GLsizei count, const GLfloat* value))                                         \
    X(void, Uniform4fv, (GLint location, GLsizei count, const GLfloat* value))                                         \
    X(void, Uniform1i, (GLint location, GLint v0))                                                                     \
    X(void, Uniform1iv, (GLint location, GLsizei count, const GLint* value))                                           \
    X(void, Uniform2iv, (GLint location, GLsizei count, const GLint* value))                                           \
    X(void, Uniform3iv, (GLint location, GLsizei count, const GLint* value))                                           \
    X(void, Uniform4iv, (GLint location, GLsizei count, const GLint* value))                                           \
    X(void, UniformMatrix3fv, (GLint location, GLsizei count, GLboolean transpose, const GLfloat* value))              \
    X(void, UniformMatrix4fv, (GLint location, GLsizei count, GLboolean transpose, const GLfloat* value))              \
    X(void, UseProgram, (GLuint program))                                                                              \
    X(void, VertexAttribPointer, (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,         \
                                  const void* pointer))                                                                \
    X(void, Viewport, (GLint x, GLint y, GLsizei width, GLsizei height))

#define KAVIO_EGL_ENTRY_POINTS(X)                                                                                      \
    X(EGLint, GetError, ())                                                                                            \
    X(EGLDisplay, GetDisplay, (EGLNativeDisplayType display))                                                          \
    X(EGLBoolean, Initialize, (EGLDisplay display, EGLint * major, EGLint * minor))                                    \
    X(EGLBoolean, Terminate, (EGLDisplay display))                                                                     \
    X(const char*, QueryString, (EGLDisplay display, EGLint name))                                                     \
    X(EGLBoolean, ChooseConfig, (EGLDisplay display, const EGLint* attributes, EGLConfig* configs, EGLint size,        \
                                 EGLint* count))                                                                       \
    X(EGLBoolean, GetConfigAttrib, (EGLDisplay display, EGLConfig config, EGLint attribute, EGLint * value))           \
    X(EGLSurface, CreateWindowSurface, (EGLDisplay display, EGLConfig config, EGLNativeWindowType window,              \
                                        const EGLint* attributes))                                                     \
    X(EGLSurface, CreatePbufferSurface, (EGLDisplay display, EGLConfig config, const EGLint* attributes))              \
    X(EGLBoolean, DestroySurface, (EGLDisplay display, EGLSurface surface))                                            \
    X(EGLBoolean, BindAPI, (EGLenum api))                                                                              \
    X(EGLContext, CreateContext, (EGLDisplay display, EGLConfig config, EGLContext share, const EGLint* attributes))   \
    X(EGLBoolean, DestroyContext, (EGLDisplay display, EGLContext context))                                            \
    X(EGLBoolean, MakeCurrent, (EGLDisplay display, EGLSurface draw, EGLSurface read, EGLContext context))            \
    X(EGLContext, GetCurrentContext, ())                                                                               \
    X(EGLBoolean, SwapBuffers, (EGLDisplay display, EGLSurface surface))

// The OES buffer mapping of the core loader's table (the extension table
// holds the looked-up forms).
typedef void* (*GLESMapBufferFunction)(GLenum target, GLenum access);
typedef GLboolean (*GLESUnmapBufferFunction)(GLenum target);

struct GLESEntryPoints
{
#define KAVIO_GLES_DECLARE_ENTRY(ret, name, params) ret(*name) params = nullptr;
    KAVIO_GLES_ENTRY_POINTS(KAVIO_GLES_DECLARE_ENTRY)
#undef KAVIO_GLES_DECLARE_ENTRY
    struct EGL
    {
#define KAVIO_EGL_DECLARE_ENTRY(ret, name, params) ret(*name) params = nullptr;
        KAVIO_EGL_ENTRY_POINTS(KAVIO_EGL_DECLARE_ENTRY)
#undef KAVIO_EGL_DECLARE_ENTRY
    } egl;
};

// Each entry's index in declaration order (kGLESEntry_Clear ...; the EGL
// entries follow as kEGLEntry_...).
enum GLESEntryIndex : int
{
#define KAVIO_GLES_ENTRY_INDEX(ret, name, params) kGLESEntry_##name,
    KAVIO_GLES_ENTRY_POINTS(KAVIO_GLES_ENTRY_INDEX)
#undef KAVIO_GLES_ENTRY_INDEX
        kGLESTypedEntryCount,
#define KAVIO_EGL_ENTRY_INDEX(ret, name, params) kEGLEntry_##name,
    KAVIO_EGL_ENTRY_POINTS(KAVIO_EGL_ENTRY_INDEX)
#undef KAVIO_EGL_ENTRY_INDEX
        kGLESAllEntryCount
};

extern GLESEntryPoints gGLES;

// The export name of an entry ("glClear", "eglMakeCurrent"); null for an
// index that is no entry.
const char* GetGLESTypedEntryName(int index);

// Copies the entries from the loader's table (LoadGLESEntryPoints first);
// false when one of them is missing.
bool FillGLESEntryPoints();
// Nulls both tables and makes no extension table current (the engine's reset).
void ResetGLESFunctions();

// --- the extension table -------------------------------------------------------

typedef void (*GLESExtensionFunction)();

struct GLESExtensionFunctions
{
    GLESExtensionFunction debugMarkerA;                       // 0, never filled
    GLESExtensionFunction debugMarkerB;                       // 1, never filled
    void (*GenQueries)(GLsizei, GLuint*);                     // 2
    void (*DeleteQueries)(GLsizei, const GLuint*);            // 3
    void (*BeginQuery)(GLenum, GLuint);                       // 4
    void (*EndQuery)(GLenum);                                 // 5
    void (*GetQueryObjectuiv)(GLuint, GLenum, GLuint*);       // 6
    void (*GetProgramBinary)(GLuint, GLsizei, GLsizei*, GLenum*, void*); // 7
    void (*ProgramBinary)(GLuint, GLenum, const void*, GLint); // 8
    void (*GetActiveUniformBlockiv)(GLuint, GLuint, GLenum, GLint*);      // 9
    void (*GetActiveUniformBlockName)(GLuint, GLuint, GLsizei, GLsizei*, GLchar*); // 10
    void (*UniformBlockBinding)(GLuint, GLuint, GLuint);      // 11
    void (*GetActiveUniformsiv)(GLuint, GLsizei, const GLuint*, GLenum, GLint*); // 12
    void (*BindBufferBase)(GLenum, GLuint, GLuint);           // 13
    void* (*MapBufferRange)(GLenum, GLintptr, GLsizeiptr, GLbitfield); // 14
    GLboolean (*UnmapBuffer)(GLenum);                         // 15
    void (*FlushMappedBufferRange)(GLenum, GLintptr, GLsizeiptr); // 16
    void (*RenderbufferStorageMultisample)(GLenum, GLsizei, GLenum, GLsizei, GLsizei); // 17
    GLESExtensionFunction alphaFunc;                          // 18, never filled
    GLESExtensionFunction khrDebugA;                          // 19, never filled
    GLESExtensionFunction khrDebugB;                          // 20, never filled
    void (*DiscardFramebuffer)(GLenum, GLsizei, const GLenum*); // 21
    void* (*MapBufferOES)(GLenum, GLenum);                    // 22
    void (*ResolveMultisampleFramebufferAPPLE)();             // 23
    void (*FramebufferTexture2DMultisample)(GLenum, GLenum, GLenum, GLuint, GLint, GLsizei); // 24
    void (*DrawBuffersNV)(GLsizei, const GLenum*);            // 25
};
enum { kGLESExtensionSlotCount = 26 };
static_assert(sizeof(GLESExtensionFunctions) == kGLESExtensionSlotCount * sizeof(void*),
              "one pointer-sized slot per entry");

// The table in use (null until a device filled its instance).
GLESExtensionFunctions* GetCurrentGLESExtensions();
// The instances (both zero at start).
GLESExtensionFunctions& GetGLES20Extensions();
GLESExtensionFunctions& GetGLES30Extensions();

// The extension-lookup hook: by name, null when absent.
typedef GLESExtensionFunction (*GLESExtensionLookup)(const char* name);
// eglGetProcAddress of the loaded EGL library (null without it).
GLESExtensionFunction LookUpWithEGL(const char* name);
// Answers null for every name.
GLESExtensionFunction LookUpNothing(const char* name);
// The hook in use (LookUpWithEGL until changed; null restores it).
void SetGLESExtensionLookup(GLESExtensionLookup lookup);
GLESExtensionLookup GetGLESExtensionLookup();

// What the multisample probe found.
struct GLESMultisampleProbe
{
    bool resolveStyle = false;     // the APPLE framebuffer-multisample pair
    bool renderToTexture = false;  // the IMG or EXT render-to-texture pair
    int maxSamplesQuery = -1;      // -1: unchanged
};

// The OpenGL ES 2.0 fill: rows by name and suffixes ("", "KHR", "OES", "EXT",
// "NV"), rows 7 and 8 by their OES names, the rest null; makes the 2.0
// instance current, then runs the multisample probe (extension tests
// through QueryGLExtension) into rows 17, 23 and 24.
GLESMultisampleProbe FillGLES20Extensions();
// The OpenGL ES 3.0 fill: rows 2-17 from the loaded core entry points, rows
// 21-25 untouched; makes the 3.0 instance current.
void FillGLES30Extensions();
