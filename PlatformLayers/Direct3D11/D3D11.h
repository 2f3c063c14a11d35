#pragma once

// Our own Direct3D 11 layer: the API's types and objects as the device uses
// them, over a CPU model of their state. Every call the device makes is
// also written to a journal, one line a call, so that tests see what reached
// the API and in which order. This first step carries buffers, their debug
// names and the constant-buffer bindings of the five shader stages; creation
// failures are injectable.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

typedef int32_t HRESULT;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_OUTOFMEMORY = int32_t(0x8007000E);
constexpr HRESULT E_INVALIDARG = int32_t(0x80070057);
inline bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline bool FAILED(HRESULT hr) { return hr < 0; }

enum D3D_FEATURE_LEVEL : uint32_t
{
    D3D_FEATURE_LEVEL_9_1 = 0x9100,
    D3D_FEATURE_LEVEL_9_2 = 0x9200,
    D3D_FEATURE_LEVEL_9_3 = 0x9300,
    D3D_FEATURE_LEVEL_10_0 = 0xa000,
    D3D_FEATURE_LEVEL_10_1 = 0xa100,
    D3D_FEATURE_LEVEL_11_0 = 0xb000
};

struct GUID
{
    uint32_t data1;
    uint16_t data2, data3;
    uint8_t data4[8];
    bool operator<(const GUID& o) const { return std::memcmp(this, &o, sizeof(GUID)) < 0; }
};
// The private-data key under which objects keep their debug names.
extern const GUID WKPDID_D3DDebugObjectName;

enum D3D11_USAGE : uint32_t
{
    D3D11_USAGE_DEFAULT = 0,
    D3D11_USAGE_IMMUTABLE = 1,
    D3D11_USAGE_DYNAMIC = 2,
    D3D11_USAGE_STAGING = 3
};
constexpr uint32_t D3D11_BIND_VERTEX_BUFFER = 0x1, D3D11_BIND_INDEX_BUFFER = 0x2, D3D11_BIND_CONSTANT_BUFFER = 0x4;
constexpr uint32_t D3D11_COMMONSHADER_CONSTANT_BUFFER_API_SLOT_COUNT = 14;

struct D3D11_BUFFER_DESC
{
    uint32_t ByteWidth;
    D3D11_USAGE Usage;
    uint32_t BindFlags;
    uint32_t CPUAccessFlags;
    uint32_t MiscFlags;
    uint32_t StructureByteStride;
};

struct D3D11_SUBRESOURCE_DATA
{
    const void* pSysMem;
    uint32_t SysMemPitch;
    uint32_t SysMemSlicePitch;
};

struct D3D11_BOX
{
    uint32_t left, top, front, right, bottom, back;
};

class D3D11Journal;

// Reference-counted objects; the last Release deletes.
class ID3D11DeviceChild
{
public:
    uint32_t AddRef() { return ++m_RefCount; }
    uint32_t Release();
    HRESULT SetPrivateData(const GUID& guid, uint32_t dataSize, const void* data);
    // dataSize in: the room at `data`; out: the stored size.
    HRESULT GetPrivateData(const GUID& guid, uint32_t* dataSize, void* data) const;
    // The debug name, or empty.
    std::string GetDebugName() const;
    int GetID() const { return m_ID; }

protected:
    explicit ID3D11DeviceChild(D3D11Journal* journal);
    virtual ~ID3D11DeviceChild() = default;
    D3D11Journal* m_Journal;

private:
    uint32_t m_RefCount = 1;
    int m_ID;
    std::map<GUID, std::vector<uint8_t>> m_PrivateData;
};

class ID3D11Buffer : public ID3D11DeviceChild
{
public:
    void GetDesc(D3D11_BUFFER_DESC* desc) const { *desc = m_Desc; }
    // The model's contents.
    const std::vector<uint8_t>& GetContents() const { return m_Contents; }
    std::vector<uint8_t>& Contents() { return m_Contents; }

private:
    friend class ID3D11Device;
    ID3D11Buffer(D3D11Journal* journal, const D3D11_BUFFER_DESC& desc);
    D3D11_BUFFER_DESC m_Desc;
    std::vector<uint8_t> m_Contents;
};

// State objects.
struct D3D11_RENDER_TARGET_BLEND_DESC1
{
    int32_t BlendEnable;
    int32_t LogicOpEnable;
    uint32_t SrcBlend, DestBlend, BlendOp;
    uint32_t SrcBlendAlpha, DestBlendAlpha, BlendOpAlpha;
    uint32_t LogicOp;
    uint8_t RenderTargetWriteMask;
};
struct D3D11_BLEND_DESC1
{
    int32_t AlphaToCoverageEnable;
    int32_t IndependentBlendEnable;
    D3D11_RENDER_TARGET_BLEND_DESC1 RenderTarget[8];
};
struct D3D11_RENDER_TARGET_BLEND_DESC
{
    int32_t BlendEnable;
    uint32_t SrcBlend, DestBlend, BlendOp;
    uint32_t SrcBlendAlpha, DestBlendAlpha, BlendOpAlpha;
    uint8_t RenderTargetWriteMask;
};
struct D3D11_BLEND_DESC
{
    int32_t AlphaToCoverageEnable;
    int32_t IndependentBlendEnable;
    D3D11_RENDER_TARGET_BLEND_DESC RenderTarget[8];
};
struct D3D11_DEPTH_STENCILOP_DESC
{
    uint32_t StencilFailOp, StencilDepthFailOp, StencilPassOp, StencilFunc;
};
struct D3D11_DEPTH_STENCIL_DESC
{
    int32_t DepthEnable;
    uint32_t DepthWriteMask; // 0 zero, 1 all
    uint32_t DepthFunc;
    int32_t StencilEnable;
    uint8_t StencilReadMask, StencilWriteMask;
    D3D11_DEPTH_STENCILOP_DESC FrontFace, BackFace;
};
struct D3D11_RASTERIZER_DESC
{
    uint32_t FillMode; // 2 wireframe, 3 solid
    uint32_t CullMode; // 1 none, 2 front, 3 back
    int32_t FrontCounterClockwise;
    int32_t DepthBias;
    float DepthBiasClamp;
    float SlopeScaledDepthBias;
    int32_t DepthClipEnable, ScissorEnable, MultisampleEnable, AntialiasedLineEnable;
};

class ID3D11BlendState : public ID3D11DeviceChild
{
public:
    // Logic-operation states were made with CreateBlendState1; the model
    // keeps every state in the wider form.
    void GetDesc1(D3D11_BLEND_DESC1* desc) const { *desc = m_Desc; }
    bool MadeWithBlendState1() const { return m_One; }

private:
    friend class ID3D11Device;
    ID3D11BlendState(D3D11Journal* j, const D3D11_BLEND_DESC1& d, bool one) : ID3D11DeviceChild(j), m_Desc(d), m_One(one) {}
    D3D11_BLEND_DESC1 m_Desc;
    bool m_One;
};
class ID3D11DepthStencilState : public ID3D11DeviceChild
{
public:
    void GetDesc(D3D11_DEPTH_STENCIL_DESC* desc) const { *desc = m_Desc; }

private:
    friend class ID3D11Device;
    ID3D11DepthStencilState(D3D11Journal* j, const D3D11_DEPTH_STENCIL_DESC& d) : ID3D11DeviceChild(j), m_Desc(d) {}
    D3D11_DEPTH_STENCIL_DESC m_Desc;
};
class ID3D11RasterizerState : public ID3D11DeviceChild
{
public:
    void GetDesc(D3D11_RASTERIZER_DESC* desc) const { *desc = m_Desc; }

private:
    friend class ID3D11Device;
    ID3D11RasterizerState(D3D11Journal* j, const D3D11_RASTERIZER_DESC& d) : ID3D11DeviceChild(j), m_Desc(d) {}
    D3D11_RASTERIZER_DESC m_Desc;
};

// The call journal shared by a device and its context.
class D3D11Journal
{
public:
    void Add(const std::string& line) { m_Lines.push_back(line); }
    const std::vector<std::string>& Lines() const { return m_Lines; }
    void Clear() { m_Lines.clear(); }
    int NextObjectID() { return ++m_LastID; }
    int LiveObjects() const { return m_Live; }

private:
    friend class ID3D11DeviceChild;
    std::vector<std::string> m_Lines;
    int m_LastID = 0;
    int m_Live = 0;
};

// The shader stages with constant-buffer slots, in the engine's order.
enum D3D11ShaderStage
{
    kD3D11StageVertex = 0,
    kD3D11StagePixel,
    kD3D11StageGeometry,
    kD3D11StageHull,
    kD3D11StageDomain,
    kD3D11StageCount
};

class ID3D11DeviceContext
{
public:
    explicit ID3D11DeviceContext(D3D11Journal* journal) : m_Journal(journal) {}
    ~ID3D11DeviceContext();

    // Whole-resource updates only when box is null; a box on a buffer
    // updates [left, right).
    void UpdateSubresource(ID3D11Buffer* resource, uint32_t subresource, const D3D11_BOX* box, const void* data,
                           uint32_t rowPitch, uint32_t depthPitch);
    void VSSetConstantBuffers(uint32_t start, uint32_t count, ID3D11Buffer* const* buffers);
    void PSSetConstantBuffers(uint32_t start, uint32_t count, ID3D11Buffer* const* buffers);
    void GSSetConstantBuffers(uint32_t start, uint32_t count, ID3D11Buffer* const* buffers);
    void HSSetConstantBuffers(uint32_t start, uint32_t count, ID3D11Buffer* const* buffers);
    void DSSetConstantBuffers(uint32_t start, uint32_t count, ID3D11Buffer* const* buffers);
    // The model's bindings: the buffer at a stage's slot (held with a reference), or null.
    ID3D11Buffer* GetBoundConstantBuffer(D3D11ShaderStage stage, uint32_t slot) const;
    // Null sets the default state.
    void OMSetDepthStencilState(ID3D11DepthStencilState* state, uint32_t stencilRef);
    void RSSetState(ID3D11RasterizerState* state);
    ID3D11DepthStencilState* GetDepthStencilState() const { return m_DepthStencil; }
    uint32_t GetStencilRef() const { return m_StencilRef; }
    ID3D11RasterizerState* GetRasterizerState() const { return m_Rasterizer; }

private:
    void SetConstantBuffers(D3D11ShaderStage stage, const char* call, uint32_t start, uint32_t count,
                            ID3D11Buffer* const* buffers);
    D3D11Journal* m_Journal;
    ID3D11Buffer* m_ConstantBuffers[kD3D11StageCount][D3D11_COMMONSHADER_CONSTANT_BUFFER_API_SLOT_COUNT] = {};
    ID3D11DepthStencilState* m_DepthStencil = nullptr;
    uint32_t m_StencilRef = 0;
    ID3D11RasterizerState* m_Rasterizer = nullptr;
};

class ID3D11Device
{
public:
    explicit ID3D11Device(D3D11Journal* journal) : m_Journal(journal) {}
    HRESULT CreateBuffer(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* initial, ID3D11Buffer** buffer);
    HRESULT CreateBlendState(const D3D11_BLEND_DESC* desc, ID3D11BlendState** state);
    // The Direct3D 11.1 form (logic operations); the model's device is also the 11.1 device.
    HRESULT CreateBlendState1(const D3D11_BLEND_DESC1* desc, ID3D11BlendState** state);
    HRESULT CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC* desc, ID3D11DepthStencilState** state);
    HRESULT CreateRasterizerState(const D3D11_RASTERIZER_DESC* desc, ID3D11RasterizerState** state);
    // Makes the next `count` creations fail with E_OUTOFMEMORY.
    void FailNextCreations(int count) { m_FailCreations = count; }

private:
    bool FailCreation();
    D3D11Journal* m_Journal;
    int m_FailCreations = 0;
};
