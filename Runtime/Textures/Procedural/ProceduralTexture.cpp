/*
 * Moves a procedural texture between its device contents: a one-pixel placeholder, stored baked
 * bytes, or output generated by the Substance system. All three paths go through Upload, which
 * sets the device-texture flag and the texel size, while the caller records the new upload state.
 * Waking after load chooses between baked data and the placeholder, and never replaces generated
 * contents. The size, mip count and format of the last baked or generated upload decide whether
 * the next generated one can reuse the device texture. A clone starts without texels and takes
 * over the material's texture properties after its first generated upload.
 */
#include "Runtime/Textures/Procedural/ProceduralTexture.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Textures/Images/Image.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/Procedural/SubstanceSystem.h"

ProceduralTexture::ProceduralTexture(MemoryLabel label, ObjectCreationMode creationMode)
    : Texture(label, creationMode)
{
}

ProceduralTexture::~ProceduralTexture()
{
    // The direct pointer can still be null if the material was never resolved, so the stored
    // reference is tried by instance ID. The system is notified before the device texture is
    // deleted.
    if (!m_Material)
        m_Material = dynamic_cast<ProceduralMaterialCore*>(Object::FindByInstanceID(m_SubstanceMaterial.GetInstanceID()));
    if (m_Material)
        if (SubstanceSystem* system = GetSubstanceSystem())
            system->NotifyMaterialDestroyed(m_Material);
    DeleteDeviceTexture();
}

template <class TransferFunction>
void ProceduralTexture::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the stored layout, so moving one changes how existing data is
    // read.
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_SubstanceMaterial, "m_SubstanceMaterial");
    transfer.Transfer(m_SubstanceTextureUID, "m_SubstanceTextureUID");
    transfer.Transfer(m_Type, "Type");
    transfer.Transfer(m_AlphaSource, "AlphaSource");
    transfer.Transfer(m_AlphaSourceUID, "m_AlphaSourceUID");
    transfer.Transfer(m_AlphaSourceIsGrayscale, "AlphaSourceIsGrayscale");
    // The bool before this takes a single byte; the alignment puts the following ints back on
    // their boundary.
    transfer.Align();
    transfer.Transfer(m_Mipmaps, "m_Mipmaps");
    transfer.Transfer(m_Format, "Format");
    if (m_Format < 0 || m_Format > 3)
        m_Format = kProceduralCompressed;
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_BakedData, "m_BakedData");
    transfer.Align();
    transfer.Transfer(m_BakedParameters, "m_BakedParameters");
    transfer.Transfer(m_LightmapFormat, "m_LightmapFormat");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
}

KAVIO_INSTANTIATE_TRANSFER(ProceduralTexture)
KAVIO_DEFINE_TRANSFER_REDIRECTS(ProceduralTexture)

void ProceduralTexture::ComputeDeviceFormat()
{
    // Both RAW formats share RGBA32, so they differ in HasAlpha but not in device format. The
    // compressed format with alpha takes the default branch.
    switch (m_Format)
    {
    case kProceduralRAW:
    case kProceduralRAWNoAlpha:
        m_DeviceFormat = kTexFormatRGBA32;
        break;
    case kProceduralCompressedNoAlpha:
        m_DeviceFormat = kTexFormatDXT1;
        break;
    default:
        m_DeviceFormat = kTexFormatDXT5;
    }
    // Usage modes 3 and 4 carry a source channel in alpha (see ShuffleOutputs), which DXT1 cannot
    // hold with useful precision. Format 2 with usage mode 3 therefore goes from DXT1 to DXT5.
    if ((m_LightmapFormat == 3 || m_LightmapFormat == 4) && m_DeviceFormat == kTexFormatDXT1)
        m_DeviceFormat = kTexFormatDXT5;
}

void ProceduralTexture::AwakeOnLoadingThread()
{
    ComputeDeviceFormat();
}

void ProceduralTexture::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Texture::AwakeAfterLoad(mode);
    // After a threaded load the material pointer is left as it is; otherwise the stored reference
    // is resolved, unless a pointer was already set.
    if (!HasAwakeBits(mode, AwakeFromLoadMode::kDidLoadThreaded) && !m_Material)
        m_Material = dynamic_cast<ProceduralMaterialCore*>(m_SubstanceMaterial.Resolve());
    if (m_BakedParameters.width != 0 && !m_BakedData.empty())
    {
        // States below 2 are "nothing" and "placeholder", so waking again does not put baked data
        // over a baked or generated upload.
        if (m_UploadState < 2)
            UploadBakedTexture();
    }
    else if (m_UploadState == kNothingUploaded)
        UploadPlaceholder();
    ComputeDeviceFormat();
}

void ProceduralTexture::DeleteDeviceTexture()
{
    // The flag makes repeated calls harmless. The m_Last fields keep their values here;
    // ForgetLastUpload is what resets them.
    if (m_UploadFlags & kHasDeviceTexture)
    {
        GetGfxDevice().DeleteTexture(m_TexID);
        m_UploadFlags &= ~uint32_t(kHasDeviceTexture);
        m_UploadState = kNothingUploaded;
    }
}

void ProceduralTexture::Upload(const uint8_t* data, int size, int width, int height, TextureFormat format,
                               int mipCount, uint32_t uploadFlags, int skippedLevels, int colorSpace)
{
    GetGfxDevice().UploadTexture2D(m_TexID, GetDimension(), data, size, width, height, format, mipCount, uploadFlags,
                                   skippedLevels, m_LightmapFormat, colorSpace);
    if (!m_TexIDMapped || m_MappedTexID != m_TexID)
    {
        Texture::AddToTextureMap(m_TexID, this);
        m_MappedTexID = m_TexID;
        m_TexIDMapped = true;
    }
    m_UploadFlags |= kHasDeviceTexture;
    // A width of 256 gives 0.00390625. A size of zero gives 1 instead of dividing by zero.
    m_TexelSizeX = width > 0 ? 1.0f / float(width) : 1.0f;
    m_TexelSizeY = height > 0 ? 1.0f / float(height) : 1.0f;
}

void ProceduralTexture::UploadPlaceholder()
{
    DeleteDeviceTexture();
    static const uint8_t kPixel[4] = {0xff, 0x00, 0x00, 0xff};
    // One four-byte pixel with one level. The m_Last fields are not touched, so a texture that has
    // shown only the placeholder still reports a width of 0.
    Upload(kPixel, 4, 1, 1, kTexFormatARGB32, 1, 1, 0, 0);
    m_UploadState = kPlaceholder;
    m_TextureSettings.Apply(m_TexID, GetDimension(), false, 0);
}

void ProceduralTexture::UploadBakedTexture()
{
    DeleteDeviceTexture();
    const TextureParameters& p = m_BakedParameters;
    Upload(m_BakedData.data(), int(m_BakedData.size()), p.width, p.height, TextureFormat(p.textureFormat), p.mipLevels,
           1, 0, GetActiveTextureColorSpace());
    m_UploadState = kBaked;
    m_TextureSettings.Apply(m_TexID, GetDimension(), p.mipLevels != 1, GetActiveTextureColorSpace());
    m_LastWidth = p.width;
    m_LastHeight = p.height;
    m_LastMipCount = p.mipLevels;
    m_LastFormat = TextureFormat(p.textureFormat);
    // Swapping with an empty vector releases the memory, which clear() need not do. It has to
    // follow Upload, which reads these bytes.
    std::vector<uint8_t>().swap(m_BakedData);
}

void ProceduralTexture::UploadSubstanceTexture(SubstanceOutputRecord output)
{
    int width = output.width, height = output.height;
    // A mip count of 0 in the record means it has to be derived from the size.
    int mipCount = output.mipCount != 0 ? output.mipCount : CalculateMipMapCount3D(width, height, 1);
    // With the same size, mip count and format the device texture is kept and Upload gets flag 0;
    // any difference deletes it first and passes 1.
    bool same = width == m_LastWidth && height == m_LastHeight && mipCount == m_LastMipCount &&
                m_DeviceFormat == m_LastFormat;
    if (!same)
        DeleteDeviceTexture();
    int64_t size = 0;
    // Sums the bytes of the whole chain, with each side held at 1 or more. RGBA32 at 4x2 with
    // three levels is 32 + 8 + 4 = 44 bytes, the last level being 1x1 although 2 >> 2 is 0.
    for (int level = 0; level < mipCount; ++level)
        size += CalculateImageSize(std::max(1, width >> level), std::max(1, height >> level), m_DeviceFormat);
    // Capped so that at least the smallest level is uploaded: with a single level nothing is
    // skipped, whatever the limit.
    int skipped = std::min(mipCount - 1, Texture::GetMasterTextureLimit());
    Upload(static_cast<const uint8_t*>(output.data), int(size), width, height, m_DeviceFormat, mipCount, same ? 0 : 1,
           skipped, GetActiveTextureColorSpace());
    m_LastWidth = width;
    m_LastHeight = height;
    m_LastMipCount = mipCount;
    m_LastFormat = m_DeviceFormat;
    if (m_Material && m_Material->IsReadable() &&
        (m_DeviceFormat == kTexFormatRGBA32 || m_DeviceFormat == kTexFormatARGB32))
    {
        // Only level 0 is kept, at four bytes per pixel. This is the copy GetPixels32 reads for a
        // readable material.
        const uint8_t* level0 = static_cast<const uint8_t*>(output.data);
        m_BakedData.assign(level0, level0 + size_t(width) * size_t(height) * 4);
        m_BakedParameters = {width, height, mipCount, int(m_DeviceFormat)};
    }
    // Runs once for a clone: until its first generated upload the material's properties still
    // refer to the texture it was cloned from.
    if ((m_UploadFlags & kRepointMaterial) && m_Material)
    {
        m_Material->RepointTextureProperties(m_PreviousTextureID, this);
        m_UploadFlags &= ~uint32_t(kRepointMaterial);
    }
    m_TextureSettings.Apply(m_TexID, GetDimension(), mipCount != 1, GetActiveTextureColorSpace());
    m_UploadState = kGenerated;
}

ProceduralTexture* ProceduralTexture::CloneForMaterial(ProceduralMaterialCore* material) const
{
    ProceduralTexture* clone = static_cast<ProceduralTexture*>(
        Object::Produce(ClassID::ProceduralTexture, 0, kMemTexture, kCreateObjectDefault));
    if (!clone)
        return nullptr;
    clone->m_SubstanceMaterial = PPtr<ProceduralMaterial>(material ? material->GetMaterialInstanceID() : 0);
    // With the pointer set directly, AwakeAfterLoad has no need to resolve the reference.
    clone->m_Material = material;
    clone->m_SubstanceTextureUID = m_SubstanceTextureUID;
    clone->m_Type = m_Type;
    clone->m_AlphaSource = m_AlphaSource;
    clone->m_AlphaSourceUID = m_AlphaSourceUID;
    clone->m_Mipmaps = m_Mipmaps;
    clone->m_Format = m_Format;
    clone->m_DeviceFormat = m_DeviceFormat;
    // Works together with kRepointMaterial below: this is the id that UploadSubstanceTexture looks
    // for in the material's properties.
    clone->m_PreviousTextureID = m_TexID;
    clone->SetName(GetName());
    clone->m_UploadFlags |= kRepointMaterial;
    clone->SetUsageMode(m_LightmapFormat);
    clone->SetStoredColorSpace(m_ColorSpace);
    return clone;
}

void ProceduralTexture::ForgetLastUpload()
{
    // No real output has a width of 0, so the next generated upload counts as different and
    // recreates the device texture.
    m_LastWidth = 0;
    m_LastHeight = 0;
    m_LastMipCount = 0;
    m_LastFormat = TextureFormat(60);
}

void ProceduralTexture::UnloadFromGfxDevice(bool)
{
    DeleteDeviceTexture();
}

void ProceduralTexture::UploadToGfxDevice()
{
    // Without baked bytes the stored object would be read again from its
    // file; textures made at run time have nothing to re-read.
    if (m_BakedParameters.width != 0 && !m_BakedData.empty())
        UploadBakedTexture();
}

bool ProceduralTexture::GetPixels32(int, int, int blockWidth, int blockHeight, ColorRGBA32* destination,
                                    size_t destinationCount) const
{
    // The name is only for the warnings and stays empty without a material, a case the second
    // check rejects.
    std::string name = m_Material ? m_Material->GetMaterialName() : std::string();
    if (m_Format != kProceduralRAW)
    {
        WarningString(
            Format("Substance %s should be set to RAW in order to use GetPixels32 on its texture outputs.", name.c_str())
                .c_str());
        return false;
    }
    if (!m_Material || !m_Material->IsReadable())
    {
        WarningString(Format("The isReadable property of Substance %s should be set to true in order to use "
                             "GetPixels32 on its texture outputs.",
                             name.c_str())
                          .c_str());
        return false;
    }
    const TextureParameters& p = m_BakedParameters;
    // The size test protects the read below: a 64x64 image needs at least 16384 bytes.
    if (m_BakedData.empty() || (p.textureFormat != kTexFormatRGBA32 && p.textureFormat != kTexFormatARGB32) ||
        p.width <= 0 || p.height <= 0 || m_BakedData.size() < size_t(p.width) * size_t(p.height) * 4)
        return false;
    // The whole level-0 image is converted, and only as many colours as the
    // destination holds are written (the block's size, at most its count).
    Image converted(p.width, p.height, kTexFormatRGBA32);
    ImageReference source(p.width, p.height, p.width * 4, TextureFormat(p.textureFormat),
                          const_cast<uint8_t*>(m_BakedData.data()));
    // The blit also brings ARGB32 data into the RGBA order the destination colours use.
    converted.BlitImage(source, ImageReference::kBlitCopy);
    // Block sides below 1 count as 1. An 8x8 block with room for 32 colours has a capacity of 32;
    // if the image is 4x4, only 16 are written.
    size_t capacity = std::min(destinationCount, size_t(std::max(1, blockWidth)) * size_t(std::max(1, blockHeight)));
    size_t count = std::min(capacity, size_t(p.width) * size_t(p.height));
    std::memcpy(destination, converted.GetImageData(), count * 4);
    return true;
}
