// The output cache of procedural materials: one folder per material (named
// by m_Hash) inside the current asset-bundle cache, one file per output.
//
// A file is the 12-byte output record as designed (pointer bytes 0-3 zero on
// disk, width and height 16-bit, format, channel order, mip count, reserved),
// the 32-bit byte size n of the pixel data, then the data; little-endian.
// Nothing in a file is trusted: its length must be n + 16 and n must be the
// size of the record's mip chain in the texture's device format, else the
// file is treated as unreadable (and deleted by the loading pass).
//
// The folder's "__info" lists the file names (the disk cache's entry-info
// format, whose reader accepts names only, never paths).

#include <algorithm>
#include <cstring>

#include "PlatformLayers/Linux/FileSystem.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Serialize/Bundles/CacheInfo.h"
#include "Runtime/Serialize/Bundles/CachingManager.h"
#include "Runtime/Textures/Images/Image.h"
#include "Runtime/Textures/Procedural/ProceduralMaterialCore.h"
#include "Runtime/Textures/Procedural/ProceduralTexture.h"
#include "Runtime/Textures/Procedural/SubstanceArchive.h"
#include "Runtime/Textures/Procedural/SubstanceSystem.h"

namespace
{
const int kCacheHeaderSize = 16;

// Where in its page a large cached output is read to. The data starts 16
// bytes into its file, so the system's copy out of the file's pages reads
// every page from byte 16 on. A destination a little further into its page
// than that makes the copy's loads share their low 12 address bits with
// stores the copy has just made, and the processor holds each such load back
// as if it might read that store: on the machines measured, a 4 MB output
// took 1.5 ms to read at 8 to 24 bytes past the source (in place of 0.18 ms)
// and about a fifth longer at up to 200 bytes past it, depending only on where
// the heap had put the block. A block at the start of a page lies 16 bytes
// before the source, which no load waits for. Small outputs keep the data's
// own alignment of 16: their copies are short.
const uint32_t kPageAlignedReadBytes = 64 * 1024;
const size_t kPageSize = 4096;

size_t CachedDataAlignment(uint32_t size)
{
    return size >= kPageAlignedReadBytes ? kPageSize : 16;
}

std::string CacheFileName(const ProceduralTexture* texture)
{
    return Format("%u.cache", texture->GetPackageIdentifier());
}

// The bytes of the record's mip chain (0 for a record that describes none).
uint64_t ChainSize(const SubstanceOutputRecord& record, TextureFormat format)
{
    if (record.width == 0 || record.height == 0)
        return 0;
    int full = CalculateMipMapCount3D(record.width, record.height, 1);
    if (record.mipCount > full)
        return 0;
    int mips = record.mipCount != 0 ? record.mipCount : full;
    uint64_t size = 0;
    for (int level = 0; level < mips; ++level)
        size += uint64_t(CalculateImageSize64(std::max(1, record.width >> level), std::max(1, record.height >> level),
                                              format));
    return size;
}

void EncodeHeader(const SubstanceOutputRecord& record, uint32_t size, uint8_t out[kCacheHeaderSize])
{
    std::memset(out, 0, kCacheHeaderSize);
    out[4] = uint8_t(record.width);
    out[5] = uint8_t(record.width >> 8);
    out[6] = uint8_t(record.height);
    out[7] = uint8_t(record.height >> 8);
    out[8] = record.pixelFormat;
    out[9] = record.channelOrder;
    out[10] = record.mipCount;
    out[11] = record.reserved;
    for (int i = 0; i < 4; ++i)
        out[12 + i] = uint8_t(size >> (8 * i));
}

void DecodeHeader(const uint8_t in[kCacheHeaderSize], SubstanceOutputRecord& record, uint32_t& size)
{
    record.data = nullptr;
    record.width = uint16_t(in[4] | in[5] << 8);
    record.height = uint16_t(in[6] | in[7] << 8);
    record.pixelFormat = in[8];
    record.channelOrder = in[9];
    record.mipCount = in[10];
    record.reserved = in[11];
    size = uint32_t(in[12]) | uint32_t(in[13]) << 8 | uint32_t(in[14]) << 16 | uint32_t(in[15]) << 24;
}

std::shared_ptr<CacheFolder> CurrentCache()
{
    return GetCachingManager().GetCurrentCache();
}

std::vector<std::string> ReadFileList(const std::string& folder)
{
    uint64_t lastUsed = 0;
    std::vector<std::string> names;
    if (folder.empty() || !ReadCacheEntryInfo(folder, lastUsed, &names))
        names.clear();
    return names;
}

void RemoveName(std::vector<std::string>& names, const std::string& name)
{
    names.erase(std::remove(names.begin(), names.end(), name), names.end());
}

bool IsCacheBehavior(int behavior)
{
    return behavior == kProceduralCache || behavior == kProceduralDoNothingAndCache;
}

void DropCacheBehavior(int& behavior)
{
    if (behavior == kProceduralCache)
        behavior = kProceduralGenerate;
    else if (behavior == kProceduralDoNothingAndCache)
        behavior = kProceduralDoNothing;
}
} // namespace

std::string ProceduralMaterialCore::GetSubstanceCacheFolder() const
{
    std::shared_ptr<CacheFolder> cache = CurrentCache();
    std::string root = cache ? cache->GetFolder() : std::string();
    if (root.empty())
        return root;
    std::string name;
    for (uint8_t byte : m_Hash)
        name += Format("%u", unsigned(byte));
    return root + "/" + name;
}

bool ProceduralMaterialCore::ReadCachedOutput(ProceduralTexture* texture, SubstanceOutputs& outputs, bool checkOnly)
{
    std::string folder = GetSubstanceCacheFolder();
    if (folder.empty() || !texture)
        return false;
    std::string path = folder + "/" + CacheFileName(texture);
    uint64_t length = 0;
    uint8_t header[kCacheHeaderSize];
    if (!GetRegularFileSize(path, length) || length < kCacheHeaderSize ||
        !ReadFileRange(path, header, 0, kCacheHeaderSize))
        return false;
    SubstanceOutputRecord record{};
    uint32_t size = 0;
    DecodeHeader(header, record, size);
    if (length != uint64_t(size) + kCacheHeaderSize || size == 0 || ChainSize(record, texture->GetDeviceFormat()) != size)
        return false;
    if (checkOnly)
        return true;
    void* data = AllocateSubstanceBlock(size, CachedDataAlignment(size));
    if (!data)
        return false;
    if (!ReadFileRange(path, data, kCacheHeaderSize, int(size)))
    {
        FreeSubstanceBlock(data);
        return false;
    }
    SubstanceOutputRecord& entry = outputs[texture];
    FreeSubstanceBlock(entry.data);
    entry = record;
    entry.data = data;
    return true;
}

bool ProceduralMaterialCore::WriteCachedOutput(ProceduralTexture* texture, const SubstanceOutputRecord& output)
{
    std::string folder = GetSubstanceCacheFolder();
    std::shared_ptr<CacheFolder> cache = CurrentCache();
    if (folder.empty() || !cache || !texture || !output.data)
        return false;
    std::string path = folder + "/" + CacheFileName(texture);
    int state = texture->GetUploadState();
    if (FileExists(path) && (state == ProceduralTexture::kBaked || state == ProceduralTexture::kGenerated))
        return true;
    uint64_t size = ChainSize(output, texture->GetDeviceFormat());
    if (size == 0 || size > 0x7FFFFFF0u || !cache->MakeRoom(size + kCacheHeaderSize))
        return false;
    // On a game's first run neither the cache's folder nor the root above it
    // need exist.
    if (!CreateFolderWithParents(folder))
        return false;
    std::vector<uint8_t> bytes(size_t(size) + kCacheHeaderSize);
    EncodeHeader(output, uint32_t(size), bytes.data());
    std::memcpy(bytes.data() + kCacheHeaderSize, output.data, size_t(size));
    return WriteBytesToFile(bytes.data(), int(bytes.size()), path);
}

bool ProceduralMaterialCore::IsCachedDataAvailable()
{
    if (ReadFileList(GetSubstanceCacheFolder()).empty())
        return false;
    SubstanceOutputs none;
    for (ProceduralTexture* texture : m_Textures)
        if (texture && !ReadCachedOutput(texture, none, true))
            return false;
    return true;
}

bool ProceduralMaterialCore::LoadCachedOutputs(std::set<uint32_t>& cached)
{
    if (!IsCacheBehavior(m_LoadingBehavior))
        return false;
    std::string folder = GetSubstanceCacheFolder();
    std::vector<std::string> names = ReadFileList(folder);
    if (names.empty())
        return false;
    SubstanceOutputs local;
    bool all = true;
    for (ProceduralTexture* texture : m_Textures)
    {
        if (!texture)
            continue;
        if (ReadCachedOutput(texture, local, false))
            cached.insert(texture->GetPackageIdentifier());
        else
        {
            all = false;
            DeleteFileOrDirectory(folder + "/" + CacheFileName(texture));
            RemoveName(names, CacheFileName(texture));
        }
    }
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->SetCurrentJobOutputs(local);
    else
        for (auto& entry : local)
            FreeSubstanceBlock(entry.second.data);
    if (names.empty())
    {
        DeleteDirectoryTree(folder);
        return false;
    }
    uint64_t now = GetCacheTimeNow();
    WriteCacheEntryInfo(folder, now, names);
    if (std::shared_ptr<CacheFolder> cache = CurrentCache())
        cache->TouchEntry(folder, now);
    if (all)
        DropCacheBehavior(m_LoadingBehavior);
    return all;
}

void ProceduralMaterialCore::SaveCachedOutputs(const SubstanceOutputs& outputs, const std::set<uint32_t>& cached)
{
    if (!IsCacheBehavior(m_LoadingBehavior))
        return;
    DropCacheBehavior(m_LoadingBehavior);
    std::string folder = GetSubstanceCacheFolder();
    if (folder.empty())
        return;
    std::vector<std::string> names = ReadFileList(folder);
    for (const auto& entry : outputs)
    {
        ProceduralTexture* texture = entry.first;
        if (!texture || cached.count(texture->GetPackageIdentifier()))
            continue;
        std::string name = CacheFileName(texture);
        if (WriteCachedOutput(texture, entry.second))
        {
            if (std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(name);
        }
        else
        {
            DeleteFileOrDirectory(folder + "/" + name);
            RemoveName(names, name);
        }
    }
    if (names.empty())
    {
        DeleteDirectoryTree(folder);
        return;
    }
    uint64_t now = GetCacheTimeNow(), total = 0;
    for (const std::string& name : names)
    {
        uint64_t size = 0;
        if (GetRegularFileSize(folder + "/" + name, size))
            total += size;
    }
    WriteCacheEntryInfo(folder, now, names);
    if (std::shared_ptr<CacheFolder> cache = CurrentCache())
        cache->AddEntry(folder, total);
}
