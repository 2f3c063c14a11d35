#pragma once

// Writes web streams of both kinds ("KavioRaw" stored, "KavioWeb" LZMA) for
// tests, tools and the demo game's data. Not part of the player.
//
// Layout written: header (stream version 1, 2 or 3), then the data region:
// the directory (file count, then per file its name, offset and size), then
// the files' bytes in order. Levels end after a given number of files; a
// level's uncompressed end is the end of its last file. For LZMA streams the
// compressed end of a level before the last is an estimate in proportion to
// the uncompressed end (it only drives progress figures); the last level ends
// at the end of the stored data.

#include <cstdint>
#include <string>
#include <vector>

struct WebStreamWriterFile
{
    std::string name;
    std::vector<uint8_t> data;
};

struct WebStreamWriterOptions
{
    bool compressed = false;
    uint32_t streamVersion = 3;
    std::string playerVersion = "kavio/1.0";
    std::string engineVersion = "4.5.1";
    // Files per level; empty means one level holding every file.
    std::vector<uint32_t> filesPerLevel;
    // -1: every level is required.
    int requiredLevelCount = -1;
    // Uninterpreted bytes between the header fields and the data region.
    uint32_t headerPadding = 0;
    int lzmaLevel = 5;                  // 0-9
    uint32_t lzmaDictionarySize = 1u << 23; // 8 MB, the size decoders share
};

// The stream, or an empty vector when the encoder fails.
std::vector<uint8_t> WriteWebStream(const std::vector<WebStreamWriterFile>& files, const WebStreamWriterOptions& options);

// The data region alone (directory and files), and its directory size.
std::vector<uint8_t> BuildWebStreamDataRegion(const std::vector<WebStreamWriterFile>& files, uint32_t* directorySize = nullptr);

// LZMA stand-alone encoding: 5 property bytes, 8-byte little-endian size,
// coded bytes. Empty on failure.
std::vector<uint8_t> EncodeLzmaAlone(const uint8_t* data, size_t size, int level, uint32_t dictionarySize);
