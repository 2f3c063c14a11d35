// Shader creation on our Direct3D 11 layer: like the API, it refuses a
// container whose magic, total size, chunk table or checksum is wrong. The
// checksum is recomputed here independently of the engine, from OpenSSL's
// MD5 compression function with the container format's own final blocks.

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md5.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "PlatformLayers/Direct3D11/D3D11.h"

namespace
{
// Assembles the value byte by byte, low byte first, so it works at any alignment and whatever the
// host byte order: 20 00 00 00 reads as 32.
uint32_t Word(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void PutWordAt(std::vector<uint8_t>& v, size_t at, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v[at + i] = uint8_t(x >> (8 * i));
}

// Hashes everything from byte 20 on, so the magic and the stored digest in bytes 4 to 19 stay
// outside the sum. Needs size >= 20, or n wraps around.
bool ChecksumMatches(const uint8_t* c, size_t size)
{
    const uint8_t* data = c + 20;
    const size_t n = size - 20;
    // For n = 12 these are 96 and 25. Both are cut to 32 bits.
    const uint32_t bits = uint32_t(n * 8), last = uint32_t(n * 2 + 1);
    const size_t whole = n / 64 * 64, r = n - whole;
    std::vector<uint8_t> msg(data, data + whole);
    // The tail needs r data bytes, one marker byte and two 4-byte words. With r = 55 that fills 64
    // bytes exactly; from 56 on a second block is needed.
    std::vector<uint8_t> tail(r >= 56 ? 128 : 64, 0);
    if (r >= 56)
    {
        std::memcpy(tail.data(), data + whole, r);
        tail[r] = 0x80;
        PutWordAt(tail, 64, bits);
        PutWordAt(tail, 124, last);
    }
    else
    {
        // Here the bit count leads the block and shifts the data by four bytes, unlike the long
        // case, where it opens the second block.
        PutWordAt(tail, 0, bits);
        std::memcpy(tail.data() + 4, data + whole, r);
        tail[4 + r] = 0x80;
        PutWordAt(tail, 60, last);
    }
    msg.insert(msg.end(), tail.begin(), tail.end());
    MD5_CTX ctx;
    MD5_Init(&ctx);
    // MD5_Transform takes one 64-byte block and updates only the state words. MD5_Final would
    // append the standard MD5 padding and give another digest.
    for (size_t i = 0; i < msg.size(); i += 64)
        MD5_Transform(&ctx, msg.data() + i);
    const uint32_t s[4] = {ctx.A, ctx.B, ctx.C, ctx.D};
    for (int i = 0; i < 4; ++i)
        if (Word(c + 4 + 4 * i) != s[i])
            return false;
    return true;
}
} // namespace

bool IsValidShaderContainer(const void* bytecode, size_t size)
{
    const uint8_t* c = static_cast<const uint8_t*>(bytecode);
    // The order matters: null and size are tested before any byte is read, and 32 bytes cover the
    // header through the chunk count at 28.
    if (c == nullptr || size < 32 || std::memcmp(c, "DXBC", 4) != 0 || Word(c + 24) != size)
        return false;
    const uint32_t count = Word(c + 28);
    // Dividing keeps 4 * count from overflowing below. A 40-byte container can hold at most two
    // table entries.
    if (count > (size - 32) / 4)
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t offset = Word(c + 32 + 4 * i);
        // Each chunk starts with 8 header bytes, its length in the second four. Testing offset
        // against size - 8 first keeps the last subtraction from wrapping: with size 100 and
        // offset 36, the length may be at most 56.
        if (offset < 32 + 4 * count || offset > size - 8 || Word(c + offset + 4) > size - offset - 8)
            return false;
    }
    return ChecksumMatches(c, size);
}

namespace
{
template <class Shader>
HRESULT MakeShader(D3D11Journal* journal, const char* call, bool fail, const void* bytecode, size_t size,
                   Shader** shader, Shader* (*make)(D3D11Journal*))
{
    // Logged before any check, so refused calls appear in the journal too.
    journal->Add(std::string(call) + " " + std::to_string(size));
    *shader = nullptr;
    // A forced failure wins over validation, so even a malformed container yields E_OUTOFMEMORY
    // here.
    if (fail)
        return E_OUTOFMEMORY;
    if (!IsValidShaderContainer(bytecode, size))
        return E_INVALIDARG;
    *shader = make(journal);
    return S_OK;
}
} // namespace

HRESULT ID3D11Device::CreateVertexShader(const void* b, size_t n, void*, ID3D11VertexShader** s)
{
    // Naming the template argument lets the captureless lambda convert to the function pointer,
    // which deduction would not allow.
    return MakeShader<ID3D11VertexShader>(m_Journal, "CreateVertexShader", FailCreation(), b, n, s,
                                          [](D3D11Journal* j) { return new ID3D11VertexShader(j); });
}
HRESULT ID3D11Device::CreatePixelShader(const void* b, size_t n, void*, ID3D11PixelShader** s)
{
    return MakeShader<ID3D11PixelShader>(m_Journal, "CreatePixelShader", FailCreation(), b, n, s,
                                         [](D3D11Journal* j) { return new ID3D11PixelShader(j); });
}
HRESULT ID3D11Device::CreateGeometryShader(const void* b, size_t n, void*, ID3D11GeometryShader** s)
{
    return MakeShader<ID3D11GeometryShader>(m_Journal, "CreateGeometryShader", FailCreation(), b, n, s,
                                            [](D3D11Journal* j) { return new ID3D11GeometryShader(j); });
}
HRESULT ID3D11Device::CreateHullShader(const void* b, size_t n, void*, ID3D11HullShader** s)
{
    return MakeShader<ID3D11HullShader>(m_Journal, "CreateHullShader", FailCreation(), b, n, s,
                                        [](D3D11Journal* j) { return new ID3D11HullShader(j); });
}
HRESULT ID3D11Device::CreateDomainShader(const void* b, size_t n, void*, ID3D11DomainShader** s)
{
    return MakeShader<ID3D11DomainShader>(m_Journal, "CreateDomainShader", FailCreation(), b, n, s,
                                          [](D3D11Journal* j) { return new ID3D11DomainShader(j); });
}
HRESULT ID3D11Device::CreateComputeShader(const void* b, size_t n, void*, ID3D11ComputeShader** s)
{
    return MakeShader<ID3D11ComputeShader>(m_Journal, "CreateComputeShader", FailCreation(), b, n, s,
                                           [](D3D11Journal* j) { return new ID3D11ComputeShader(j); });
}
