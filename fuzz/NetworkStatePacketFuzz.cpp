// Arbitrary state values for the two transform views: the first byte picks
// the view and the message (128 initial, 127 update), the rest is what
// follows the view id in a state packet. A packet shorter than its values
// moves nothing; nothing is read past it.

#include "fuzz/NetworkViewsFuzzWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartFuzzProcess();
    static NetworkViewsFuzzWorld s_World;
    if (size < 1)
        return 0;
    NetworkView* view = s_World.views[data[0] & 1];
    const int messageID = (data[0] & 2) ? kNetworkInitialState : kNetworkStateUpdate;
    NetworkTransport::BitStream stream(data + 1, size - 1);
    NetworkMessageInfo info;
    view->UnpackState(stream, info, messageID);
    return 0;
}
