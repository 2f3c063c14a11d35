// The string coder decoding arbitrary bits: a decode fails without moving
// or yields at most the limit's bytes, and a decoded text encodes and
// decodes to itself.

#include <cstddef>
#include <cstdint>
#include <string>

#include "PlatformLayers/NetworkTransport/StringCompressor.h"
#include "fuzz/FuzzSupport.h"

using namespace NetworkTransport;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    BitStream stream(data, size);
    for (int i = 0; i < 4; ++i)
    {
        const size_t at = stream.GetReadOffset();
        std::string text;
        if (!DecodeString(text, kDefaultStringLimit, stream))
        {
            FUZZ_CHECK(stream.GetReadOffset() == at && text.empty());
            stream.IgnoreBits(1);
            continue;
        }
        FUZZ_CHECK(text.size() <= kDefaultStringLimit);
        BitStream again;
        EncodeString(text, kDefaultStringLimit, again);
        std::string back;
        FUZZ_CHECK(DecodeString(back, kDefaultStringLimit, again) && back == text);
    }
    return 0;
}
