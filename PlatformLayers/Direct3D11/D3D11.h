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
constexpr HRESULT E_FAIL = int32_t(0x80004005);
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

// Buffers and textures.
class ID3D11Resource : public ID3D11DeviceChild
{
protected:
    explicit ID3D11Resource(D3D11Journal* journal) : ID3D11DeviceChild(journal) {}
};

class ID3D11Buffer : public ID3D11Resource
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

// Formats the device uses (DXGI numbering).
enum DXGI_FORMAT : uint32_t
{
    DXGI_FORMAT_UNKNOWN = 0,
    DXGI_FORMAT_R8G8B8A8_TYPELESS = 27,
    DXGI_FORMAT_R8G8B8A8_UNORM = 28,
    DXGI_FORMAT_R8G8B8A8_UNORM_SRGB = 29,
    DXGI_FORMAT_R24G8_TYPELESS = 44,
    DXGI_FORMAT_D24_UNORM_S8_UINT = 45,
    DXGI_FORMAT_R24_UNORM_X8_TYPELESS = 46,
    DXGI_FORMAT_D16_UNORM = 55,
    DXGI_FORMAT_B8G8R8A8_UNORM = 87
};
constexpr uint32_t D3D11_BIND_SHADER_RESOURCE = 0x8, D3D11_BIND_RENDER_TARGET = 0x20, D3D11_BIND_DEPTH_STENCIL = 0x40;

struct DXGI_SAMPLE_DESC
{
    uint32_t Count;
    uint32_t Quality;
};

struct D3D11_TEXTURE2D_DESC
{
    uint32_t Width, Height, MipLevels, ArraySize;
    DXGI_FORMAT Format;
    DXGI_SAMPLE_DESC SampleDesc;
    D3D11_USAGE Usage;
    uint32_t BindFlags, CPUAccessFlags, MiscFlags;
};

// The model keeps one 32-bit value per texel of every subresource (mip
// level + array slice x mip count): RGBA8 colour as R | G << 8 | B << 16 |
// A << 24, depth targets as the depth scaled to 24 bits with the stencil in
// the top byte. Mapped, a subresource is its bytes at a row pitch of 4 bytes
// a texel (formats of fewer bytes a texel sit at the start of each row), or
// for block-compressed formats at least one row of blocks a row of 4 texel
// rows; whole-subresource copies between equal shapes copy the bytes.
class ID3D11Texture2D : public ID3D11Resource
{
public:
    void GetDesc(D3D11_TEXTURE2D_DESC* desc) const { *desc = m_Desc; }
    uint32_t SubresourceCount() const { return m_Desc.MipLevels * m_Desc.ArraySize; }
    uint32_t SubresourceWidth(uint32_t sub) const;
    uint32_t SubresourceHeight(uint32_t sub) const;
    // 0 outside the subresource.
    uint32_t ReadTexel(uint32_t sub, uint32_t x, uint32_t y) const;
    void WriteTexel(uint32_t sub, uint32_t x, uint32_t y, uint32_t value);
    void Fill(uint32_t sub, uint32_t value);
    // The mapped form; null outside the texture.
    uint8_t* SubresourceBytes(uint32_t sub);
    const uint8_t* SubresourceBytes(uint32_t sub) const;
    uint32_t SubresourceRowPitch(uint32_t sub) const;
    // Rows of the mapped form: texel rows, or rows of 4 x 4 blocks.
    uint32_t SubresourceRows(uint32_t sub) const;
    size_t SubresourceByteSize(uint32_t sub) const;

private:
    friend class ID3D11Device;
    friend class IDXGISwapChain;
    ID3D11Texture2D(D3D11Journal* journal, const D3D11_TEXTURE2D_DESC& desc);
    D3D11_TEXTURE2D_DESC m_Desc;
    std::vector<std::vector<uint32_t>> m_Texels;
};

struct D3D11_TEXTURE3D_DESC
{
    uint32_t Width, Height, Depth, MipLevels;
    DXGI_FORMAT Format;
    D3D11_USAGE Usage;
    uint32_t BindFlags, CPUAccessFlags, MiscFlags;
};

// Volume textures keep each level's bytes, slices one after another at a
// row pitch of 4 bytes a texel (rows of 4 x 4 blocks for block formats).
class ID3D11Texture3D : public ID3D11Resource
{
public:
    void GetDesc(D3D11_TEXTURE3D_DESC* desc) const { *desc = m_Desc; }
    uint32_t LevelWidth(uint32_t level) const;
    uint32_t LevelHeight(uint32_t level) const;
    uint32_t LevelDepth(uint32_t level) const;
    uint32_t LevelRowPitch(uint32_t level) const;
    uint32_t LevelRows(uint32_t level) const;
    // Null outside the texture.
    const uint8_t* LevelBytes(uint32_t level) const;
    uint8_t* LevelBytes(uint32_t level);
    // R | G << 8 | B << 16 | A << 24 of a 4-byte texel; 0 outside.
    uint32_t ReadTexel(uint32_t level, uint32_t x, uint32_t y, uint32_t z) const;

private:
    friend class ID3D11Device;
    ID3D11Texture3D(D3D11Journal* journal, const D3D11_TEXTURE3D_DESC& desc);
    D3D11_TEXTURE3D_DESC m_Desc;
    std::vector<std::vector<uint8_t>> m_Levels;
};

// View dimensions (render-target, depth-stencil and shader-resource views
// share the engine's use of the numbers).
enum D3D11_VIEW_DIMENSION : uint32_t
{
    D3D11_DIMENSION_TEXTURE2D_RTV = 4,
    D3D11_DIMENSION_TEXTURE2DARRAY_RTV = 5,
    D3D11_DIMENSION_TEXTURE2DMS_RTV = 6
};
constexpr uint32_t D3D11_SRV_DIMENSION_TEXTURE2D = 4, D3D11_SRV_DIMENSION_TEXTURE2DARRAY = 5,
                   D3D11_SRV_DIMENSION_TEXTURE2DMS = 6;
constexpr uint32_t D3D11_DSV_DIMENSION_TEXTURE2D = 3, D3D11_DSV_DIMENSION_TEXTURE2DMS = 5;

// One form for every view kind: the dimension selects which fields count.
struct D3D11_VIEW_DESC
{
    DXGI_FORMAT Format;
    uint32_t ViewDimension;
    uint32_t MostDetailedMip; // the mip slice of render-target and depth views
    uint32_t MipLevels;
    uint32_t FirstArraySlice;
    uint32_t ArraySize;
};
typedef D3D11_VIEW_DESC D3D11_RENDER_TARGET_VIEW_DESC;
typedef D3D11_VIEW_DESC D3D11_DEPTH_STENCIL_VIEW_DESC;
typedef D3D11_VIEW_DESC D3D11_SHADER_RESOURCE_VIEW_DESC;

class ID3D11View : public ID3D11DeviceChild
{
public:
    void GetDesc(D3D11_VIEW_DESC* desc) const { *desc = m_Desc; }
    ID3D11Resource* GetResource() const { return m_Resource; } // no reference added

protected:
    ID3D11View(D3D11Journal* journal, ID3D11Resource* resource, const D3D11_VIEW_DESC& desc);
    ~ID3D11View() override;
    ID3D11Resource* m_Resource;
    D3D11_VIEW_DESC m_Desc;
};
class ID3D11RenderTargetView : public ID3D11View
{
    friend class ID3D11Device;
    using ID3D11View::ID3D11View;
};
class ID3D11DepthStencilView : public ID3D11View
{
    friend class ID3D11Device;
    using ID3D11View::ID3D11View;
};
class ID3D11ShaderResourceView : public ID3D11View
{
    friend class ID3D11Device;
    using ID3D11View::ID3D11View;
};

struct D3D11_SAMPLER_DESC
{
    uint32_t Filter;
    uint32_t AddressU, AddressV, AddressW;
    float MipLODBias;
    uint32_t MaxAnisotropy;
    uint32_t ComparisonFunc;
    float BorderColor[4];
    float MinLOD, MaxLOD;
};
class ID3D11SamplerState : public ID3D11DeviceChild
{
public:
    void GetDesc(D3D11_SAMPLER_DESC* desc) const { *desc = m_Desc; }

private:
    friend class ID3D11Device;
    ID3D11SamplerState(D3D11Journal* j, const D3D11_SAMPLER_DESC& d) : ID3D11DeviceChild(j), m_Desc(d) {}
    D3D11_SAMPLER_DESC m_Desc;
};

// The layer's check of a shader container (as shader creation runs it).
bool IsValidShaderContainer(const void* bytecode, size_t size);

// Shader objects of the five stages.
class ID3D11ShaderBase : public ID3D11DeviceChild
{
protected:
    using ID3D11DeviceChild::ID3D11DeviceChild;
};
class ID3D11VertexShader : public ID3D11ShaderBase
{
    friend class ID3D11Device;
    using ID3D11ShaderBase::ID3D11ShaderBase;
};
class ID3D11PixelShader : public ID3D11ShaderBase
{
    friend class ID3D11Device;
    using ID3D11ShaderBase::ID3D11ShaderBase;
};
class ID3D11GeometryShader : public ID3D11ShaderBase
{
    friend class ID3D11Device;
    using ID3D11ShaderBase::ID3D11ShaderBase;
};
class ID3D11HullShader : public ID3D11ShaderBase
{
    friend class ID3D11Device;
    using ID3D11ShaderBase::ID3D11ShaderBase;
};
class ID3D11DomainShader : public ID3D11ShaderBase
{
    friend class ID3D11Device;
    using ID3D11ShaderBase::ID3D11ShaderBase;
};
class ID3D11ComputeShader : public ID3D11ShaderBase
{
    friend class ID3D11Device;
    using ID3D11ShaderBase::ID3D11ShaderBase;
};

struct D3D11_VIEWPORT
{
    float TopLeftX, TopLeftY, Width, Height, MinDepth, MaxDepth;
};
struct D3D11_RECT
{
    int32_t left, top, right, bottom;
};
constexpr uint32_t D3D11_CLEAR_DEPTH = 1, D3D11_CLEAR_STENCIL = 2;

// Input assembly.
struct D3D11_INPUT_ELEMENT_DESC
{
    const char* SemanticName;
    uint32_t SemanticIndex;
    DXGI_FORMAT Format;
    uint32_t InputSlot;
    uint32_t AlignedByteOffset;
    uint32_t InputSlotClass;
    uint32_t InstanceDataStepRate;
};
class ID3D11InputLayout : public ID3D11DeviceChild
{
public:
    uint32_t GetElementCount() const { return m_Elements; }

private:
    friend class ID3D11Device;
    ID3D11InputLayout(D3D11Journal* j, uint32_t elements) : ID3D11DeviceChild(j), m_Elements(elements) {}
    uint32_t m_Elements;
};
enum D3D11_MAP : uint32_t
{
    D3D11_MAP_READ = 1,
    D3D11_MAP_WRITE = 2,
    D3D11_MAP_READ_WRITE = 3,
    D3D11_MAP_WRITE_DISCARD = 4,
    D3D11_MAP_WRITE_NO_OVERWRITE = 5
};
struct D3D11_MAPPED_SUBRESOURCE
{
    void* pData;
    uint32_t RowPitch;
    uint32_t DepthPitch;
};
constexpr uint32_t D3D11_CPU_ACCESS_WRITE = 0x10000, D3D11_CPU_ACCESS_READ = 0x20000;
constexpr uint32_t DXGI_FORMAT_R16_UINT = 57;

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
    void Add(const std::string& line)
    {
        if (m_Enabled)
            m_Lines.push_back(line);
    }
    // Off: calls are not recorded (benchmarks). Callers building a line
    // first may ask IsEnabled.
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    bool IsEnabled() const { return m_Enabled; }
    const std::vector<std::string>& Lines() const { return m_Lines; }
    void Clear() { m_Lines.clear(); }
    int NextObjectID() { return ++m_LastID; }
    int LiveObjects() const { return m_Live; }

private:
    friend class ID3D11DeviceChild;
    std::vector<std::string> m_Lines;
    bool m_Enabled = true;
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
    ID3D11DeviceContext(const ID3D11DeviceContext&) = delete;
    ID3D11DeviceContext& operator=(const ID3D11DeviceContext&) = delete;
    // The context and device that D3D11CreateDevice made are deleted by their Release.
    void Release() { delete this; }

    // Whole-resource updates only when box is null; a box on a buffer
    // updates [left, right). Texture rows are copied at the caller's row
    // pitch (and slice pitch for volumes), each row no longer than the
    // model's; a box on a 2D texture writes its texels of 4 bytes.
    void UpdateSubresource(ID3D11Resource* resource, uint32_t subresource, const D3D11_BOX* box, const void* data,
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

    // Output merger, rasterizer and shader stages. Null sets the default.
    void OMSetBlendState(ID3D11BlendState* state, const float blendFactor[4], uint32_t sampleMask);
    ID3D11BlendState* GetBlendState() const { return m_Blend; }
    void RSSetViewports(uint32_t count, const D3D11_VIEWPORT* viewports);
    void RSSetScissorRects(uint32_t count, const D3D11_RECT* rects);
    const D3D11_VIEWPORT& GetViewport() const { return m_Viewport; }
    const D3D11_RECT& GetScissorRect() const { return m_Scissor; }
    void VSSetShader(ID3D11VertexShader* shader, void* const* classes, uint32_t classCount);
    void PSSetShader(ID3D11PixelShader* shader, void* const* classes, uint32_t classCount);
    void GSSetShader(ID3D11GeometryShader* shader, void* const* classes, uint32_t classCount);
    void HSSetShader(ID3D11HullShader* shader, void* const* classes, uint32_t classCount);
    void DSSetShader(ID3D11DomainShader* shader, void* const* classes, uint32_t classCount);
    ID3D11ShaderBase* GetShader(D3D11ShaderStage stage) const { return m_Shaders[stage]; }
    void VSSetShaderResources(uint32_t start, uint32_t count, ID3D11ShaderResourceView* const* views);
    void PSSetShaderResources(uint32_t start, uint32_t count, ID3D11ShaderResourceView* const* views);
    void GSSetShaderResources(uint32_t start, uint32_t count, ID3D11ShaderResourceView* const* views);
    void HSSetShaderResources(uint32_t start, uint32_t count, ID3D11ShaderResourceView* const* views);
    void DSSetShaderResources(uint32_t start, uint32_t count, ID3D11ShaderResourceView* const* views);
    ID3D11ShaderResourceView* GetShaderResource(D3D11ShaderStage stage, uint32_t slot) const;
    void VSSetSamplers(uint32_t start, uint32_t count, ID3D11SamplerState* const* samplers);
    void PSSetSamplers(uint32_t start, uint32_t count, ID3D11SamplerState* const* samplers);
    void GSSetSamplers(uint32_t start, uint32_t count, ID3D11SamplerState* const* samplers);
    void HSSetSamplers(uint32_t start, uint32_t count, ID3D11SamplerState* const* samplers);
    void DSSetSamplers(uint32_t start, uint32_t count, ID3D11SamplerState* const* samplers);
    ID3D11SamplerState* GetSampler(D3D11ShaderStage stage, uint32_t slot) const;
    void OMSetRenderTargets(uint32_t count, ID3D11RenderTargetView* const* views, ID3D11DepthStencilView* depth);
    ID3D11RenderTargetView* GetRenderTarget(uint32_t index) const { return index < 8 ? m_Targets[index] : nullptr; }
    ID3D11DepthStencilView* GetDepthStencilView() const { return m_DepthView; }

    // Clears and copies work on the model's texels (2D textures).
    void ClearRenderTargetView(ID3D11RenderTargetView* view, const float color[4]);
    void ClearDepthStencilView(ID3D11DepthStencilView* view, uint32_t flags, float depth, uint8_t stencil);
    void CopyResource(ID3D11Resource* destination, ID3D11Resource* source);
    // The model keeps one value a texel for every sample count: a resolve
    // copies the source subresource's texels.
    void ResolveSubresource(ID3D11Resource* destination, uint32_t destinationSub, ID3D11Resource* source,
                            uint32_t sourceSub, DXGI_FORMAT format);
    // A null box copies the whole source subresource.
    void CopySubresourceRegion(ID3D11Resource* destination, uint32_t destinationSub, uint32_t x, uint32_t y,
                               uint32_t z, ID3D11Resource* source, uint32_t sourceSub, const D3D11_BOX* box);
    // A discard keeps a buffer's contents in the model (the GPU's copy is
    // the same memory here). Fails for a buffer without CPU write and for a
    // texture without the CPU access the map type asks for.
    HRESULT Map(ID3D11Resource* resource, uint32_t subresource, D3D11_MAP type, uint32_t flags,
                D3D11_MAPPED_SUBRESOURCE* mapped);
    void Unmap(ID3D11Resource* resource, uint32_t subresource);
    void IASetInputLayout(ID3D11InputLayout* layout);
    void IASetVertexBuffers(uint32_t start, uint32_t count, ID3D11Buffer* const* buffers, const uint32_t* strides,
                            const uint32_t* offsets);
    void IASetIndexBuffer(ID3D11Buffer* buffer, uint32_t format, uint32_t offset);
    void IASetPrimitiveTopology(uint32_t topology);
    void Draw(uint32_t vertexCount, uint32_t startVertex);
    void DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex);
    void DrawInstanced(uint32_t vertexCount, uint32_t instanceCount, uint32_t startVertex, uint32_t startInstance);
    void DrawInstancedIndirect(ID3D11Buffer* arguments, uint32_t offset);
    // The compute stage: journalled; shaders are not run.
    void CSSetShader(ID3D11ComputeShader* shader, void* const* classes, uint32_t classCount);
    void CSSetConstantBuffers(uint32_t start, uint32_t count, ID3D11Buffer* const* buffers);
    void CSSetShaderResources(uint32_t start, uint32_t count, ID3D11ShaderResourceView* const* views);
    void CSSetSamplers(uint32_t start, uint32_t count, ID3D11SamplerState* const* samplers);
    void Dispatch(uint32_t x, uint32_t y, uint32_t z);
    void CSSetUnorderedAccessViews(uint32_t start, uint32_t count, ID3D11DeviceChild* const* views,
                                   const uint32_t* initialCounts);
    ID3D11Buffer* GetVertexBuffer(uint32_t slot) const { return slot < 16 ? m_VertexBuffers[slot] : nullptr; }
    ID3D11Buffer* GetIndexBuffer() const { return m_IndexBuffer; }
    uint32_t GetTopology() const { return m_Topology; }
    ID3D11InputLayout* GetInputLayout() const { return m_InputLayout; }
    // Unbinds everything.
    void ClearState();
    void Flush();

private:
    template <class T> void Hold(T*& slot, T* value);
    void ReleaseBindings();
    void SetShader(D3D11ShaderStage stage, const char* call, ID3D11ShaderBase* shader);
    void SetShaderResources(D3D11ShaderStage stage, const char* call, uint32_t start, uint32_t count,
                            ID3D11ShaderResourceView* const* views);
    void SetSamplers(D3D11ShaderStage stage, const char* call, uint32_t start, uint32_t count,
                     ID3D11SamplerState* const* samplers);
    void SetConstantBuffers(D3D11ShaderStage stage, const char* call, uint32_t start, uint32_t count,
                            ID3D11Buffer* const* buffers);
    D3D11Journal* m_Journal;
    ID3D11Buffer* m_ConstantBuffers[kD3D11StageCount][D3D11_COMMONSHADER_CONSTANT_BUFFER_API_SLOT_COUNT] = {};
    ID3D11DepthStencilState* m_DepthStencil = nullptr;
    uint32_t m_StencilRef = 0;
    ID3D11RasterizerState* m_Rasterizer = nullptr;
    ID3D11BlendState* m_Blend = nullptr;
    D3D11_VIEWPORT m_Viewport = {};
    D3D11_RECT m_Scissor = {};
    ID3D11ShaderBase* m_Shaders[kD3D11StageCount] = {};
    ID3D11ShaderResourceView* m_Views[kD3D11StageCount][128] = {};
    ID3D11SamplerState* m_Samplers[kD3D11StageCount][16] = {};
    ID3D11RenderTargetView* m_Targets[8] = {};
    ID3D11DepthStencilView* m_DepthView = nullptr;
    ID3D11Buffer* m_VertexBuffers[16] = {};
    ID3D11Buffer* m_IndexBuffer = nullptr;
    ID3D11InputLayout* m_InputLayout = nullptr;
    uint32_t m_Topology = 0;
};

class ID3D11Device
{
public:
    explicit ID3D11Device(D3D11Journal* journal) : m_Journal(journal) {}
    void Release() { delete this; }
    HRESULT CreateBuffer(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* initial, ID3D11Buffer** buffer);
    HRESULT CreateBlendState(const D3D11_BLEND_DESC* desc, ID3D11BlendState** state);
    // The Direct3D 11.1 form (logic operations); the model's device is also the 11.1 device.
    HRESULT CreateBlendState1(const D3D11_BLEND_DESC1* desc, ID3D11BlendState** state);
    HRESULT CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC* desc, ID3D11DepthStencilState** state);
    HRESULT CreateRasterizerState(const D3D11_RASTERIZER_DESC* desc, ID3D11RasterizerState** state);
    HRESULT CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initial,
                            ID3D11Texture2D** texture);
    HRESULT CreateTexture3D(const D3D11_TEXTURE3D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initial,
                            ID3D11Texture3D** texture);
    // A null description views the whole resource in its own format.
    HRESULT CreateRenderTargetView(ID3D11Resource* resource, const D3D11_RENDER_TARGET_VIEW_DESC* desc,
                                   ID3D11RenderTargetView** view);
    HRESULT CreateDepthStencilView(ID3D11Resource* resource, const D3D11_DEPTH_STENCIL_VIEW_DESC* desc,
                                   ID3D11DepthStencilView** view);
    HRESULT CreateShaderResourceView(ID3D11Resource* resource, const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                     ID3D11ShaderResourceView** view);
    HRESULT CreateSamplerState(const D3D11_SAMPLER_DESC* desc, ID3D11SamplerState** state);
    HRESULT CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* elements, uint32_t count, const void* signature,
                              size_t signatureSize, ID3D11InputLayout** layout);
    // Refused (E_INVALIDARG) unless the container is whole: its magic, total
    // size, chunk table and checksum.
    HRESULT CreateVertexShader(const void* bytecode, size_t size, void* linkage, ID3D11VertexShader** shader);
    HRESULT CreatePixelShader(const void* bytecode, size_t size, void* linkage, ID3D11PixelShader** shader);
    HRESULT CreateGeometryShader(const void* bytecode, size_t size, void* linkage, ID3D11GeometryShader** shader);
    HRESULT CreateHullShader(const void* bytecode, size_t size, void* linkage, ID3D11HullShader** shader);
    HRESULT CreateDomainShader(const void* bytecode, size_t size, void* linkage, ID3D11DomainShader** shader);
    HRESULT CreateComputeShader(const void* bytecode, size_t size, void* linkage, ID3D11ComputeShader** shader);
    // Levels of quality for a sample count: 1 when the model's mask has the
    // count's bit (count 1 always), else 0.
    HRESULT CheckMultisampleQualityLevels(DXGI_FORMAT format, uint32_t sampleCount, uint32_t* levels);
    D3D_FEATURE_LEVEL GetFeatureLevel() const { return m_FeatureLevel; }
    void SetFeatureLevel(D3D_FEATURE_LEVEL level) { m_FeatureLevel = level; }
    void SetMultisampleMask(uint32_t mask) { m_MultisampleMask = mask; }
    D3D11Journal* GetJournal() const { return m_Journal; }
    // Makes the next `count` creations fail with E_OUTOFMEMORY.
    void FailNextCreations(int count) { m_FailCreations = count; }

private:
    bool FailCreation();
    D3D11Journal* m_Journal;
    int m_FailCreations = 0;
    D3D_FEATURE_LEVEL m_FeatureLevel = D3D_FEATURE_LEVEL_11_0;
    uint32_t m_MultisampleMask = (1u << 2) | (1u << 4) | (1u << 8);
};

#include "PlatformLayers/Direct3D11/DXGI.h"
