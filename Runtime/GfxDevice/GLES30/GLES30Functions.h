#pragma once

// The OpenGL ES 3.0 core entry points the 3.0 device calls beyond the 2.0
// core of gGLES: vertex array objects, integer attributes, uniform blocks,
// buffer ranges, transform feedback, framebuffer blits, invalidation and
// multisampled render buffers, draw and read buffers, volume textures.
// Copied from the loader's table (the 3.0 family of GLESEntryPoints.h) like
// gGLES, from one declaration list, so tests can wrap an entry in a counter.
// The context's thread.

#include <GLES3/gl3.h>

#include "Runtime/GfxDevice/OpenGL/GLESFunctions.h"

#define KAVIO_GLES30_ENTRY_POINTS(X)                                                                                   \
    X(void, BeginTransformFeedback, (GLenum primitiveMode))                                                            \
    X(void, BindBufferBase, (GLenum target, GLuint index, GLuint buffer))                                              \
    X(void, BindTransformFeedback, (GLenum target, GLuint id))                                                         \
    X(void, BindVertexArray, (GLuint array))                                                                           \
    X(void, BlitFramebuffer, (GLint srcX0, GLint srcY0, GLint srcX1, GLint srcY1, GLint dstX0, GLint dstY0,            \
                              GLint dstX1, GLint dstY1, GLbitfield mask, GLenum filter))                               \
    X(void, DeleteTransformFeedbacks, (GLsizei n, const GLuint* ids))                                                  \
    X(void, DeleteVertexArrays, (GLsizei n, const GLuint* arrays))                                                     \
    X(void, DrawBuffers, (GLsizei n, const GLenum* bufs))                                                              \
    X(void, EndTransformFeedback, ())                                                                                  \
    X(void, FlushMappedBufferRange, (GLenum target, GLintptr offset, GLsizeiptr length))                               \
    X(void, GenTransformFeedbacks, (GLsizei n, GLuint * ids))                                                          \
    X(void, GenVertexArrays, (GLsizei n, GLuint * arrays))                                                             \
    X(GLuint, GetUniformBlockIndex, (GLuint program, const GLchar* uniformBlockName))                                  \
    X(void, InvalidateFramebuffer, (GLenum target, GLsizei numAttachments, const GLenum* attachments))                 \
    X(void*, MapBufferRange, (GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access))                   \
    X(void, ReadBuffer, (GLenum src))                                                                                  \
    X(void, RenderbufferStorageMultisample, (GLenum target, GLsizei samples, GLenum internalformat, GLsizei width,     \
                                             GLsizei height))                                                          \
    X(void, TexImage3D, (GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height,              \
                         GLsizei depth, GLint border, GLenum format, GLenum type, const void* pixels))                 \
    X(void, TransformFeedbackVaryings, (GLuint program, GLsizei count, const GLchar* const* varyings,                 \
                                        GLenum bufferMode))                                                            \
    X(void, UniformBlockBinding, (GLuint program, GLuint uniformBlockIndex, GLuint uniformBlockBinding))              \
    X(GLboolean, UnmapBuffer, (GLenum target))                                                                         \
    X(void, VertexAttribIPointer, (GLuint index, GLint size, GLenum type, GLsizei stride, const void* pointer))

struct GLES30EntryPoints
{
#define KAVIO_GLES30_DECLARE_ENTRY(ret, name, params) ret(*name) params = nullptr;
    KAVIO_GLES30_ENTRY_POINTS(KAVIO_GLES30_DECLARE_ENTRY)
#undef KAVIO_GLES30_DECLARE_ENTRY
};

extern GLES30EntryPoints gGLES3;

// Copies the entries from the loader's table (LoadGLES30EntryPoints first);
// false when one of them is missing (libraries offering only 2.0).
bool FillGLES30EntryPoints();
