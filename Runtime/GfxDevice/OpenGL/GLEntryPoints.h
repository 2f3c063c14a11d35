/*
 * Turns a single macro list into a struct of typed function pointers and a matching enum of
 * indices. The list takes another macro as its argument and applies it to each entry, so whoever
 * includes this header can generate further code from it, as the loader does for its names and
 * lookups. Control runs in one direction: LoadGLEntryPoints writes the fields of gGL, the device
 * calls through them, and ResetGLEntryPoints clears them. A call made before the load or after the
 * reset would go through a null pointer.
 */
#pragma once

// The desktop OpenGL entry points: one process-wide table of function
// pointers through which every OpenGL call of the device goes. The device
// loads it by name through the window layer's wglGetProcAddress once its
// master context is current (creation step 5); a name the driver does not
// offer stays null. Nothing here links against an OpenGL library, so a call
// that bypasses the table does not build.
//
// One declaration list (KAVIO_GL_ENTRY_POINTS) gives the table's fields, the
// index of each entry and its export name ("gl" + the field name); tests
// wrap every entry in a counting forwarder from the same list, so that
// "sends nothing" is checked on the real driver.
//
// The device's thread (the one its context is current on). The table itself
// is plain data: loading it while another thread draws is a programming error.

#include <GL/gl.h>
#include <GL/glext.h>

// Each entry is X(return type, name without "gl", parameter list). The parentheses around the
// parameters make them one macro argument despite their commas. The name must match the driver's
// export exactly, suffix included: TexPageCommitmentARB is looked up as "glTexPageCommitmentARB".
// One new line here adds the field, the index, the name and the lookup; an entry that may be
// missing also belongs in kOptionalEntries, or LoadGLEntryPoints returns false without it. Every
// line but the last ends in a backslash, so group titles need block comments: a line comment would
// swallow the rest of the list.
#define KAVIO_GL_ENTRY_POINTS(X)                                                                                       \
    /* state */                                                                                                        \
    X(void, Enable, (GLenum cap))                                                                                      \
    X(void, Disable, (GLenum cap))                                                                                     \
    X(GLboolean, IsEnabled, (GLenum cap))                                                                              \
    X(GLenum, GetError, ())                                                                                            \
    X(const GLubyte*, GetString, (GLenum name))                                                                        \
    X(void, GetIntegerv, (GLenum pname, GLint * data))                                                                 \
    X(void, GetFloatv, (GLenum pname, GLfloat * data))                                                                 \
    X(void, GetBooleanv, (GLenum pname, GLboolean * data))                                                             \
    X(void, Finish, ())                                                                                                \
    X(void, Flush, ())                                                                                                 \
    X(void, Hint, (GLenum target, GLenum mode))                                                                        \
    X(void, BlendFunc, (GLenum sfactor, GLenum dfactor))                                                               \
    X(void, BlendFuncSeparate, (GLenum sfactorRGB, GLenum dfactorRGB, GLenum sfactorAlpha, GLenum dfactorAlpha))       \
    X(void, BlendEquation, (GLenum mode))                                                                              \
    X(void, BlendEquationSeparate, (GLenum modeRGB, GLenum modeAlpha))                                                 \
    X(void, AlphaFunc, (GLenum func, GLfloat ref))                                                                     \
    X(void, DepthFunc, (GLenum func))                                                                                  \
    X(void, DepthMask, (GLboolean flag))                                                                               \
    X(void, ColorMask, (GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha))                              \
    X(void, CullFace, (GLenum mode))                                                                                   \
    X(void, FrontFace, (GLenum mode))                                                                                  \
    X(void, PolygonOffset, (GLfloat factor, GLfloat units))                                                            \
    X(void, PolygonMode, (GLenum face, GLenum mode))                                                                   \
    X(void, StencilFunc, (GLenum func, GLint ref, GLuint mask))                                                        \
    X(void, StencilOp, (GLenum fail, GLenum zfail, GLenum zpass))                                                      \
    X(void, StencilMask, (GLuint mask))                                                                                \
    X(void, StencilFuncSeparate, (GLenum face, GLenum func, GLint ref, GLuint mask))                                   \
    X(void, StencilOpSeparate, (GLenum face, GLenum sfail, GLenum dpfail, GLenum dppass))                              \
    X(void, ClearColor, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha))                                     \
    X(void, ClearDepth, (GLdouble depth))                                                                              \
    X(void, ClearStencil, (GLint s))                                                                                   \
    X(void, Clear, (GLbitfield mask))                                                                                  \
    X(void, Viewport, (GLint x, GLint y, GLsizei width, GLsizei height))                                               \
    X(void, Scissor, (GLint x, GLint y, GLsizei width, GLsizei height))                                                \
    /* matrices and fixed-function lighting, fog, texture coordinates */                                               \
    X(void, MatrixMode, (GLenum mode))                                                                                 \
    X(void, LoadMatrixf, (const GLfloat* m))                                                                           \
    X(void, MultMatrixf, (const GLfloat* m))                                                                           \
    X(void, LoadIdentity, ())                                                                                          \
    X(void, Lightfv, (GLenum light, GLenum pname, const GLfloat* params))                                              \
    X(void, Lightf, (GLenum light, GLenum pname, GLfloat param))                                                       \
    X(void, LightModelfv, (GLenum pname, const GLfloat* params))                                                       \
    X(void, LightModeli, (GLenum pname, GLint param))                                                                  \
    X(void, Materialfv, (GLenum face, GLenum pname, const GLfloat* params))                                            \
    X(void, Materialf, (GLenum face, GLenum pname, GLfloat param))                                                     \
    X(void, ColorMaterial, (GLenum face, GLenum mode))                                                                 \
    X(void, Color4fv, (const GLfloat* v))                                                                              \
    X(void, Fogi, (GLenum pname, GLint param))                                                                         \
    X(void, Fogf, (GLenum pname, GLfloat param))                                                                       \
    X(void, Fogfv, (GLenum pname, const GLfloat* params))                                                              \
    X(void, TexGeni, (GLenum coord, GLenum pname, GLint param))                                                        \
    X(void, TexGenfv, (GLenum coord, GLenum pname, const GLfloat* params))                                             \
    X(void, TexEnvi, (GLenum target, GLenum pname, GLint param))                                                       \
    X(void, TexEnvf, (GLenum target, GLenum pname, GLfloat param))                                                     \
    X(void, TexEnvfv, (GLenum target, GLenum pname, const GLfloat* params))                                            \
    /* textures */                                                                                                     \
    X(void, ActiveTexture, (GLenum texture))                                                                           \
    X(void, ClientActiveTexture, (GLenum texture))                                                                     \
    X(void, BindTexture, (GLenum target, GLuint texture))                                                              \
    X(void, GenTextures, (GLsizei n, GLuint * textures))                                                               \
    X(void, DeleteTextures, (GLsizei n, const GLuint* textures))                                                       \
    X(void, TexParameteri, (GLenum target, GLenum pname, GLint param))                                                 \
    X(void, TexParameterf, (GLenum target, GLenum pname, GLfloat param))                                               \
    X(void, TexImage2D, (GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height,              \
                         GLint border, GLenum format, GLenum type, const void* pixels))                               \
    X(void, TexSubImage2D, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height,   \
                            GLenum format, GLenum type, const void* pixels))                                           \
    X(void, TexImage3D, (GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height,              \
                         GLsizei depth, GLint border, GLenum format, GLenum type, const void* pixels))                 \
    X(void, CompressedTexImage2D, (GLenum target, GLint level, GLenum internalformat, GLsizei width, GLsizei height,   \
                                   GLint border, GLsizei imageSize, const void* data))                                 \
    X(void, CompressedTexSubImage2D, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width,         \
                                      GLsizei height, GLenum format, GLsizei imageSize, const void* data))             \
    X(void, CopyTexSubImage2D, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y,            \
                                GLsizei width, GLsizei height))                                                        \
    X(void, GetTexImage, (GLenum target, GLint level, GLenum format, GLenum type, void* pixels))                      \
    X(void, GetTexLevelParameteriv, (GLenum target, GLint level, GLenum pname, GLint * params))                       \
    X(void, GetTexParameteriv, (GLenum target, GLenum pname, GLint * params))                                         \
    X(void, PixelStorei, (GLenum pname, GLint param))                                                                  \
    X(void, ReadPixels, (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels))  \
    X(void, GenerateMipmap, (GLenum target))                                                                           \
    X(void, TexStorage2D, (GLenum target, GLsizei levels, GLenum internalformat, GLsizei width, GLsizei height))      \
    X(void, TexPageCommitmentARB, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint zoffset,           \
                                   GLsizei width, GLsizei height, GLsizei depth, GLboolean commit))                    \
    X(void, GetInternalformativ, (GLenum target, GLenum internalformat, GLenum pname, GLsizei count, GLint * params)) \
    /* vertex arrays, buffers and drawing */                                                                           \
    X(void, EnableClientState, (GLenum array))                                                                         \
    X(void, DisableClientState, (GLenum array))                                                                        \
    X(void, VertexPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer))                            \
    X(void, NormalPointer, (GLenum type, GLsizei stride, const void* pointer))                                        \
    X(void, ColorPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer))                             \
    X(void, TexCoordPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer))                          \
    X(void, VertexAttribPointer, (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,         \
                                  const void* pointer))                                                                \
    X(void, EnableVertexAttribArray, (GLuint index))                                                                   \
    X(void, DisableVertexAttribArray, (GLuint index))                                                                  \
    X(void, DrawArrays, (GLenum mode, GLint first, GLsizei count))                                                     \
    X(void, DrawElements, (GLenum mode, GLsizei count, GLenum type, const void* indices))                             \
    X(void, Begin, (GLenum mode))                                                                                      \
    X(void, End, ())                                                                                                   \
    X(void, Vertex3f, (GLfloat x, GLfloat y, GLfloat z))                                                               \
    X(void, Normal3f, (GLfloat nx, GLfloat ny, GLfloat nz))                                                            \
    X(void, Color4f, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha))                                        \
    X(void, MultiTexCoord3f, (GLenum target, GLfloat s, GLfloat t, GLfloat r))                                         \
    X(void, GenBuffers, (GLsizei n, GLuint * buffers))                                                                 \
    X(void, DeleteBuffers, (GLsizei n, const GLuint* buffers))                                                         \
    X(void, BindBuffer, (GLenum target, GLuint buffer))                                                                \
    X(void, BufferData, (GLenum target, GLsizeiptr size, const void* data, GLenum usage))                             \
    X(void*, MapBuffer, (GLenum target, GLenum access))                                                                \
    X(GLboolean, UnmapBuffer, (GLenum target))                                                                         \
    X(void*, MapBufferRange, (GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access))                  \
    /* assembly programs */                                                                                            \
    X(void, GenProgramsARB, (GLsizei n, GLuint * programs))                                                            \
    X(void, DeleteProgramsARB, (GLsizei n, const GLuint* programs))                                                    \
    X(void, BindProgramARB, (GLenum target, GLuint program))                                                           \
    X(void, ProgramStringARB, (GLenum target, GLenum format, GLsizei len, const void* string))                        \
    X(void, ProgramLocalParameter4fvARB, (GLenum target, GLuint index, const GLfloat* params))                        \
    X(void, GetProgramivARB, (GLenum target, GLenum pname, GLint * params))                                           \
    /* GLSL */                                                                                                         \
    X(GLuint, CreateProgram, ())                                                                                       \
    X(GLuint, CreateShader, (GLenum type))                                                                             \
    X(void, ShaderSource, (GLuint shader, GLsizei count, const GLchar* const* string, const GLint* length))           \
    X(void, CompileShader, (GLuint shader))                                                                            \
    X(void, GetShaderiv, (GLuint shader, GLenum pname, GLint * params))                                                \
    X(void, GetShaderInfoLog, (GLuint shader, GLsizei bufSize, GLsizei * length, GLchar * infoLog))                   \
    X(void, AttachShader, (GLuint program, GLuint shader))                                                             \
    X(void, LinkProgram, (GLuint program))                                                                             \
    X(void, GetProgramiv, (GLuint program, GLenum pname, GLint * params))                                              \
    X(void, GetProgramInfoLog, (GLuint program, GLsizei bufSize, GLsizei * length, GLchar * infoLog))                 \
    X(void, UseProgram, (GLuint program))                                                                              \
    X(void, DeleteShader, (GLuint shader))                                                                             \
    X(void, DeleteProgram, (GLuint program))                                                                           \
    X(void, GetActiveUniform, (GLuint program, GLuint index, GLsizei bufSize, GLsizei * length, GLint * size,          \
                               GLenum * type, GLchar * name))                                                          \
    X(GLint, GetUniformLocation, (GLuint program, const GLchar* name))                                                 \
    X(void, GetActiveAttrib, (GLuint program, GLuint index, GLsizei bufSize, GLsizei * length, GLint * size,           \
                              GLenum * type, GLchar * name))                                                           \
    X(GLint, GetAttribLocation, (GLuint program, const GLchar* name))                                                  \
    X(void, Uniform1fv, (GLint location, GLsizei count, const GLfloat* value))                                         \
    X(void, Uniform2fv, (GLint location, GLsizei count, const GLfloat* value))                                         \
    X(void, Uniform3fv, (GLint location, GLsizei count, const GLfloat* value))                                         \
    X(void, Uniform4fv, (GLint location, GLsizei count, const GLfloat* value))                                         \
    X(void, Uniform1iv, (GLint location, GLsizei count, const GLint* value))                                           \
    X(void, Uniform2iv, (GLint location, GLsizei count, const GLint* value))                                           \
    X(void, Uniform3iv, (GLint location, GLsizei count, const GLint* value))                                           \
    X(void, Uniform4iv, (GLint location, GLsizei count, const GLint* value))                                           \
    X(void, Uniform1i, (GLint location, GLint v0))                                                                     \
    X(void, UniformMatrix4fv, (GLint location, GLsizei count, GLboolean transpose, const GLfloat* value))             \
    /* framebuffers */                                                                                                 \
    X(void, GenFramebuffers, (GLsizei n, GLuint * framebuffers))                                                       \
    X(void, DeleteFramebuffers, (GLsizei n, const GLuint* framebuffers))                                               \
    X(void, BindFramebuffer, (GLenum target, GLuint framebuffer))                                                      \
    X(void, FramebufferTexture2D, (GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level))  \
    X(void, FramebufferRenderbuffer, (GLenum target, GLenum attachment, GLenum renderbuffertarget,                     \
                                      GLuint renderbuffer))                                                            \
    X(GLenum, CheckFramebufferStatus, (GLenum target))                                                                 \
    X(void, GenRenderbuffers, (GLsizei n, GLuint * renderbuffers))                                                     \
    X(void, DeleteRenderbuffers, (GLsizei n, const GLuint* renderbuffers))                                             \
    X(void, BindRenderbuffer, (GLenum target, GLuint renderbuffer))                                                    \
    X(void, RenderbufferStorage, (GLenum target, GLenum internalformat, GLsizei width, GLsizei height))               \
    X(void, RenderbufferStorageMultisample, (GLenum target, GLsizei samples, GLenum internalformat, GLsizei width,     \
                                             GLsizei height))                                                          \
    X(void, BlitFramebuffer, (GLint srcX0, GLint srcY0, GLint srcX1, GLint srcY1, GLint dstX0, GLint dstY0,            \
                              GLint dstX1, GLint dstY1, GLbitfield mask, GLenum filter))                               \
    X(void, DrawBuffer, (GLenum buf))                                                                                  \
    X(void, DrawBuffers, (GLsizei n, const GLenum* bufs))                                                              \
    X(void, ReadBuffer, (GLenum src))

// The table. Fields are null until LoadGLEntryPoints found them.
struct GLEntryPoints
{
// Builds one function pointer per entry: Enable becomes void(*Enable)(GLenum cap) = nullptr, so a
// call reads gGL.Enable(cap) and the compiler checks its arguments against the list. The
// parenthesised third argument serves unchanged as the parameter list. The null initialiser
// carries two rules: the table starts out empty, and ResetGLEntryPoints can clear it by assigning
// a new object. It also lets code test an entry before use, as ReturnToMasterGraphicsContext does
// with Finish.
#define KAVIO_GL_DECLARE_ENTRY(ret, name, params) ret(*name) params = nullptr;
    // No semicolon follows because each expanded declaration brings its own. The fields have many
    // different pointer types, so the table cannot be walked like an array; code that has to touch
    // every entry expands the list again and names each field, as LoadGLEntryPoints does. Two
    // entries with the same name would be a duplicate member and fail to compile.
    KAVIO_GL_ENTRY_POINTS(KAVIO_GL_DECLARE_ENTRY)
#undef KAVIO_GL_DECLARE_ENTRY
};

// Each entry's index in declaration order (kGLEntry_Enable ...).
enum GLEntryPointIndex : int
{
// Uses just the name and ignores the return type and the parameters. No enumerator gets an
// explicit value, so numbering starts at 0 and follows the list: Enable is 0, Disable 1, IsEnabled
// 2, GetError 3. Inserting an entry in the middle shifts all later indices, which is harmless to
// code built from the same list but would break a number stored elsewhere. Use the enumerators,
// not literal values.
#define KAVIO_GL_ENTRY_INDEX(ret, name, params) kGLEntry_##name,
    // Each expansion ends in a comma, which lets the count follow as the last enumerator. Because
    // the values start at 0 without gaps, kGLEntryPointCount equals the number of entries; it
    // sizes the name array and is the upper bound in GetGLEntryPointName. It has to stay last: an
    // enumerator placed after it would get an index beyond the end of that array.
    KAVIO_GL_ENTRY_POINTS(KAVIO_GL_ENTRY_INDEX)
#undef KAVIO_GL_ENTRY_INDEX
        kGLEntryPointCount
};

// Defined in GLEntryPoints.cpp. Its initialisers are all constant nulls, so the table is already
// empty before any static object's constructor runs, and testing a field that early is well
// defined. There is one table for the process, not one per context: switching contexts in
// GLGraphicsContext.cpp does not reload it, so the pointers found with one context are used with
// the others too. There is no lock around it; loading or resetting must not overlap with calls
// through it.
extern GLEntryPoints gGL;

// The export name of an entry ("glEnable"); null out of range.
const char* GetGLEntryPointName(int index);

// Fills the table through wglGetProcAddress with the current context's
// driver. False when an entry the device cannot run without (the OpenGL 1.1
// core and the buffer-object, framebuffer and GLSL families of Mesa's
// compatibility contexts) stays null; the others may be missing.
bool LoadGLEntryPoints();

// Nulls every entry (the engine's reset).
void ResetGLEntryPoints();
