#pragma once

// Shared by the cache tests: a private cache root, data regions typed from
// their parts, and reading an entry back.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "PlatformLayers/Linux/FileSystem.h"
#include "PlatformLayers/Linux/SystemInfo.h"

namespace cachetest
{
typedef std::pair<std::string, std::string> NamedData;

inline std::string MakeTempRoot()
{
    std::string pattern = GetTemporaryFolder() + "/cachetest.XXXXXX";
    char* made = mkdtemp(&pattern[0]);
    return made ? std::string(made) : std::string();
}

inline void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

// A data region: the directory lists the files in listing order (indices
// into files), their bytes follow in files order.
inline std::vector<uint8_t> MakeRegion(const std::vector<NamedData>& files, std::vector<int> listing = {})
{
    if (listing.empty())
        for (size_t i = 0; i < files.size(); ++i)
            listing.push_back(int(i));
    uint32_t directory = 4;
    for (int i : listing)
        directory += uint32_t(files[i].first.size()) + 1 + 8;
    std::vector<uint32_t> offsets;
    uint32_t at = directory;
    for (const NamedData& f : files)
    {
        offsets.push_back(at);
        at += uint32_t(f.second.size());
    }
    std::vector<uint8_t> out;
    PutU32(out, uint32_t(listing.size()));
    for (int i : listing)
    {
        out.insert(out.end(), files[i].first.begin(), files[i].first.end());
        out.push_back(0);
        PutU32(out, offsets[i]);
        PutU32(out, uint32_t(files[i].second.size()));
    }
    for (const NamedData& f : files)
        out.insert(out.end(), f.second.begin(), f.second.end());
    return out;
}

inline std::string ReadText(const std::string& path)
{
    std::string text;
    if (!FileExists(path) || !ReadStringFromFile(text, path))
        return "<missing>";
    return text;
}
} // namespace cachetest
