/*
 * Turns a per-channel vertex layout into a Direct3D vertex declaration and keeps the result in a
 * map keyed by that layout, so equal layouts share one declaration. A channel mask takes the same
 * path once PackedLayout has expanded it. The map owns what it hands out: callers borrow the
 * pointer and must drop it before Clear runs.
 */
#include "Runtime/GfxDevice/D3D/D3D9VertexDeclarations.h"

#include <cstring>

bool ChannelLayout::operator<(const ChannelLayout& o) const
{
    // The comparison reads raw bytes, so the struct must have no padding. The resulting order
    // means nothing beyond being consistent for the map.
    static_assert(sizeof(ChannelLayout) == 24, "six channels of four bytes");
    return std::memcmp(this, &o, sizeof(ChannelLayout)) < 0;
}

namespace
{
const uint8_t kUsage[6] = {D3DDECLUSAGE_POSITION, D3DDECLUSAGE_NORMAL, D3DDECLUSAGE_COLOR,
                           D3DDECLUSAGE_TEXCOORD, D3DDECLUSAGE_TEXCOORD, D3DDECLUSAGE_TANGENT};
const uint8_t kUsageIndex[6] = {0, 0, 0, 0, 1, 0};

uint8_t DeclType(uint8_t format, uint8_t dimension)
{
    if (format == 0 && dimension >= 1 && dimension <= 4)
        return uint8_t(D3DDECLTYPE_FLOAT1 + dimension - 1);
    if (format == 1 && dimension == 2)
        return D3DDECLTYPE_FLOAT16_2;
    if (format == 1 && dimension == 4)
        return D3DDECLTYPE_FLOAT16_4;
    if (format == 2)
        return D3DDECLTYPE_D3DCOLOR;
    return D3DDECLTYPE_UNUSED;
}
} // namespace

IDirect3DVertexDeclaration9* VertexDeclarationCache::GetVertexDeclaration(IDirect3DDevice9* device,
                                                                          const ChannelLayout& layout)
{
    auto it = m_Declarations.find(layout);
    if (it != m_Declarations.end())
        return it->second;
    D3DVERTEXELEMENT9 elements[6 + 1];
    int n = 0;
    // Elements come out grouped by ascending stream. A channel with dimension 0 is absent and is
    // skipped.
    for (uint8_t stream = 0; stream < 4; ++stream)
        for (int c = 0; c < 6; ++c)
        {
            const ChannelLayout::Channel& ch = layout.channels[size_t(c)];
            if (ch.dimension == 0 || ch.stream != stream)
                continue;
            elements[n++] = {stream, ch.offset, DeclType(ch.format, ch.dimension), D3DDECLMETHOD_DEFAULT, kUsage[c],
                             kUsageIndex[c]};
        }
    elements[n] = {0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0};
    IDirect3DVertexDeclaration9* declaration = nullptr;
    if (!device || D3DFailed(device->CreateVertexDeclaration(elements, &declaration)))
        declaration = nullptr;
    m_Declarations[layout] = declaration;
    return declaration;
}

ChannelLayout VertexDeclarationCache::PackedLayout(uint32_t channelMask)
{
    // Offsets add up over the channels present. Mask 11 (position, normal, first UV) gives offsets
    // 0, 12 and 24; all six channels take 60 bytes, which fits the 8-bit offset.
    static const uint8_t kFormat[6] = {0, 0, 2, 0, 0, 0};
    static const uint8_t kDimension[6] = {3, 3, 1, 2, 2, 4};
    static const uint8_t kSize[6] = {12, 12, 4, 8, 8, 16};
    ChannelLayout layout;
    uint8_t offset = 0;
    for (int c = 0; c < 6; ++c)
        if (channelMask & (1u << c))
        {
            layout.channels[size_t(c)] = {0, offset, kFormat[c], kDimension[c]};
            offset = uint8_t(offset + kSize[c]);
        }
    return layout;
}

IDirect3DVertexDeclaration9* VertexDeclarationCache::GetVertexDeclarationForChannels(IDirect3DDevice9* device,
                                                                                     uint32_t channelMask)
{
    return GetVertexDeclaration(device, PackedLayout(channelMask));
}

void VertexDeclarationCache::Clear()
{
    // Failed creations are stored as null, hence the test.
    for (auto& entry : m_Declarations)
        if (entry.second)
            entry.second->Release();
    m_Declarations.clear();
}
