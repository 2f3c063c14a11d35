/*
 * Creates a device texture stored in tiles and uploads or drops single tiles, keeping sizes and
 * format but no texels. Create comes first: it sets m_IsCreated and the tile size that
 * ValidateTile and GetTileExtent calculate with. UpdateTile converts colours to the texture's
 * format and passes the bytes to UpdateTileRaw, which makes the device upload. DeleteDeviceTexture
 * clears m_IsCreated, after which tiles are refused until the next Create. Transfer carries
 * neither that flag nor the tile size, so loading alone does not make a texture ready for tiles.
 */
#include "Runtime/Textures/SparseTexture.h"

#include <algorithm>

#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/Memory/dynamic_array.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Textures/Images/Image.h"

SparseTexture::SparseTexture(MemoryLabel label, ObjectCreationMode creationMode) : Texture(label, creationMode) {}

SparseTexture::~SparseTexture()
{
    DeleteDeviceTexture();
}

bool SparseTexture::ReleaseMainThreadResources()
{
    DeleteDeviceTexture();
    return Texture::ReleaseMainThreadResources();
}

// Clearing the flag makes a repeated call harmless: the unload, the release of main-thread
// resources and the destructor may follow one another, and the device texture is deleted once. The
// flag is cleared without a device too.
void SparseTexture::DeleteDeviceTexture()
{
    if (m_IsCreated && IsGfxDevice())
        GetGfxDevice().DeleteTexture(m_TexID);
    m_IsCreated = false;
}

void SparseTexture::UnloadFromGfxDevice(bool)
{
    DeleteDeviceTexture();
}

bool SparseTexture::Create(int width, int height, TextureFormat format, int mipCount, bool linear)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!IsValidTextureFormat(format))
    {
        ErrorString("Invalid texture format for SparseTexture");
        return false;
    }
    if (!caps.hasSparseTextures)
    {
        ErrorString("Sparse textures are not supported");
        return false;
    }
    if (width < 1 || width > 16384 || height < 1 || height > 16384)
    {
        ErrorString("SparseTexture has out of range width / height");
        return false;
    }
    // The format indexes the capability table, so the range tests must stand before the lookup.
    if (int(format) < 0 || int(format) >= kTextureFormatCount || !caps.supportsTextureFormat[format])
    {
        ErrorString("SparseTexture format is not supported on this platform");
        return false;
    }
    const int fullChain = CalculateMipMapCount3D(width, height, 1);
    if (mipCount == -1 || mipCount > fullChain)
        mipCount = fullChain;
    // Reached with 0 or with negatives other than -1, which has already become the full chain.
    if (mipCount < 1)
        mipCount = 1;
    // The old device texture goes after the last check, so a refused request leaves the present
    // texture and its tiles usable.
    DeleteDeviceTexture();
    m_Width = width;
    m_Height = height;
    m_MipCount = mipCount;
    m_Format = format;
    m_IsCreated = true;
    m_ColorSpace = linear ? 0 : 1;
    m_TexelSizeX = 1.0f / float(width);
    m_TexelSizeY = 1.0f / float(height);
    // Without a device these values stay, giving tiles of one texel; the texture still counts as
    // created and UpdateTileRaw then skips the upload.
    int tileWidth = 1, tileHeight = 1;
    if (IsGfxDevice())
        GetGfxDevice().CreateSparseTexture(m_TexID, width, height, format, mipCount, GetActiveTextureColorSpace(),
                                           &tileWidth, &tileHeight);
    AddToTextureMap(m_TexID, this);
    ApplySettings();
    // A device that answered no tile size leaves one of a texel, so that the
    // tile bounds below never divide by zero.
    m_TileWidth = std::max(tileWidth, 1);
    m_TileHeight = std::max(tileHeight, 1);
    return true;
}

// With a width of 1024 and tiles 256 wide, levels 0 to 2 give 256, level 3 gives 128 and level 10
// gives 1. The level is used as a shift count and is not checked here; the upload methods run
// ValidateTile first.
void SparseTexture::GetTileExtent(int mipLevel, int& width, int& height) const
{
    width = std::min(std::max(m_Width >> mipLevel, 1), m_TileWidth);
    height = std::min(std::max(m_Height >> mipLevel, 1), m_TileHeight);
}

bool SparseTexture::ValidateTile(int tileX, int tileY, int mipLevel) const
{
    if (!GetGraphicsCaps().hasSparseTextures)
        return false;
    if (!m_IsCreated)
    {
        ErrorStringObject("Uploading sparse texture tile before the texture is initialized!", GetInstanceID());
        return false;
    }
    if (mipLevel < 0 || mipLevel >= m_MipCount)
    {
        ErrorStringObject("Invalid mip level for sparse texture tile upload", GetInstanceID());
        return false;
    }
    // The bounds come from level 0 at every level.
    if (tileX < 0 || tileX >= (m_Width + m_TileWidth - 1) / m_TileWidth)
    {
        ErrorStringObject("Invalid tile X index for sparse texture tile upload", GetInstanceID());
        return false;
    }
    // The division rounds up so that a partly filled last tile counts: a height of 300 with tiles
    // of 128 gives (300 + 127) / 128 = 3, and indices 0 to 2 pass.
    if (tileY < 0 || tileY >= (m_Height + m_TileHeight - 1) / m_TileHeight)
    {
        ErrorStringObject("Invalid tile Y index for sparse texture tile upload", GetInstanceID());
        return false;
    }
    return true;
}

void SparseTexture::UpdateTileRaw(int tileX, int tileY, int mipLevel, const uint8_t* data, int dataSize)
{
    if (!ValidateTile(tileX, tileY, mipLevel))
        return;
    int width, height;
    GetTileExtent(mipLevel, width, height);
    const int bytes = CalculateImageSize(width, height, m_Format);
    // Null data asks for the tile to be dropped, so its size is not tested. Data longer than
    // needed is accepted.
    if (data && dataSize < bytes)
    {
        ErrorStringObject("Not enough data passed for sparse texture tile upload", GetInstanceID());
        return;
    }
    // The last argument is the bytes per texel row: an RGBA32 tile of 128 x 64 has 32768 bytes,
    // and 32768 / 64 = 512. GetTileExtent gives a height of at least 1, so the division is
    // defined.
    if (IsGfxDevice())
        GetGfxDevice().UploadSparseTextureTile(m_TexID, tileX, tileY, mipLevel, data, dataSize, bytes / height);
}

void SparseTexture::UpdateTile(int tileX, int tileY, int mipLevel, const ColorRGBA32* colors, int colorCount)
{
    if (!ValidateTile(tileX, tileY, mipLevel))
        return;
    // This test precedes the one for null colours, so a compressed tile is dropped through
    // UpdateTileRaw or UnloadTile, not from here.
    if (IsCompressedTextureFormat(m_Format))
    {
        ErrorStringObject("Can't upload color data into a compressed sparse texture", GetInstanceID());
        return;
    }
    if (!colors)
    {
        UpdateTileRaw(tileX, tileY, mipLevel, nullptr, 0);
        return;
    }
    int width, height;
    GetTileExtent(mipLevel, width, height);
    if (colorCount < width * height)
    {
        ErrorStringObject("Not enough data passed for sparse texture tile upload", GetInstanceID());
        return;
    }
    const uint8_t* rgba = reinterpret_cast<const uint8_t*>(colors);
    // The colours already have the texture's layout and go on without a copy.
    if (m_Format == kTexFormatRGBA32)
    {
        UpdateTileRaw(tileX, tileY, mipLevel, rgba, colorCount * 4);
        return;
    }
    const int rowBytes = GetRowSize(width, m_Format);
    // The temporary buffer has to outlive the UpdateTileRaw call below, which reads from it.
    dynamic_array<uint8_t> converted(size_t(rowBytes) * size_t(height), uint8_t(0), kMemTempAlloc);
    ImageReference destination(width, height, rowBytes, m_Format, converted.data());
    destination.BlitImage(ImageReference(width, height, width * 4, kTexFormatRGBA32, const_cast<uint8_t*>(rgba)));
    UpdateTileRaw(tileX, tileY, mipLevel, converted.data(), rowBytes * height);
}

template <class TransferFunction>
void SparseTexture::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    // The enum travels as a 32-bit unsigned value and is copied back on reading alone, so writing
    // leaves m_Format untouched.
    UInt32 format = UInt32(m_Format);
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_MipCount, "m_MipCount");
    transfer.Transfer(format, "m_Format");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    if (transfer.IsReading())
        m_Format = TextureFormat(format);
}

KAVIO_INSTANTIATE_TRANSFER(SparseTexture)
KAVIO_DEFINE_TRANSFER_REDIRECTS(SparseTexture)
