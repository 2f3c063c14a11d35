/*
 * Builds complete web streams in memory, in the layout ParseStreamHeader and ParseDirectory read.
 * WriteWebStream first makes the data region, compresses it if asked, works out the level ends and
 * then writes the header. Sizes and offsets not known when their field is reached are written as 0
 * and patched later with SetU32.
 */
#include "Runtime/Serialize/Bundles/WebStreamWriter.h"

#include <cstdlib>
#include <cstring>

#include <lzma/LzmaEnc.h>

namespace
{
void* EncoderAlloc(void*, size_t size)
{
    return size ? std::malloc(size) : nullptr;
}
void EncoderFree(void*, void* address)
{
    std::free(address);
}
ISzAlloc s_EncoderAllocator = {EncoderAlloc, EncoderFree};

void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(uint8_t(value >> 24));
    out.push_back(uint8_t(value >> 16));
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

// Overwrites four bytes already in the buffer; at + 4 must not exceed its size.
void SetU32(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    out[at] = uint8_t(value >> 24);
    out[at + 1] = uint8_t(value >> 16);
    out[at + 2] = uint8_t(value >> 8);
    out[at + 3] = uint8_t(value);
}

void PutString(std::vector<uint8_t>& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}
} // namespace

std::vector<uint8_t> EncodeLzmaAlone(const uint8_t* data, size_t size, int level, uint32_t dictionarySize)
{
    CLzmaEncProps props;
    LzmaEncProps_Init(&props);
    props.level = level;
    props.dictSize = dictionarySize;
    props.numThreads = 1;
    // The leading 13 bytes are the 5 property bytes and the 8-byte size. The rest leaves room for
    // input that grows when encoded.
    std::vector<uint8_t> out(13 + size + size / 3 + 256);
    SizeT propsSize = LZMA_PROPS_SIZE;
    SizeT destSize = out.size() - 13;
    // The coded bytes and the properties go straight to their final places in out. No end mark is
    // written (the 0 argument), so a decoder relies on the size field to know where to stop.
    SRes result = LzmaEncode(out.data() + 13, &destSize, data, size, &props, out.data(), &propsSize, 0, nullptr,
                             &s_EncoderAllocator, &s_EncoderAllocator);
    if (result != SZ_OK || propsSize != LZMA_PROPS_SIZE)
        return {};
    const uint64_t size64 = size;
    // Little-endian, unlike the web stream's own fields: a size of 300 is stored as 2C 01 followed
    // by six zero bytes.
    for (int i = 0; i < 8; ++i)
        out[5 + i] = uint8_t(size64 >> (8 * i));
    out.resize(13 + destSize);
    return out;
}

// Works in two passes, as a file's offset depends on the length of the whole directory. Files "a"
// of 3 bytes and "b" of 5 give a directory of 4 + 10 + 10 = 24 bytes, offsets 24 and 27, and a
// region of 32 bytes.
std::vector<uint8_t> BuildWebStreamDataRegion(const std::vector<WebStreamWriterFile>& files, uint32_t* directorySize)
{
    std::vector<uint8_t> region;
    PutU32(region, uint32_t(files.size()));
    std::vector<size_t> slots;
    for (const WebStreamWriterFile& file : files)
    {
        PutString(region, file.name);
        // Remembers where this file's offset field lies, for the second pass.
        slots.push_back(region.size());
        PutU32(region, 0);
        PutU32(region, uint32_t(file.data.size()));
    }
    if (directorySize)
        *directorySize = uint32_t(region.size());
    for (size_t i = 0; i < files.size(); ++i)
    {
        SetU32(region, slots[i], uint32_t(region.size()));
        region.insert(region.end(), files[i].data.begin(), files[i].data.end());
    }
    return region;
}

std::vector<uint8_t> WriteWebStream(const std::vector<WebStreamWriterFile>& files, const WebStreamWriterOptions& options)
{
    uint32_t directorySize = 0;
    const std::vector<uint8_t> region = BuildWebStreamDataRegion(files, &directorySize);
    std::vector<uint8_t> stored = region;
    if (options.compressed)
    {
        stored = EncodeLzmaAlone(region.data(), region.size(), options.lzmaLevel, options.lzmaDictionarySize);
        // Empty can only mean failure, since a successful encoding holds at least its 13 leading
        // bytes.
        if (stored.empty())
            return {};
    }

    // Uncompressed level ends from the files' ends.
    std::vector<uint32_t> perLevel = options.filesPerLevel;
    if (perLevel.empty())
        perLevel.push_back(uint32_t(files.size()));
    std::vector<uint32_t> uncompressedEnds;
    {
        uint32_t fileIndex = 0;
        uint32_t end = directorySize;
        uint32_t position = directorySize;
        for (uint32_t count : perLevel)
        {
            // Counts beyond the number of files stop at the last file, and a level without files
            // repeats the end before it. With the 24-byte directory above and one file per level,
            // the ends are 27 and 32.
            for (uint32_t i = 0; i < count && fileIndex < files.size(); ++i, ++fileIndex)
            {
                position += uint32_t(files[fileIndex].data.size());
                end = position;
            }
            uncompressedEnds.push_back(end);
        }
        // The last level is stretched to the region's end, so it takes in files the counts left
        // over.
        if (!uncompressedEnds.empty())
            uncompressedEnds.back() = uint32_t(region.size());
    }

    std::vector<uint8_t> out;
    PutString(out, options.compressed ? "KavioWeb" : "KavioRaw");
    PutU32(out, options.streamVersion);
    PutString(out, options.playerVersion);
    PutString(out, options.engineVersion);
    const size_t streamSizeAt = out.size();
    PutU32(out, 0);
    const size_t headerSizeAt = out.size();
    PutU32(out, 0);
    const uint32_t levelCount = uint32_t(uncompressedEnds.size());
    // An explicit count is written as given; if it exceeds the level count, ParseStreamHeader
    // answers kStreamHeaderInvalid.
    PutU32(out, options.requiredLevelCount < 0 ? levelCount : uint32_t(options.requiredLevelCount));
    PutU32(out, levelCount);
    for (uint32_t i = 0; i < levelCount; ++i)
    {
        // Stored data has the same ends in both columns. For LZMA, 1,000 stored bytes for a region
        // of 4,000 put a level ending at 2,000 at 500; the product is taken in 64 bits so that
        // large streams do not overflow.
        uint32_t compressedEnd = uncompressedEnds[i];
        if (options.compressed)
            compressedEnd = i + 1 == levelCount ? uint32_t(stored.size())
                                                : uint32_t(uint64_t(stored.size()) * uncompressedEnds[i] / (region.size() ? region.size() : 1));
        PutU32(out, compressedEnd);
        PutU32(out, uncompressedEnds[i]);
    }
    // 0 stands for a field not written; a real position is never 0 because the signature comes
    // first.
    size_t completeSizeAt = 0;
    if (options.streamVersion >= 2)
    {
        completeSizeAt = out.size();
        PutU32(out, 0);
    }
    if (options.streamVersion >= 3)
        PutU32(out, directorySize);
    out.insert(out.end(), options.headerPadding, uint8_t(0xEE));

    // Taken after the padding, so the header size is the exact offset of the data region. The
    // complete size minus this is the stored size, which is what GetStoredDataSize computes.
    const uint32_t headerSize = uint32_t(out.size());
    const uint32_t total = headerSize + uint32_t(stored.size());
    SetU32(out, streamSizeAt, total);
    SetU32(out, headerSizeAt, headerSize);
    if (completeSizeAt)
        SetU32(out, completeSizeAt, total);
    out.insert(out.end(), stored.begin(), stored.end());
    return out;
}
