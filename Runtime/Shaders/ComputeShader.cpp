/*
 * Loads precompiled compute kernels, keeps their parameter values and bindings on the CPU, and
 * passes them to the graphics device when a kernel is dispatched. Transfer fills the kernel and
 * constant buffer descriptions, AwakeAfterLoad checks them against the fixed array sizes, and
 * CreateGPUResources builds one state per kernel plus one shared block of constant data.
 * SetValueParam, SetTexture and SetBuffer change that CPU state and do nothing before it exists;
 * Dispatch sends it to the device. ComputeBuffer is independent of the shader class and records
 * its instances in a shared list, so that ReleaseAll can free their device buffers together.
 */
#include "Runtime/Shaders/ComputeShader.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
std::vector<ComputeBuffer*>& LiveComputeBuffers()
{
    // A function-local static is built on first use, so the list exists whichever static
    // initialiser or constructor asks first. The pointers do not own the buffers.
    static std::vector<ComputeBuffer*> s_Buffers;
    return s_Buffers;
}

void ReleaseLiveComputeBuffers()
{
    ComputeBuffer::ReleaseAll();
}
const bool s_ComputeBuffersResetRegistered = RegisterStateReset(ReleaseLiveComputeBuffers, kStateResetSubsystems);

// Null when no device exists. Callers test for it, so CPU state is still built and cleared without
// a device.
GfxDevice* CurrentDevice()
{
    return IsGfxDevice() ? &GetGfxDevice() : nullptr;
}

// Exactly 16 entries pass and 17 fail. The loops in CreateGPUResources index fixed arrays by list
// position and rely on this check.
template <class List>
bool FitsKernelArrays(const List& list)
{
    return list.size() <= size_t(kMaxComputeKernelResources);
}
} // namespace

template <class TransferFunction>
void ComputeShaderKernel::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(name, "name");
    transfer.Transfer(cbs, "cbs");
    transfer.Transfer(textures, "textures");
    transfer.Transfer(builtinSamplers, "builtinSamplers");
    transfer.Transfer(inBuffers, "inBuffers");
    transfer.Transfer(outBuffers, "outBuffers");
    transfer.Transfer(code, "code");
    // The code is a byte array of arbitrary length, so the stream is realigned before whatever
    // follows the kernel.
    transfer.Align();
}

ComputeShader::ComputeShader(MemoryLabel label, ObjectCreationMode creationMode) : NamedObject(label, creationMode) {}

ComputeShader::~ComputeShader()
{
    ReleaseGPUResources();
}

template <class TransferFunction>
void ComputeShader::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(1);
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_Kernels, "kernels");
    transfer.Transfer(m_ConstantBuffers, "constantBuffers");
}

// The Transfer bodies are templates defined in this source file, so they are instantiated here,
// below both definitions.
KAVIO_INSTANTIATE_TRANSFER(ComputeShader)
KAVIO_DEFINE_TRANSFER_REDIRECTS(ComputeShader)

bool ComputeShader::CheckLayout() const
{
    if (m_ConstantBuffers.size() > size_t(kMaxComputeConstantBuffers))
        return false;
    for (const ComputeShaderCB& cb : m_ConstantBuffers)
    {
        // Both limits are inclusive: 0 and 65536 bytes are accepted.
        if (cb.byteSize < 0 || cb.byteSize > kMaxComputeConstantBufferSize)
            return false;
    }
    for (const ComputeShaderKernel& kernel : m_Kernels)
    {
        if (!FitsKernelArrays(kernel.cbs) || !FitsKernelArrays(kernel.textures) ||
            !FitsKernelArrays(kernel.builtinSamplers) || !FitsKernelArrays(kernel.inBuffers) ||
            !FitsKernelArrays(kernel.outBuffers))
            return false;
    }
    return true;
}

void ComputeShader::AwakeAfterLoad(AwakeFromLoadMode awakeMode)
{
    NamedObject::AwakeAfterLoad(awakeMode);
    // Release comes first because an object may be awakened again while it still holds device
    // objects from an earlier load.
    ReleaseGPUResources();
    m_Accepted = CheckLayout();
    if (!m_Accepted)
    {
        ErrorStringObject(std::string("Compute shader '") + GetName() +
                              "' has more constant buffers or kernel resources than fit (16 each, buffers of at "
                              "most 65536 bytes); it is not loaded",
                          GetInstanceID());
        // With both lists empty and the kernel states already released, FindKernel answers -1 and
        // the setters and Dispatch return early on their index or data checks.
        m_Kernels.clear();
        m_ConstantBuffers.clear();
        return;
    }
    CreateGPUResources();
}

void ComputeShader::CreateGPUResources()
{
    // Checked again because this method is public and GetKernels and GetConstantBuffers hand out
    // modifiable lists.
    if (!CheckLayout())
        return;
    GfxDevice* device = CurrentDevice();
    // Starts every kernel with fresh bindings, so textures and buffers set earlier are forgotten.
    // Overwriting a state does not destroy its device shader, hence ReleaseGPUResources has to run
    // beforehand.
    m_KernelStates.assign(m_Kernels.size(), ComputeKernelState());
    for (size_t k = 0; k < m_Kernels.size(); ++k)
    {
        const ComputeShaderKernel& kernel = m_Kernels[k];
        ComputeKernelState& state = m_KernelStates[k];
        if (device)
            state.shader = device->CreateComputeShader(kernel.code.data(), kernel.code.size());
        // -1 marks a constant buffer the kernel does not use. The default of 0 would not do, since
        // Dispatch treats any value from 0 up as bound.
        std::fill(std::begin(state.cbBindPoints), std::end(state.cbBindPoints), -1);
        for (const ComputeShaderResource& cb : kernel.cbs)
        {
            // The kernel refers to constant buffers by name, while the state is indexed by
            // position in the shader's list. The first match wins, and a name without a match
            // leaves the slots untouched.
            for (size_t i = 0; i < m_ConstantBuffers.size(); ++i)
            {
                if (m_ConstantBuffers[i].name == cb.name)
                {
                    state.cbBindPoints[i] = cb.bindPoint;
                    break;
                }
            }
        }
        for (size_t i = 0; i < kernel.textures.size(); ++i)
            state.textureBindPoints[i] = kernel.textures[i].bindPoint;
        // Packs the sampler into the high 16 bits and the bind point into the low 16: sampler 3 at
        // bind point 2 gives 0x00030002.
        for (size_t i = 0; i < kernel.builtinSamplers.size(); ++i)
            state.builtinSamplers[i] =
                uint32_t(kernel.builtinSamplers[i].sampler) << 16 | (uint32_t(kernel.builtinSamplers[i].bindPoint) & 0xFFFFu);
        for (size_t i = 0; i < kernel.inBuffers.size(); ++i)
            state.inBufferBindPoints[i] = kernel.inBuffers[i].bindPoint;
        for (size_t i = 0; i < kernel.outBuffers.size(); ++i)
            state.outBindPoints[i] = uint32_t(kernel.outBuffers[i].bindPoint);
    }
    // Lays the buffers end to end in one block: sizes 64, 16 and 32 give offsets 0, 64 and 80 and
    // a total of 112. The layout check caps the total at 16 x 65536 bytes, well within 32 bits.
    uint32_t total = 0;
    for (size_t i = 0; i < m_ConstantBuffers.size(); ++i)
    {
        m_CBOffsets[i] = total;
        m_CBSizes[i] = uint32_t(m_ConstantBuffers[i].byteSize);
        total += m_CBSizes[i];
    }
    // Cleared before resizing so that no value from an earlier block survives; every parameter
    // starts as zero.
    m_CBData.clear();
    m_CBData.resize_initialized(total, 0);
    m_DirtyMask = 0;
    if (device && !m_ConstantBuffers.empty())
        device->CreateComputeConstantBuffers(unsigned(m_ConstantBuffers.size()), m_CBSizes, m_CBHandles);
}

void ComputeShader::ReleaseGPUResources()
{
    GfxDevice* device = CurrentDevice();
    for (ComputeKernelState& state : m_KernelStates)
    {
        if (device && state.shader)
            device->DestroyComputeShader(state.shader);
    }
    m_KernelStates.clear();
    // The count is capped at 16 because awakening releases before it checks the newly loaded list,
    // and m_CBHandles has only 16 entries.
    if (device && !m_ConstantBuffers.empty() && !m_CBData.empty())
        device->DestroyComputeConstantBuffers(unsigned(std::min(m_ConstantBuffers.size(), size_t(16))), m_CBHandles);
    std::fill(std::begin(m_CBHandles), std::end(m_CBHandles), 0u);
    m_CBData.clear();
    m_DirtyMask = 0;
}

int ComputeShader::FindKernel(ShaderPropertyName name) const
{
    for (size_t i = 0; i < m_Kernels.size(); ++i)
    {
        if (m_Kernels[i].name == name)
            return int(i);
    }
    return -1;
}

// Every constant buffer is searched, since several may hold the same name. With a 64-byte buffer,
// 4 bytes at offset 60 fit, while 8 bytes would end at 68 and stop the write; buffers already
// written keep the new value. The end is summed in 64 bits so that a large size cannot overflow.
void ComputeShader::SetValueParam(ShaderPropertyName name, int size, const void* data)
{
    if (size < 0 || !data || m_CBData.empty())
        return;
    for (size_t i = 0; i < m_ConstantBuffers.size() && i < size_t(kMaxComputeConstantBuffers); ++i)
    {
        const ComputeShaderCB& cb = m_ConstantBuffers[i];
        for (const ComputeShaderParam& param : cb.params)
        {
            if (param.name != name)
                continue;
            // A parameter before the buffer's start does not fit either.
            if (param.offset < 0 || param.offset >= cb.byteSize || int64_t(param.offset) + size > cb.byteSize)
                return;
            m_DirtyMask |= 1u << i;
            std::memcpy(m_CBData.data() + m_CBOffsets[i] + uint32_t(param.offset), data, size_t(size));
        }
    }
}

void ComputeShader::SetTexture(int kernelIndex, ShaderPropertyName name, TextureID texture)
{
    // Kernel states run parallel to m_Kernels, so one index serves both. The state list is the one
    // tested because it is empty until the resources are created.
    if (kernelIndex < 0 || size_t(kernelIndex) >= m_KernelStates.size())
        return;
    const ComputeShaderKernel& kernel = m_Kernels[size_t(kernelIndex)];
    ComputeKernelState& state = m_KernelStates[size_t(kernelIndex)];
    for (size_t i = 0; i < kernel.textures.size(); ++i)
    {
        if (kernel.textures[i].name == name)
        {
            state.textures[i] = texture;
            break;
        }
    }
    // Outputs are searched even after a texture match, so a name present in both lists is bound in
    // both.
    for (size_t i = 0; i < kernel.outBuffers.size(); ++i)
    {
        if (kernel.outBuffers[i].name == name)
        {
            state.outTextures[i] = texture;
            // Bit 31 tells the device to read outTextures for this slot: bind point 1 becomes
            // 0x80000001. SetBuffer clears the bit again, so the latest call decides.
            state.outBindPoints[i] |= kOutputIsTexture;
            break;
        }
    }
}

void ComputeShader::SetBuffer(int kernelIndex, ShaderPropertyName name, uint32_t buffer)
{
    if (kernelIndex < 0 || size_t(kernelIndex) >= m_KernelStates.size())
        return;
    const ComputeShaderKernel& kernel = m_Kernels[size_t(kernelIndex)];
    ComputeKernelState& state = m_KernelStates[size_t(kernelIndex)];
    for (size_t i = 0; i < kernel.inBuffers.size(); ++i)
    {
        if (kernel.inBuffers[i].name == name)
        {
            state.inBuffers[i] = buffer;
            break;
        }
    }
    for (size_t i = 0; i < kernel.outBuffers.size(); ++i)
    {
        if (kernel.outBuffers[i].name == name)
        {
            state.outBuffers[i] = buffer;
            state.outBindPoints[i] &= ~kOutputIsTexture;
            break;
        }
    }
}

void ComputeShader::Dispatch(int kernelIndex, unsigned groupsX, unsigned groupsY, unsigned groupsZ)
{
    // Tested first so that missing support is reported even for an invalid kernel index, which is
    // otherwise ignored silently.
    if (!gGraphicsCaps.hasComputeShaders)
    {
        ErrorStringObject("Platform does not support compute shaders", GetInstanceID());
        return;
    }
    if (kernelIndex < 0 || size_t(kernelIndex) >= m_KernelStates.size())
        return;
    GfxDevice* device = CurrentDevice();
    if (!device)
        return;
    const ComputeShaderKernel& kernel = m_Kernels[size_t(kernelIndex)];
    const ComputeKernelState& state = m_KernelStates[size_t(kernelIndex)];
    const unsigned cbCount = unsigned(m_ConstantBuffers.size());
    // Constants and resources go to the device before the dispatch that reads them.
    if (cbCount > 0)
        device->FillComputeConstantBuffers(cbCount, m_CBHandles, m_DirtyMask, m_CBData.data(), m_CBSizes, m_CBOffsets,
                                           state.cbBindPoints);
    device->BindComputeResources(unsigned(kernel.textures.size()), state.textures, state.textureBindPoints,
                                 unsigned(kernel.builtinSamplers.size()), state.builtinSamplers,
                                 unsigned(kernel.inBuffers.size()), state.inBuffers, state.inBufferBindPoints,
                                 unsigned(kernel.outBuffers.size()), state.outBuffers, state.outTextures,
                                 state.outBindPoints);
    device->DispatchComputeShader(state.shader, groupsX, groupsY, groupsZ);
    // Clears the marks of the buffers this kernel binds and leaves the others pending. With
    // buffers 0 and 2 changed and only 0 bound, the mask goes from 0b101 to 0b100, and a later
    // kernel using buffer 2 still sees it as changed.
    for (unsigned i = 0; i < cbCount; ++i)
    {
        if (state.cbBindPoints[i] >= 0)
            m_DirtyMask &= ~(1u << i);
    }
}

void RegisterClass_ComputeShader()
{
    // The base class must be registered before a class that names it as its parent.
    EnsureClassRegistered(ClassID::NamedObject);
    Object::RegisterClass(int(ClassID::ComputeShader), int(ClassID::NamedObject), "ComputeShader",
                          sizeof(ComputeShader), ProduceObjectOfClass<ComputeShader>, false);
}

// Compute buffers.

ComputeBuffer::ComputeBuffer(int count, int stride, int flags) : m_Count(count), m_Stride(stride), m_Flags(flags)
{
    (void)s_ComputeBuffersResetRegistered;
    if (GfxDevice* device = CurrentDevice())
    {
        m_BufferID = device->NewComputeBufferID();
        device->CreateComputeBuffer(m_BufferID, size_t(std::max(count, 0)), size_t(std::max(stride, 0)),
                                    uint32_t(flags));
    }
    // Listed even without a device, when the id stays 0, so GetLiveCount counts such objects too.
    LiveComputeBuffers().push_back(this);
}

ComputeBuffer::~ComputeBuffer()
{
    Release();
}

void ComputeBuffer::Release()
{
    std::vector<ComputeBuffer*>& live = LiveComputeBuffers();
    // Leaves the list before the id is tested, so a buffer that never got an id is removed as
    // well. A second call, such as the destructor's after an explicit Release, finds nothing left
    // to do.
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    if (m_BufferID == 0)
        return;
    if (GfxDevice* device = CurrentDevice())
    {
        // The buffer is destroyed before its id is given back, so the id is not up for reuse while
        // it still names a buffer.
        device->DestroyComputeBuffer(m_BufferID);
        device->ReleaseComputeBufferID(m_BufferID);
    }
    m_BufferID = 0;
}

// For 10 elements of 12 bytes, a request of 100 yields 96 and one of 500 yields 120. The first
// test also keeps the remainder from dividing by zero, and the product is formed in size_t rather
// than int.
size_t ComputeBuffer::TransferSize(size_t size) const
{
    if (m_Stride <= 0 || m_Count <= 0)
        return 0;
    const size_t whole = size_t(m_Count) * size_t(m_Stride);
    const size_t n = std::min(whole, size);
    return n - n % size_t(m_Stride);
}

void ComputeBuffer::SetData(const void* data, size_t size)
{
    GfxDevice* device = CurrentDevice();
    if (!data || size == 0 || m_BufferID == 0 || !device)
        return;
    device->SetComputeBufferData(m_BufferID, data, TransferSize(size));
}

void ComputeBuffer::GetData(void* destination, size_t size)
{
    GfxDevice* device = CurrentDevice();
    if (!destination || size == 0 || m_BufferID == 0 || !device)
        return;
    device->GetComputeBufferData(m_BufferID, destination, TransferSize(size));
}

void ComputeBuffer::CopyCount(ComputeBuffer* source, ComputeBuffer* destination, uint32_t destinationOffset)
{
    GfxDevice* device = CurrentDevice();
    if (!source || !destination || source->m_BufferID == 0 || destination->m_BufferID == 0 || !device)
        return;
    if ((source->m_Flags & (kAppendBuffer | kCounterBuffer)) == 0)
        return;
    device->CopyComputeBufferCount(source->m_BufferID, destination->m_BufferID, destinationOffset);
}

size_t ComputeBuffer::GetLiveCount()
{
    return LiveComputeBuffers().size();
}

void ComputeBuffer::ReleaseAll()
{
    // Iterates over a copy because Release erases from the live list, which would invalidate the
    // loop. The objects themselves remain and are still destroyed by their owners.
    std::vector<ComputeBuffer*> live = LiveComputeBuffers();
    for (ComputeBuffer* buffer : live)
        buffer->Release();
}
