// DXGI and the two libraries' entry points on our Direct3D 11 layer.

#include <cstdio>

#include "PlatformLayers/Direct3D11/D3D11.h"
#include "PlatformLayers/Direct3D11/D3DCompiler.h"

namespace
{
// The one installed system, borrowed and not owned. The entry points, the enumeration calls and
// the adapter description read it at the time of the call.
D3D11System* g_System = nullptr;

// Null is written as "#0" in the journal.
std::string ChildId(const ID3D11DeviceChild* object)
{
    return "#" + std::to_string(object ? object->GetID() : 0);
}
} // namespace

struct D3D11Library
{
    // Kind 2 is the shader compiler library.
    int kind; // 0 d3d11, 1 dxgi
};

// Replaces the earlier system without freeing it; null uninstalls.
void InstallD3D11System(D3D11System* system)
{
    g_System = system;
}

D3D11System* GetD3D11System()
{
    return g_System;
}

// The handles are static, so loading a library again gives the same pointer. Names are compared
// exactly, including case.
D3D11Library* LoadD3D11Library(const char* name)
{
    static D3D11Library s_D3D11 = {0}, s_DXGI = {1}, s_Compiler = {2};
    if (g_System == nullptr || name == nullptr)
        return nullptr;
    if (std::string(name) == "d3d11.dll")
        return &s_D3D11;
    if (std::string(name) == "dxgi.dll")
        return &s_DXGI;
    if (std::string(name) == "D3DCompiler_47.dll" && g_System->hasShaderCompiler)
        return &s_Compiler;
    return nullptr;
}

// The entry point must belong to the library asked: "CreateDXGIFactory" is found in kind 1 and
// gives null from kind 0. The caller casts the result back to the matching PFN type before calling
// it.
void* GetD3D11ProcAddress(D3D11Library* library, const char* name)
{
    if (library == nullptr || name == nullptr || g_System == nullptr)
        return nullptr;
    const std::string n = name;
    if (library->kind == 0 && n == "D3D11CreateDevice" && g_System->hasCreateDeviceEntry)
        return reinterpret_cast<void*>(&D3D11CreateDevice);
    if (library->kind == 1 && n == "CreateDXGIFactory")
        return reinterpret_cast<void*>(&CreateDXGIFactory);
    if (library->kind == 2 && n == "D3DCreateLinker")
        return reinterpret_cast<void*>(&D3DCreateLinker);
    if (library->kind == 2 && n == "D3DLoadModule")
        return reinterpret_cast<void*>(&D3DLoadModule);
    if (library->kind == 2 && n == "D3DCreateFunctionLinkingGraph")
        return reinterpret_cast<void*>(&D3DCreateFunctionLinkingGraph);
    return nullptr;
}

// Nothing to free, as the handles are static; a pointer stays usable after this call.
void FreeD3D11Library(D3D11Library*) {}

// Takes the first level in the list that does not exceed the system's maximum, so callers list the
// highest first. With a maximum of 11_0, the list 11_1, 11_0, 10_1 gives 11_0, but 10_1, 11_0
// gives 10_1.
HRESULT D3D11CreateDevice(IDXGIAdapter* adapter, uint32_t driverType, void*, uint32_t flags,
                          const D3D_FEATURE_LEVEL* levels, uint32_t levelCount, uint32_t sdkVersion,
                          ID3D11Device** device, D3D_FEATURE_LEVEL* obtainedLevel, ID3D11DeviceContext** context)
{
    if (g_System == nullptr)
        return E_INVALIDARG;
    char part[40];
    std::string line = "D3D11CreateDevice adapter " + ChildId(adapter) + " driver " + std::to_string(driverType) +
                       " flags " + std::to_string(flags) + " sdk " + std::to_string(sdkVersion) + " levels";
    for (uint32_t i = 0; i < levelCount; ++i)
    {
        std::snprintf(part, sizeof part, " %x", unsigned(levels[i]));
        line += part;
    }
    // Recorded before the configured failure is tested, so failed attempts show up with their full
    // list of levels.
    g_System->journal.Add(line);
    *device = nullptr;
    *context = nullptr;
    if (FAILED(g_System->createDeviceResult))
        return g_System->createDeviceResult;
    // The first level of the list the hardware supports.
    for (uint32_t i = 0; i < levelCount; ++i)
        if (levels[i] <= g_System->maxFeatureLevel)
        {
            // Device and context each go to the caller with their own reference to release.
            ID3D11Device* d = new ID3D11Device(&g_System->journal);
            d->SetFeatureLevel(levels[i]);
            d->SetMultisampleMask(g_System->multisampleMask);
            *device = d;
            *context = new ID3D11DeviceContext(&g_System->journal);
            // Optional, and written only on success.
            if (obtainedLevel != nullptr)
                *obtainedLevel = levels[i];
            return S_OK;
        }
    // Reached when each level asked for is above the maximum, or the list is empty.
    return DXGI_ERROR_UNSUPPORTED;
}

HRESULT CreateDXGIFactory(IDXGIFactory** factory)
{
    *factory = nullptr;
    if (g_System == nullptr)
        return E_INVALIDARG;
    g_System->journal.Add("CreateDXGIFactory");
    *factory = new IDXGIFactory(&g_System->journal);
    return S_OK;
}

// Callers count up from 0 until DXGI_ERROR_NOT_FOUND: with one adapter, index 0 succeeds and index
// 1 ends the loop. Each success makes a new object, so asking twice for an index gives two
// adapters.
HRESULT IDXGIFactory::EnumAdapters(uint32_t index, IDXGIAdapter** adapter)
{
    m_Journal->Add("EnumAdapters " + std::to_string(index));
    *adapter = nullptr;
    if (g_System == nullptr || index >= g_System->adapterCount)
        return DXGI_ERROR_NOT_FOUND;
    *adapter = new IDXGIAdapter(m_Journal, index);
    return S_OK;
}

// The description comes from the system, so adapters of any index answer the same.
HRESULT IDXGIAdapter::GetDesc(DXGI_ADAPTER_DESC* desc) const
{
    if (g_System == nullptr)
        return E_INVALIDARG;
    *desc = g_System->adapter;
    return S_OK;
}

// Outputs are numbered like adapters, from 0 up to the system's count, and carry no index of their
// own.
HRESULT IDXGIAdapter::EnumOutputs(uint32_t index, IDXGIOutput** output)
{
    m_Journal->Add("EnumOutputs " + std::to_string(index));
    *output = nullptr;
    if (g_System == nullptr || index >= g_System->outputCount)
        return DXGI_ERROR_NOT_FOUND;
    *output = new IDXGIOutput(m_Journal);
    return S_OK;
}

// Zero width, height or sample count is refused, as is a null device. The description must not be
// null, since it is read for the journal before any check.
HRESULT IDXGIFactory::CreateSwapChain(ID3D11Device* device, DXGI_SWAP_CHAIN_DESC* desc, IDXGISwapChain** swapChain)
{
    const DXGI_MODE_DESC& m = desc->BufferDesc;
    char line[220];
    std::snprintf(line, sizeof line,
                  "CreateSwapChain %ux%u refresh %u/%u format %u samples %u usage 0x%x buffers %u windowed %d effect %u flags %u",
                  m.Width, m.Height, m.RefreshRate.Numerator, m.RefreshRate.Denominator, unsigned(m.Format),
                  desc->SampleDesc.Count, desc->BufferUsage, desc->BufferCount, desc->Windowed, desc->SwapEffect,
                  desc->Flags);
    m_Journal->Add(line);
    *swapChain = nullptr;
    if (device == nullptr || m.Width == 0 || m.Height == 0 || desc->SampleDesc.Count == 0)
        return E_INVALIDARG;
    *swapChain = new IDXGISwapChain(m_Journal, *desc);
    return S_OK;
}

HRESULT IDXGIFactory::MakeWindowAssociation(void*, uint32_t flags)
{
    m_Journal->Add("MakeWindowAssociation " + std::to_string(flags));
    return S_OK;
}

// The buffer exists from construction, so GetBuffer works before the first Present.
IDXGISwapChain::IDXGISwapChain(D3D11Journal* journal, const DXGI_SWAP_CHAIN_DESC& desc)
    : ID3D11DeviceChild(journal), m_Desc(desc)
{
    MakeBuffer();
}

// Gives up only the chain's own reference; a texture the application still holds lives on.
IDXGISwapChain::~IDXGISwapChain()
{
    if (m_Buffer != nullptr)
        m_Buffer->Release();
}

// Builds the one back buffer from m_Desc, whatever BufferCount says. It overwrites m_Buffer
// without releasing it, so the caller must have dropped the old buffer and updated m_Desc first.
void IDXGISwapChain::MakeBuffer()
{
    D3D11_TEXTURE2D_DESC t = {};
    t.Width = m_Desc.BufferDesc.Width;
    t.Height = m_Desc.BufferDesc.Height;
    t.MipLevels = 1;
    t.ArraySize = 1;
    t.Format = m_Desc.BufferDesc.Format;
    t.SampleDesc = m_Desc.SampleDesc;
    // The buffer can always be rendered to; it can be sampled only when the chain was created with
    // shader-input usage.
    t.BindFlags = D3D11_BIND_RENDER_TARGET | ((m_Desc.BufferUsage & DXGI_USAGE_SHADER_INPUT) ? D3D11_BIND_SHADER_RESOURCE : 0);
    m_Buffer = new ID3D11Texture2D(m_Journal, t);
}

HRESULT IDXGISwapChain::GetDesc(DXGI_SWAP_CHAIN_DESC* desc) const
{
    *desc = m_Desc;
    return S_OK;
}

HRESULT IDXGISwapChain::GetBuffer(uint32_t buffer, ID3D11Texture2D** texture)
{
    m_Journal->Add("GetBuffer " + std::to_string(buffer));
    *texture = nullptr;
    if (buffer != 0 || m_Buffer == nullptr)
        return E_INVALIDARG;
    // The caller's reference. Until it is released, ResizeBuffers refuses.
    m_Buffer->AddRef();
    *texture = m_Buffer;
    return S_OK;
}

HRESULT IDXGISwapChain::Present(uint32_t syncInterval, uint32_t flags)
{
    m_Journal->Add("Present " + std::to_string(syncInterval) + " " + std::to_string(flags));
    // Read back through GetPresentCount(). The buffer stays the same object, so a texture from
    // GetBuffer remains current.
    ++m_Presents;
    return S_OK;
}

// AddRef's result serves as a probe of the count. With only the chain's reference it returns 2 and
// the resize goes on; with one more held by the application it returns 3 and the resize fails.
HRESULT IDXGISwapChain::ResizeBuffers(uint32_t count, uint32_t width, uint32_t height, DXGI_FORMAT format,
                                      uint32_t flags)
{
    char line[120];
    std::snprintf(line, sizeof line, "ResizeBuffers %u %ux%u format %u flags %u", count, width, height,
                  unsigned(format), flags);
    m_Journal->Add(line);
    // The API refuses while the application still holds the old buffer.
    if (m_Buffer != nullptr && m_Buffer->AddRef() > 2)
    {
        // Takes the probe's reference back; buffer and description stay as they were.
        m_Buffer->Release();
        return E_INVALIDARG;
    }
    if (m_Buffer != nullptr)
    {
        // One release for the probe, one for the chain's own reference, which destroys the old
        // buffer.
        m_Buffer->Release();
        m_Buffer->Release();
        m_Buffer = nullptr;
    }
    // Stored before MakeBuffer, which reads the new size and format from here. Sample count and
    // usage carry over from creation.
    m_Desc.BufferCount = count;
    m_Desc.BufferDesc.Width = width;
    m_Desc.BufferDesc.Height = height;
    m_Desc.BufferDesc.Format = format;
    m_Desc.Flags = flags;
    MakeBuffer();
    return S_OK;
}

// Only recorded: neither the description nor the buffer changes, so a new size needs
// ResizeBuffers.
HRESULT IDXGISwapChain::ResizeTarget(const DXGI_MODE_DESC* mode)
{
    char line[120];
    std::snprintf(line, sizeof line, "ResizeTarget %ux%u refresh %u/%u format %u", mode->Width, mode->Height,
                  mode->RefreshRate.Numerator, mode->RefreshRate.Denominator, unsigned(mode->Format));
    m_Journal->Add(line);
    return S_OK;
}

// Any nonzero value counts as fullscreen. The output is only named in the journal and no reference
// to it is kept.
HRESULT IDXGISwapChain::SetFullscreenState(int32_t fullscreen, IDXGIOutput* output)
{
    m_Journal->Add("SetFullscreenState " + std::to_string(fullscreen) + " " + ChildId(output));
    m_Fullscreen = fullscreen != 0;
    return S_OK;
}
