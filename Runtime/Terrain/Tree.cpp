/*
 * Feeds wind to the shaders of a tree that stands in the scene as its own game object. The
 * will-render message reaches HandleWillRenderObject, which forwards it to the component, and the
 * component writes one vector into the property block of the MeshRenderer beside it.
 * RegisterTreeClass hands the two registration callbacks to the class registry.
 */
#include "Runtime/Terrain/Tree.h"

#include "Runtime/Camera/WindZone.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/MessageIdentifier.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"

namespace
{
void HandleWillRenderObject(Object* receiver, int, MessageData&)
{
    static_cast<Tree*>(receiver)->OnWillRenderObject();
}

void RegisterClass_Tree()
{
    Object::RegisterClass(int(ClassID::Tree), int(ClassID::Component), "Tree", int(sizeof(Tree)),
                          ProduceObjectOfClass<Tree>, false);
}

void InitializeTreeClass()
{
    RegisterMessageHandler(int(ClassID::Tree), kWillRenderObject, HandleWillRenderObject,
                           kWillRenderObject.parameterKind);
}
} // namespace

void Tree::OnWillRenderObject()
{
    Kavio::GameObject* go = GetGameObjectPtr();
    MeshRenderer* renderer = go ? static_cast<MeshRenderer*>(go->QueryComponentByClassID(int(ClassID::MeshRenderer)))
                                : nullptr;
    // Without a MeshRenderer there are no bounds to measure the wind on and no block to fill, so
    // the message is ignored.
    if (!renderer)
        return;
    const Vector4f force = ComputeTotalWind(GetWindZoneList(), renderer->GetWorldAABB());
    const Transform* transform = go->QueryTransform();
    // Just the direction part is turned into local space; force.w goes through unchanged. Without
    // a Transform the world direction is used.
    Vector3f local(force.x, force.y, force.z);
    if (transform)
        local = Inverse(transform->GetRotation()) * local;
    MaterialPropertyBlock& block = renderer->GetPropertyBlockRW();
    block.Clear();
    block.AddVector(ShaderPropertyName("_Wind"), Vector4f(local.x, local.y, local.z, force.w));
    renderer->ComputeCustomPropertiesHash();
}

void RegisterTreeClass()
{
    RegisterClassImplementation(int(ClassID::Tree), ClassCallbacks {RegisterClass_Tree, InitializeTreeClass, nullptr,
                                                                   nullptr});
}
