#include "Runtime/Serialize/Bundles/WebStreamHeader.h"

#include <cstring>

const char kWebStreamSignatureLzma[] = "KavioWeb";
const char kWebStreamSignatureRaw[] = "KavioRaw";

bool ReadBigEndianU32(const uint8_t*& cursor, const uint8_t* end, uint32_t& value)
{
    if (end - cursor < 4)
        return false;
    value = (uint32_t(cursor[0]) << 24) | (uint32_t(cursor[1]) << 16) | (uint32_t(cursor[2]) << 8) | uint32_t(cursor[3]);
    cursor += 4;
    return true;
}

bool ReadNulTerminatedString(const uint8_t*& cursor, const uint8_t* end, std::string& value)
{
    if (cursor >= end)
        return false;
    const void* nul = std::memchr(cursor, 0, size_t(end - cursor));
    if (nul == nullptr)
        return false;
    const uint8_t* stop = static_cast<const uint8_t*>(nul);
    value.assign(reinterpret_cast<const char*>(cursor), size_t(stop - cursor));
    cursor = stop + 1;
    return true;
}

int ParseStreamHeader(AssetBundleFileHeader& header, const uint8_t* begin, const uint8_t* end)
{
    const size_t available = size_t(end - begin);
    const uint8_t* cursor = begin;
    header.parsed = false;

    std::string signature;
    if (!ReadNulTerminatedString(cursor, end, signature))
        return kStreamHeaderNeedMoreData;
    if (signature == kWebStreamSignatureLzma)
        header.compressed = true;
    else if (signature == kWebStreamSignatureRaw)
        header.compressed = false;
    else
        return kStreamHeaderInvalid;

    if (!ReadBigEndianU32(cursor, end, header.streamVersion))
        return kStreamHeaderNeedMoreData;
    if (!ReadNulTerminatedString(cursor, end, header.playerVersion))
        return kStreamHeaderNeedMoreData;
    if (!ReadNulTerminatedString(cursor, end, header.engineVersion))
        return kStreamHeaderNeedMoreData;
    if (!ReadBigEndianU32(cursor, end, header.streamSize))
        return kStreamHeaderNeedMoreData;
    if (!ReadBigEndianU32(cursor, end, header.headerSize))
        return kStreamHeaderNeedMoreData;
    if (header.headerSize > available)
        return kStreamHeaderNeedMoreData;

    // From here on the whole header is in the buffer: a field that does not
    // fit inside the header size is an inconsistency, not a short buffer.
    const uint8_t* headerEnd = begin + header.headerSize;
    if (cursor > headerEnd)
        return kStreamHeaderInvalid;

    uint32_t levelCount = 0;
    if (!ReadBigEndianU32(cursor, headerEnd, header.requiredLevelCount) || !ReadBigEndianU32(cursor, headerEnd, levelCount))
        return kStreamHeaderInvalid;
    if (header.requiredLevelCount > levelCount)
        return kStreamHeaderInvalid;

    // Counted before the table is sized: the level table must fit in the
    // header bytes that remain.
    const size_t trailing = header.streamVersion >= 3 ? 8 : header.streamVersion >= 2 ? 4 : 0;
    const size_t remaining = size_t(headerEnd - cursor);
    if (remaining < trailing || (remaining - trailing) / 8 < levelCount)
        return kStreamHeaderInvalid;

    header.levels.resize(levelCount);
    for (uint32_t i = 0; i < levelCount; ++i)
    {
        ReadBigEndianU32(cursor, headerEnd, header.levels[i].first);
        ReadBigEndianU32(cursor, headerEnd, header.levels[i].second);
        if (i > 0 && (header.levels[i].first < header.levels[i - 1].first || header.levels[i].second < header.levels[i - 1].second))
            return kStreamHeaderInvalid;
    }

    header.completeFileSize = 0;
    if (header.streamVersion >= 2)
    {
        ReadBigEndianU32(cursor, headerEnd, header.completeFileSize);
        if (header.completeFileSize < header.headerSize)
            return kStreamHeaderInvalid;
        const uint32_t stored = header.completeFileSize - header.headerSize;
        if (levelCount > 0 && header.levels.back().first > stored)
            return kStreamHeaderInvalid;
        if (!header.compressed && levelCount > 0 && header.levels.back().second > stored)
            return kStreamHeaderInvalid;
        if (header.streamVersion >= 3)
        {
            uint32_t directorySize = 0;
            ReadBigEndianU32(cursor, headerEnd, directorySize);
            if (!header.compressed && directorySize > stored)
                return kStreamHeaderInvalid;
        }
    }

    header.parsed = true;
    return kStreamHeaderOK;
}
