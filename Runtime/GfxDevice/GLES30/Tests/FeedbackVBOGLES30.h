#pragma once

// A skinning destination for the tests and benchmarks: a VBO whose stream 0
// is one transform-feedback buffer of the pool, read back by mapping it.

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GLES30/DataBufferGLES30.h"
#include "Runtime/GfxDevice/GLES30/TransformFeedbackSkinnerGLES30.h"
#include "Runtime/GfxDevice/VBO.h"

// A destination whose stream 0 is one feedback buffer of the pool.
class FeedbackVBO : public VBO, public TransformFeedbackTargetGLES30
{
public:
    explicit FeedbackVBO(int bytes)
        : m_Buffer(GetBufferManagerGLES30().AcquireBuffer(bytes, kDataBufferTransformFeedback))
    {
        m_Buffer->EnsureSize(bytes);
    }
    ~FeedbackVBO() override { GetBufferManagerGLES30().ReleaseBuffer(m_Buffer); }
    GLuint GetFeedbackBufferGLES30() override { return m_Buffer->GetBuffer(); }
    std::vector<float> Read(int floats)
    {
        std::vector<float> out(static_cast<size_t>(floats));
        const void* mapped = m_Buffer->Map(0, floats * 4, GL_MAP_READ_BIT);
        if (mapped)
            std::memcpy(out.data(), mapped, out.size() * 4);
        m_Buffer->Unmap();
        return out;
    }

    void UpdateVertexData(const VertexBufferData&) override {}
    void UpdateIndexData(const IndexBufferData&) override {}
    void DrawVBO(const VertexChannelBindings&, size_t, size_t, int, int, int) override {}
    void DrawCustomIndexed(const VertexChannelBindings&, void*, int, int, int, int, int) override {}
    bool MapVertexStream(VertexStreamData&, unsigned) override { return false; }
    void UnmapVertexStream(unsigned) override {}
    bool IsVertexBufferLost() const override { return false; }
    int GetRuntimeMemorySize() const override { return 0; }

private:
    DataBufferGLES30* m_Buffer;
};
