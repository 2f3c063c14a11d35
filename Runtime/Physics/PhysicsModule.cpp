/*
 * Hands every 3D physics class to the class table through one registration function per class, so
 * the order of the calls below is the order in which the table gets them.
 */
#include "Runtime/Physics/PhysicsModule.h"

#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/ClothRenderer.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/ConstantForce.h"
#include "Runtime/Physics/Joint.h"
#include "Runtime/Physics/Joints.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SkinnedCloth.h"
#include "Runtime/Physics/TerrainCollider.h"
#include "Runtime/Physics/WheelCollider.h"

// In the module's class order: by id, each base before its classes.
void RegisterPhysicsModule()
{
    RegisterRigidbodyClass();
    RegisterPhysicsManagerClass();
    // Stays ahead of the mesh, box, sphere and capsule colliders, whose base it is; a new collider
    // class belongs below this line too.
    RegisterColliderClass();
    // Likewise ahead of the hinge, fixed, character, spring and configurable joints.
    RegisterJointClass();
    RegisterHingeJointClass();
    RegisterMeshColliderClass();
    RegisterBoxColliderClass();
    RegisterConstantForceClass();
    RegisterPhysicMaterialClass();
    RegisterSphereColliderClass();
    RegisterCapsuleColliderClass();
    RegisterFixedJointClass();
    RegisterRaycastColliderClass();
    RegisterCharacterControllerClass();
    RegisterCharacterJointClass();
    RegisterSpringJointClass();
    RegisterWheelColliderClass();
    RegisterConfigurableJointClass();
    RegisterTerrainColliderClass();
    RegisterClothClasses();
    RegisterSkinnedClothClass();
    RegisterClothRendererClass();
}
