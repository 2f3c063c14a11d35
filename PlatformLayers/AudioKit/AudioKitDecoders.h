#pragma once

// The kit's byte sources and decoders (internal to the kit; the decoder
// fuzz targets and the benchmarks call them directly).
//
// A KitFile is where a sound's bytes come from: a memory block, a part of a
// disk file, or the caller's file callbacks. A Decoder turns one into
// frames, either in the sound's own PCM format (what a sample keeps) or as
// floats (what a stream's ring holds). Every count from a file is checked
// against what was read: a truncated file or a chunk claiming more than the
// file holds ends the data early, never reads past a buffer.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "PlatformLayers/AudioKit/AudioKit.h"

namespace AudioKit
{
class KitFile
{
public:
    virtual ~KitFile() = default;
    // Reads up to size bytes; *got receives the count. kErrFileEOF when
    // fewer than size came, kErrNotReady when nothing is there yet.
    virtual Result Read(void* buffer, size_t size, size_t* got) = 0;
    virtual Result Seek(uint64_t position) = 0;
    virtual uint64_t Tell() const = 0;
    // The byte count; 0 when unknown.
    virtual uint64_t Size() const = 0;
    bool NotReady() const { return m_NotReady; }

protected:
    bool m_NotReady = false;
};

// A view of memory the caller keeps alive.
std::unique_ptr<KitFile> MakeMemoryFile(const void* data, size_t size);
// A disk file (UTF-8 path), from offset for length bytes (0: to the end).
Result OpenDiskFile(const char* path, uint64_t offset, uint64_t length, std::unique_ptr<KitFile>* file);
// The caller's callbacks; opens at once.
Result OpenUserFile(const char* name, const CreateSoundExInfo& info, std::unique_ptr<KitFile>* file);

struct DecodedFormat
{
    int type = kTypeUnknown;
    int format = kFormatNone; // the native (sample) format
    int channels = 0;
    int frequency = 0;
    uint64_t lengthFrames = 0; // 0 when unknown
};

class Decoder
{
public:
    virtual ~Decoder() = default;
    const DecodedFormat& Format() const { return m_Format; }
    // Up to `frames` frames; *got 0 at the end. An error ends the data.
    virtual Result ReadNative(void* out, uint32_t frames, uint32_t* got) = 0;
    virtual Result ReadFloat(float* out, uint32_t frames, uint32_t* got) = 0;
    virtual Result Seek(uint64_t frame) = 0;
    // True when the last read found no data yet (bytes still arriving):
    // the data has not ended, it is to be read again later.
    virtual bool SourceNotReady() const { return m_Source && m_Source->NotReady(); }

protected:
    DecodedFormat m_Format;
    KitFile* m_Source = nullptr;
};

// The decoder for the file's data: the suggested type first, else by its
// signature (RIFF/WAVE, OggS, tracker headers, MPEG frames). Raw PCM (mode
// kModeOpenRaw or type kTypeRaw) takes channels, frequency and format from
// the creation record. The decoder owns the file. kErrFormat when no
// decoder takes the data.
Result OpenDecoder(std::unique_ptr<KitFile> file, int suggestedType, unsigned mode, const CreateSoundExInfo* info,
                   int trackerRate, std::unique_ptr<Decoder>* decoder);

// Converts frames x channels samples of a PCM format to floats (-1..1).
void ConvertToFloat(int format, const void* in, float* out, size_t samples);
// Bytes of one sample of a PCM format.
int FormatBytes(int format);
} // namespace AudioKit
