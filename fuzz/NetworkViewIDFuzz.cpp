// The compact view-id reader on arbitrary bits: a read takes 2, 16 or 32
// bits or fails without moving; an id read from a short or long form writes
// back to the same bits.

#include <cstddef>
#include <cstdint>

#include "Runtime/Network/NetworkViewID.h"
#include "fuzz/FuzzSupport.h"

using NetworkTransport::BitStream;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartFuzzProcess();
    BitStream stream(data, size);
    while (stream.GetNumberOfUnreadBits() > 0)
    {
        const size_t at = stream.GetReadOffset();
        NetworkViewID viewID;
        if (!ReadCompactViewID(stream, viewID))
        {
            FUZZ_CHECK(stream.GetReadOffset() == at && viewID.IsUnassigned());
            break;
        }
        const size_t taken = stream.GetReadOffset() - at;
        FUZZ_CHECK(taken == 2 || taken == 16 || taken == 32);
        if (taken == 2)
        {
            FUZZ_CHECK(viewID.IsUnassigned());
            continue;
        }
        BitStream again;
        FUZZ_CHECK(WriteCompactViewID(again, viewID));
        // The writer picks the short form where the reader met a long one.
        FUZZ_CHECK(again.GetNumberOfBitsUsed() <= taken);
        NetworkViewID back;
        FUZZ_CHECK(ReadCompactViewID(again, back) && back == viewID);
    }
    return 0;
}
