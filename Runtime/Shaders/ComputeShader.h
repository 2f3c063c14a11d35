#pragma once

// ComputeShader (class 72, base NamedObject): precompiled compute kernels
// (device bytecode) with the reflection data that binds them: per kernel
// the constant buffers, textures, built-in samplers and input and output
// buffers it uses with their bind points; for the whole shader the layout
// of every constant buffer. Scripts find a kernel by name, set values and
// resources by property name and dispatch it; the shader keeps a CPU copy of
// every constant buffer, marks the ones that changed, and hands everything
// to the device's compute operations.
//
// ComputeBuffer: the native side of the scripting class of that name, a
// device buffer of count x stride bytes that kernels read and write.
//
// Bad content: a shader with more than 16 constant buffers, a kernel list
// longer than 16 entries, or a constant buffer whose size is negative or
// above 65536 bytes cannot be held by the fixed arrays the device reads; it
// is refused as a whole at its awakening (an error names it), keeps no
// kernels and makes no device objects. A parameter outside its buffer
// (negative offset included) stops a value write.
//
// Stored form ("ComputeShader", version 1): the NamedObject fields,
// "kernels" (vector of ComputeShaderKernel), "constantBuffers" (vector of
// ComputeShaderCB). Main thread only; the device calls go through the
// current device (the recording client forwards them to the render thread).

#include <cstdint>
#include <vector>

#include "Runtime/Core/Memory/dynamic_array.h"
#include "Runtime/Core/Objects/NamedObject.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/SerializeShaderPropertyName.h"

class ComputeShaderHandle;

struct ComputeShaderResource
{
    static const char* GetTypeString() { return "ComputeShaderResource"; }
    ShaderPropertyName name;
    int bindPoint = 0;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(bindPoint, "bindPoint");
    }
};

struct ComputeShaderBuiltinSampler
{
    static const char* GetTypeString() { return "ComputeShaderBuiltinSampler"; }
    int sampler = 0;
    int bindPoint = 0;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(sampler, "sampler");
        transfer.Transfer(bindPoint, "bindPoint");
    }
};

struct ComputeShaderKernel
{
    static const char* GetTypeString() { return "ComputeShaderKernel"; }
    ShaderPropertyName name;
    std::vector<ComputeShaderResource> cbs;
    std::vector<ComputeShaderResource> textures;
    std::vector<ComputeShaderBuiltinSampler> builtinSamplers;
    std::vector<ComputeShaderResource> inBuffers;
    std::vector<ComputeShaderResource> outBuffers;
    dynamic_array<uint8_t> code = dynamic_array<uint8_t>(kMemShader);

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct ComputeShaderParam
{
    static const char* GetTypeString() { return "ComputeShaderParam"; }
    ShaderPropertyName name;
    int type = 0;
    int offset = 0;
    int arraySize = 0;
    int rowCount = 0;
    int colCount = 0;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(type, "type");
        transfer.Transfer(offset, "offset");
        transfer.Transfer(arraySize, "arraySize");
        transfer.Transfer(rowCount, "rowCount");
        transfer.Transfer(colCount, "colCount");
    }
};

struct ComputeShaderCB
{
    static const char* GetTypeString() { return "ComputeShaderCB"; }
    ShaderPropertyName name;
    int byteSize = 0;
    std::vector<ComputeShaderParam> params;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(byteSize, "byteSize");
        transfer.Transfer(params, "params");
    }
};

enum
{
    kMaxComputeConstantBuffers = 16,
    kMaxComputeKernelResources = 16,
    kMaxComputeConstantBufferSize = 65536
};

// A kernel's bindings as the device receives them (16 slots per list).
struct ComputeKernelState
{
    ComputeShaderHandle* shader = nullptr;
    int cbBindPoints[kMaxComputeConstantBuffers] = {};
    int textureBindPoints[kMaxComputeKernelResources] = {};
    TextureID textures[kMaxComputeKernelResources];
    uint32_t builtinSamplers[kMaxComputeKernelResources] = {};
    int inBufferBindPoints[kMaxComputeKernelResources] = {};
    uint32_t inBuffers[kMaxComputeKernelResources] = {};
    // Bit 31 set: the slot is bound to a texture.
    uint32_t outBindPoints[kMaxComputeKernelResources] = {};
    uint32_t outBuffers[kMaxComputeKernelResources] = {};
    TextureID outTextures[kMaxComputeKernelResources];
};

class ComputeShader : public NamedObject
{
public:
    static constexpr ClassID kClassID = ClassID::ComputeShader;
    static const char* GetClassStringStatic() { return "ComputeShader"; }
    static const char* GetTypeString() { return "ComputeShader"; }
    enum : uint32_t { kOutputIsTexture = 0x80000000u };

    ComputeShader(MemoryLabel label, ObjectCreationMode creationMode);
    // Releases the device objects.
    ~ComputeShader() override;
    // Releases, checks the data, then creates the device objects.
    void AwakeAfterLoad(AwakeFromLoadMode awakeMode) override;
    int GetRuntimeMemorySize() const override { return 0; }
    int GetClassID() const override { return kClassID; }
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The first kernel of the name, -1 when none.
    int FindKernel(ShaderPropertyName name) const;
    // Writes `size` bytes into every constant buffer holding a parameter of
    // the name; a parameter outside its buffer stops the whole write.
    void SetValueParam(ShaderPropertyName name, int size, const void* data);
    void SetTexture(int kernelIndex, ShaderPropertyName name, TextureID texture);
    void SetBuffer(int kernelIndex, ShaderPropertyName name, uint32_t buffer);
    // "Platform does not support compute shaders" without compute support.
    void Dispatch(int kernelIndex, unsigned groupsX, unsigned groupsY, unsigned groupsZ);

    void CreateGPUResources();
    void ReleaseGPUResources();

    std::vector<ComputeShaderKernel>& GetKernels() { return m_Kernels; }
    std::vector<ComputeShaderCB>& GetConstantBuffers() { return m_ConstantBuffers; }
    const std::vector<ComputeKernelState>& GetKernelStates() const { return m_KernelStates; }
    uint32_t GetDirtyMask() const { return m_DirtyMask; }
    const uint8_t* GetConstantBufferData() const { return m_CBData.data(); }
    int GetConstantBufferOffset(int i) const { return int(m_CBOffsets[i]); }
    // False when the stored data did not fit and was refused.
    bool IsAccepted() const { return m_Accepted; }

private:
    // Whether the loaded data fits the fixed arrays and sizes.
    bool CheckLayout() const;

    std::vector<ComputeShaderKernel> m_Kernels;
    std::vector<ComputeShaderCB> m_ConstantBuffers;
    std::vector<ComputeKernelState> m_KernelStates;
    dynamic_array<uint8_t> m_CBData = dynamic_array<uint8_t>(kMemShader);
    uint32_t m_DirtyMask = 0;
    uint32_t m_CBOffsets[kMaxComputeConstantBuffers] = {};
    uint32_t m_CBSizes[kMaxComputeConstantBuffers] = {};
    uint32_t m_CBHandles[kMaxComputeConstantBuffers] = {};
    bool m_Accepted = true;
};

// A device buffer the scripting class ComputeBuffer owns. Its flags:
// 2 append buffer, 4 counter buffer.
class ComputeBuffer
{
public:
    enum { kAppendBuffer = 2, kCounterBuffer = 4 };

    // A new device buffer of count x stride bytes, in the list of live
    // buffers.
    ComputeBuffer(int count, int stride, int flags);
    // Releases the buffer.
    ~ComputeBuffer();
    ComputeBuffer(const ComputeBuffer&) = delete;
    ComputeBuffer& operator=(const ComputeBuffer&) = delete;

    // The device buffer goes; the id becomes 0.
    void Release();
    // The smaller of count x stride and the given size, in whole elements;
    // nothing without data, with size 0 or after release.
    void SetData(const void* data, size_t size);
    void GetData(void* destination, size_t size);
    // Only from an append or counter buffer, both buffers existing.
    static void CopyCount(ComputeBuffer* source, ComputeBuffer* destination, uint32_t destinationOffset);

    int GetCount() const { return m_Count; }
    int GetStride() const { return m_Stride; }
    int GetFlags() const { return m_Flags; }
    uint32_t GetBufferID() const { return m_BufferID; }

    // The live buffers (released at exit).
    static size_t GetLiveCount();
    static void ReleaseAll();

private:
    size_t TransferSize(size_t size) const;

    int m_Count;
    int m_Stride;
    int m_Flags;
    uint32_t m_BufferID = 0;
};

void RegisterClass_ComputeShader();
