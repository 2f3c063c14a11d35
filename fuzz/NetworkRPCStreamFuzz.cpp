// Arbitrary argument streams of a call as the transport hands them to the
// manager: view id, mode, relay bit and target, arguments, from a sender
// that is no player. Whatever arrives is logged, relayed or dropped; nothing
// is read past the stream and the buffer stays within its caps.

#include "fuzz/NetworkViewsFuzzWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartFuzzProcess();
    static NetworkViewsFuzzWorld s_World;
    NetworkTransport::BitStream stream(data, size);
    s_World.manager->ReceiveRPC("Count", stream, NetworkViewsFuzzWorld::Stranger(), 0);
    if (s_World.manager->GetRPCBuffer().size() > 64)
        s_World.manager->RemoveRPCs(-1, NetworkViewID(), 0xffffffffu);
    return 0;
}
