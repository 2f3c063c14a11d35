#pragma once

// The OpenGL ES 2.0 device's vertex buffers. VBOGLES20 keeps a mesh's packed
// vertices in system memory and mirrors them into GL buffers (a ring of
// three for meshes with a dynamic stream, so a map never waits on a draw
// still reading the buffer); small dynamic meshes on tile-based GPUs stay in
// client memory, where a draw is cheaper than a buffer update. Per-frame
// geometry goes through DynamicVBOGLES20: chunks from client memory or from
// two rings of GL buffers per target, a small and a large one, so that
// little chunks do not reallocate large buffers.
//
// Both feed the fixed attribute locations of the generated and user
// programs (0 position, 1 colour, 2 normal, 3 + i texture coordinate i)
// through one process-wide cache of the enabled arrays. The context's
// thread.

#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/OpenGL/GLESFunctions.h"
#include "Runtime/GfxDevice/VBO.h"

class GfxDeviceGLES20;

// The attribute location of a vertex component (1 Vertex, 2 Color,
// 3 Normal, 5-12 TexCoord0-7); -1 for components that are never bound.
int AttributeLocationOfComponentGLES(int component);

// A vertex attribute's pointer: an address in client memory, or, with the
// data in a buffer object (base null), the offset into it. Made as an
// integer, since offsetting a null pointer is undefined.
inline const void* VertexAttributePointerGLES(const uint8_t* base, size_t offset)
{
    return reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(base) + offset);
}

// What a draw's channels are: per ShaderChannel its GL type, component
// count, byte stride and pointer (a buffer offset or a client address).
struct VertexChannelsGLES
{
    GLenum types[kShaderChannelCount] = {};
    int components[kShaderChannelCount] = {};
    int strides[kShaderChannelCount] = {};
    const void* pointers[kShaderChannelCount] = {};
};

// Enables and points the attributes the bindings ask for, less the
// components of the channels in missingChannels (a ShaderChannel mask),
// with arrayBuffer bound; arrays the previous draw enabled and this one
// does not are disabled. An array already pointed where it should point is
// not pointed again.
// Without a user program, stages that generate coordinates from the
// position or the normal get that channel on their coordinate attribute.
void SetupVertexAttributesGLES(const VertexChannelBindings& bindings, const VertexChannelsGLES& channels,
                               uint32_t missingChannels, GLuint arrayBuffer);
// Disables attribute 0, 2, 1 and 3 + i below maxTexImageUnits and
// maxAttributes, and empties the cache.
void DisableVertexAttributesGLES();
// The attribute arrays the cache holds as enabled (bit = location).
uint32_t GetEnabledVertexAttributesGLES();

// The array and element buffer bindings of the 2.0 device's context behind
// one cache: glBindBuffer only when the buffer differs from the one last
// bound to its target (a draw of the same mesh binds nothing). Deleting
// through DeleteBuffersGLES20 forgets the binding of a deleted buffer, as
// the API unbinds it; ForgetBufferBindingsGLES20 (GfxDevice::InvalidateState,
// or code that bound buffers itself) makes the next binds reach the driver.
// Other targets go straight through.
void BindBufferGLES20(GLenum target, GLuint buffer);
void DeleteBuffersGLES20(GLsizei count, const GLuint* buffers);
void ForgetBufferBindingsGLES20();

// The GL type of a channel format (0 float, 1 half, 2 colour bytes, 3 byte);
// any other logs "Vertex channel has invalid type for GLES" and answers 0.
GLenum ChannelTypeGLES(int format);

// Buffer memory records are keyed by these addresses.
const void* BufferMemoryKeyGLES(GLuint buffer);

class VBOGLES20 : public SystemMemoryVBO
{
public:
    explicit VBOGLES20(GfxDeviceGLES20& device);
    ~VBOGLES20() override;

    void UpdateVertexData(const VertexBufferData& data) override;
    void UpdateIndexData(const IndexBufferData& data) override;
    void DrawVBO(const VertexChannelBindings& channels, size_t firstIndexByte, size_t indexCount, int topology,
                 int firstVertex, int vertexCount) override;
    void DrawCustomIndexed(const VertexChannelBindings& channels, void* indices, int indexCount, int topology,
                           int vertexRangeBegin, int vertexRangeEnd, int drawVertexCount) override;
    void Recreate() override;
    bool MapVertexStream(VertexStreamData& outData, unsigned stream) override;
    void UnmapVertexStream(unsigned stream) override;
    bool IsVertexBufferLost() const override { return m_UseGLVertexBuffer && m_VertexBuffers[m_CurrentBuffer] == 0; }
    bool IsIndexBufferLost() const override { return m_UseGLIndexBuffer && m_IndexBuffer == 0; }
    int GetRuntimeMemorySize() const override { return 0; }

    // After a lost context: every name forgotten; a mesh drawn from client
    // memory drops its copy and moves to GL buffers, so the owner re-uploads.
    void ForgetBuffers();
    // Deletes the buffers and their memory records.
    void ReleaseBuffers();

    bool HasNoVertexBuffer() const { return m_VertexBuffers[0] == 0; }
    bool HasNoIndexBuffer() const { return m_IndexBuffer == 0; }
    bool UsesGLVertexBuffer() const { return m_UseGLVertexBuffer; }
    bool UsesGLIndexBuffer() const { return m_UseGLIndexBuffer; }
    int GetCurrentBuffer() const { return m_CurrentBuffer; }
    GLuint GetVertexBuffer(int index) const { return m_VertexBuffers[index]; }
    GLuint GetIndexBuffer() const { return m_IndexBuffer; }

private:
    bool IsDynamic() const;
    void UpdateVertexBuffers(bool recreate);
    void UploadIndices();
    void DrawCore(const VertexChannelBindings& channels, const void* indices, GLuint elementBuffer, int indexCount,
                  int topology, int vertexCount);
    void SetUpAttributes(const VertexChannelBindings& channels, GLuint vertexBuffer, const uint8_t* base, bool routed);
    void DeleteVertexBuffer(int index);

    GfxDeviceGLES20& m_Device;
    GLuint m_VertexBuffers[3] = {};
    int m_CurrentBuffer = 0;
    GLuint m_IndexBuffer = 0;
    int m_IndexBytes = 0;
    const uint16_t* m_IndexData = nullptr;
    int m_IndexCount = 0;
    std::vector<uint16_t> m_ClientIndices; // a copy of the caller's indices
    GLenum m_VertexUsage = GL_STATIC_DRAW, m_IndexUsage = GL_STATIC_DRAW;
    bool m_UseGLVertexBuffer = true, m_UseGLIndexBuffer = true;
    bool m_MappedWithMapBuffer = false;
    int m_VertexDataSize = 0;
};

// One ring of GL buffers of one target with the client copy uploaded into
// the next buffer at each submit.
struct BufferRingGLES
{
    GLenum target = GL_ARRAY_BUFFER;
    std::vector<uint8_t> copy;
    std::vector<GLuint> names;
    std::vector<int> sizes;
    int next = 0;
    int last = -1;

    void Create(GLenum bufferTarget, int size, int count);
    void Destroy();
    // The client copy, grown (zero-filled, rounded up to 8 bytes) to bytes.
    uint8_t* Acquire(int bytes);
    // The next buffer gets the first bytes of the copy; it becomes `last`.
    void Submit(int bytes);
    int CurrentSize() const { return names.empty() ? 0 : sizes[size_t(next)]; }
    GLuint LastBuffer() const { return last < 0 ? 0 : names[size_t(last)]; }
};

class DynamicVBOGLES20 : public DynamicVBO
{
public:
    explicit DynamicVBOGLES20(GfxDeviceGLES20& device);
    ~DynamicVBOGLES20() override;

    bool GetChunk(uint32_t channelMask, int maxVertices, int maxIndices, int renderMode, void** outVertices,
                  void** outIndices) override;
    void ReleaseChunk(int actualVertices, int actualIndices) override;
    void DrawChunk(const VertexChannelBindings& channels) override;
    // After a lost context: every ring rebuilt, the quad element buffer forgotten.
    void Recreate() override;
    // The context is gone: names forgotten without deleting them.
    void ForgetBuffers();

    // The bytes the current chunk reserved for vertices (tests).
    int GetReservedVertexBytes() const { return m_ReservedVertexBytes; }
    bool UsesClientMemory() const { return m_ClientMemory; }

    // The quad element buffer (made on first use), shared with immediate mode.
    GLuint GetQuadIndexBuffer();
    // Vertex data for one draw of the device's own (immediate mode): the
    // pointer to give glVertexAttribPointer with the returned buffer bound
    // (0 for client memory).
    const uint8_t* UploadVertices(const void* data, int bytes, GLuint& outBuffer);
    // Indices for one draw from the index rings: the element buffer (0
    // without rings).
    GLuint UploadIndices(const void* data, int bytes);

private:
    void CreateRings();
    void DestroyRings();
    BufferRingGLES* ChooseRing(BufferRingGLES& small, BufferRingGLES& large, int bytes);

    GfxDeviceGLES20& m_Device;
    bool m_ClientMemory = false;
    bool m_HasRings = false;
    std::vector<uint8_t> m_ClientVertices;
    std::vector<uint8_t> m_ClientIndices;
    BufferRingGLES m_VertexRingA, m_IndexRingA, m_VertexRingB, m_IndexRingB;
    std::vector<uint16_t> m_QuadIndices;
    GLuint m_QuadIndexBuffer = 0;

    // The current chunk.
    uint32_t m_ChannelMask = 0;
    int m_Stride = 0;
    int m_VertexCount = 0;
    int m_IndexCount = 0;
    int m_RenderMode = 0;
    int m_ReservedVertexBytes = 0;
    BufferRingGLES* m_VertexRing = nullptr;
    BufferRingGLES* m_IndexRing = nullptr;
    bool m_Locked = false;
};

// The element data of the immediate and dynamic quads: for each quad with
// first vertex v, v + 1, v + 2, v, v + 2, v + 3, v.
void FillQuadIndicesGLES(uint16_t* indices, int quadCount);
// The topology of a chunk's render mode as the device records it, and the
// primitives a draw of `count` elements makes in a topology.
int PrimitiveCountGLES(int topology, int count);
GLenum DrawModeOfTopologyGLES(int topology);
