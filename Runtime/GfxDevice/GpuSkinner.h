#pragma once

// GpuSkinner: the GPU skinning object of the devices that skin on the GPU
// (Direct3D 11, OpenGL ES 3.0), made by GfxDevice::CreateGpuSkinner. It
// carries five properties the device reads when it runs the skinner: the
// channels of the skinned stream (position, normal, tangent), the vertex
// count, the source vertex stride in bytes, the vertex buffer the skinned
// vertices go to, and the bones per vertex. The base keeps them as plain
// values.
// The device's thread only (the recording client's proxy forwards to it).

#include <cstdint>

class VBO;

class GpuSkinner
{
public:
    virtual ~GpuSkinner() = default;

    // 1-5
    virtual uint32_t GetChannelMap() const { return m_ChannelMap; }
    virtual int GetVertexCount() const { return m_VertexCount; }
    virtual int GetSourceStride() const { return m_SourceStride; }
    virtual VBO* GetDestVBO() const { return m_DestVBO; }
    virtual int GetBonesPerVertex() const { return m_BonesPerVertex; }
    // 6-10
    virtual void SetChannelMap(uint32_t channelMap) { m_ChannelMap = channelMap; }
    virtual void SetVertexCount(int count) { m_VertexCount = count; }
    virtual void SetSourceStride(int bytes) { m_SourceStride = bytes; }
    virtual void SetDestVBO(VBO* vbo) { m_DestVBO = vbo; }
    virtual void SetBonesPerVertex(int bones) { m_BonesPerVertex = bones; }

protected:
    uint32_t m_ChannelMap = 0;
    int m_VertexCount = 0;
    int m_SourceStride = 0;
    VBO* m_DestVBO = nullptr;
    int m_BonesPerVertex = 4; // the interface's default
};
