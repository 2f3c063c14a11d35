// Vertex declarations against element lists typed by hand.

#include "Runtime/GfxDevice/D3D/D3D9VertexDeclarations.h"
#include "Runtime/GfxDevice/D3D/Tests/D3D9TestSupport.h"

namespace
{
// Stream, offset, type, usage << 8 | index, per element; the end marker.
std::vector<uint32_t> Elements(std::initializer_list<std::array<uint32_t, 4>> elements)
{
    std::vector<uint32_t> words;
    for (const auto& e : elements)
        words.insert(words.end(), e.begin(), e.end());
    words.insert(words.end(), {0xFF, 0, D3DDECLTYPE_UNUSED, 0});
    return words;
}
} // namespace

TEST_F(D3D9DeviceTest, VertexDeclarationsFollowTheLayout)
{
    Create();
    VertexDeclarationCache cache;
    IDirect3DDevice9* d = GetD3DDevice();
    // Position (0), colour (2) and first UV (3): offsets 0, 12, 16.
    IDirect3DVertexDeclaration9* packed = cache.GetVertexDeclarationForChannels(d, 1 | 4 | 8);
    ASSERT_NE(packed, nullptr);
    EXPECT_EQ(cache.GetVertexDeclarationForChannels(d, 1 | 4 | 8), packed);
    // Position and colour in stream 0, the UVs in stream 1: position, colour, first UV.
    ChannelLayout split;
    split.channels[0] = {0, 0, 0, 3};
    split.channels[2] = {0, 12, 2, 1};
    split.channels[3] = {1, 0, 0, 2};
    split.channels[4] = {1, 8, 1, 2};
    cache.GetVertexDeclaration(d, split);
    // Channels in stream 4: the end marker alone.
    ChannelLayout far;
    far.channels[0] = {4, 0, 0, 3};
    cache.GetVertexDeclaration(d, far);
    // An absent channel's offset still makes a different key.
    ChannelLayout other = split;
    other.channels[5].offset = 9;
    cache.GetVertexDeclaration(d, other);
    const std::vector<D3DCall> calls = Take();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].words, Elements({{0, 0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION << 8},
                                        {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR << 8},
                                        {0, 16, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD << 8}}));
    EXPECT_EQ(calls[1].words, Elements({{0, 0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION << 8},
                                        {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR << 8},
                                        {1, 0, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD << 8},
                                        {1, 8, D3DDECLTYPE_FLOAT16_2, D3DDECLUSAGE_TEXCOORD << 8 | 1}}));
    EXPECT_EQ(calls[2].words, Elements({}));
    EXPECT_EQ(calls[3].kind, D3DCallKind::CreateVertexDeclaration);
    EXPECT_EQ(cache.Size(), 4u);
}
