// The texture store: records, uploads into managed Direct3D textures, the
// sampler settings sent with every bind, deletion.

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/D3D/D3D9Context.h"
#include "Runtime/GfxDevice/D3D/D3D9Textures.h"
#include "Runtime/GfxDevice/D3D/GfxDeviceD3D9.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/OpenGL/TextureUploadSteps.h"
#include "Runtime/Textures/Images/Image.h"
#include "Runtime/Textures/TextureFormat.h"

// The record pool.

TextureRecordPool::Block* TextureRecordPool::NewBlock()
{
    // The free records of a block form a list without extra storage: the first byte of a free
    // record holds the index of the next one. Record 0 starts with 1, record 1 with 2 and so on.
    // One byte per index limits a block to 256 records. The last record's index is not followed,
    // because freeCount is 0 by then.
    Block* block = new Block;
    for (int i = 0; i < kBlockRecords; ++i)
    {
        const uint8_t next = uint8_t(i + 1);
        std::memcpy(&block->records[i], &next, 1);
    }
    block->next = nullptr;
    block->firstFree = 0;
    block->freeCount = kBlockRecords;
    return block;
}

// Frees the memory of the blocks. Textures that records still point to are not released here.
TextureRecordPool::~TextureRecordPool()
{
    for (Block* b = m_First; b;)
    {
        Block* next = b->next;
        delete b;
        b = next;
    }
}

// Takes the head of the free list of the current block. When that block is full, the first block
// with room is used, and a new one is appended if there is none. Records do not move afterwards,
// so their addresses can be kept in the id map.
TextureRecordD3D9* TextureRecordPool::Allocate()
{
    if (!m_First)
        m_First = m_Allocating = NewBlock();
    if (m_Allocating->freeCount == 0)
    {
        Block* found = nullptr;
        Block* last = nullptr;
        // If no block has room, last ends on the tail of the list, which is where the new block is
        // linked in.
        for (Block* b = m_First; b && !found; b = b->next)
        {
            if (b->freeCount > 0)
                found = b;
            last = b;
        }
        if (!found)
        {
            found = NewBlock();
            last->next = found;
        }
        m_Allocating = found;
    }
    Block* b = m_Allocating;
    TextureRecordD3D9* record = &b->records[b->firstFree];
    // The link has to be read before the record is reset to its defaults, which overwrites that
    // byte. In a new block the first call returns record 0 and leaves firstFree at 1.
    uint8_t next;
    std::memcpy(&next, record, 1);
    b->firstFree = next;
    --b->freeCount;
    *record = TextureRecordD3D9();
    return record;
}

// Puts the record at the head of its block's free list, so it is the next one handed out from that
// block. Null and pointers outside the blocks are ignored. A record must be freed once and not
// used afterwards, since its first byte becomes the link.
void TextureRecordPool::Free(TextureRecordD3D9* record)
{
    if (!record)
        return;
    auto contains = [&](Block* b) { return b && record >= b->records && record < b->records + kBlockRecords; };
    // The block of the previous Free is tried first, which spares the walk when neighbouring
    // records are freed in a row. The pointer cannot go stale, as blocks live until the pool is
    // destroyed.
    Block* block = contains(m_LastFreed) ? m_LastFreed : nullptr;
    for (Block* b = m_First; b && !block; b = b->next)
        if (contains(b))
            block = b;
    if (!block)
        return;
    // Example: records 0 and 1 are in use and firstFree is 2. Freeing record 0 writes 2 into it
    // and sets firstFree to 0, so the next allocation returns 0 and the one after it 2.
    const uint8_t next = block->firstFree;
    std::memcpy(record, &next, 1);
    block->firstFree = uint8_t(record - block->records);
    ++block->freeCount;
    m_LastFreed = block;
}

int TextureRecordPool::BlockCount() const
{
    int n = 0;
    for (Block* b = m_First; b; b = b->next)
        ++n;
    return n;
}

TextureRecordPool& GetTextureRecordPool()
{
    // Built on the first call and then shared by every user of the pool.
    static TextureRecordPool s_Pool;
    return s_Pool;
}

// The format table.

D3D9FormatDesc GetD3D9FormatDesc(int format, bool use32Bit)
{
    // The general fallback. It describes source texels in ARGB32 going into A8R8G8B8, whose bytes
    // lie in memory as B, G, R, A, hence the BGRA32 layout. A layout of 0 in other entries means
    // that the format is not written by an image blit.
    static const D3D9FormatDesc kARGB32 = {kTexFormatARGB32, D3DFMT_A8R8G8B8, 4, kTexFormatBGRA32};
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Overrides the format completely, before any capability is looked at.
    if (use32Bit)
        return kARGB32;
    switch (format)
    {
    case kTexFormatAlpha8:
        if (caps.d3d9.hasTextureFormatA8)
            return {kTexFormatAlpha8, D3DFMT_A8, 1, kTexFormatAlpha8};
        // Without A8 textures the alpha goes to the alpha of A8L8.
        return caps.d3d9.hasTextureFormatA8L8 ? D3D9FormatDesc{kTexFormatAlpha8, D3DFMT_A8L8, 2, 0} : kARGB32;
    // Both channel orders end in A4R4G4B4; the source format is kept in the entry so that the blit
    // knows which order to convert from.
    case kTexFormatARGB4444:
    case kTexFormatRGBA4444: return {format, D3DFMT_A4R4G4B4, 2, kTexFormatARGB4444};
    // Three-byte texels are widened to four, with X8 in place of alpha.
    case kTexFormatRGB24:
    case kTexFormatBGR24: return {format, D3DFMT_X8R8G8B8, 4, kTexFormatBGRA32};
    case kTexFormatRGBA32:
    case kTexFormatARGB32: return {format, D3DFMT_A8R8G8B8, 4, kTexFormatBGRA32};
    // BGRA32 is the byte order of A8R8G8B8 itself.
    case kTexFormatBGRA32: return {kTexFormatBGRA32, D3DFMT_A8R8G8B8, 4, kTexFormatBGRA32};
    case kTexFormatRGB565: return {kTexFormatRGB565, D3DFMT_R5G6B5, 2, kTexFormatRGB565};
    // Layout 0: these texels are written by CopyLuminanceRows, and the callers choose another
    // Direct3D format where L16 is missing.
    case kTexFormatAlphaLum16: return {kTexFormatAlphaLum16, D3DFMT_L16, 0, 0};
    case kTexFormatDXT1:
    case kTexFormatDXT3:
    case kTexFormatDXT5:
        if (!caps.hasS3TCCompression)
            return kARGB32;
        // Layout 0, because compressed blocks are copied as they are by CopyBlocks.
        return {format, format == kTexFormatDXT1 ? D3DFMT_DXT1 : (format == kTexFormatDXT3 ? D3DFMT_DXT3 : D3DFMT_DXT5),
                0, 0};
    // Direct3D 9 has no standard format for ETC or ATC blocks, so these entries name a 32-bit
    // texture for the expanded texels.
    case kTexFormatETC_RGB4: return {kTexFormatETC_RGB4, D3DFMT_X8R8G8B8, 4, kTexFormatBGRA32};
    case kTexFormatATC_RGB4:
    case kTexFormatATC_RGBA8:
        return HasAlphaTextureFormat(format) ? D3D9FormatDesc{kTexFormatATC_RGBA8, D3DFMT_A8R8G8B8, 4, kTexFormatBGRA32}
                                             : D3D9FormatDesc{kTexFormatATC_RGB4, D3DFMT_X8R8G8B8, 4, kTexFormatBGRA32};
    default: return kARGB32;
    }
}

namespace
{
bool IsDXT(int format)
{
    return format == kTexFormatDXT1 || format == kTexFormatDXT3 || format == kTexFormatDXT5;
}

// Format 9 (16-bit luminance) into the Direct3D format chosen for it.
void CopyLuminanceRows(const uint8_t* source, int width, int height, D3DFORMAT format, const D3DLOCKED_RECT& locked)
{
    for (int y = 0; y < height; ++y)
    {
        const uint8_t* in = source + size_t(y) * size_t(width) * 2;
        // Source rows are packed at two bytes per texel, but Direct3D may pad its rows, so the
        // destination has to step by Pitch and not by the width.
        uint8_t* out = static_cast<uint8_t*>(locked.pBits) + ptrdiff_t(y) * locked.Pitch;
        for (int x = 0; x < width; ++x)
        {
            uint16_t v;
            std::memcpy(&v, in + x * 2, 2);
            // The 8-bit targets keep the high byte: 0xABCD becomes 0xAB.
            const uint8_t high = uint8_t(v >> 8);
            if (format == D3DFMT_L16)
                std::memcpy(out + x * 2, &v, 2);
            else if (format == D3DFMT_L8)
                out[x] = high;
            else
            {
                // The grey value is repeated in red, green and blue with full alpha: 0xAB becomes
                // 0xFFABABAB.
                const uint32_t argb = 0xFF000000u | (uint32_t(high) * 0x010101u);
                std::memcpy(out + x * 4, &argb, 4);
            }
        }
    }
}

// Copies whole rows of 4 by 4 blocks, so Pitch here is the distance between block rows. There is
// no scaling: source and destination must have the same size.
void CopyBlocks(const uint8_t* source, int width, int height, int format, const D3DLOCKED_RECT& locked)
{
    const int blockBytes = format == kTexFormatDXT1 ? 8 : 16;
    // Sizes round up to whole blocks. A 10 by 6 DXT5 level has 3 blocks per row, 48 bytes, and 2
    // block rows; a 1 by 1 level still takes one block.
    const int rowBytes = (width + 3) / 4 * blockBytes;
    for (int row = 0; row < (height + 3) / 4; ++row)
        std::memcpy(static_cast<uint8_t*>(locked.pBits) + ptrdiff_t(row) * locked.Pitch,
                    source + size_t(row) * size_t(rowBytes), size_t(rowBytes));
}
} // namespace

TextureRecordD3D9* GfxDeviceD3D9::FindTextureRecord(TextureID id) const
{
    return reinterpret_cast<TextureRecordD3D9*>(TextureIdMap::Query(id));
}

// Stores the pointer without adding a reference. A record already under this id is dropped first,
// but its texture is not released. A null texture is allowed: after a failed creation the id then
// still has a record, so later uploads find it and do not try to create the texture again.
void GfxDeviceD3D9::AddTexture(TextureID id, IDirect3DBaseTexture9* texture)
{
    if (FindTextureRecord(id))
        ReleaseTextureRecord(id);
    TextureRecordD3D9* record = GetTextureRecordPool().Allocate();
    record->texture = texture;
    TextureIdMap::Register(id, reinterpret_cast<intptr_t>(record));
}

// Drops the record and the id while leaving the Direct3D texture alone, for textures owned
// elsewhere, such as those of render surfaces. DeleteTexture is the counterpart that also gives up
// the texture.
void GfxDeviceD3D9::ReleaseTextureRecord(TextureID id)
{
    // The record is looked up before the id is unregistered, since the map holds the way to reach
    // it.
    if (TextureRecordD3D9* record = FindTextureRecord(id))
        GetTextureRecordPool().Free(record);
    TextureIdMap::Unregister(id);
    ForgetSamplerBindings(id);
}

void GfxDeviceD3D9::DeleteTexture(TextureID id)
{
    TextureRecordD3D9* record = FindTextureRecord(id);
    if (!record)
        return;
    if (record->texture)
    {
        // Unregistered while the object still exists; after Release its address may belong to
        // something else.
        UnregisterAllocation(record->texture);
        record->texture->Release();
    }
    GetTextureRecordPool().Free(record);
    TextureIdMap::Unregister(id);
    ForgetSamplerBindings(id);
}

void* GfxDeviceD3D9::GetNativeTexturePointer(TextureID id)
{
    TextureRecordD3D9* record = FindTextureRecord(id);
    return record ? record->texture : nullptr;
}

// Returns false when the id has no record or there is no device. Direct3D 9 keeps filter and
// address settings per sampler and not per texture, so whatever the last texture left there must
// be replaced along with the texture.
bool GfxDeviceD3D9::BindTextureRecord(int shaderType, int unit, TextureID id)
{
    TextureRecordD3D9* record = FindTextureRecord(id);
    IDirect3DDevice9* device = GetD3DDevice();
    if (!record || !device)
        return false;
    // Vertex unit 1 maps to D3DVERTEXTEXTURESAMPLER0 + 1 and fragment unit 1 to sampler 1. Any
    // other shader type ends at sampler 0.
    const uint32_t sampler = shaderType == kShaderVertex     ? D3DVERTEXTEXTURESAMPLER0 + uint32_t(unit)
                             : shaderType == kShaderFragment ? uint32_t(unit)
                                                             : 0;
    device->SetTexture(sampler, record->texture);
    device->SetSamplerState(sampler, D3DSAMP_ADDRESSU, uint32_t(record->addressMode));
    device->SetSamplerState(sampler, D3DSAMP_ADDRESSV, uint32_t(record->addressMode));
    device->SetSamplerState(sampler, D3DSAMP_ADDRESSW, uint32_t(record->addressMode));
    device->SetSamplerState(sampler, D3DSAMP_MINFILTER, uint32_t(record->minFilter));
    device->SetSamplerState(sampler, D3DSAMP_MAGFILTER, uint32_t(record->magFilter));
    device->SetSamplerState(sampler, D3DSAMP_MIPFILTER, uint32_t(record->mipFilter));
    device->SetSamplerState(sampler, D3DSAMP_MAXANISOTROPY, uint32_t(record->maxAnisotropy));
    device->SetSamplerState(sampler, D3DSAMP_SRGBTEXTURE, record->srgbRead);
    return true;
}

// Changes the record alone; the device sees the new settings at the next BindTextureRecord. The
// sampler bindings of the id are forgotten so that this next bind is not taken for a repeat.
void GfxDeviceD3D9::SetTextureParams(TextureID id, int dimension, int filter, int wrap, int anisoLevel,
                                     bool hasMipMap, int colorSpace)
{
    ForgetSamplerBindings(id);
    TextureRecordD3D9* record = FindTextureRecord(id);
    if (!record)
        return;
    const GraphicsCaps& caps = GetGraphicsCaps();
    int aniso = 1;
    // The level is kept between 1 and what the device allows: with a maximum of 16, a request for
    // 0 gives 1 and a request for 32 gives 16. Dimension 3 stays at 1.
    if (caps.hasAnisoFilter && dimension != 3)
        aniso = std::max(1, std::min(caps.maxAnisoLevel, anisoLevel));
    record->maxAnisotropy = aniso;
    record->addressMode = wrap == 0 ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP;
    // Filter 2 blends between mip levels, which means nothing without them, so it falls back to
    // linear filtering within one level.
    if (!hasMipMap && filter == 2)
        filter = 1;
    record->minFilter = record->magFilter = filter == 0 ? D3DTEXF_POINT : D3DTEXF_LINEAR;
    // Filters 0 and 1 pick the nearest mip level; they do not switch mipmapping off.
    record->mipFilter = filter == 2 ? D3DTEXF_LINEAR : D3DTEXF_POINT;
    // Anisotropy replaces the minification filter chosen above, even for filter 0. Magnification
    // follows only where the device reports support for it.
    if (aniso > 1)
    {
        record->minFilter = D3DTEXF_ANISOTROPIC;
        if (caps.d3d9.d3dcaps.TextureFilterCaps & D3DPTFILTERCAPS_MAGFANISOTROPIC)
            record->magFilter = D3DTEXF_ANISOTROPIC;
    }
    record->srgbRead = colorSpace == 1 || colorSpace == 2 ? 1 : 0;
}

// Checks the data, settles the format, fits the size to the memory budget, creates the texture if
// the id has no record, then fills it level by level. An existing texture is written in place and
// not recreated, so its own size, format and level count limit what is stored.
void GfxDeviceD3D9::UploadTexture2D(TextureID id, int dimension, const uint8_t* srcData, int srcSize, int width,
                                    int height, int format, int mipCount, uint32_t, int skipMipLevels, int usageMode,
                                    int colorSpace)
{
    if (dimension != 2)
    {
        ErrorString("Incorrect texture dimension!");
        return;
    }
    IDirect3DDevice9* device = GetD3DDevice();
    if (width <= 0 || height <= 0 || !device || !srcData)
        return;
    if (mipCount < 1)
        mipCount = 1;
    // The levels must all lie in the data given: a shorter buffer would be
    // read past its end.
    int64_t needed = 0;
    // Example for 32-bit texels, 8 by 4 with three levels: 128 + 32 + 8 = 168 bytes. The sum is 64
    // bits wide so that large sizes cannot wrap round and pass the test.
    for (int level = 0, w = width, h = height; level < mipCount; ++level)
    {
        needed += CalculateImageSize64(w, h, format);
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
    }
    if (srcSize < 0 || needed > srcSize)
    {
        PrintToLog("d3d: texture data of id=%i is shorter than its %i levels\n", id.m_ID, mipCount);
        return;
    }
    const UploadFormatChoice choice = ResolveUploadFormat(format, usageMode, colorSpace);
    const int uploadFormat = GetUploadFormat(format, choice);
    // A non-zero usageMode forces the 32-bit entry whatever the source format is.
    const D3D9FormatDesc desc = GetD3D9FormatDesc(uploadFormat, usageMode != 0);
    D3DFORMAT d3dFormat = desc.format;
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Without L16 the high byte is kept in L8, or spread over A8R8G8B8 if L8 is missing too.
    // CopyLuminanceRows handles exactly these three.
    if (uploadFormat == kTexFormatAlphaLum16 && !caps.d3d9.hasTextureFormatL16)
        d3dFormat = caps.d3d9.hasTextureFormatL8 ? D3DFMT_L8 : D3DFMT_A8R8G8B8;
    const bool compressed = choice.compressed && !choice.decompress;
    const uint8_t* data = srcData;
    int levelWidth = width, levelHeight = height;
    // Levels may be skipped or the size reduced here. The loop below begins at fit.baseLevel and
    // uses data, levelWidth and levelHeight as they stand after this call.
    const TextureFit fit =
        FitTextureToMemory(skipMipLevels, format, uploadFormat, mipCount, compressed, data, levelWidth, levelHeight, 0);
    // Both ends count: a base of 1 and a last level of 3 give 3 levels.
    int baseLevel = fit.baseLevel, levels = fit.lastLevel - fit.baseLevel + 1;
    if (!(caps.d3d9.d3dcaps.TextureCaps & D3DPTEXTURECAPS_MIPMAP))
        levels = 1;
    // Direct3D reads a level count of 0 as a request for the full chain, so it must not get
    // through.
    if (levels < 1)
        levels = 1;
    TextureRecordD3D9* record = FindTextureRecord(id);
    if (!record)
    {
        IDirect3DTexture9* created = nullptr;
        // The managed pool keeps a system memory copy, so the texture can be locked for writing
        // and survives a device reset.
        const HRESULT hr = device->CreateTexture(uint32_t(fit.uploadWidth), uint32_t(fit.uploadHeight),
                                                 uint32_t(levels), 0, d3dFormat, D3DPOOL_MANAGED, &created, nullptr);
        if (D3DFailed(hr) || !created)
        {
            PrintToLog("d3d: failed to create 2D texture id=%i w=%i h=%i mips=%i d3dfmt=%i [%s]\n", id.m_ID,
                       fit.uploadWidth, fit.uploadHeight, levels, int(d3dFormat), GetD3D9ErrorString(hr));
            created = nullptr;
        }
        else
        {
            // An estimate for the memory tracker. A full mip chain adds about a third: 256 by 256
            // at 4 bytes is 262144 bytes, booked as 348651 with mips.
            double bytes = double(CalculateImageSize(fit.uploadWidth, fit.uploadHeight, format));
            if (mipCount > 1)
                bytes *= 1.33;
            RegisterAllocation(created, size_t(bytes), nullptr, __FILE__, __LINE__);
        }
        // Done even when creation failed and created is null, so that the id keeps a record for
        // its sampler settings.
        AddTexture(id, created);
        record = FindTextureRecord(id);
    }
    // Gives null for a missing texture and also when the id belongs to a cube or volume texture,
    // which cannot be filled here.
    auto* texture = dynamic_cast<IDirect3DTexture9*>(record ? record->texture : nullptr);
    if (!texture)
        return;
    const int textureLevels = int(texture->GetLevelCount());
    UploadBuffers buffers;
    int createdWidth = fit.uploadWidth, createdHeight = fit.uploadHeight;
    // level counts in the source data and d3dLevel in the texture. With a base level of 2, source
    // level 2 goes into texture level 0. The smaller of the two level counts stops the loop for a
    // reused texture with a shorter chain.
    for (int level = baseLevel, d3dLevel = 0; level <= fit.lastLevel && d3dLevel < std::min(levels, textureLevels);
         ++level, ++d3dLevel)
    {
        // A reused texture keeps its own size and format: the level is
        // written at the size it has, and left alone when its format is not
        // the one these texels convert to.
        D3DSURFACE_DESC levelDesc = {};
        IDirect3DSurface9* levelSurface = nullptr;
        // If the surface cannot be fetched, the description stays zero, its format does not match,
        // and the level is left unwritten.
        if (!D3DFailed(texture->GetSurfaceLevel(uint32_t(d3dLevel), &levelSurface)) && levelSurface)
        {
            levelSurface->GetDesc(&levelDesc);
            levelSurface->Release();
        }
        const bool sameFormat = levelDesc.Format == d3dFormat;
        if (levelDesc.Width > 0 && levelDesc.Height > 0)
        {
            createdWidth = int(levelDesc.Width);
            createdHeight = int(levelDesc.Height);
        }
        D3DLOCKED_RECT locked;
        const HRESULT hr = texture->LockRect(uint32_t(d3dLevel), &locked, nullptr, 0);
        if (D3DFailed(hr))
        {
            PrintToLog("d3d: failed to lock level %i of texture %i [%s]\n", d3dLevel, id.m_ID, GetD3D9ErrorString(hr));
            return;
        }
        // The source level can differ from the created one after a reduction or on a reused
        // texture. In that case the blit scales; otherwise it copies.
        const bool resized = levelWidth != createdWidth || levelHeight != createdHeight;
        const ImageReference::BlitMode mode =
            fit.reduced || resized ? ImageReference::kBlitBilinearScale : ImageReference::kBlitCopy;
        // Nothing is written, but control still reaches UnlockRect and AdvanceUploadLevel, so the
        // lock is given back and later levels read from the right place.
        if (!sameFormat)
        {
        }
        else if (choice.decompress)
        {
            // The blocks are expanded to RGBA32 in a buffer that is shared by the levels, then
            // blitted, which converts the channel order and scales where needed.
            int rowBytes = 0;
            uint8_t* pixels = DecompressUploadLevel(levelWidth, levelHeight, format, data,
                                                    CalculateImageSize(levelWidth, levelHeight, format),
                                                    buffers.decompressed, rowBytes, usageMode);
            ImageReference source(levelWidth, levelHeight, rowBytes, kTexFormatRGBA32, pixels);
            ImageReference destination(createdWidth, createdHeight, locked.Pitch, TextureFormat(desc.layout),
                                       locked.pBits);
            destination.BlitImage(source, mode);
        }
        else if (uploadFormat == kTexFormatAlphaLum16)
        {
            // CopyLuminanceRows cannot scale, so a level of another size is not written.
            if (!resized)
                CopyLuminanceRows(data, levelWidth, levelHeight, d3dFormat, locked);
        }
        else if (IsDXT(uploadFormat))
        {
            // A level shrunk by the budget keeps the created size unfilled.
            if (levelWidth == createdWidth && levelHeight == createdHeight)
                CopyBlocks(data, levelWidth, levelHeight, uploadFormat, locked);
        }
        else
        {
            ImageReference source(levelWidth, levelHeight, GetRowSize(levelWidth, desc.dataFormat),
                                  TextureFormat(desc.dataFormat), const_cast<uint8_t*>(data));
            ImageReference destination(createdWidth, createdHeight, locked.Pitch, TextureFormat(desc.layout),
                                       locked.pBits);
            // The special conversion is tried for a usage mode or for colour space 2, and needs a
            // destination layout. If it does not apply or returns false, the plain blit does the
            // work.
            if (!(desc.layout && (usageMode != 0 || colorSpace == 2) &&
                  ConvertUploadLevel(source, destination, desc.dataFormat, usageMode, colorSpace, buffers.converted)))
                destination.BlitImage(source, mode);
        }
        texture->UnlockRect(uint32_t(d3dLevel));
        // Must run once per level, written or not, to keep data and the level size in step with
        // the loop counter.
        AdvanceUploadLevel(format, data, levelWidth, levelHeight);
        createdWidth = std::max(1, createdWidth / 2);
        createdHeight = std::max(1, createdHeight / 2);
    }
}

// Replaces a rectangle of one level in an existing 2D texture. Nothing is created: an id without a
// record, or one that holds a cube or volume, is left alone.
void GfxDeviceD3D9::UploadTextureSubData2D(TextureID id, const uint8_t* srcData, int, int mipLevel, int x, int y,
                                           int width, int height, int format, int)
{
    IDirect3DDevice9* device = GetD3DDevice();
    TextureRecordD3D9* record = FindTextureRecord(id);
    if (!device || !record || !srcData || width <= 0 || height <= 0)
        return;
    // Without mipmap support UploadTexture2D creates a single level, so there is no other level to
    // update.
    if (mipLevel != 0 && !(GetGraphicsCaps().d3d9.d3dcaps.TextureCaps & D3DPTEXTURECAPS_MIPMAP))
        return;
    auto* texture = dynamic_cast<IDirect3DTexture9*>(record->texture);
    if (!texture)
        return;
    // Right and bottom are exclusive: x = 8 with a width of 4 covers columns 8 to 11. The locked
    // pointer already refers to the corner of this rectangle, so the blit below starts at its own
    // origin.
    const D3DRECT9 rect = {x, y, x + width, y + height};
    D3DLOCKED_RECT locked;
    const HRESULT hr = texture->LockRect(uint32_t(mipLevel), &locked, &rect, 0);
    if (D3DFailed(hr))
    {
        PrintToLog("d3d: failed to lock sub level %i of texture %i [%s]\n", mipLevel, id.m_ID, GetD3D9ErrorString(hr));
        return;
    }
    const D3D9FormatDesc desc = GetD3D9FormatDesc(format, false);
    // Formats with layout 0, such as DXT, are not blitted; the region is unlocked unchanged.
    if (desc.layout)
    {
        ImageReference source(width, height, GetRowSize(width, desc.dataFormat), TextureFormat(desc.dataFormat),
                              const_cast<uint8_t*>(srcData));
        ImageReference destination(width, height, locked.Pitch, TextureFormat(desc.layout), locked.pBits);
        destination.BlitImage(source);
    }
    texture->UnlockRect(uint32_t(mipLevel));
}

// Fills six faces from one buffer in which each face, with its mip levels packed one after the
// other, starts faceDataSize bytes after the previous one. As with 2D textures, an existing cube
// is reused and not recreated.
void GfxDeviceD3D9::UploadTextureCube(TextureID id, const uint8_t* srcData, int srcSize, int faceDataSize,
                                      int faceSize, int format, int mipCount, uint32_t, int)
{
    IDirect3DDevice9* device = GetD3DDevice();
    if (!device || !srcData || faceSize <= 0)
        return;
    // The level count is settled before the size check, so a device without cube mipmaps needs
    // just the top level of each face.
    const int levels = (GetGraphicsCaps().d3d9.d3dcaps.TextureCaps & D3DPTEXTURECAPS_MIPCUBEMAP) && mipCount > 1
                           ? mipCount
                           : 1;
    // Every face's levels must lie in the data given.
    int64_t perFace = 0;
    for (int level = 0, size = faceSize; level < levels; ++level, size = std::max(1, size / 2))
        perFace += CalculateImageSize64(size, size, format);
    // faceDataSize may be larger than the levels need, but not smaller. The product is taken in 64
    // bits: six faces of 400000000 bytes would not fit in an int.
    if (faceDataSize < perFace || srcSize < 0 || int64_t(faceDataSize) * 6 > srcSize)
    {
        PrintToLog("d3d: texture data of id=%i is shorter than its %i levels\n", id.m_ID, levels);
        return;
    }
    const D3D9FormatDesc desc = GetD3D9FormatDesc(format, false);
    TextureRecordD3D9* record = FindTextureRecord(id);
    if (!record)
    {
        IDirect3DCubeTexture9* created = nullptr;
        const HRESULT hr = device->CreateCubeTexture(uint32_t(faceSize), uint32_t(levels), 0, desc.format,
                                                     D3DPOOL_MANAGED, &created, nullptr);
        if (D3DFailed(hr) || !created)
        {
            PrintToLog("d3d: failed to create cubemap id=%i size=%i mips=%i d3dfmt=%i [%s]\n", id.m_ID, faceSize, levels,
                       int(desc.format), GetD3D9ErrorString(hr));
            created = nullptr;
        }
        else
        {
            // Six faces, plus about a third for mip levels, as an estimate for the memory tracker.
            double bytes = double(CalculateImageSize(faceSize, faceSize, format)) * 6;
            if (levels > 1)
                bytes *= 1.33;
            RegisterAllocation(created, size_t(bytes), nullptr, __FILE__, __LINE__);
        }
        AddTexture(id, created);
        record = FindTextureRecord(id);
    }
    auto* texture = dynamic_cast<IDirect3DCubeTexture9*>(record ? record->texture : nullptr);
    if (!texture)
        return;
    for (uint32_t face = 0; face < 6; ++face)
    {
        // Each face starts again from its own offset, so padding after the last level of the
        // previous face does no harm.
        const uint8_t* data = srcData + size_t(face) * size_t(faceDataSize);
        int size = faceSize;
        for (int level = 0; level < levels; ++level)
        {
            // A reused cube keeps its own size: a face level of another size
            // is not written.
            IDirect3DSurface9* surface = nullptr;
            D3DSURFACE_DESC levelDesc = {};
            if (!D3DFailed(texture->GetCubeMapSurface(face, uint32_t(level), &surface)) && surface)
            {
                surface->GetDesc(&levelDesc);
                surface->Release();
            }
            D3DLOCKED_RECT locked;
            const HRESULT hr = texture->LockRect(face, uint32_t(level), &locked, nullptr, 0);
            if (D3DFailed(hr))
            {
                PrintToLog("d3d: failed to lock level %i of face %i of cubemap %i [%s]\n", level, int(face), id.m_ID,
                           GetD3D9ErrorString(hr));
                return;
            }
            // All three must match, as there is no scaling for cubes. A description left at zero
            // by a failed surface fetch does not fit either.
            const bool fits = int(levelDesc.Width) == size && int(levelDesc.Height) == size &&
                              levelDesc.Format == desc.format;
            if (fits && IsDXT(format))
                CopyBlocks(data, size, size, format, locked);
            else if (fits && desc.layout)
            {
                ImageReference source(size, size, GetRowSize(size, desc.dataFormat), TextureFormat(desc.dataFormat),
                                      const_cast<uint8_t*>(data));
                ImageReference destination(size, size, locked.Pitch, TextureFormat(desc.layout), locked.pBits);
                destination.BlitImage(source);
            }
            texture->UnlockRect(face, uint32_t(level));
            // Moves on even if the level was not written, so that the next smaller one reads its
            // own bytes.
            data += CalculateImageSize(size, size, format);
            size = std::max(1, size / 2);
        }
    }
}

intptr_t GfxDeviceD3D9::RegisterNativeTexture(intptr_t nativeTexture)
{
    // A record with the defaults for a texture made outside; the caller
    // registers it under its id.
    TextureRecordD3D9* record = GetTextureRecordPool().Allocate();
    // No reference is added. DeleteTexture on the id gives up the reference that came with this
    // pointer.
    record->texture = reinterpret_cast<IDirect3DBaseTexture9*>(nativeTexture);
    return reinterpret_cast<intptr_t>(record);
}

// Swaps the pointer inside an existing record, which keeps the sampler settings of the id; a new
// id starts with the defaults. The previous texture is not released here.
void GfxDeviceD3D9::UpdateNativeTexture(TextureID id, intptr_t nativeTexture)
{
    if (TextureRecordD3D9* record = FindTextureRecord(id))
        record->texture = reinterpret_cast<IDirect3DBaseTexture9*>(nativeTexture);
    else
        AddTexture(id, reinterpret_cast<IDirect3DBaseTexture9*>(nativeTexture));
    // The id stays the same while the texture behind it changes, so a remembered binding would
    // hide the need to send the new one.
    ForgetSamplerBindings(id);
}

// Creates the volume on first use and fills it one depth slice at a time, through the same row and
// blit code that serves flat textures. The source holds the slices of level 0 in order, then those
// of level 1, and so on.
void GfxDeviceD3D9::UploadTexture3D(TextureID id, const uint8_t* srcData, int srcSize, int width, int height,
                                    int depth, int format, int mipCount, uint32_t)
{
    IDirect3DDevice9* device = GetD3DDevice();
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!device || !caps.has3DTextures || !srcData || width <= 0 || height <= 0 || depth <= 0)
        return;
    // Reduced before the size check, so that without volume mipmaps the data has to hold level 0
    // alone.
    if (!(caps.d3d9.d3dcaps.TextureCaps & D3DPTEXTURECAPS_MIPVOLUMEMAP) || mipCount < 1)
        mipCount = 1;
    int64_t needed = 0;
    for (int level = 0, w = width, h = height, d = depth; level < mipCount; ++level)
    {
        // Depth halves with the other sides: 4 by 4 by 4 with 32-bit texels and three levels needs
        // 256 + 32 + 4 = 292 bytes.
        needed += CalculateImageSize64(w, h, format) * d;
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
        d = std::max(1, d / 2);
    }
    // Volumes are blitted slice by slice: a block-compressed one has no
    // slices to blit.
    if (IsDXT(format))
        return;
    if (srcSize < 0 || needed > srcSize)
    {
        PrintToLog("d3d: texture data of id=%i is shorter than its %i levels\n", id.m_ID, mipCount);
        return;
    }
    const D3D9FormatDesc desc = GetD3D9FormatDesc(format, false);
    D3DFORMAT d3dFormat = desc.format;
    // Luminance volumes end in L8 or A8R8G8B8, so the high byte of each texel is what is kept.
    if (format == kTexFormatAlphaLum16)
        d3dFormat = caps.d3d9.hasTextureFormatL16 ? D3DFMT_A8R8G8B8
                                                 : (caps.d3d9.hasTextureFormatL8 ? D3DFMT_L8 : D3DFMT_A8R8G8B8);
    TextureRecordD3D9* record = FindTextureRecord(id);
    if (!record)
    {
        IDirect3DVolumeTexture9* created = nullptr;
        const HRESULT hr = device->CreateVolumeTexture(uint32_t(width), uint32_t(height), uint32_t(depth),
                                                       uint32_t(mipCount), 0, d3dFormat, D3DPOOL_MANAGED, &created,
                                                       nullptr);
        if (D3DFailed(hr) || !created)
        {
            PrintToLog("d3d: failed to create 3D texture id=%i w=%i h=%i d=%i mips=%i d3dfmt=%i [%s]\n", id.m_ID, width,
                       height, depth, mipCount, int(d3dFormat), GetD3D9ErrorString(hr));
            created = nullptr;
        }
        else
        {
            double bytes = double(CalculateImageSize(width, height, format)) * depth;
            if (mipCount > 1)
                bytes *= 1.33;
            RegisterAllocation(created, size_t(bytes), nullptr, __FILE__, __LINE__);
        }
        AddTexture(id, created);
        record = FindTextureRecord(id);
    }
    // Null for a failed creation or for an id that holds another kind of texture.
    auto* texture = dynamic_cast<IDirect3DVolumeTexture9*>(record ? record->texture : nullptr);
    if (!texture)
        return;
    const uint8_t* data = srcData;
    for (int level = 0, w = width, h = height, d = depth; level < mipCount; ++level)
    {
        D3DLOCKED_BOX box;
        const HRESULT hr = texture->LockBox(uint32_t(level), &box, nullptr, 0);
        if (D3DFailed(hr))
        {
            PrintToLog("d3d: failed to lock level %i of 3D texture %i [%s]\n", level, id.m_ID, GetD3D9ErrorString(hr));
            return;
        }
        const int slice = CalculateImageSize(w, h, format);
        // data moves forward by one slice whether or not it was written, so it stands at the start
        // of the next level when the loop ends.
        for (int z = 0; z < d; ++z, data += slice)
        {
            // Slices lie SlicePitch bytes apart, which may be more than the rows need.
            uint8_t* out = static_cast<uint8_t*>(box.pBits) + ptrdiff_t(z) * box.SlicePitch;
            // Presents one slice as a locked rectangle, so that CopyLuminanceRows can be used for
            // volumes as well.
            D3DLOCKED_RECT rows = {box.RowPitch, out};
            if (format == kTexFormatAlphaLum16)
                CopyLuminanceRows(data, w, h, d3dFormat, rows);
            else if (desc.layout)
            {
                ImageReference source(w, h, GetRowSize(w, desc.dataFormat), TextureFormat(desc.dataFormat),
                                      const_cast<uint8_t*>(data));
                ImageReference destination(w, h, box.RowPitch, TextureFormat(desc.layout), out);
                destination.BlitImage(source);
            }
        }
        texture->UnlockBox(uint32_t(level));
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
        d = std::max(1, d / 2);
    }
}
