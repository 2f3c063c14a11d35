// Decodes arbitrary bytes as a web stream's decoder does, on the calling
// thread: the header is parsed from the first block, the in-memory sink the
// header asks for (raw or LZMA) is fed the rest in pieces of random size, the
// directory is read between pieces as the main thread's progress step does,
// and the stream's length check and Finish end it. No decoder thread is
// started: the thread hand-over has tests of its own; this target covers what
// the bytes can do.
//
// Input: byte 0 chooses the mode (low two bits) and seeds the piece sizes;
// mode 0 feeds the rest as a whole stream; modes 1 and 2 put a well-formed
// "KavioRaw" or "KavioWeb" header in front of the rest, so that the
// directory reader, the LZMA decoder and the length checks see fuzzed data
// regions; mode 3 also expects a CRC. Every listed file must lie within the
// decoded bytes.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Runtime/Serialize/Bundles/StreamBlockPool.h"
#include "Runtime/Serialize/Bundles/WebStream.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    return 0;
}

static const uint32_t kLargestDeclaredSize = 1u << 18;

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

    // The decoder parses the header from its first block.
    const size_t firstBlock = stream.size() < size_t(kStreamBlockSize) ? stream.size() : size_t(kStreamBlockSize);
    AssetBundleFileHeader header;
    if (ParseStreamHeader(header, stream.data(), stream.data() + firstBlock) != kStreamHeaderOK)
        return 0;
    FUZZ_CHECK(header.headerSize <= firstBlock);

    // An LZMA region declares its decoded size, and the decoder sizes its
    // dictionary by it (up to 128 MB); its properties byte sizes the
    // probability table (up to 6 MB, all written at every start). Such blocks
    // would be made and filled again for each input: declared sizes above
    // 256 KB (past the second 100 KB storage block) are lowered to 256 KB;
    // decoding more would only repeat the same code. Literal context bits
    // lc + lp above 4 become the usual lc 3, lp 0 (pb and invalid property
    // bytes are kept).
    const size_t region = header.headerSize;
    if (header.compressed && stream.size() >= region + kLzmaHeaderSize)
    {
        uint8_t& properties = stream[region];
        if (properties < 9 * 5 * 5)
        {
            const int lc = properties % 9, lp = (properties / 9) % 5, pb = properties / 45;
            if (lc + lp > 4)
                properties = uint8_t(3 + 9 * (0 + 5 * pb));
        }
        uint8_t* declared = &stream[region + 5];
        const uint64_t total = uint64_t(declared[0]) | uint64_t(declared[1]) << 8 | uint64_t(declared[2]) << 16 |
                               uint64_t(declared[3]) << 24;
        if (total > kLargestDeclaredSize)
        {
            declared[0] = declared[1] = declared[3] = 0;
            declared[2] = uint8_t(kLargestDeclaredSize >> 16);
        }
    }

    WebStreamSink* sink = CreateWebStreamMemorySink(header, mode == 3 ? 0x12345678u : 0u);
    uint32_t seed = control * 2654435761u + uint32_t(size);
    size_t at = header.headerSize;
    bool failed = false;
    while (at < stream.size() && !failed)
    {
        seed = seed * 1103515245u + 12345u;
        // Mostly small pieces, sometimes everything that is left.
        size_t piece = (seed >> 8) % 8 == 0 ? stream.size() - at : 1 + (seed >> 12) % 1024;
        if (piece > stream.size() - at)
            piece = stream.size() - at;
        sink->Feed(stream.data() + at, int(piece));
        at += piece;
        failed = sink->HasError();
        if (!failed && (seed >> 20) % 4 == 0)
            sink->ReadDirectory(true);
    }
    // What the decoder does once every byte arrived.
    if (!failed && (sink->GetProcessedSize() != sink->GetTotalSize() || sink->GetDroppedSize() != 0))
        failed = true;
    sink->Finish();
    if (!failed)
        sink->ReadDirectory(true);
    FUZZ_CHECK(sink->GetProcessedSize() <= sink->GetTotalSize());
    {
        Mutex::AutoLock lock(sink->GetLock());
        for (const WebStreamFileEntry& entry : sink->GetFileList())
        {
            FUZZ_CHECK(entry.begin <= entry.end && entry.end <= sink->GetProcessedSize());
            std::vector<uint8_t> bytes = ReadWebStreamFileData(entry);
            FUZZ_CHECK(bytes.size() == (entry.blockTable ? entry.end - entry.begin : 0));
        }
    }
    KAVIO_DELETE(sink, kMemFile);
    return 0;
}
