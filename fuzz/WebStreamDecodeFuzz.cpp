// Decodes arbitrary bytes through a WebStream, fed in pieces of random size.
//
// Input: byte 0 chooses the mode (low two bits) and seeds the piece sizes;
// mode 0 feeds the rest as a whole stream; modes 1 and 2 put a well-formed
// "KavioRaw" or "KavioWeb" header in front of the rest, so that the
// directory reader, the LZMA decoder and the length checks see fuzzed data
// regions. The stream must end done (error or ready) without a crash; every
// listed file lies within the decoded bytes.

#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/MainThread.h"
#include "Runtime/Serialize/Bundles/WebStream.h"

#define FUZZ_CHECK(condition) \
    do                        \
    {                         \
        if (!(condition))     \
            abort();          \
    } while (0)

static bool Silence(int, const char*, va_list)
{
    return false;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RecordMainThreadID();
    InitializeMemory();
    AddLogListener(Silence);
    return 0;
}

static void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t control = data[0];
    const int mode = control & 3;
    std::vector<uint8_t> stream;
    if (mode == 1 || mode == 2)
    {
        // Version 2, one level covering the whole data region.
        const uint32_t region = uint32_t(size - 1);
        const char* signature = mode == 1 ? "KavioRaw" : "KavioWeb";
        stream.insert(stream.end(), signature, signature + 9);
        PutU32(stream, 2);
        stream.push_back(0);
        stream.push_back(0);
        const uint32_t headerSize = uint32_t(stream.size()) + 16 + 8 + 4;
        PutU32(stream, headerSize + region);
        PutU32(stream, headerSize);
        PutU32(stream, 1);
        PutU32(stream, 1);
        PutU32(stream, region);
        PutU32(stream, region);
        PutU32(stream, headerSize + region);
    }
    stream.insert(stream.end(), data + 1, data + size);

    WebStream* webStream = new WebStream(nullptr, 0, mode == 3 ? 0x12345678u : 0u);
    webStream->Retain();
    uint32_t seed = control * 2654435761u + uint32_t(size);
    size_t at = 0;
    do
    {
        seed = seed * 1103515245u + 12345u;
        // Mostly small pieces, sometimes a whole block or more.
        size_t piece = (seed >> 8) % 8 == 0 ? (seed >> 12) % 300000 : (seed >> 12) % 4096;
        if (piece > stream.size() - at)
            piece = stream.size() - at;
        webStream->Feed(stream.data() + at, int(piece), at + piece == stream.size());
        at += piece;
        if ((seed >> 20) % 4 == 0)
            webStream->UpdateProgress();
    } while (at < stream.size());
    webStream->WaitAndUpdate();
    // The decoder thread has ended: with an error or with decoding finished.
    FUZZ_CHECK(webStream->HasError() || webStream->IsDecodingDone());
    if (WebStreamSink* sink = webStream->GetSink())
    {
        Mutex::AutoLock lock(sink->GetLock());
        for (const WebStreamFileEntry& entry : sink->GetFileList())
        {
            FUZZ_CHECK(entry.begin <= entry.end && entry.end <= sink->GetProcessedSize());
            std::vector<uint8_t> bytes = ReadWebStreamFileData(entry);
            FUZZ_CHECK(bytes.size() == (entry.blockTable ? entry.end - entry.begin : 0));
        }
    }
    webStream->GetProgress();
    webStream->Release();
    return 0;
}
