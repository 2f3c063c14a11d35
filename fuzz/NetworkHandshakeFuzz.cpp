// The transport's control messages (the connect handshake and the clock
// pings) read from arbitrary bytes: the first byte is the message type, as
// on the control channel. A message that reads writes back to the bytes it
// took, and reads again to the same fields.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "PlatformLayers/NetworkTransport/Handshake.h"
#include "fuzz/FuzzSupport.h"

using namespace NetworkTransport;
using namespace NetworkTransport::Handshake;

namespace
{
template <class Message>
void RoundTrip(BitStream& in)
{
    Message message;
    const size_t start = in.GetReadOffset();
    if (!message.Read(in))
        return;
    const size_t taken = in.GetReadOffset() - start;
    BitStream out;
    message.Write(out);
    FUZZ_CHECK(out.GetNumberOfBitsUsed() == taken + 8);
    Message again;
    uint8_t type = 0;
    FUZZ_CHECK(out.Read(type) && again.Read(out) && out.GetNumberOfUnreadBits() < 8);
    BitStream twice;
    again.Write(twice);
    FUZZ_CHECK(twice.GetNumberOfBytesUsed() == out.GetNumberOfBytesUsed() &&
               std::memcmp(twice.GetData(), out.GetData(), out.GetNumberOfBytesUsed()) == 0);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    BitStream in(data, size);
    uint8_t type = 0;
    if (!in.Read(type))
        return 0;
    switch (type)
    {
    case kHello: RoundTrip<Hello>(in); break;
    case kChallenge: RoundTrip<Challenge>(in); break;
    case kResponse: RoundTrip<Response>(in); break;
    case kAccept: RoundTrip<Accept>(in); break;
    case kPing: RoundTrip<Handshake::Ping>(in); break;
    case kPong: RoundTrip<Pong>(in); break;
    default: break;
    }
    return 0;
}
