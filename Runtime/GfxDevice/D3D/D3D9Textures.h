#pragma once

// The Direct3D 9 texture store's records: one per TextureID, holding the
// Direct3D texture and the sampler settings sent with every bind, taken
// from a pool of fixed blocks. Device thread.

#include <cstdint>

#include "PlatformLayers/Direct3D/D3D9.h"

struct TextureRecordD3D9
{
    IDirect3DBaseTexture9* texture = nullptr;
    int addressMode = D3DTADDRESS_CLAMP;
    int minFilter = D3DTEXF_POINT;
    int magFilter = D3DTEXF_POINT;
    int mipFilter = D3DTEXF_NONE;
    int maxAnisotropy = 1;
    uint8_t srgbRead = 0;
};

// Blocks of 255 records, each followed by the next block's pointer, the
// index of its first free record and its free count; a free record's first
// byte holds the next free index. Blocks stay until the pool goes.
class TextureRecordPool
{
public:
    enum { kBlockRecords = 255 };
    TextureRecordPool() = default;
    ~TextureRecordPool();
    TextureRecordPool(const TextureRecordPool&) = delete;
    TextureRecordPool& operator=(const TextureRecordPool&) = delete;

    TextureRecordD3D9* Allocate(); // with the defaults
    void Free(TextureRecordD3D9* record);
    int BlockCount() const;

private:
    struct Block
    {
        TextureRecordD3D9 records[kBlockRecords];
        Block* next;
        uint8_t firstFree;
        uint8_t freeCount;
    };
    static Block* NewBlock();
    Block* m_First = nullptr;
    Block* m_Allocating = nullptr;
    Block* m_LastFreed = nullptr;
};
TextureRecordPool& GetTextureRecordPool();

// The Direct3D format a texture of an engine format is made in, the engine
// format the level data is handed over in, and the engine layout of the
// Direct3D format's pixels (0 for block-compressed and format 9's rows).
struct D3D9FormatDesc
{
    int dataFormat;
    D3DFORMAT format;
    int bytesPerPixel;
    int layout;
};
D3D9FormatDesc GetD3D9FormatDesc(int format, bool use32Bit);
