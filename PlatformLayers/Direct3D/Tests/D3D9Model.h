#pragma once

// The test model of the Direct3D 9 library: an IDirect3D9 and its one
// IDirect3DDevice9 that record every call in a typed journal, keep the state
// the calls set (render and sampler states, constants, bound objects), answer
// with capabilities, modes, identifiers and results a test injects, and keep
// buffer memory on the CPU behind their locks. Shader creation checks the
// token stream's frame (version token first, end token last). Install with
// D3D9Model::Install (as "d3d9.dll"); Uninstall removes it.

#include <cstring>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "PlatformLayers/Direct3D/D3D9.h"

enum class D3DCallKind
{
    CreateDevice,       // a adapter, b device type, c behaviour flags
    Reset,              // a width, b height
    BeginScene,
    EndScene,
    GetRenderTarget,    // a index
    SetRenderTarget,    // a index, b surface id (0 null)
    SetDepthStencil,    // a surface id
    CreateDepthStencil, // a width, b height, c format, d multisample type
    CreateVertexBuffer, // a length, b usage, c pool
    CreateQuery,        // a type
    CreateVertexDeclaration, // a declaration id; words: per element stream, offset, type, usage << 8 | index
    SetRenderState,     // a state, b value
    SetSamplerState,    // a sampler, b type, c value
    SetTexture,         // a sampler, b texture id (0 null)
    SetTextureStageState, // a stage, b type, c value
    SetTransform,       // a slot; floats: the matrix
    SetViewport,        // a x, b y, c width, d height
    SetScissorRect,     // a left, b top, c right, d bottom
    SetSoftwareVertexProcessing, // a flag
    CreateVertexShader, // a shader id; words: the tokens
    CreatePixelShader,  // a shader id; words: the tokens
    SetVertexShader,    // a shader id (0 null)
    SetPixelShader,     // a shader id (0 null)
    SetVertexConstantF, // a start, b count; floats: the values
    SetPixelConstantF,  // a start, b count; floats: the values
    SetVertexConstantI, // a start, b count; words
    SetPixelConstantI,
    SetVertexConstantB,
    SetPixelConstantB,
};

struct D3DCall
{
    D3DCallKind kind;
    uint32_t a = 0, b = 0, c = 0, d = 0;
    std::vector<float> floats;
    std::vector<uint32_t> words;

    bool operator==(const D3DCall& other) const
    {
        // Payloads compare only when the expected call carries one.
        return kind == other.kind && a == other.a && b == other.b && c == other.c && d == other.d &&
               (floats.empty() || other.floats.empty() || floats == other.floats) &&
               (words.empty() || other.words.empty() || words == other.words);
    }
};

inline D3DCall RS(uint32_t state, uint32_t value)
{
    return D3DCall{D3DCallKind::SetRenderState, state, value};
}
inline uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

inline const char* D3DCallName(D3DCallKind kind)
{
    static const char* const kNames[] = {"CreateDevice", "Reset", "BeginScene", "EndScene", "GetRenderTarget",
        "SetRenderTarget", "SetDepthStencil", "CreateDepthStencil", "CreateVertexBuffer", "CreateQuery", "CreateVertexDeclaration",
        "SetRenderState", "SetSamplerState", "SetTexture", "SetTextureStageState", "SetTransform", "SetViewport", "SetScissorRect",
        "SetSoftwareVertexProcessing", "CreateVertexShader", "CreatePixelShader", "SetVertexShader",
        "SetPixelShader", "SetVertexConstantF", "SetPixelConstantF", "SetVertexConstantI", "SetPixelConstantI",
        "SetVertexConstantB", "SetPixelConstantB"};
    return kNames[int(kind)];
}
inline std::ostream& operator<<(std::ostream& out, const D3DCall& call)
{
    out << D3DCallName(call.kind) << "(" << call.a << ", " << call.b << ", " << call.c << ", " << call.d;
    for (float f : call.floats)
        out << ", " << f;
    return out << ")";
}

class D3D9ModelObject
{
public:
    explicit D3D9ModelObject(uint32_t id) : m_Id(id) {}
    virtual ~D3D9ModelObject() = default;
    uint32_t Id() const { return m_Id; }
    int refs = 1;

private:
    uint32_t m_Id;
};

// Objects are never freed before the model: a release only counts.
#define D3D9_MODEL_REFCOUNT                                                                                            \
    uint32_t AddRef() override { return uint32_t(++refs); }                                                             \
    uint32_t Release() override { return uint32_t(refs > 0 ? --refs : 0); }

class D3D9ModelSurface final : public IDirect3DSurface9, public D3D9ModelObject
{
public:
    D3D9ModelSurface(uint32_t id, uint32_t w, uint32_t h, D3DFORMAT f) : D3D9ModelObject(id), width(w), height(h), format(f) {}
    D3D9_MODEL_REFCOUNT
    uint32_t width, height;
    D3DFORMAT format;
};
class D3D9ModelTexture final : public IDirect3DBaseTexture9, public D3D9ModelObject
{
public:
    using D3D9ModelObject::D3D9ModelObject;
    D3D9_MODEL_REFCOUNT
};
class D3D9ModelVertexBuffer final : public IDirect3DVertexBuffer9, public D3D9ModelObject
{
public:
    D3D9ModelVertexBuffer(uint32_t id, uint32_t length) : D3D9ModelObject(id), memory(length, 0) {}
    D3D9_MODEL_REFCOUNT
    HRESULT Lock(uint32_t offset, uint32_t size, void** outData, uint32_t) override
    {
        if (locked || offset > memory.size() || size > memory.size() - offset)
            return D3DERR_INVALIDCALL;
        locked = true;
        *outData = memory.data() + offset;
        return D3D_OK;
    }
    HRESULT Unlock() override
    {
        if (!locked)
            return D3DERR_INVALIDCALL;
        locked = false;
        return D3D_OK;
    }
    std::vector<uint8_t> memory;
    bool locked = false;
};
class D3D9ModelVertexShader final : public IDirect3DVertexShader9, public D3D9ModelObject
{
public:
    D3D9ModelVertexShader(uint32_t id, std::vector<uint32_t> t) : D3D9ModelObject(id), tokens(std::move(t)) {}
    D3D9_MODEL_REFCOUNT
    std::vector<uint32_t> tokens;
};
class D3D9ModelPixelShader final : public IDirect3DPixelShader9, public D3D9ModelObject
{
public:
    D3D9ModelPixelShader(uint32_t id, std::vector<uint32_t> t) : D3D9ModelObject(id), tokens(std::move(t)) {}
    D3D9_MODEL_REFCOUNT
    std::vector<uint32_t> tokens;
};
class D3D9ModelDeclaration final : public IDirect3DVertexDeclaration9, public D3D9ModelObject
{
public:
    using D3D9ModelObject::D3D9ModelObject;
    D3D9_MODEL_REFCOUNT
};
class D3D9ModelQuery final : public IDirect3DQuery9, public D3D9ModelObject
{
public:
    using D3D9ModelObject::D3D9ModelObject;
    D3D9_MODEL_REFCOUNT
};

inline uint32_t ModelId(const void* object);

// The shared record of one model library: the journal, the answers.
struct D3D9ModelState
{
    std::vector<D3DCall> journal;
    bool journalOn = true;
    void Record(D3DCall call)
    {
        if (journalOn)
            journal.push_back(std::move(call));
    }
    // The adapters' answers.
    uint32_t adapterCount = 1;
    D3DADAPTER_IDENTIFIER9 identifier = {};
    std::vector<D3DDISPLAYMODE> modes; // every format's modes
    D3DDISPLAYMODE desktop = {1024, 768, 60, D3DFMT_X8R8G8B8};
    D3DCAPS9 caps = {};
    std::vector<D3DFORMAT> depthFormats = {D3DFMT_D24S8, D3DFMT_D16};
    std::vector<uint32_t> sampleCounts = {2, 4};
    bool windowedCombos = true, fullscreenCombos = true;
    uint32_t availableTextureMemory = 256u << 20;
    // Results injected by method name ("CreateDevice", "Reset", ...).
    std::map<std::string, HRESULT> results;
    HRESULT Result(const char* method) const
    {
        auto it = results.find(method);
        return it != results.end() ? it->second : D3D_OK;
    }
    // The device model's state.
    uint32_t renderStates[256] = {};
    std::map<uint64_t, uint32_t> samplerStates;
    float vertexConstants[256][4] = {};
    float pixelConstants[224][4] = {};
    uint32_t vertexShader = 0, pixelShader = 0;
    uint32_t createFlags = 0;
    D3DPRESENT_PARAMETERS parameters = {};
    bool deviceMade = false;
    // Objects, owned here.
    std::vector<std::unique_ptr<D3D9ModelObject>> objects;
    uint32_t nextId = 1;
    template <class T, class... A> T* Make(A&&... args)
    {
        T* object = new T(nextId++, std::forward<A>(args)...);
        objects.emplace_back(object);
        return object;
    }
    int shadersRefused = 0;
};

inline D3D9ModelState* g_D3D9Model = nullptr;

// The frame of a token stream: a version token of the kind, an end token.
inline bool CheckShaderTokens(const uint32_t* tokens, uint32_t kindMask, std::vector<uint32_t>& out)
{
    if (!tokens || (tokens[0] & 0xFFFF0000u) != kindMask)
        return false;
    for (size_t i = 0; i < 65536; ++i)
    {
        out.push_back(tokens[i]);
        if (tokens[i] == 0x0000FFFFu)
            return true;
    }
    return false;
}

class D3D9ModelDevice final : public IDirect3DDevice9
{
public:
    explicit D3D9ModelDevice(D3D9ModelState& s) : m(s) {}
    uint32_t AddRef() override { return uint32_t(++refs); }
    uint32_t Release() override { return uint32_t(refs > 0 ? --refs : 0); }
    int refs = 1;

    HRESULT Reset(D3DPRESENT_PARAMETERS* p) override
    {
        m.Record({D3DCallKind::Reset, p->BackBufferWidth, p->BackBufferHeight});
        HRESULT hr = m.Result("Reset");
        if (!D3DFailed(hr))
            m.parameters = *p;
        return hr;
    }
    HRESULT BeginScene() override { m.Record({D3DCallKind::BeginScene}); return D3D_OK; }
    HRESULT EndScene() override { m.Record({D3DCallKind::EndScene}); return D3D_OK; }
    HRESULT GetRenderTarget(uint32_t index, IDirect3DSurface9** out) override
    {
        m.Record({D3DCallKind::GetRenderTarget, index});
        if (index != 0)
        {
            *out = nullptr;
            return D3DERR_NOTAVAILABLE;
        }
        if (!backBuffer)
            backBuffer = m.Make<D3D9ModelSurface>(m.parameters.BackBufferWidth, m.parameters.BackBufferHeight,
                                                  m.parameters.BackBufferFormat);
        backBuffer->AddRef();
        *out = backBuffer;
        return D3D_OK;
    }
    HRESULT SetRenderTarget(uint32_t index, IDirect3DSurface9* s) override
    {
        m.Record({D3DCallKind::SetRenderTarget, index, ModelId(s)});
        return D3D_OK;
    }
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* s) override
    {
        m.Record({D3DCallKind::SetDepthStencil, ModelId(s)});
        return D3D_OK;
    }
    HRESULT CreateDepthStencilSurface(uint32_t w, uint32_t h, D3DFORMAT f, uint32_t ms, uint32_t, int32_t,
                                      IDirect3DSurface9** out, void*) override
    {
        m.Record({D3DCallKind::CreateDepthStencil, w, h, f, ms});
        HRESULT hr = m.Result("CreateDepthStencilSurface");
        *out = D3DFailed(hr) ? nullptr : m.Make<D3D9ModelSurface>(w, h, f);
        return hr;
    }
    HRESULT CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t, uint32_t pool, IDirect3DVertexBuffer9** out,
                               void*) override
    {
        m.Record({D3DCallKind::CreateVertexBuffer, length, usage, pool});
        HRESULT hr = m.Result("CreateVertexBuffer");
        *out = D3DFailed(hr) ? nullptr : m.Make<D3D9ModelVertexBuffer>(length);
        return hr;
    }
    HRESULT CreateQuery(uint32_t type, IDirect3DQuery9** out) override
    {
        m.Record({D3DCallKind::CreateQuery, type});
        HRESULT hr = m.Result(type == D3DQUERYTYPE_TIMESTAMP ? "CreateQueryTimestamp" : "CreateQuery");
        if (out)
            *out = D3DFailed(hr) ? nullptr : m.Make<D3D9ModelQuery>();
        return hr;
    }
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** out) override
    {
        std::vector<uint32_t> words;
        for (size_t i = 0; i < 64; ++i)
        {
            const D3DVERTEXELEMENT9& e = elements[i];
            words.push_back(e.Stream);
            words.push_back(e.Offset);
            words.push_back(e.Type);
            words.push_back(uint32_t(e.Usage) << 8 | e.UsageIndex);
            if (e.Stream == 0xFF)
                break;
        }
        HRESULT hr = m.Result("CreateVertexDeclaration");
        auto* declaration = D3DFailed(hr) ? nullptr : m.Make<D3D9ModelDeclaration>();
        m.Record({D3DCallKind::CreateVertexDeclaration, declaration ? declaration->Id() : 0, 0, 0, 0, {}, words});
        *out = declaration;
        return hr;
    }
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, uint32_t value) override
    {
        m.Record(RS(state, value));
        if (state < 256)
            m.renderStates[state] = value;
        return D3D_OK;
    }
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, uint32_t* out) override
    {
        *out = state < 256 ? m.renderStates[state] : 0;
        return D3D_OK;
    }
    HRESULT SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) override
    {
        m.Record({D3DCallKind::SetSamplerState, sampler, type, value});
        m.samplerStates[(uint64_t(sampler) << 32) | type] = value;
        return D3D_OK;
    }
    HRESULT SetTexture(uint32_t sampler, IDirect3DBaseTexture9* texture) override
    {
        m.Record({D3DCallKind::SetTexture, sampler, ModelId(texture)});
        return D3D_OK;
    }
    HRESULT SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override
    {
        m.Record({D3DCallKind::SetTextureStageState, stage, type, value});
        return D3D_OK;
    }
    HRESULT SetTransform(uint32_t slot, const float matrix[16]) override
    {
        m.Record({D3DCallKind::SetTransform, slot, 0, 0, 0, std::vector<float>(matrix, matrix + 16)});
        return D3D_OK;
    }
    HRESULT SetViewport(const D3DVIEWPORT9* v) override
    {
        m.Record({D3DCallKind::SetViewport, v->X, v->Y, v->Width, v->Height});
        return D3D_OK;
    }
    HRESULT SetScissorRect(const D3DRECT9* r) override
    {
        m.Record({D3DCallKind::SetScissorRect, uint32_t(r->left), uint32_t(r->top), uint32_t(r->right),
                  uint32_t(r->bottom)});
        return D3D_OK;
    }
    HRESULT SetSoftwareVertexProcessing(int32_t software) override
    {
        m.Record({D3DCallKind::SetSoftwareVertexProcessing, uint32_t(software)});
        return D3D_OK;
    }
    HRESULT CreateVertexShader(const uint32_t* function, IDirect3DVertexShader9** out) override
    {
        std::vector<uint32_t> tokens;
        if (!CheckShaderTokens(function, 0xFFFE0000u, tokens))
        {
            ++m.shadersRefused;
            *out = nullptr;
            return D3DERR_INVALIDCALL;
        }
        auto* shader = m.Make<D3D9ModelVertexShader>(tokens);
        m.Record({D3DCallKind::CreateVertexShader, shader->Id(), 0, 0, 0, {}, tokens});
        *out = shader;
        return D3D_OK;
    }
    HRESULT CreatePixelShader(const uint32_t* function, IDirect3DPixelShader9** out) override
    {
        std::vector<uint32_t> tokens;
        if (!CheckShaderTokens(function, 0xFFFF0000u, tokens))
        {
            ++m.shadersRefused;
            *out = nullptr;
            return D3DERR_INVALIDCALL;
        }
        auto* shader = m.Make<D3D9ModelPixelShader>(tokens);
        m.Record({D3DCallKind::CreatePixelShader, shader->Id(), 0, 0, 0, {}, tokens});
        *out = shader;
        return D3D_OK;
    }
    HRESULT SetVertexShader(IDirect3DVertexShader9* s) override
    {
        m.vertexShader = ModelId(s);
        m.Record({D3DCallKind::SetVertexShader, m.vertexShader});
        return D3D_OK;
    }
    HRESULT SetPixelShader(IDirect3DPixelShader9* s) override
    {
        m.pixelShader = ModelId(s);
        m.Record({D3DCallKind::SetPixelShader, m.pixelShader});
        return D3D_OK;
    }
    HRESULT SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count) override
    {
        if (start + count > 256)
            return D3DERR_INVALIDCALL;
        std::memcpy(m.vertexConstants[start], data, count * 16);
        m.Record({D3DCallKind::SetVertexConstantF, start, count, 0, 0, std::vector<float>(data, data + count * 4)});
        return D3D_OK;
    }
    HRESULT SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count) override
    {
        if (start + count > 224)
            return D3DERR_INVALIDCALL;
        std::memcpy(m.pixelConstants[start], data, count * 16);
        m.Record({D3DCallKind::SetPixelConstantF, start, count, 0, 0, std::vector<float>(data, data + count * 4)});
        return D3D_OK;
    }
    HRESULT SetVertexShaderConstantI(uint32_t start, const int32_t* data, uint32_t count) override
    {
        return RecordInts(D3DCallKind::SetVertexConstantI, start, data, count * 4);
    }
    HRESULT SetPixelShaderConstantI(uint32_t start, const int32_t* data, uint32_t count) override
    {
        return RecordInts(D3DCallKind::SetPixelConstantI, start, data, count * 4);
    }
    HRESULT SetVertexShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) override
    {
        return RecordInts(D3DCallKind::SetVertexConstantB, start, data, count);
    }
    HRESULT SetPixelShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) override
    {
        return RecordInts(D3DCallKind::SetPixelConstantB, start, data, count);
    }
    uint32_t GetAvailableTextureMem() override { return m.availableTextureMemory; }

private:
    HRESULT RecordInts(D3DCallKind kind, uint32_t start, const int32_t* data, uint32_t words)
    {
        m.Record({kind, start, words, 0, 0, {}, std::vector<uint32_t>(data, data + words)});
        return D3D_OK;
    }
    D3D9ModelState& m;
    D3D9ModelSurface* backBuffer = nullptr;
};

class D3D9ModelObjectD3D final : public IDirect3D9
{
public:
    explicit D3D9ModelObjectD3D(D3D9ModelState& s) : m(s), device(s) {}
    uint32_t AddRef() override { return uint32_t(++refs); }
    uint32_t Release() override { return uint32_t(refs > 0 ? --refs : 0); }
    int refs = 0;

    uint32_t GetAdapterCount() override { return m.adapterCount; }
    HRESULT GetAdapterIdentifier(uint32_t adapter, uint32_t, D3DADAPTER_IDENTIFIER9* out) override
    {
        if (adapter >= m.adapterCount)
            return D3DERR_INVALIDCALL;
        *out = m.identifier;
        return D3D_OK;
    }
    uint32_t GetAdapterModeCount(uint32_t, D3DFORMAT format) override
    {
        return format == m.desktop.Format ? uint32_t(m.modes.size()) : 0;
    }
    HRESULT EnumAdapterModes(uint32_t, D3DFORMAT format, uint32_t mode, D3DDISPLAYMODE* out) override
    {
        if (format != m.desktop.Format || mode >= m.modes.size())
            return D3DERR_INVALIDCALL;
        *out = m.modes[mode];
        return D3D_OK;
    }
    HRESULT GetAdapterDisplayMode(uint32_t adapter, D3DDISPLAYMODE* out) override
    {
        lastModeAdapter = adapter;
        HRESULT hr = m.Result("GetAdapterDisplayMode");
        if (!D3DFailed(hr))
            *out = m.desktop;
        return hr;
    }
    HRESULT CheckDeviceType(uint32_t, uint32_t, D3DFORMAT display, D3DFORMAT backBuffer, int32_t windowed) override
    {
        HRESULT hr = m.Result("CheckDeviceType");
        if (D3DFailed(hr))
            return hr;
        if (display != m.desktop.Format || (windowed ? !m.windowedCombos : !m.fullscreenCombos))
            return D3DERR_NOTAVAILABLE;
        // The display format and its alpha variant serve as back buffers.
        bool match = backBuffer == display || (display == D3DFMT_X8R8G8B8 && backBuffer == D3DFMT_A8R8G8B8);
        return match ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    HRESULT CheckDeviceFormat(uint32_t, uint32_t, D3DFORMAT, uint32_t usage, uint32_t, D3DFORMAT format) override
    {
        if (usage != D3DUSAGE_DEPTHSTENCIL)
            return D3D_OK;
        for (D3DFORMAT f : m.depthFormats)
            if (f == format)
                return D3D_OK;
        return D3DERR_NOTAVAILABLE;
    }
    HRESULT CheckDeviceMultiSampleType(uint32_t, uint32_t, D3DFORMAT, int32_t, uint32_t type, uint32_t*) override
    {
        for (uint32_t n : m.sampleCounts)
            if (n == type)
                return D3D_OK;
        return D3DERR_NOTAVAILABLE;
    }
    HRESULT CheckDepthStencilMatch(uint32_t, uint32_t, D3DFORMAT, D3DFORMAT, D3DFORMAT) override { return D3D_OK; }
    HRESULT GetDeviceCaps(uint32_t, uint32_t, D3DCAPS9* out) override
    {
        *out = m.caps;
        return D3D_OK;
    }
    HRESULT CreateDevice(uint32_t adapter, uint32_t type, HWND__*, uint32_t flags, D3DPRESENT_PARAMETERS* p,
                         IDirect3DDevice9** out) override
    {
        m.Record({D3DCallKind::CreateDevice, adapter, type, flags});
        HRESULT hr = m.Result("CreateDevice");
        if (D3DFailed(hr))
        {
            *out = nullptr;
            return hr;
        }
        m.parameters = *p;
        m.createFlags = flags;
        m.deviceMade = true;
        device.refs = 1;
        *out = &device;
        return D3D_OK;
    }
    uint32_t lastModeAdapter = ~0u;

private:
    D3D9ModelState& m;

public:
    D3D9ModelDevice device;
};

inline uint32_t ModelId(const void* object)
{
    if (!object || !g_D3D9Model)
        return 0;
    for (auto& owned : g_D3D9Model->objects)
    {
        const D3D9ModelObject* o = owned.get();
        if (dynamic_cast<const void*>(o) == object)
            return o->Id();
        if (auto* s = dynamic_cast<const D3D9ModelSurface*>(o); s && static_cast<const IDirect3DSurface9*>(s) == object)
            return o->Id();
        if (auto* t = dynamic_cast<const D3D9ModelTexture*>(o);
            t && static_cast<const IDirect3DBaseTexture9*>(t) == object)
            return o->Id();
        if (auto* v = dynamic_cast<const D3D9ModelVertexShader*>(o);
            v && static_cast<const IDirect3DVertexShader9*>(v) == object)
            return o->Id();
        if (auto* p = dynamic_cast<const D3D9ModelPixelShader*>(o);
            p && static_cast<const IDirect3DPixelShader9*>(p) == object)
            return o->Id();
    }
    return 0xFFFFFFFFu;
}

// One installed model: the state, the Direct3D object, the module entry.
class D3D9Model
{
public:
    D3D9Model()
    {
        // A capable adapter unless a test says otherwise.
        state.caps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
        state.caps.PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_TWO |
                                           D3DPRESENT_INTERVAL_IMMEDIATE;
        state.caps.RasterCaps = D3DPRASTERCAPS_MIPMAPLODBIAS | D3DPRASTERCAPS_SCISSORTEST |
                                D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS | D3DPRASTERCAPS_DEPTHBIAS;
        state.caps.PrimitiveMiscCaps = D3DPMISCCAPS_BLENDOP | D3DPMISCCAPS_SEPARATEALPHABLEND;
        state.caps.StencilCaps = D3DSTENCILCAPS_TWOSIDED;
        state.caps.VertexShaderVersion = D3DVS_VERSION(3, 0);
        state.caps.PixelShaderVersion = D3DPS_VERSION(3, 0);
        state.caps.MaxVertexShaderConst = 256;
        state.caps.MaxSimultaneousTextures = 8;
        state.caps.MaxTextureBlendStages = 8;
        state.caps.MaxTextureWidth = state.caps.MaxTextureHeight = 4096;
        state.caps.NumSimultaneousRTs = 4;
        state.caps.MaxActiveLights = 8;
        std::strcpy(state.identifier.Description, "Model Adapter");
        std::strcpy(state.identifier.Driver, "model.dll");
        state.modes = {{640, 480, 60, D3DFMT_X8R8G8B8}, {1024, 768, 60, D3DFMT_X8R8G8B8}};
    }
    ~D3D9Model() { Uninstall(); }

    void Install(bool withEntryPoint = true)
    {
        s_Current = this;
        g_D3D9Model = &state;
        static const D3DModuleExport kExports[] = {{"Direct3DCreate9", reinterpret_cast<void*>(&Create)}};
        InstallD3DModule("d3d9.dll", kExports, withEntryPoint ? 1 : 0);
        if (!withEntryPoint)
        {
            static const D3DModuleExport kNone[] = {{"Other", nullptr}};
            InstallD3DModule("d3d9.dll", kNone, 1);
        }
    }
    void Uninstall()
    {
        if (s_Current == this)
        {
            InstallD3DModule("d3d9.dll", nullptr, 0);
            s_Current = nullptr;
            g_D3D9Model = nullptr;
        }
    }
    // The journal since the last call, emptied.
    std::vector<D3DCall> Take()
    {
        std::vector<D3DCall> calls;
        calls.swap(state.journal);
        return calls;
    }

    D3D9ModelState state;
    D3D9ModelObjectD3D d3d{state};
    bool refuseCreate = false;

private:
    static IDirect3D9* Create(uint32_t sdk)
    {
        if (!s_Current || sdk != D3D_SDK_VERSION || s_Current->refuseCreate)
            return nullptr;
        s_Current->d3d.AddRef();
        return &s_Current->d3d;
    }
    static inline D3D9Model* s_Current = nullptr;
};
