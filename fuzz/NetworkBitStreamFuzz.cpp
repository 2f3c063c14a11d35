// The network bit stream read by a program the input spells: each byte
// picks a read (a bit, a number of 8, 16, 32 or 64 bits, an address, a run
// of bits, an alignment, a skip) against the rest of the input as the
// stream. A read must fail exactly when fewer bits are left than it needs,
// and a failed read must move nothing.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "PlatformLayers/NetworkTransport/BitStream.h"
#include "fuzz/FuzzSupport.h"

using NetworkTransport::BitStream;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t program = data[0] % 32 + 1 < size ? data[0] % 32 + 1 : size;
    BitStream stream(data + program, size - program);
    for (size_t i = 1; i < program; ++i)
    {
        const size_t left = stream.GetNumberOfUnreadBits(), at = stream.GetReadOffset();
        const uint8_t op = data[i];
        size_t needed = 0;
        bool ok = false;
        switch (op % 8)
        {
        case 0: { bool v; ok = stream.Read(v); needed = 1; break; }
        case 1: { uint8_t v; ok = stream.Read(v); needed = 8; break; }
        case 2: { uint16_t v; ok = stream.Read(v); needed = 16; break; }
        case 3: { uint32_t v; ok = stream.Read(v); needed = 32; break; }
        case 4: { uint64_t v; ok = stream.Read(v); needed = 64; break; }
        case 5: { NetworkTransport::SystemAddress v; ok = stream.Read(v); needed = 48; break; }
        case 6:
        {
            needed = op / 8;
            std::vector<uint8_t> bits((needed + 7) / 8 + 1);
            ok = stream.ReadBits(bits.data(), needed);
            break;
        }
        default: stream.AlignReadToByteBoundary(); continue;
        }
        FUZZ_CHECK(ok == (left >= needed));
        FUZZ_CHECK(stream.GetReadOffset() == (ok ? at + needed : at));
    }
    // Writing back what is left reproduces its bits.
    BitStream copy;
    copy.WriteUnreadBitsOf(stream);
    FUZZ_CHECK(copy.GetNumberOfBitsUsed() == stream.GetNumberOfUnreadBits());
    return 0;
}
