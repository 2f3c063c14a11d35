#pragma once

// The header of a web stream: a big-endian record in front of the data
// region (the directory of named entries and their bytes), stored as is
// ("KavioRaw") or as one stand-alone LZMA stream ("KavioWeb").
//
// ParseStreamHeader works on a growing buffer: it keeps no state between
// calls, so a caller that got kStreamHeaderNeedMoreData calls it again with a
// longer buffer. It never reads outside [begin, end) and never allocates more
// than the level table the header's own bytes can hold.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct AssetBundleFileHeader
{
    typedef std::pair<uint32_t, uint32_t> LevelInfo; // (compressed end, uncompressed end)

    uint32_t streamVersion = 0;
    std::string playerVersion;
    std::string engineVersion;
    uint32_t streamSize = 0;       // read, not interpreted
    uint32_t headerSize = 0;       // offset of the data region
    uint32_t completeFileSize = 0; // 0 for stream version 1
    uint32_t requiredLevelCount = 0;
    std::vector<LevelInfo> levels;
    bool parsed = false;
    bool compressed = false; // "KavioWeb"

    // Size of the stored data region when the header states it (stream
    // version 2 and later), else 0.
    uint32_t GetStoredDataSize() const { return completeFileSize > headerSize ? completeFileSize - headerSize : 0; }
};

enum StreamHeaderResult
{
    kStreamHeaderOK = 0,
    kStreamHeaderNeedMoreData = 1,
    kStreamHeaderInvalid = 2
};

// The two signatures, without their NUL.
extern const char kWebStreamSignatureLzma[]; // "KavioWeb"
extern const char kWebStreamSignatureRaw[];  // "KavioRaw"

// 0 complete and valid (parsed set), 1 more bytes needed, 2 not a web stream
// or inconsistent. Fields read before a 1 or 2 stay in the record.
//
// Besides the documented checks only what keeps the parser's reads inside the
// bytes present is checked: a level table longer than those bytes answers 1
// with nothing allocated. A header size of 0 with a complete header parses
// (0); the header size is not checked against the fields it holds.
int ParseStreamHeader(AssetBundleFileHeader& header, const uint8_t* begin, const uint8_t* end);

// Reading primitives of this layout, shared with the other readers. Both
// advance the cursor only on success.
bool ReadBigEndianU32(const uint8_t*& cursor, const uint8_t* end, uint32_t& value);
bool ReadNulTerminatedString(const uint8_t*& cursor, const uint8_t* end, std::string& value);
