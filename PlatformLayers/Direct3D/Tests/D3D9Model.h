/*
 * Replaces the graphics library in memory, so that code calling it can be tested by reading back
 * what it did. Installing a model puts a creation function into the module table; the object it
 * returns hands out one embedded device, and calls on that device append records to a journal in
 * the shared state. Creation calls and some others take injected results from the same state,
 * which also owns the objects made and numbers them, so that the journal holds ids in place of
 * pointers. Tests set answers before the calls and take the journal after them.
 */
#pragma once

// The test model of the Direct3D 9 library: an IDirect3D9 and its one
// IDirect3DDevice9 that record every call in a typed journal, keep the state
// the calls set (render and sampler states, constants, bound objects), answer
// with capabilities, modes, identifiers and results a test injects, and keep
// buffer memory on the CPU behind their locks. Shader creation checks the
// token stream's frame (version token first, end token last). Install with
// D3D9Model::Install (as "d3d9.dll"); Uninstall removes it.

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "PlatformLayers/Direct3D/D3D9.h"

// The numeric value indexes the name table in D3DCallName, so a kind added here needs its name
// added there at the same place.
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
    Present,            // a result
    TestCooperativeLevel, // a result
    Clear,              // a flags, b colour, c stencil; floats: depth
    CreateRenderTarget, // a width, b height, c format, d multisample type
    CreateOffscreenPlain, // a width, b height, c format, d pool
    GetRenderTargetData, // a source id, b destination id
    StretchRect,        // a source id, b destination id; words: source rect, destination rect (when given)
    SetVertexDeclaration, // a declaration id
    DrawPrimitiveUP,    // a type, b primitives, c stride, d vertices read
    DrawIndexedPrimitiveUP, // a type, b vertices, c primitives, d stride; words: the indices read
    CreateQuery2,       // unused
    IssueQuery,         // a query id
    GetQueryData,       // a query id, b result
    SetMaterial,        // floats: diffuse, ambient, specular, emissive, power
    SetLight,           // a index, b type; floats: diffuse, position, direction, range, attenuation 2, theta, phi
    LightEnable,        // a index, b enable
    CreateIndexBuffer,  // a length, b usage, c pool
    LockVertexBuffer,   // a buffer id, b offset, c size, d flags
    LockIndexBuffer,    // a buffer id, b offset, c size, d flags
    SetStreamSource,    // a stream, b buffer id, c offset, d stride
    SetIndices,         // a buffer id
    DrawPrimitive,      // a type, b start vertex, c primitives
    DrawIndexedPrimitive, // a type, b base vertex, c minimum index, d vertices; words: start index,
                          // primitives, then (up to 96) the indices read plus the base vertex
    CreateTexture,      // a width, b height, c levels, d format; words: usage, pool
    CreateCubeTexture,  // a edge, b levels, c format; words: usage, pool
    CreateVolumeTexture, // a width, b height, c depth, d levels; words: format, usage, pool
};

// One journal entry. What a to d mean is listed with the kinds above; numbers a kind does not use
// stay 0, so an expected call can be written with just the leading ones.
struct D3DCall
{
    D3DCallKind kind;
    uint32_t a = 0, b = 0, c = 0, d = 0;
    std::vector<float> floats;
    std::vector<uint32_t> words;

    // An empty payload on either side matches anything, so a SetTransform expected with just its
    // slot equals a recorded one with 16 floats. Equality is therefore loose: two calls with
    // different floats can both equal a third that has none.
    bool operator==(const D3DCall& other) const
    {
        // Payloads compare only when the expected call carries one.
        return kind == other.kind && a == other.a && b == other.b && c == other.c && d == other.d &&
               (floats.empty() || other.floats.empty() || floats == other.floats) &&
               (words.empty() || other.words.empty() || words == other.words);
    }
};

// The device's own SetRenderState builds its record with this too, so expected and recorded calls
// have the same shape.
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

// The names must follow D3DCallKind entry for entry, as the kind is used as the index without a
// range check.
inline const char* D3DCallName(D3DCallKind kind)
{
    static const char* const kNames[] = {"CreateDevice", "Reset", "BeginScene", "EndScene", "GetRenderTarget",
        "SetRenderTarget", "SetDepthStencil", "CreateDepthStencil", "CreateVertexBuffer", "CreateQuery", "CreateVertexDeclaration",
        "SetRenderState", "SetSamplerState", "SetTexture", "SetTextureStageState", "SetTransform", "SetViewport", "SetScissorRect",
        "SetSoftwareVertexProcessing", "CreateVertexShader", "CreatePixelShader", "SetVertexShader",
        "SetPixelShader", "SetVertexConstantF", "SetPixelConstantF", "SetVertexConstantI", "SetPixelConstantI",
        "SetVertexConstantB", "SetPixelConstantB", "Present", "TestCooperativeLevel", "Clear", "CreateRenderTarget",
        "CreateOffscreenPlain", "GetRenderTargetData", "StretchRect", "SetVertexDeclaration", "DrawPrimitiveUP",
        "DrawIndexedPrimitiveUP", "CreateQuery2", "IssueQuery", "GetQueryData", "SetMaterial", "SetLight", "LightEnable", "CreateIndexBuffer", "LockVertexBuffer", "LockIndexBuffer",
        "SetStreamSource", "SetIndices", "DrawPrimitive", "DrawIndexedPrimitive", "CreateTexture", "CreateCubeTexture", "CreateVolumeTexture"};
    return kNames[int(kind)];
}
// Prints the four numbers and the floats; words are left out, so two calls that differ in words
// alone print the same.
inline std::ostream& operator<<(std::ostream& out, const D3DCall& call)
{
    out << D3DCallName(call.kind) << "(" << call.a << ", " << call.b << ", " << call.c << ", " << call.d;
    for (float f : call.floats)
        out << ", " << f;
    return out << ")";
}

// Common base of what the state owns: the id goes into the journal, and the virtual destructor
// lets the state delete objects of different kinds through one pointer type. refs starts at 1 for
// the caller that had the object created.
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

// Bytes per pixel of the formats the model keeps in memory.
inline uint32_t ModelFormatBytes(D3DFORMAT format)
{
    // Formats not listed count as 4 bytes. That includes the block-compressed ones, for which
    // MakeLevel sets the size by blocks instead.
    switch (format)
    {
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_D16:
    case D3DFMT_A8L8:
    case D3DFMT_L16:
        return 2;
    case D3DFMT_A8:
    case D3DFMT_L8: return 1;
    case D3DFMT_R8G8B8: return 3;
    default: return 4;
    }
}

// A surface with its pixels in memory, rows top first, pitch = width x bytes.
class D3D9ModelSurface final : public IDirect3DSurface9, public D3D9ModelObject
{
public:
    // pixels starts zeroed; the size_t cast keeps the product of width, height and bytes from
    // being computed in 32 bits. For a compressed format MakeLevel replaces the vector afterwards.
    D3D9ModelSurface(uint32_t id, uint32_t w, uint32_t h, D3DFORMAT f, uint32_t samples = 0, uint32_t p = 0)
        : D3D9ModelObject(id), width(w), height(h), format(f), multiSample(samples), pool(p),
          pixels(size_t(w) * h * ModelFormatBytes(f), 0)
    {
    }
    D3D9_MODEL_REFCOUNT
    HRESULT GetDesc(D3DSURFACE_DESC* out) override
    {
        *out = D3DSURFACE_DESC{format, D3DRTYPE_SURFACE, 0, pool, multiSample, 0, width, height};
        return D3D_OK;
    }
    // A null rectangle means the whole surface. One lock may be open at a time: a second fails
    // until UnlockRect, as does a rectangle that leaves the surface or has its sides swapped, and
    // out is not written then. With 4-byte pixels and width 10, a rectangle at left 2, top 3
    // starts at byte 3 x 40 + 2 x 4 = 128.
    HRESULT LockRect(D3DLOCKED_RECT* out, const D3DRECT9* r, uint32_t) override
    {
        const D3DRECT9 whole{0, 0, int32_t(width), int32_t(height)};
        const D3DRECT9 rect = r ? *r : whole;
        if (locked || rect.left < 0 || rect.top < 0 || rect.right > int32_t(width) || rect.bottom > int32_t(height) ||
            rect.left > rect.right || rect.top > rect.bottom)
            return D3DERR_INVALIDCALL;
        locked = true;
        out->Pitch = int32_t(Pitch());
        out->pBits = blockBytes ? pixels.data()
                                : pixels.data() + size_t(rect.top) * Pitch() + size_t(rect.left) * ModelFormatBytes(format);
        return D3D_OK;
    }
    HRESULT UnlockRect() override
    {
        if (!locked)
            return D3DERR_INVALIDCALL;
        locked = false;
        return D3D_OK;
    }
    // Compressed rows count blocks, rounded up: width 10 at 8 bytes per block gives (10 + 3) / 4 =
    // 3 blocks, so 24 bytes.
    uint32_t Pitch() const { return blockBytes ? (width + 3) / 4 * blockBytes : width * ModelFormatBytes(format); }
    // The test's way of writing known rows: row (top first) of 32-bit or
    // 16-bit pixels.
    void WriteRow(uint32_t row, const std::vector<uint32_t>& values)
    {
        // Copies the leading bytes of each value, so on a little-endian machine a 16-bit pixel
        // comes from the lower half. Values past the width are ignored, and a short list leaves
        // the rest of the row as it was. The row itself must lie inside the surface.
        const uint32_t bytes = ModelFormatBytes(format);
        for (size_t i = 0; i < values.size() && i < width; ++i)
            std::memcpy(pixels.data() + row * Pitch() + i * bytes, &values[i], bytes);
    }
    uint32_t width, height;
    D3DFORMAT format;
    uint32_t multiSample, pool;
    std::vector<uint8_t> pixels;
    bool locked = false;
    // Zero means a plain format; otherwise Pitch counts in blocks.
    uint32_t blockBytes = 0; // block-compressed: bytes of a 4 x 4 block
};
// Has an id and no pixels, which is enough to be bound and recognised in the journal.
class D3D9ModelTexture final : public IDirect3DBaseTexture9, public D3D9ModelObject
{
public:
    using D3D9ModelObject::D3D9ModelObject;
    D3D9_MODEL_REFCOUNT
};
struct D3D9ModelState;
// Declared ahead of the buffer template, whose Lock calls it while D3D9ModelState is still an
// incomplete type.
void D3D9ModelRecordLock(D3D9ModelState* state, bool vertex, uint32_t id, uint32_t offset, uint32_t size,
                         uint32_t flags);

// Buffer memory on the CPU; a size of 0 locks the whole buffer.
template <class Interface, bool kVertex> class D3D9ModelBuffer final : public Interface, public D3D9ModelObject
{
public:
    // Without a state the buffer works the same, but its locks leave no journal entry.
    D3D9ModelBuffer(uint32_t id, uint32_t length, D3D9ModelState* s = nullptr)
        : D3D9ModelObject(id), memory(length, 0), state(s)
    {
    }
    D3D9_MODEL_REFCOUNT
    HRESULT Lock(uint32_t offset, uint32_t size, void** outData, uint32_t flags) override
    {
        // Recorded before the checks and with the size as passed, so refused locks show up too,
        // and a lock of the whole buffer appears as size 0.
        D3D9ModelRecordLock(state, kVertex, Id(), offset, size, flags);
        if (size == 0 && offset == 0)
            size = uint32_t(memory.size());
        // offset is tested first so that memory.size() - offset cannot wrap below zero. With 100
        // bytes, offset 60 and size 40 pass, while size 41 fails.
        if (locked || offset > memory.size() || size > memory.size() - offset || failLocks)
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
    // Set by a test to make later locks fail; a lock already open can still be closed.
    bool failLocks = false;
    D3D9ModelState* state;
};
using D3D9ModelVertexBuffer = D3D9ModelBuffer<IDirect3DVertexBuffer9, true>;
using D3D9ModelIndexBuffer = D3D9ModelBuffer<IDirect3DIndexBuffer9, false>;
// Textures whose levels (and faces) are model surfaces: what is written
// through a lock can be read back, and a level bound as a render target is
// cleared and copied like any surface.
class D3D9ModelTexture2D final : public IDirect3DTexture9, public D3D9ModelObject
{
public:
    // The surfaces are borrowed: the state owns them along with the texture, so nothing is freed
    // here.
    D3D9ModelTexture2D(uint32_t id, std::vector<D3D9ModelSurface*> l) : D3D9ModelObject(id), levels(std::move(l)) {}
    D3D9_MODEL_REFCOUNT
    uint32_t GetLevelCount() override { return uint32_t(levels.size()); }
    // Adds a reference that the caller has to release. A level past the end gives a null pointer
    // and an error.
    HRESULT GetSurfaceLevel(uint32_t level, IDirect3DSurface9** out) override
    {
        *out = level < levels.size() ? levels[level] : nullptr;
        if (!*out)
            return D3DERR_INVALIDCALL;
        levels[level]->AddRef();
        return D3D_OK;
    }
    // The lock flag lives in the level's surface, so different levels can be locked at the same
    // time, and a lock taken on the surface from GetSurfaceLevel blocks this one.
    HRESULT LockRect(uint32_t level, D3DLOCKED_RECT* out, const D3DRECT9* rect, uint32_t flags) override
    {
        return level < levels.size() ? levels[level]->LockRect(out, rect, flags) : D3DERR_INVALIDCALL;
    }
    HRESULT UnlockRect(uint32_t level) override
    {
        return level < levels.size() ? levels[level]->UnlockRect() : D3DERR_INVALIDCALL;
    }
    std::vector<D3D9ModelSurface*> levels;
};
class D3D9ModelCubeTexture final : public IDirect3DCubeTexture9, public D3D9ModelObject
{
public:
    D3D9ModelCubeTexture(uint32_t id, std::vector<D3D9ModelSurface*> s, uint32_t l)
        : D3D9ModelObject(id), surfaces(std::move(s)), levelCount(l)
    {
    }
    D3D9_MODEL_REFCOUNT
    HRESULT GetCubeMapSurface(uint32_t face, uint32_t level, IDirect3DSurface9** out) override
    {
        D3D9ModelSurface* s = Find(face, level);
        *out = s;
        if (!s)
            return D3DERR_INVALIDCALL;
        s->AddRef();
        return D3D_OK;
    }
    HRESULT LockRect(uint32_t face, uint32_t level, D3DLOCKED_RECT* out, const D3DRECT9* rect, uint32_t flags) override
    {
        D3D9ModelSurface* s = Find(face, level);
        return s ? s->LockRect(out, rect, flags) : D3DERR_INVALIDCALL;
    }
    HRESULT UnlockRect(uint32_t face, uint32_t level) override
    {
        D3D9ModelSurface* s = Find(face, level);
        return s ? s->UnlockRect() : D3DERR_INVALIDCALL;
    }
    // Returns null for a face or level out of range, which the callers turn into an error. Face 2,
    // level 1 of a texture with 3 levels is entry 2 x 3 + 1 = 7; CreateCubeTexture has to fill the
    // list in this order.
    D3D9ModelSurface* Find(uint32_t face, uint32_t level)
    {
        return face < 6 && level < levelCount ? surfaces[face * levelCount + level] : nullptr;
    }
    std::vector<D3D9ModelSurface*> surfaces; // face-major
    uint32_t levelCount;
};

// A volume's levels as memory: slices of rows, pitches by the format.
class D3D9ModelVolumeTexture final : public IDirect3DVolumeTexture9, public D3D9ModelObject
{
public:
    // bytes must hold width x height x depth pixels, as LockBox hands it out with pitches worked
    // out from the first two.
    struct Level
    {
        uint32_t width, height, depth;
        std::vector<uint8_t> bytes;
    };
    D3D9ModelVolumeTexture(uint32_t id, std::vector<Level> l, D3DFORMAT f)
        : D3D9ModelObject(id), levels(std::move(l)), format(f)
    {
    }
    D3D9_MODEL_REFCOUNT
    HRESULT LockBox(uint32_t level, D3DLOCKED_BOX* out, const void*, uint32_t) override
    {
        if (level >= levels.size())
            return D3DERR_INVALIDCALL;
        Level& l = levels[level];
        // The whole level is handed out whatever box is asked for, and no open lock is tracked. At
        // 4 bytes per pixel an 8 x 4 level has a row pitch of 32 and a slice pitch of 128.
        out->RowPitch = int32_t(l.width * ModelFormatBytes(format));
        out->SlicePitch = out->RowPitch * int32_t(l.height);
        out->pBits = l.bytes.data();
        return D3D_OK;
    }
    HRESULT UnlockBox(uint32_t level) override { return level < levels.size() ? D3D_OK : D3DERR_INVALIDCALL; }
    std::vector<Level> levels;
    D3DFORMAT format;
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
struct D3D9ModelState;
// Issue and GetData are defined further down, where D3D9ModelState is complete, because they reach
// into it.
class D3D9ModelQuery final : public IDirect3DQuery9, public D3D9ModelObject
{
public:
    D3D9ModelQuery(uint32_t id, D3D9ModelState* s) : D3D9ModelObject(id), m(s) {}
    D3D9_MODEL_REFCOUNT
    HRESULT Issue(uint32_t flags) override;
    HRESULT GetData(void* data, uint32_t size, uint32_t flags) override;

private:
    D3D9ModelState* m;
};

inline uint32_t ModelId(const void* object);

// The shared record of one model library: the journal, the answers.
struct D3D9ModelState
{
    std::vector<D3DCall> journal;
    bool journalOn = true;
    // With journalOn false the call is dropped while the device still changes its state, so a test
    // can leave setup calls out of the journal.
    void Record(D3DCall call)
    {
        if (journalOn)
            journal.push_back(std::move(call));
    }
    // The adapters' answers.
    uint32_t adapterCount = 1;
    D3DADAPTER_IDENTIFIER9 identifier = {};
    std::vector<D3DDISPLAYMODE> modes; // every format's modes
    // Its format decides which modes and back buffers the adapter calls accept.
    D3DDISPLAYMODE desktop = {1024, 768, 60, D3DFMT_X8R8G8B8};
    D3DCAPS9 caps = {};
    std::vector<D3DFORMAT> depthFormats = {D3DFMT_D24S8, D3DFMT_D16};
    std::vector<uint32_t> sampleCounts = {2, 4};
    // Separate switches for CheckDeviceType, so windowed use can be refused while full-screen use
    // works, or the other way round.
    bool windowedCombos = true, fullscreenCombos = true;
    uint32_t availableTextureMemory = 256u << 20;
    // Results injected by method name ("CreateDevice", "Reset", ...).
    std::map<std::string, HRESULT> results;
    // Looks up a standing answer: unlike one taken by Next it is not used up, so an injected
    // failure repeats until the test removes it. A method without an entry succeeds.
    HRESULT Result(const char* method) const
    {
        auto it = results.find(method);
        return it != results.end() ? it->second : D3D_OK;
    }
    // The device model's state.
    uint32_t renderStates[256] = {};
    // Keyed by the sampler in the upper 32 bits and the state type in the lower, so sampler 1,
    // type 5 is 0x100000005.
    std::map<uint64_t, uint32_t> samplerStates;
    // The lengths of these two arrays are also the limits written out in the float constant
    // setters; change both together.
    float vertexConstants[256][4] = {};
    float pixelConstants[224][4] = {};
    uint32_t vertexShader = 0, pixelShader = 0;
    uint32_t createFlags = 0;
    D3DPRESENT_PARAMETERS parameters = {};
    bool deviceMade = false;
    // Objects, owned here.
    std::vector<std::unique_ptr<D3D9ModelObject>> objects;
    // Ids start at 1 because 0 stands for a null pointer in the journal.
    uint32_t nextId = 1;
    // Builds an object with the next id in front of its arguments and keeps it until the state
    // goes away; the returned pointer does not own it. Ids follow creation order across the types:
    // if a texture with 3 levels is made first, its surfaces get 1 to 3 and the texture gets 4.
    template <class T, class... A> T* Make(A&&... args)
    {
        T* object = new T(nextId++, std::forward<A>(args)...);
        objects.emplace_back(object);
        return object;
    }
    // Counts shaders turned down by CheckShaderTokens, which leave no journal entry.
    int shadersRefused = 0;
    // Answers taken in order, then D3D_OK: Present, TestCooperativeLevel and
    // the queries' GetData ("Issue" fails when issueResults says so).
    std::vector<HRESULT> presentResults, cooperativeResults, queryResults, issueResults;
    // Takes the first answer and removes it, so each is given once: with two failures queued, the
    // third call succeeds.
    static HRESULT Next(std::vector<HRESULT>& answers)
    {
        if (answers.empty())
            return D3D_OK;
        const HRESULT hr = answers.front();
        answers.erase(answers.begin());
        return hr;
    }
    int liveQueries = 0; // made and not yet released by the device
};

inline void D3D9ModelRecordLock(D3D9ModelState* state, bool vertex, uint32_t id, uint32_t offset, uint32_t size,
                                uint32_t flags)
{
    if (state)
        state->Record({vertex ? D3DCallKind::LockVertexBuffer : D3DCallKind::LockIndexBuffer, id, offset, size, flags});
}

// Recorded first and whatever the answer will be; the flags are not kept.
inline HRESULT D3D9ModelQuery::Issue(uint32_t)
{
    m->Record({D3DCallKind::IssueQuery, Id()});
    return D3D9ModelState::Next(m->issueResults);
}
// The answer is taken before recording so that the entry can carry it. data is not written, so a
// caller finds there what it put there itself.
inline HRESULT D3D9ModelQuery::GetData(void*, uint32_t, uint32_t)
{
    const HRESULT hr = D3D9ModelState::Next(m->queryResults);
    m->Record({D3DCallKind::GetQueryData, Id(), uint32_t(hr)});
    return hr;
}

// Set by Install and cleared by Uninstall. While it is null, ModelId returns 0 for any object, so
// ids in the journal mean something only with an installed model.
inline D3D9ModelState* g_D3D9Model = nullptr;

// The frame of a token stream: a version token of the kind, an end token.
inline bool CheckShaderTokens(const uint32_t* tokens, uint32_t kindMask, std::vector<uint32_t>& out)
{
    // The upper half of the version token tells the kind: 0xFFFE for vertex and 0xFFFF for pixel
    // shaders. The number of tokens is not passed in, so the end token is what stops the copy,
    // with 65536 as the limit.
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
    // A plain counter: reaching 0 frees nothing, since the device is a member of
    // D3D9ModelObjectD3D. A test can read refs to see whether references were given back.
    uint32_t AddRef() override { return uint32_t(++refs); }
    uint32_t Release() override { return uint32_t(refs > 0 ? --refs : 0); }
    int refs = 1;

    // Recorded before the answer is looked up, so a failed reset shows in the journal while
    // parameters and bindings stay as they were.
    HRESULT Reset(D3DPRESENT_PARAMETERS* p) override
    {
        m.Record({D3DCallKind::Reset, p->BackBufferWidth, p->BackBufferHeight});
        HRESULT hr = m.Result("Reset");
        if (!D3DFailed(hr))
        {
            // BackBuffer() reads these the next time a back buffer is needed and makes a surface
            // of the new size; the old one stays owned by the state.
            m.parameters = *p;
            // A reset makes a new back buffer and unbinds the targets.
            backBuffer = nullptr;
            for (auto*& target : targets)
                target = nullptr;
            depthTarget = nullptr;
        }
        return hr;
    }
    HRESULT BeginScene() override { m.Record({D3DCallKind::BeginScene}); return D3D_OK; }
    HRESULT EndScene() override { m.Record({D3DCallKind::EndScene}); return D3D_OK; }
    HRESULT GetRenderTarget(uint32_t index, IDirect3DSurface9** out) override
    {
        m.Record({D3DCallKind::GetRenderTarget, index});
        // Reading is limited to target 0, even if SetRenderTarget has filled another slot.
        if (index != 0)
        {
            *out = nullptr;
            return D3DERR_NOTAVAILABLE;
        }
        // The reference added here belongs to the caller. If nothing is bound, this may be the
        // call that creates the back buffer, which then takes the next id.
        D3D9ModelSurface* target = targets[0] ? targets[0] : BackBuffer();
        target->AddRef();
        *out = target;
        return D3D_OK;
    }
    HRESULT SetRenderTarget(uint32_t index, IDirect3DSurface9* s) override
    {
        m.Record({D3DCallKind::SetRenderTarget, index, ModelId(s)});
        // The slot holds a plain pointer without a reference. A null surface empties it, and for
        // slot 0 that means Clear and GetRenderTarget use the back buffer again. Higher indexes
        // are recorded but not kept.
        if (index < 4)
            targets[index] = dynamic_cast<D3D9ModelSurface*>(s);
        return D3D_OK;
    }
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* s) override
    {
        m.Record({D3DCallKind::SetDepthStencil, ModelId(s)});
        depthTarget = dynamic_cast<D3D9ModelSurface*>(s);
        return D3D_OK;
    }
    HRESULT CreateDepthStencilSurface(uint32_t w, uint32_t h, D3DFORMAT f, uint32_t ms, uint32_t, int32_t,
                                      IDirect3DSurface9** out, void*) override
    {
        m.Record({D3DCallKind::CreateDepthStencil, w, h, f, ms});
        // Results are injected under the method's name, which here differs from the journal kind
        // CreateDepthStencil.
        HRESULT hr = m.Result("CreateDepthStencilSurface");
        *out = D3DFailed(hr) ? nullptr : m.Make<D3D9ModelSurface>(w, h, f, ms);
        return hr;
    }
    HRESULT CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t, uint32_t pool, IDirect3DVertexBuffer9** out,
                               void*) override
    {
        m.Record({D3DCallKind::CreateVertexBuffer, length, usage, pool});
        // On success the buffer is given the state, so that its locks reach the same journal.
        HRESULT hr = m.Result("CreateVertexBuffer");
        *out = D3DFailed(hr) ? nullptr : m.Make<D3D9ModelVertexBuffer>(length, &m);
        return hr;
    }
    HRESULT CreateQuery(uint32_t type, IDirect3DQuery9** out) override
    {
        m.Record({D3DCallKind::CreateQuery, type});
        // Timestamp queries have their own entry, so a test can refuse them and still allow
        // others.
        HRESULT hr = m.Result(type == D3DQUERYTYPE_TIMESTAMP ? "CreateQueryTimestamp" : "CreateQuery");
        // out may be null, which asks whether the type is supported without making a query.
        if (out)
            *out = D3DFailed(hr) ? nullptr : m.Make<D3D9ModelQuery>(&m);
        return hr;
    }
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** out) override
    {
        // Takes elements up to and including the end marker with Stream 0xFF, four words each, and
        // reads at most 64. Usage 5 with index 2 is stored as 5 << 8 | 2 = 0x502.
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
        // Recorded after creation, unlike the buffers, because the entry carries the new id; that
        // is 0 when creation failed.
        m.Record({D3DCallKind::CreateVertexDeclaration, declaration ? declaration->Id() : 0, 0, 0, 0, {}, words});
        *out = declaration;
        return hr;
    }
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, uint32_t value) override
    {
        m.Record(RS(state, value));
        // States from 256 up go to the journal but have no slot, and GetRenderState reports 0 for
        // them.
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
        // The device does not keep the binding; the journal is the one place to look for it.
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
        // Copied, since the caller's matrix may have changed by the time the test looks.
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
        // Negative edges wrap in the cast: a left of -1 is recorded as 0xFFFFFFFF.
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
        // A stream without the right version token or an end token is counted as refused and not
        // recorded. Injected results are not consulted here, so a test provokes a failure with bad
        // tokens. The shader and the journal each get their own copy.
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
        // Takes the same path as CreateVertexShader, with the version mark of pixel shaders.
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
        // The id is also kept in the state, so a test can ask what is bound without searching the
        // journal.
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
        // Refused calls are not recorded. Start 250 with count 6 reaches the last register and
        // passes; count 7 fails.
        if (start + count > 256)
            return D3DERR_INVALIDCALL;
        // One register is four floats, so count is multiplied by 16 for bytes and by 4 for the
        // floats in the journal.
        std::memcpy(m.vertexConstants[start], data, count * 16);
        m.Record({D3DCallKind::SetVertexConstantF, start, count, 0, 0, std::vector<float>(data, data + count * 4)});
        return D3D_OK;
    }
    HRESULT SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count) override
    {
        // The limit is the length of pixelConstants, lower than the one for vertex shaders.
        if (start + count > 224)
            return D3DERR_INVALIDCALL;
        std::memcpy(m.pixelConstants[start], data, count * 16);
        m.Record({D3DCallKind::SetPixelConstantF, start, count, 0, 0, std::vector<float>(data, data + count * 4)});
        return D3D_OK;
    }
    HRESULT SetVertexShaderConstantI(uint32_t start, const int32_t* data, uint32_t count) override
    {
        // An integer register holds four values, so the data has count * 4 words, and that product
        // is what lands in b of the entry: 2 registers are recorded as 8.
        return RecordInts(D3DCallKind::SetVertexConstantI, start, data, count * 4);
    }
    HRESULT SetPixelShaderConstantI(uint32_t start, const int32_t* data, uint32_t count) override
    {
        return RecordInts(D3DCallKind::SetPixelConstantI, start, data, count * 4);
    }
    HRESULT SetVertexShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) override
    {
        // Booleans take one word per register, so here b is the register count.
        return RecordInts(D3DCallKind::SetVertexConstantB, start, data, count);
    }
    HRESULT SetPixelShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) override
    {
        return RecordInts(D3DCallKind::SetPixelConstantB, start, data, count);
    }
    uint32_t GetAvailableTextureMem() override { return m.availableTextureMemory; }

    HRESULT Present(const D3DRECT9*, const D3DRECT9*, HWND__*, const void*) override
    {
        // Taken first so that the entry can show the result the caller got.
        const HRESULT hr = D3D9ModelState::Next(m.presentResults);
        m.Record({D3DCallKind::Present, uint32_t(hr)});
        return hr;
    }
    HRESULT TestCooperativeLevel() override
    {
        const HRESULT hr = D3D9ModelState::Next(m.cooperativeResults);
        m.Record({D3DCallKind::TestCooperativeLevel, uint32_t(hr)});
        return hr;
    }
    // Fills the bound colour target (the back buffer when none is bound).
    HRESULT Clear(uint32_t, const D3DRECT9*, uint32_t flags, uint32_t color, float z, uint32_t stencil) override
    {
        // Depth and stencil values go no further than the journal. The rectangles are ignored, and
        // a colour clear fills the whole target.
        m.Record({D3DCallKind::Clear, flags, color, stencil, 0, {z}});
        D3D9ModelSurface* target = targets[0] ? targets[0] : BackBuffer();
        if ((flags & D3DCLEAR_TARGET) && target)
        {
            const uint32_t bytes = ModelFormatBytes(target->format);
            uint32_t value = color;
            // Packs 8-bit channels into 5, 6 and 5 bits by keeping their top bits: 0x00FF0000
            // becomes 0xF800 and 0x0000FF00 becomes 0x07E0.
            if (target->format == D3DFMT_R5G6B5)
                value = ((color >> 8) & 0xF800) | ((color >> 5) & 0x07E0) | ((color >> 3) & 0x001F);
            // Copies the first bytes of value as the pixel, which relies on little-endian order
            // for formats below 4 bytes.
            for (size_t at = 0; at + bytes <= target->pixels.size(); at += bytes)
                std::memcpy(target->pixels.data() + at, &value, bytes);
        }
        return D3D_OK;
    }
    HRESULT CreateRenderTarget(uint32_t w, uint32_t h, D3DFORMAT f, uint32_t ms, uint32_t, int32_t,
                               IDirect3DSurface9** out, void*) override
    {
        m.Record({D3DCallKind::CreateRenderTarget, w, h, f, ms});
        const HRESULT hr = m.Result("CreateRenderTarget");
        *out = D3DFailed(hr) ? nullptr : m.Make<D3D9ModelSurface>(w, h, f, ms);
        return hr;
    }
    HRESULT CreateOffscreenPlainSurface(uint32_t w, uint32_t h, D3DFORMAT f, uint32_t pool, IDirect3DSurface9** out,
                                        void*) override
    {
        m.Record({D3DCallKind::CreateOffscreenPlain, w, h, f, pool});
        const HRESULT hr = m.Result("CreateOffscreenPlainSurface");
        *out = D3DFailed(hr) ? nullptr : m.Make<D3D9ModelSurface>(w, h, f, 0, pool);
        return hr;
    }
    HRESULT GetRenderTargetData(IDirect3DSurface9* source, IDirect3DSurface9* dest) override
    {
        auto* s = dynamic_cast<D3D9ModelSurface*>(source);
        auto* d = dynamic_cast<D3D9ModelSurface*>(dest);
        m.Record({D3DCallKind::GetRenderTargetData, ModelId(source), ModelId(dest)});
        // Size and format must match because the pixel vector is copied whole. A multisampled
        // source is refused; it has to go through StretchRect into a plain surface first.
        if (!s || !d || s->width != d->width || s->height != d->height || s->format != d->format || s->multiSample)
            return D3DERR_INVALIDCALL;
        d->pixels = s->pixels;
        return m.Result("GetRenderTargetData");
    }
    // Copies (and resolves) between surfaces of one format; whole surfaces
    // of one size, or a source rectangle onto a whole destination of its size.
    HRESULT StretchRect(IDirect3DSurface9* source, const D3DRECT9* sr, IDirect3DSurface9* dest, const D3DRECT9* dr,
                        uint32_t) override
    {
        auto* s = dynamic_cast<D3D9ModelSurface*>(source);
        auto* d = dynamic_cast<D3D9ModelSurface*>(dest);
        std::vector<uint32_t> words;
        // Given rectangles are appended in order, source before destination, so 4 words mean one
        // was given and 8 mean both.
        for (const D3DRECT9* r : {sr, dr})
            if (r)
                words.insert(words.end(), {uint32_t(r->left), uint32_t(r->top), uint32_t(r->right), uint32_t(r->bottom)});
        m.Record({D3DCallKind::StretchRect, ModelId(source), ModelId(dest), 0, 0, {}, words});
        if (!s || !d || s->format != d->format)
            return D3DERR_INVALIDCALL;
        const D3DRECT9 rect = sr ? *sr : D3DRECT9{0, 0, int32_t(s->width), int32_t(s->height)};
        // A destination rectangle is refused outright, and the source area must equal the
        // destination's size, so no scaling happens. A source of 16, 8, 80, 72 fits a 64 x 64
        // destination.
        if (dr || rect.left < 0 || rect.top < 0 || rect.right > int32_t(s->width) || rect.bottom > int32_t(s->height) ||
            uint32_t(rect.right - rect.left) != d->width || uint32_t(rect.bottom - rect.top) != d->height)
            return D3DERR_INVALIDCALL;
        const uint32_t bytes = ModelFormatBytes(s->format);
        // Rows are copied one by one because the source may be wider than the area. Both share a
        // format and the widths were checked, so the destination's pitch is also the number of
        // bytes to take from each source row.
        for (uint32_t row = 0; row < d->height; ++row)
            std::memcpy(d->pixels.data() + row * d->Pitch(),
                        s->pixels.data() + (rect.top + row) * s->Pitch() + rect.left * bytes, d->Pitch());
        return D3D_OK;
    }
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) override
    {
        m.Record({D3DCallKind::SetVertexDeclaration, ModelId(declaration)});
        return D3D_OK;
    }
    HRESULT DrawPrimitiveUP(uint32_t type, uint32_t count, const void* vertices, uint32_t stride) override
    {
        // Vertices the draw reads: two triangles take 6 as a list and 4 as a strip.
        const uint32_t read = type == D3DPT_TRIANGLELIST ? count * 3
                              : type == D3DPT_TRIANGLESTRIP ? count + 2
                              : type == D3DPT_LINELIST      ? count * 2
                                                            : count;
        m.Record({D3DCallKind::DrawPrimitiveUP, type, count, stride, read});
        // Copied because the caller may reuse its memory after the call; a test can look at the
        // vertices later.
        lastVertices.assign(static_cast<const uint8_t*>(vertices), static_cast<const uint8_t*>(vertices) + read * stride);
        return D3D_OK;
    }
    HRESULT DrawIndexedPrimitiveUP(uint32_t type, uint32_t, uint32_t vertexCount, uint32_t count, const void* indices,
                                   D3DFORMAT, const void* vertices, uint32_t stride) override
    {
        // Reads 16-bit indices, three per primitive. An index at or past vertexCount ends the call
        // before anything is recorded, so a refused draw leaves no entry and lastVertices still
        // holds the previous draw.
        const uint16_t* i = static_cast<const uint16_t*>(indices);
        std::vector<uint32_t> words(i, i + count * 3);
        for (uint32_t index : words)
            if (index >= vertexCount)
                return D3DERR_INVALIDCALL;
        m.Record({D3DCallKind::DrawIndexedPrimitiveUP, type, vertexCount, count, stride, {}, words});
        lastVertices.assign(static_cast<const uint8_t*>(vertices),
                            static_cast<const uint8_t*>(vertices) + vertexCount * stride);
        return D3D_OK;
    }
    // Block-compressed levels are kept as rows of 4 x 4 blocks.
    D3D9ModelSurface* MakeLevel(uint32_t w, uint32_t h, D3DFORMAT f)
    {
        // DXT1 packs a 4 x 4 block into 8 bytes, the other two into 16. A 10 x 6 DXT1 level is 3 x
        // 2 blocks, so 48 bytes, which replace the per-pixel memory the constructor set up.
        if (f == D3DFMT_DXT1 || f == D3DFMT_DXT3 || f == D3DFMT_DXT5)
        {
            D3D9ModelSurface* s = m.Make<D3D9ModelSurface>(w, h, f);
            s->blockBytes = f == D3DFMT_DXT1 ? 8 : 16;
            s->pixels.assign(size_t((w + 3) / 4) * ((h + 3) / 4) * s->blockBytes, 0);
            return s;
        }
        return m.Make<D3D9ModelSurface>(w, h, f);
    }
    // Counts levels until the longer side reaches 1: for 8 x 2 the sides 8, 4, 2, 1 give 4.
    static uint32_t FullChain(uint32_t w, uint32_t h)
    {
        uint32_t n = 1;
        for (uint32_t s = w > h ? w : h; s > 1; s >>= 1)
            ++n;
        return n;
    }
    HRESULT CreateTexture(uint32_t w, uint32_t h, uint32_t levels, uint32_t usage, D3DFORMAT f, uint32_t pool,
                          IDirect3DTexture9** out, void*) override
    {
        // Recorded with levels as passed, so a request for the full chain shows as 0.
        m.Record({D3DCallKind::CreateTexture, w, h, levels, f, {}, {usage, pool}});
        const HRESULT hr = m.Result("CreateTexture");
        *out = nullptr;
        if (D3DFailed(hr))
            return hr;
        if (levels == 0)
            levels = FullChain(w, h);
        std::vector<D3D9ModelSurface*> surfaces;
        for (uint32_t l = 0; l < levels; ++l)
            surfaces.push_back(MakeLevel(w > 1 ? w >> l : 1, h > 1 ? h >> l : 1, f));
        for (D3D9ModelSurface*& s : surfaces)
        {
            if (s->width == 0)
                s->width = 1;
            if (s->height == 0)
                s->height = 1;
        }
        *out = m.Make<D3D9ModelTexture2D>(surfaces);
        return D3D_OK;
    }
    HRESULT CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, D3DFORMAT f, uint32_t pool,
                              IDirect3DCubeTexture9** out, void*) override
    {
        m.Record({D3DCallKind::CreateCubeTexture, edge, levels, f, 0, {}, {usage, pool}});
        const HRESULT hr = m.Result("CreateCubeTexture");
        *out = nullptr;
        if (D3DFailed(hr))
            return hr;
        if (levels == 0)
            levels = FullChain(edge, edge);
        std::vector<D3D9ModelSurface*> surfaces;
        // Faces outside, levels inside: the order from which Find computes its index. levels has
        // already been replaced by the chain length if it was 0, and the texture needs that final
        // count. Edge 4 with levels 0 gives 3 levels and 18 surfaces.
        for (uint32_t face = 0; face < 6; ++face)
            for (uint32_t l = 0; l < levels; ++l)
                surfaces.push_back(MakeLevel(std::max(edge >> l, 1u), std::max(edge >> l, 1u), f));
        *out = m.Make<D3D9ModelCubeTexture>(surfaces, levels);
        return D3D_OK;
    }
    HRESULT CreateVolumeTexture(uint32_t w, uint32_t h, uint32_t d, uint32_t levels, uint32_t usage, D3DFORMAT f,
                                uint32_t pool, IDirect3DVolumeTexture9** out, void*) override
    {
        m.Record({D3DCallKind::CreateVolumeTexture, w, h, d, levels, {}, {f, usage, pool}});
        const HRESULT hr = m.Result("CreateVolumeTexture");
        *out = nullptr;
        if (D3DFailed(hr))
            return hr;
        std::vector<D3D9ModelVolumeTexture::Level> list;
        // A request for 0 levels makes one level.
        for (uint32_t l = 0; l < (levels ? levels : 1); ++l)
        {
            // Sides halve per level and stop at 1: 8 x 4 x 2 is 2 x 1 x 1 at level 2.
            const uint32_t lw = std::max(w >> l, 1u), lh = std::max(h >> l, 1u), ld = std::max(d >> l, 1u);
            list.push_back({lw, lh, ld, std::vector<uint8_t>(size_t(lw) * lh * ld * ModelFormatBytes(f), 0)});
        }
        *out = m.Make<D3D9ModelVolumeTexture>(list, f);
        return D3D_OK;
    }
    HRESULT CreateIndexBuffer(uint32_t length, uint32_t usage, D3DFORMAT, uint32_t pool, IDirect3DIndexBuffer9** out,
                              void*) override
    {
        // The index format is dropped: DrawIndexedPrimitive reads the memory as 16-bit indices.
        m.Record({D3DCallKind::CreateIndexBuffer, length, usage, pool});
        const HRESULT hr = m.Result("CreateIndexBuffer");
        *out = D3DFailed(hr) ? nullptr : m.Make<D3D9ModelIndexBuffer>(length, &m);
        return hr;
    }
    HRESULT SetStreamSource(uint32_t stream, IDirect3DVertexBuffer9* buffer, uint32_t offset, uint32_t stride) override
    {
        m.Record({D3DCallKind::SetStreamSource, stream, ModelId(buffer), offset, stride});
        // Four slots are kept, without a reference; higher streams reach the journal alone, as do
        // offset and stride.
        if (stream < 4)
            streams[stream] = dynamic_cast<D3D9ModelVertexBuffer*>(buffer);
        return D3D_OK;
    }
    HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) override
    {
        m.Record({D3DCallKind::SetIndices, ModelId(buffer)});
        // DrawIndexedPrimitive reads its indices from here, so a buffer must be set before an
        // indexed draw.
        indices = dynamic_cast<D3D9ModelIndexBuffer*>(buffer);
        return D3D_OK;
    }
    HRESULT DrawPrimitive(uint32_t type, uint32_t start, uint32_t count) override
    {
        m.Record({D3DCallKind::DrawPrimitive, type, start, count});
        return D3D_OK;
    }
    // Checks every index read against the bound buffer's size.
    HRESULT DrawIndexedPrimitive(uint32_t type, int32_t base, uint32_t minIndex, uint32_t vertices, uint32_t start,
                                 uint32_t count) override
    {
        // Indices used, by primitive type: 3 lines take 6 as a list and 4 as a strip.
        const uint32_t read = type == D3DPT_TRIANGLELIST ? count * 3
                              : type == D3DPT_TRIANGLESTRIP ? count + 2
                              : type == D3DPT_LINELIST      ? count * 2
                              : type == D3DPT_LINESTRIP     ? count + 1
                                                            : count;
        std::vector<uint32_t> words = {start, count};
        // The range is tested in bytes, 2 per index, and widened to size_t so that start + read
        // cannot wrap. A list of two triangles from start 6 needs (6 + 6) x 2 = 24 bytes. With no
        // buffer bound the draw fails too.
        const bool inside = indices && (size_t(start) + read) * 2 <= indices->memory.size();
        if (inside)
            for (uint32_t i = 0; i < read && i < 96; ++i)
            {
                uint16_t index;
                std::memcpy(&index, indices->memory.data() + (start + i) * 2, 2);
                // The base is signed: index 10 with base -4 is recorded as vertex 6.
                words.push_back(uint32_t(int32_t(index) + base));
            }
        // Recorded even when the range does not fit, then with just start and count as words, so a
        // test can see which draw was refused.
        m.Record({D3DCallKind::DrawIndexedPrimitive, type, uint32_t(base), minIndex, vertices, {}, words});
        return inside ? D3D_OK : D3DERR_INVALIDCALL;
    }
    D3D9ModelVertexBuffer* streams[4] = {};
    D3D9ModelIndexBuffer* indices = nullptr;

    HRESULT SetMaterial(const D3DMATERIAL9* material) override
    {
        // Reads the structure as 17 floats in a row, four colours of four and the power, so its
        // members must lie in that order without gaps.
        const float* f = &material->Diffuse.r;
        m.Record({D3DCallKind::SetMaterial, 0, 0, 0, 0, std::vector<float>(f, f + 17)});
        return D3D_OK;
    }
    HRESULT SetLight(uint32_t index, const D3DLIGHT9* l) override
    {
        // Fourteen floats in the order the enum lists; a member of the light that is not named
        // here cannot be checked through the journal.
        m.Record({D3DCallKind::SetLight, index, l->Type, 0, 0,
                  {l->Diffuse.r, l->Diffuse.g, l->Diffuse.b, l->Diffuse.a, l->Position[0], l->Position[1],
                   l->Position[2], l->Direction[0], l->Direction[1], l->Direction[2], l->Range, l->Attenuation2,
                   l->Theta, l->Phi}});
        return D3D_OK;
    }
    HRESULT LightEnable(uint32_t index, int32_t enable) override
    {
        m.Record({D3DCallKind::LightEnable, index, uint32_t(enable)});
        return D3D_OK;
    }
    // Made on first use, so its id depends on when that happens. The size comes from the
    // parameters of the last successful CreateDevice or Reset.
    D3D9ModelSurface* BackBuffer()
    {
        if (!backBuffer)
            backBuffer = m.Make<D3D9ModelSurface>(m.parameters.BackBufferWidth, m.parameters.BackBufferHeight,
                                                  m.parameters.BackBufferFormat, m.parameters.MultiSampleType);
        return backBuffer;
    }
    // Filled by SetRenderTarget and emptied by Reset; null in slot 0 stands for the back buffer.
    D3D9ModelSurface* targets[4] = {};
    D3D9ModelSurface* depthTarget = nullptr;
    std::vector<uint8_t> lastVertices; // the vertices of the last draw from memory

private:
    // words counts 32-bit values, not registers. Negative values are kept by their bit pattern, so
    // -1 is recorded as 0xFFFFFFFF.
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
    // This object and its device hold references to the same state, which must outlive both.
    explicit D3D9ModelObjectD3D(D3D9ModelState& s) : m(s), device(s) {}
    uint32_t AddRef() override { return uint32_t(++refs); }
    uint32_t Release() override { return uint32_t(refs > 0 ? --refs : 0); }
    // Starts at 0, as Create adds the caller's reference.
    int refs = 0;

    uint32_t GetAdapterCount() override { return m.adapterCount; }
    HRESULT GetAdapterIdentifier(uint32_t adapter, uint32_t, D3DADAPTER_IDENTIFIER9* out) override
    {
        if (adapter >= m.adapterCount)
            return D3DERR_INVALIDCALL;
        *out = m.identifier;
        return D3D_OK;
    }
    // The list is offered under the desktop's format alone; another format reports no modes, and
    // the adapter index is not looked at.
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
        // Noted before the result is looked up, so a test sees which adapter was asked even when
        // the call fails.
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
        // windowed picks which of the two switches applies. The display format must be the
        // desktop's in either case.
        if (display != m.desktop.Format || (windowed ? !m.windowedCombos : !m.fullscreenCombos))
            return D3DERR_NOTAVAILABLE;
        // The display format and its alpha variant serve as back buffers.
        bool match = backBuffer == display || (display == D3DFMT_X8R8G8B8 && backBuffer == D3DFMT_A8R8G8B8);
        return match ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    HRESULT CheckDeviceFormat(uint32_t, uint32_t, D3DFORMAT, uint32_t usage, uint32_t, D3DFORMAT format) override
    {
        // Other usages are accepted with any format. A depth format must be in the list, so a test
        // can shorten the list to make its caller fall back.
        if (usage != D3DUSAGE_DEPTHSTENCIL)
            return D3D_OK;
        for (D3DFORMAT f : m.depthFormats)
            if (f == format)
                return D3D_OK;
        return D3DERR_NOTAVAILABLE;
    }
    HRESULT CheckDeviceMultiSampleType(uint32_t, uint32_t, D3DFORMAT, int32_t, uint32_t type, uint32_t*) override
    {
        // Sample counts are matched exactly, so with the default list 2 and 4 pass and 8 fails.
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
        // Stored before the device is handed out, since its back buffer is sized from them.
        m.parameters = *p;
        m.createFlags = flags;
        m.deviceMade = true;
        // The same device object is given out each time, so its count starts over here.
        device.refs = 1;
        *out = &device;
        return D3D_OK;
    }
    // Holds all ones until GetAdapterDisplayMode is first called.
    uint32_t lastModeAdapter = ~0u;

private:
    D3D9ModelState& m;

public:
    // A member, not an allocation: it lives as long as the model, whatever its count says.
    D3D9ModelDevice device;
};

// Searches the owned objects by address, one after another. Returns 0 for null or when no model is
// installed, and 0xFFFFFFFF for a pointer that belongs to none of them, which stands out in a
// journal.
inline uint32_t ModelId(const void* object)
{
    if (!object || !g_D3D9Model)
        return 0;
    for (auto& owned : g_D3D9Model->objects)
    {
        const D3D9ModelObject* o = owned.get();
        // dynamic_cast to a void pointer gives the start of the whole object, which equals the
        // interface pointer when that interface sits first. The casts below compare the address of
        // the interface part itself, which can differ under multiple inheritance.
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
        if (auto* t = dynamic_cast<const D3D9ModelTexture2D*>(o);
            t && static_cast<const IDirect3DBaseTexture9*>(t) == object)
            return o->Id();
        if (auto* t = dynamic_cast<const D3D9ModelVolumeTexture*>(o);
            t && static_cast<const IDirect3DBaseTexture9*>(t) == object)
            return o->Id();
        if (auto* t = dynamic_cast<const D3D9ModelCubeTexture*>(o);
            t && static_cast<const IDirect3DBaseTexture9*>(t) == object)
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
    // Removes the module entry before state and d3d go away, since Create would otherwise hand out
    // an object that no longer exists.
    ~D3D9Model() { Uninstall(); }

    // Makes this the current model, taking over from one installed earlier, whose Uninstall then
    // does nothing. Without an entry point the library still loads but the lookup of
    // Direct3DCreate9 finds nothing, so a test can reach that failure path.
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
    // Deletes the module entry, so pointers from LoadD3DLibrary must not be used afterwards.
    // Objects made by the model stay until it is destroyed.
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
        // The swap leaves an empty journal behind without copying the calls.
        calls.swap(state.journal);
        return calls;
    }

    D3D9ModelState state;
    // Refers to state, so state is declared first and destroyed after it.
    D3D9ModelObjectD3D d3d{state};
    // Makes Create return null while the entry point is still found.
    bool refuseCreate = false;

private:
    // Static because the module table stores plain function pointers; s_Current leads back to the
    // model. Returns null with no current model, with a different SDK version or with refuseCreate
    // set.
    static IDirect3D9* Create(uint32_t sdk)
    {
        if (!s_Current || sdk != D3D_SDK_VERSION || s_Current->refuseCreate)
            return nullptr;
        s_Current->d3d.AddRef();
        return &s_Current->d3d;
    }
    static inline D3D9Model* s_Current = nullptr;
};
