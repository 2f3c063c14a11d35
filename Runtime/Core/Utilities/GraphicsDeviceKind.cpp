/*
 * Keeps the installed graphics-device answer in one slot, which the setter fills and the getter
 * reads.
 */
#include "Runtime/Core/Utilities/GraphicsDeviceKind.h"

namespace
{
OwnerInterfaceSlot<GraphicsDeviceKindInterface> s_GraphicsDeviceKind;
}

GraphicsDeviceKindInterface& GetGraphicsDeviceKindInterface()
{
    return s_GraphicsDeviceKind.Get();
}

void SetGraphicsDeviceKindInterface(GraphicsDeviceKindInterface* owner)
{
    s_GraphicsDeviceKind.Set(owner);
}
