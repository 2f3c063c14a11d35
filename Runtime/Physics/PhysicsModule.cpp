#include "Runtime/Physics/PhysicsModule.h"

#include "Runtime/Physics/ConstantForce.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"

void RegisterPhysicsModule()
{
    RegisterRigidbodyClass();
    RegisterPhysicsManagerClass();
    RegisterConstantForceClass();
    RegisterPhysicMaterialClass();
}
