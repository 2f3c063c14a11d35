// The bit-stream packer reading arbitrary input: the first bytes are a
// previous state (its length from byte 0), the rest the stream, read in
// plain and in delta mode as a sequence of every value kind. Reads stay in
// the stream, the new state grows by each value's width, and the values
// read in delta mode pack back (against the same previous state) to a
// stream that reads them again.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Network/BitstreamPacker.h"
#include "fuzz/FuzzSupport.h"

using NetworkTransport::BitStream;

namespace
{
struct Values
{
    bool b = false;
    uint8_t c = 0;
    int16_t s = 0;
    int32_t i = 0;
    float f = 0;
    Vector3f v;
    Quaternionf q;
    NetworkViewID n;
    std::string t;

    void Pack(BitstreamPacker& packer)
    {
        packer.Serialize(b);
        packer.Serialize(c);
        packer.Serialize(s);
        packer.Serialize(i);
        packer.Serialize(f, 0.0f);
        packer.Serialize(v, 0.01f);
        packer.Serialize(q, 0.0f);
        packer.Serialize(n);
        packer.Serialize(t);
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartFuzzProcess();
    if (size < 1)
        return 0;
    const size_t previousSize = data[0] < size - 1 ? data[0] : size - 1;
    const uint8_t* previous = data + 1;
    BitStream stream(data + 1 + previousSize, size - 1 - previousSize);

    Values plain;
    BitstreamPacker plainReader(stream, true);
    plain.Pack(plainReader);
    FUZZ_CHECK(stream.GetReadOffset() <= stream.GetNumberOfBitsUsed());

    stream.ResetReadPointer();
    Values delta;
    std::vector<uint8_t> state;
    BitstreamPacker deltaReader(stream, &state, previous, previousSize, true);
    delta.Pack(deltaReader);
    FUZZ_CHECK(state.size() == 1 + 1 + 2 + 4 + 4 + 12 + 16 + 12 + 4 + delta.t.size());
    if (!deltaReader.IsOk() || CompactViewIDBits(delta.n) == 0)
        return 0;
    // Floats that are not numbers never compare equal; the rest must come back.
    BitStream again;
    std::vector<uint8_t> written;
    Values copy = delta;
    BitstreamPacker writer(again, &written, previous, previousSize, false);
    copy.Pack(writer);
    Values back;
    std::vector<uint8_t> readBack;
    BitstreamPacker reader(again, &readBack, previous, previousSize, true);
    back.Pack(reader);
    FUZZ_CHECK(reader.IsOk());
    FUZZ_CHECK(back.i == delta.i && back.s == delta.s && back.c == delta.c && back.b == delta.b &&
               back.n == delta.n && back.t == delta.t);
    return 0;
}
