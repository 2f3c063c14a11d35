// Arbitrary instantiate argument streams: group, GUID, component index,
// placement, view-id count and ids. An unknown prefab, a broken stream or a
// count beyond the bits left is logged; a clone that is made is destroyed
// again so that the world does not grow.

#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "fuzz/NetworkViewsFuzzWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartFuzzProcess();
    static NetworkViewsFuzzWorld s_World;
    NetworkTransport::BitStream stream(data, size);
    if (Object* clone = s_World.manager->InstantiateFromStream(stream, NetworkViewsFuzzWorld::Stranger(), 0))
    {
        Kavio::GameObject* object = clone->IsDerivedFrom(int(ClassID::GameObject))
                                        ? static_cast<Kavio::GameObject*>(clone)
                                        : static_cast<Kavio::Component*>(clone)->GetGameObjectPtr();
        DestroyObjectChecked(object);
    }
    return 0;
}
