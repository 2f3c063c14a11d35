/*
 * Turns the leading bytes of a web stream into an AssetBundleFileHeader. ParseStreamHeader moves
 * one cursor through the record with the two reading primitives, in the fixed field order, and
 * starts again from begin on each call. A field cut off by the end of the buffer asks for more
 * bytes, while a contradiction that more bytes cannot cure is invalid. The directory parser in
 * WebStreamSink.cpp uses the same primitives.
 */
#include "Runtime/Serialize/Bundles/WebStreamHeader.h"

#include <cstring>

const char kWebStreamSignatureLzma[] = "KavioWeb";
const char kWebStreamSignatureRaw[] = "KavioRaw";

bool ReadBigEndianU32(const uint8_t*& cursor, const uint8_t* end, uint32_t& value)
{
    // Compares the distance, so no pointer past end is ever formed.
    if (end - cursor < 4)
        return false;
    // Each byte is widened first: shifting a promoted int left by 24 could reach its sign bit.
    // Bytes 00 00 01 02 give 258.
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
    // Steps over the NUL as well, so an empty string still consumes one byte.
    cursor = stop + 1;
    return true;
}

int ParseStreamHeader(AssetBundleFileHeader& header, const uint8_t* begin, const uint8_t* end)
{
    const size_t available = size_t(end - begin);
    const uint8_t* cursor = begin;
    // Cleared first, so a reused record that ends in an early return does not look complete.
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
    // Compared with the whole buffer from begin: a stated size of 200 with 150 bytes present
    // waits, even if all fields could be read.
    if (header.headerSize > available)
        return kStreamHeaderNeedMoreData;

    // The fields are read from the bytes present, whatever the header size
    // says; a field past their end asks for more bytes.
    uint32_t levelCount = 0;
    if (!ReadBigEndianU32(cursor, end, header.requiredLevelCount) || !ReadBigEndianU32(cursor, end, levelCount))
        return kStreamHeaderNeedMoreData;
    if (header.requiredLevelCount > levelCount)
        return kStreamHeaderInvalid;

    // Counted before the table is sized: a table longer than the bytes
    // present is not read (nor allocated) yet.
    if (size_t(end - cursor) / 8 < levelCount)
        return kStreamHeaderNeedMoreData;
    // The check above guarantees 8 bytes per level, so the reads in the loop cannot fail and their
    // results are not tested.
    header.levels.resize(levelCount);
    for (uint32_t i = 0; i < levelCount; ++i)
    {
        ReadBigEndianU32(cursor, end, header.levels[i].first);
        ReadBigEndianU32(cursor, end, header.levels[i].second);
    }

    // Reset for version 1, which has no such field; GetStoredDataSize then answers 0.
    header.completeFileSize = 0;
    if (header.streamVersion >= 2)
    {
        if (!ReadBigEndianU32(cursor, end, header.completeFileSize))
            return kStreamHeaderNeedMoreData;
        // The value is dropped; reading it only makes sure that a version 3 header is present in
        // full.
        uint32_t directorySize = 0;
        if (header.streamVersion >= 3 && !ReadBigEndianU32(cursor, end, directorySize))
            return kStreamHeaderNeedMoreData;
    }

    header.parsed = true;
    return kStreamHeaderOK;
}
