/*
 * Finds a world box for a game object by trying its components in turn and stopping at the first
 * that can supply one. A renderer gives its box in world space already, while mesh and sprite
 * bounds are local and go through ToWorld.
 */
#include "Runtime/Particles/GameObjectWorldBounds.h"

#include "Runtime/Camera/Intersection.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/Meshes/Sprites/Sprite.h"
#include "Runtime/Meshes/Sprites/SpriteRenderer.h"

namespace
{
AABB ToWorld(Kavio::GameObject& gameObject, const AABB& local)
{
    // Without a transform the local box is returned unchanged.
    Transform* transform = gameObject.QueryTransform();
    return transform ? TransformAABB(local, transform->GetLocalToWorldMatrix()) : local;
}
} // namespace

bool GetGameObjectWorldAABB(Kavio::GameObject& gameObject, AABB& out)
{
    Renderer* renderer = gameObject.QueryComponent<Renderer>();
    // A renderer that fails one of these tests does not end the search; the mesh or sprite bounds
    // are still tried.
    if (renderer && gameObject.IsActive() && renderer->GetEnabled() && renderer->GetRenderable())
    {
        out = renderer->GetWorldAABB();
        return true;
    }
    if (MeshFilter* filter = gameObject.QueryComponent<MeshFilter>())
        if (Mesh* mesh = filter->GetMeshPPtr())
        {
            out = ToWorld(gameObject, mesh->GetBounds());
            return true;
        }
    if (SpriteRenderer* sprites = gameObject.QueryComponent<SpriteRenderer>();
        sprites && sprites->GetClassID() == int(ClassID::SpriteRenderer))
        if (Sprite* sprite = sprites->GetSprite())
        {
            out = ToWorld(gameObject, sprite->GetBounds());
            return true;
        }
    out = AABB(Vector3f::zero, Vector3f::zero);
    return false;
}

AABB CalculateGameObjectWorldAABB(Kavio::GameObject& gameObject)
{
    // The call overwrites the box in every case, so its result can be ignored here.
    AABB box(Vector3f::zero, Vector3f::zero);
    GetGameObjectWorldAABB(gameObject, box);
    return box;
}
