/*
 * Skins vertices on the GPU by drawing them as points and streaming the vertex program's output
 * into the destination vertex buffer. SetSource and SetBones fill buffers owned by one skinner;
 * Run then picks a shared program from the channel mask, the bones per vertex and the class of the
 * bone buffer's capacity, so the bones have to be set before it. The saved-state flag, the last
 * program and the depth state are shared by all skinners, which lets consecutive runs skip
 * rebinding the same program.
 */
#include "Runtime/GfxDevice/D3D11/GpuSkinnerD3D11.h"

#include <cstring>
#include <map>

#include "Runtime/GfxDevice/D3D11/SkinningShadersD3D11.h"
#include "Runtime/GfxDevice/VBO.h"

namespace
{
constexpr uint32_t kCPUAccessWrite = 0x10000;
constexpr uint32_t kSkinnedChannels = kShaderChannelsVertex | kShaderChannelsNormal | kShaderChannelsTangent;
constexpr uint32_t kComparisonLess = 2;

// Insertion into a std::map leaves existing nodes in place, so the pointers handed out by
// GetSkinningProgram and the one kept in s_LastProgram stay valid until the cache is cleared.
std::map<uint32_t, SkinningProgramD3D11>& ProgramCache()
{
    static std::map<uint32_t, SkinningProgramD3D11> cache;
    return cache;
}

// The pipeline state saved by the first skinning after a restore, and the
// program bound since.
bool s_StateSaved = false;
const SkinningProgramD3D11* s_LastProgram = nullptr;
ID3D11DepthStencilState* s_DepthState = nullptr;
ID3D11Device* s_DepthStateDevice = nullptr;

// The static holds the reference, so callers must not release the result. A different device
// pointer replaces the state; after a failed creation the static is null and the next call tries
// again.
ID3D11DepthStencilState* SkinningDepthState(ID3D11Device* device)
{
    if (s_DepthState != nullptr && s_DepthStateDevice == device)
        return s_DepthState;
    if (s_DepthState != nullptr)
        s_DepthState->Release();
    D3D11_DEPTH_STENCIL_DESC desc = {};
    desc.DepthEnable = 1;
    desc.DepthWriteMask = 1;
    desc.DepthFunc = kComparisonLess;
    desc.StencilEnable = 0;
    s_DepthState = nullptr;
    device->CreateDepthStencilState(&desc, &s_DepthState);
    s_DepthStateDevice = device;
    return s_DepthState;
}
} // namespace

uint32_t GetBoneInfluenceStride(int bonesPerVertex)
{
    return bonesPerVertex == 1 ? 4 : bonesPerVertex == 2 ? 16 : 32;
}

int GetBoneCapacity(int boneCount)
{
    // Doubling from 32 means 32 bones give 32, 33 give 64 and 100 give 128.
    int n = 32;
    while (n < boneCount)
        n *= 2;
    return n;
}

int GetSkinningBoneClass(int boneCapacity)
{
    // Ends as the rounded-down base-2 logarithm: 32 gives 5 and class 0, 256 gives 8 and class 3,
    // 1024 gives 10 and is held to class 4. A capacity of 0, as before the first SetBones, also
    // ends in class 0.
    int log2 = 0;
    while ((1 << (log2 + 1)) <= boneCapacity)
        ++log2;
    const int c = log2 - 5;
    return c < 0 ? 0 : c > 4 ? 4 : c;
}

int GetSkinningChannelCombination(uint32_t channelMask)
{
    if ((channelMask & kShaderChannelsVertex) == 0 || (channelMask & ~kSkinnedChannels) != 0)
        return -1;
    const bool normals = channelMask & kShaderChannelsNormal;
    const bool tangents = channelMask & kShaderChannelsTangent;
    // Position alone is 0, with normals 1, with normals and tangents 2, with tangents only 3. The
    // number selects the shader bytecode, so it must keep matching the shader table's order.
    return normals ? (tangents ? 2 : 1) : (tangents ? 3 : 0);
}

uint32_t GetSkinningProgramKey(uint32_t channelMask, int bonesPerVertex, int boneClass)
{
    // The sum acts as packed fields: mask in the low 16 bits, bones per vertex from bit 16, class
    // from bit 19. Keys stay distinct while the mask is below 0x10000 and the bones per vertex
    // below 8; 4 bones and class 2 add 0x40000 + 0x100000 to the mask.
    return channelMask + uint32_t(bonesPerVertex) * 0x10000u + uint32_t(boneClass) * 0x80000u;
}

int BuildSkinningStreamOutput(uint32_t channelMask, D3D11_SO_DECLARATION_ENTRY out[3], uint32_t& stride)
{
    int n = 0;
    // Entry order is the layout of the written vertex: position, normal, tangent, as 3, 3 and 4
    // floats. All three channels give a stride of 12 + 12 + 16 = 40 bytes. The tangent stays
    // TEXCOORD 1 even when there is no normal.
    out[n++] = {0, "POSITION", 0, 0, 3, 0};
    stride = 12;
    if (channelMask & kShaderChannelsNormal)
    {
        out[n++] = {0, "TEXCOORD", 0, 0, 3, 0};
        stride += 12;
    }
    if (channelMask & kShaderChannelsTangent)
    {
        out[n++] = {0, "TEXCOORD", 1, 0, 4, 0};
        stride += 16;
    }
    return n;
}

void WriteBoneRows(const float* matrices, int boneCount, uint8_t* out)
{
    // The engine's matrices are stored by column: element (row, column) at
    // column x 4 + row. The rows go out one after another.
    for (int bone = 0; bone < boneCount; ++bone)
    {
        const float* m = matrices + 16 * bone;
        float rows[12];
        // Row 0 gathers elements 0, 4, 8 and 12, so the matrix's last column ends up as the fourth
        // float of each row. The fourth row is not sent, which is why a bone takes 48 bytes.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                rows[4 * r + c] = m[4 * c + r];
        std::memcpy(out + 48 * bone, rows, sizeof rows);
    }
}

const SkinningProgramD3D11* GetSkinningProgram(SkinningDeviceD3D11& device, uint32_t channelMask, int bonesPerVertex,
                                               int boneClass)
{
    const uint32_t key = GetSkinningProgramKey(channelMask, bonesPerVertex, boneClass);
    std::map<uint32_t, SkinningProgramD3D11>& cache = ProgramCache();
    auto it = cache.find(key);
    if (it != cache.end())
        return &it->second;
    const int combination = GetSkinningChannelCombination(channelMask);
    const std::vector<uint8_t>& code =
        GetSkinningShader(GetSkinningShaderIndex(combination, boneClass, bonesPerVertex));
    if (code.empty())
        return nullptr;
    SkinningProgramD3D11 p;
    p.vertexShader = device.CreateVertexShader(code);
    D3D11_SO_DECLARATION_ENTRY entries[3];
    uint32_t stride = 0;
    const int count = BuildSkinningStreamOutput(channelMask, entries, stride);
    // Only feature level 11.0 (index 5) accepts the no-rasterised-stream value; lower levels have
    // to pass stream 0.
    const uint32_t rasterized = device.GetFeatureLevelIndex() >= 5 ? D3D11_SO_NO_RASTERIZED_STREAM : 0;
    p.geometryShader = device.CreateGeometryShaderWithStreamOutput(code, entries, uint32_t(count), stride, rasterized);
    p.inputLayout = device.GetSkinningInputLayout(channelMask, bonesPerVertex, code);
    // One missing object fails the whole program. The input layout is not released here because
    // the device's cache owns it.
    if (p.vertexShader == nullptr || p.geometryShader == nullptr || p.inputLayout == nullptr)
    {
        device.ReleaseShaders(p.vertexShader, p.geometryShader);
        return nullptr;
    }
    return &cache.emplace(key, p).first->second;
}

void ReleaseSkinningPrograms(SkinningDeviceD3D11& device)
{
    for (auto& entry : ProgramCache())
        device.ReleaseShaders(entry.second.vertexShader, entry.second.geometryShader);
    ProgramCache().clear();
    // This pointed into the cache just cleared; a later program placed at the same address would
    // otherwise compare equal and not be bound.
    s_LastProgram = nullptr;
    s_StateSaved = false;
    if (s_DepthState != nullptr)
        s_DepthState->Release();
    s_DepthState = nullptr;
    s_DepthStateDevice = nullptr;
}

size_t GetSkinningProgramCount()
{
    return ProgramCache().size();
}

GpuSkinnerD3D11::~GpuSkinnerD3D11()
{
    for (ID3D11Buffer* b : {m_Source, m_Influences, m_Bones})
        if (b != nullptr)
            b->Release();
}

void GpuSkinnerD3D11::UpdateDynamicBuffer(ID3D11Buffer*& buffer, uint32_t size, const void* data, bool dirty)
{
    if (buffer != nullptr)
    {
        D3D11_BUFFER_DESC desc;
        buffer->GetDesc(&desc);
        // The size must match exactly, so a smaller mesh also gets a new buffer. A new buffer is
        // filled even when the data is not marked dirty.
        if (desc.ByteWidth == size)
        {
            if (!dirty)
                return;
        }
        else
        {
            buffer->Release();
            buffer = nullptr;
        }
    }
    if (buffer == nullptr)
    {
        const D3D11_BUFFER_DESC desc = {size, D3D11_USAGE_DYNAMIC, D3D11_BIND_VERTEX_BUFFER, kCPUAccessWrite, 0, 0};
        if (FAILED(m_Device.GetDevice()->CreateBuffer(&desc, nullptr, &buffer)) || buffer == nullptr)
            return;
    }
    if (data == nullptr)
        return;
    // Discarding drops the old contents, so the whole buffer is rewritten each time.
    if (void* mapped = m_Device.MapDiscard(buffer))
    {
        std::memcpy(mapped, data, size);
        m_Device.Unmap(buffer);
    }
}

void GpuSkinnerD3D11::SetSource(const void* vertices, const void* boneInfluences, bool dirty)
{
    const uint32_t count = uint32_t(GetVertexCount());
    UpdateDynamicBuffer(m_Source, uint32_t(GetSourceStride()) * count, vertices, dirty);
    UpdateDynamicBuffer(m_Influences, count * GetBoneInfluenceStride(GetBonesPerVertex()), boneInfluences, dirty);
}

void GpuSkinnerD3D11::SetBones(int boneCount, const float* matrices)
{
    if (boneCount <= 0 || matrices == nullptr)
        return;
    const int capacity = ::GetBoneCapacity(boneCount);
    // The buffer only grows: after 100 bones the capacity is 128, and a later call with 40 keeps
    // it, so Run goes on using class 2.
    if (m_Bones != nullptr && m_BoneCapacity < capacity)
    {
        m_Bones->Release();
        m_Bones = nullptr;
    }
    if (m_Bones == nullptr)
    {
        const D3D11_BUFFER_DESC desc = {
            uint32_t(capacity) * 48, D3D11_USAGE_DYNAMIC, D3D11_BIND_CONSTANT_BUFFER, kCPUAccessWrite, 0, 0};
        // Cleared first, so a failed creation does not leave the released buffer's capacity
        // behind.
        m_BoneCapacity = 0;
        if (FAILED(m_Device.GetDevice()->CreateBuffer(&desc, nullptr, &m_Bones)) || m_Bones == nullptr)
            return;
        m_BoneCapacity = capacity;
    }
    if (uint8_t* mapped = static_cast<uint8_t*>(m_Device.MapDiscard(m_Bones)))
    {
        // Only boneCount x 48 bytes are written; the rest of the discarded buffer is undefined, so
        // vertex influences must stay below boneCount.
        WriteBoneRows(matrices, boneCount, mapped);
        m_Device.Unmap(m_Bones);
    }
}

void GpuSkinnerD3D11::Run(bool lastThisFrame)
{
    const uint32_t mask = GetChannelMap();
    if (GetSkinningChannelCombination(mask) < 0)
        return;
    const int bonesPerVertex = GetBonesPerVertex();
    const SkinningProgramD3D11* program =
        GetSkinningProgram(m_Device, mask, bonesPerVertex, GetSkinningBoneClass(m_BoneCapacity));
    if (program == nullptr)
        return;
    m_Device.SetStreamOutputTarget(m_Device.GetVertexBuffer(GetDestVBO()));
    if (!s_StateSaved)
    {
        m_Device.SavePipelineState();
        s_StateSaved = true;
    }
    ID3D11DeviceContext* context = m_Device.GetContext();
    if (program != s_LastProgram)
    {
        m_Device.SetSkinningShaders(program->vertexShader, program->geometryShader);
        s_LastProgram = program;
    }
    // The buffers are this skinner's own: bound for every run.
    context->VSSetConstantBuffers(0, 1, &m_Bones);
    m_Device.SetVertexStreams(m_Source, uint32_t(GetSourceStride()), m_Influences,
                              GetBoneInfluenceStride(bonesPerVertex));
    m_Device.SetInputLayout(program->inputLayout);

    // SavePipelineState does not cover the depth-stencil state, so each run puts it back itself.
    // The extra reference keeps the old state alive while it is unbound.
    ID3D11DepthStencilState* savedDepth = context->GetDepthStencilState();
    const uint32_t savedRef = context->GetStencilRef();
    if (savedDepth != nullptr)
        savedDepth->AddRef();
    context->OMSetDepthStencilState(SkinningDepthState(m_Device.GetDevice()), 0);
    m_Device.SetPointListTopology();
    // In a point list each vertex is its own primitive, so the destination receives one vertex per
    // source vertex, in the same order.
    m_Device.Draw(uint32_t(GetVertexCount()), 0);
    context->OMSetDepthStencilState(savedDepth, savedRef);
    if (savedDepth != nullptr)
        savedDepth->Release();

    if (lastThisFrame)
    {
        m_Device.RestorePipelineState();
        s_StateSaved = false;
        // The restore replaced the bound programs, so the next run has to save the state and bind
        // its program again.
        s_LastProgram = nullptr;
    }
    // Direct3D does not let a buffer be a stream-output target and a vertex input at once, so the
    // destination is unbound before it is drawn from.
    m_Device.SetStreamOutputTarget(nullptr);
}
