#pragma once

// Owner: the 3D physics module. Its slot is the module registry's
// (GetPhysicsInterface / SetPhysicsInterface in ModuleRegistry.h), which
// answers null while no physics module is installed: the module interfaces
// keep that accessor, so their callers test the slot. The bodies here are the
// absent behaviour (no colliders to shape). Main thread only.

namespace Kavio
{
class Component;
}

class PhysicsInterface
{
public:
    virtual ~PhysicsInterface() = default;
    // A CapsuleCollider's height.
    virtual void SetCapsuleHeight(Kavio::Component& /*capsuleCollider*/, float /*height*/) {}
};
