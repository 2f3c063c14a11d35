#pragma once

// Ready-made game objects of six simple shapes (the managed API's
// CreatePrimitive): a named, active game object with a transform, a mesh
// filter holding a built-in mesh, a collider fitted to the shape and a mesh
// renderer using the default material.
//
// The built-in meshes, the default material and the mesh-filter, renderer
// and capsule-collider operations belong to their owners' interfaces
// (BuiltinResourcesInterface, MaterialInterface, RenderersInterface, the
// physics module's PhysicsInterface). With their null implementations the
// game object still gets its components, with no mesh and an empty material
// slot. Main thread only.

#include "Runtime/Core/GameObjects/GameObject.h"

enum PrimitiveType
{
    kPrimitiveSphere = 0,
    kPrimitiveCapsule = 1,
    kPrimitiveCylinder = 2,
    kPrimitiveCube = 3,
    kPrimitivePlane = 4,
    kPrimitiveQuad = 5
};

// Null for shapes outside 0-5, and nothing is created.
Kavio::GameObject* CreatePrimitive(int shape);
// The built-in mesh name of a shape ("" outside 0-5).
const char* GetPrimitiveMeshName(int shape);
