#pragma once

// The device's vertex declarations, one per per-channel layout, made once
// and kept (a failed creation is kept as null) until the device goes.

#include <array>
#include <map>

#include "PlatformLayers/Direct3D/D3D9.h"

// Per channel (position, normal, colour, first UV, second UV, tangent):
// stream, byte offset, format (0 float, 1 half float, 2 packed colour),
// dimension (0 absent).
struct ChannelLayout
{
    struct Channel
    {
        uint8_t stream, offset, format, dimension;
    };
    std::array<Channel, 6> channels{};
    bool operator<(const ChannelLayout& o) const;
};

class VertexDeclarationCache
{
public:
    ~VertexDeclarationCache() { Clear(); }
    IDirect3DVertexDeclaration9* GetVertexDeclaration(IDirect3DDevice9* device, const ChannelLayout& layout);
    // The tightly packed single-stream layout of the channels in the mask.
    IDirect3DVertexDeclaration9* GetVertexDeclarationForChannels(IDirect3DDevice9* device, uint32_t channelMask);
    static ChannelLayout PackedLayout(uint32_t channelMask);
    // Releases every declaration.
    void Clear();
    size_t Size() const { return m_Declarations.size(); }

private:
    std::map<ChannelLayout, IDirect3DVertexDeclaration9*> m_Declarations;
};
