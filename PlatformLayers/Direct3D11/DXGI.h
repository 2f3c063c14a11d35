#pragma once

// DXGI on our own layer (adapters, outputs, the factory and swap chains)
// and the two libraries' entry points. A machine with Direct3D 11 is a
// `D3D11System`: nothing installs one in the player, so "d3d11.dll" and
// "dxgi.dll" are absent there; an installed system answers creation with a
// device at the best of its feature level and the levels asked for, and
// records every call in its journal.
//
// Included by D3D11.h; not on its own.

struct DXGI_RATIONAL
{
    uint32_t Numerator, Denominator;
};
struct DXGI_MODE_DESC
{
    uint32_t Width, Height;
    DXGI_RATIONAL RefreshRate;
    DXGI_FORMAT Format;
    uint32_t ScanlineOrdering, Scaling;
};
constexpr uint32_t DXGI_USAGE_SHADER_INPUT = 0x10, DXGI_USAGE_RENDER_TARGET_OUTPUT = 0x20;
constexpr uint32_t DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH = 2;
constexpr uint32_t DXGI_MWA_NO_WINDOW_CHANGES = 1, DXGI_MWA_NO_ALT_ENTER = 2;
struct DXGI_SWAP_CHAIN_DESC
{
    DXGI_MODE_DESC BufferDesc;
    DXGI_SAMPLE_DESC SampleDesc;
    uint32_t BufferUsage;
    uint32_t BufferCount;
    void* OutputWindow;
    int32_t Windowed;
    uint32_t SwapEffect; // 0 discard, 3 flip sequential
    uint32_t Flags;
};
struct DXGI_ADAPTER_DESC
{
    char16_t Description[128];
    uint32_t VendorId, DeviceId, SubSysId, Revision;
    uint64_t DedicatedVideoMemory, DedicatedSystemMemory, SharedSystemMemory;
};
constexpr HRESULT DXGI_ERROR_NOT_FOUND = int32_t(0x887A0002);
constexpr HRESULT DXGI_ERROR_UNSUPPORTED = int32_t(0x887A0004);

class IDXGIOutput : public ID3D11DeviceChild
{
private:
    friend class IDXGIAdapter;
    using ID3D11DeviceChild::ID3D11DeviceChild;
};

class IDXGIAdapter : public ID3D11DeviceChild
{
public:
    HRESULT GetDesc(DXGI_ADAPTER_DESC* desc) const;
    HRESULT EnumOutputs(uint32_t index, IDXGIOutput** output);
    uint32_t GetIndex() const { return m_Index; }

private:
    friend class IDXGIFactory;
    IDXGIAdapter(D3D11Journal* journal, uint32_t index) : ID3D11DeviceChild(journal), m_Index(index) {}
    uint32_t m_Index;
};

class IDXGISwapChain : public ID3D11DeviceChild
{
public:
    HRESULT GetDesc(DXGI_SWAP_CHAIN_DESC* desc) const;
    // Buffer 0 only; adds a reference.
    HRESULT GetBuffer(uint32_t buffer, ID3D11Texture2D** texture);
    HRESULT Present(uint32_t syncInterval, uint32_t flags);
    // Fails while a reference to the old buffer other than the chain's own remains.
    HRESULT ResizeBuffers(uint32_t count, uint32_t width, uint32_t height, DXGI_FORMAT format, uint32_t flags);
    HRESULT ResizeTarget(const DXGI_MODE_DESC* mode);
    HRESULT SetFullscreenState(int32_t fullscreen, IDXGIOutput* output);
    bool IsFullscreen() const { return m_Fullscreen; }
    int GetPresentCount() const { return m_Presents; }
    ID3D11Texture2D* GetBackBuffer() const { return m_Buffer; }

private:
    friend class IDXGIFactory;
    IDXGISwapChain(D3D11Journal* journal, const DXGI_SWAP_CHAIN_DESC& desc);
    ~IDXGISwapChain() override;
    void MakeBuffer();
    DXGI_SWAP_CHAIN_DESC m_Desc;
    ID3D11Texture2D* m_Buffer = nullptr;
    bool m_Fullscreen = false;
    int m_Presents = 0;
};

class IDXGIFactory : public ID3D11DeviceChild
{
public:
    HRESULT EnumAdapters(uint32_t index, IDXGIAdapter** adapter);
    HRESULT CreateSwapChain(ID3D11Device* device, DXGI_SWAP_CHAIN_DESC* desc, IDXGISwapChain** swapChain);
    HRESULT MakeWindowAssociation(void* window, uint32_t flags);

private:
    friend HRESULT CreateDXGIFactory(IDXGIFactory** factory);
    using ID3D11DeviceChild::ID3D11DeviceChild;
};

class D3D11TiledResources;

// A machine with Direct3D 11: what its hardware answers.
struct D3D11System
{
    D3D11Journal journal;
    D3D_FEATURE_LEVEL maxFeatureLevel = D3D_FEATURE_LEVEL_11_0;
    DXGI_ADAPTER_DESC adapter = {};
    uint32_t adapterCount = 1;
    uint32_t outputCount = 1;
    // Bit n: n samples work (RGBA8).
    uint32_t multisampleMask = (1u << 2) | (1u << 4) | (1u << 8);
    HRESULT createDeviceResult = S_OK; // a failure makes device creation fail
    bool hasCreateDeviceEntry = true;  // "D3D11CreateDevice" exported
    bool hasShaderCompiler = false;    // "D3DCompiler_47.dll" present
    // The Direct3D 11.2 tiled-resource calls; null on a machine without them.
    D3D11TiledResources* tiledResources = nullptr;
};
// Null: no Direct3D 11 (the player's case). The system outlives every
// object made on it.
void InstallD3D11System(D3D11System* system);
D3D11System* GetD3D11System();

// The libraries: "d3d11.dll" and "dxgi.dll" load only on an installed
// system; entry points by name ("D3D11CreateDevice", "CreateDXGIFactory").
struct D3D11Library;
D3D11Library* LoadD3D11Library(const char* name);
void* GetD3D11ProcAddress(D3D11Library* library, const char* name);
void FreeD3D11Library(D3D11Library* library);

typedef HRESULT (*PFN_D3D11_CREATE_DEVICE)(IDXGIAdapter* adapter, uint32_t driverType, void* software,
                                           uint32_t flags, const D3D_FEATURE_LEVEL* levels, uint32_t levelCount,
                                           uint32_t sdkVersion, ID3D11Device** device,
                                           D3D_FEATURE_LEVEL* obtainedLevel, ID3D11DeviceContext** context);
typedef HRESULT (*PFN_CREATE_DXGI_FACTORY)(IDXGIFactory** factory);
HRESULT D3D11CreateDevice(IDXGIAdapter* adapter, uint32_t driverType, void* software, uint32_t flags,
                          const D3D_FEATURE_LEVEL* levels, uint32_t levelCount, uint32_t sdkVersion,
                          ID3D11Device** device, D3D_FEATURE_LEVEL* obtainedLevel, ID3D11DeviceContext** context);
HRESULT CreateDXGIFactory(IDXGIFactory** factory);
