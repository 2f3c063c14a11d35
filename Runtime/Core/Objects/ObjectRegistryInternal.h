#pragma once

// Shared between the class-registry and object-life translation units of this
// folder; not for other layers.

namespace ObjectRegistryInternal
{
void CreateClassRegistry();
void DestroyClassRegistry();
} // namespace ObjectRegistryInternal
