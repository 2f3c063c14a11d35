#pragma once

// Tree (class 193, base Component): the component of a tree game object
// beside its MeshRenderer. Whenever the renderer is about to be drawn for a
// camera ("OnWillRenderObject"), it hands the wind of the scene's wind
// zones on the renderer's bounds to the tree's shaders as the renderer's
// property "_Wind", in the tree's local space. It keeps nothing between
// frames and stores only the Component part. Main thread.

#include "Runtime/Core/GameObjects/Component.h"

class Tree : public Kavio::Component
{
public:
    static constexpr ClassID kClassID = ClassID::Tree;
    static const char* GetClassStringStatic() { return "Tree"; }
    static const char* GetTypeString() { return "Tree"; }
    // The game object's bit for "OnWillRenderObject", so culling delivers it.
    enum : uint32_t { kWillRenderMessageMask = 16 };

    Tree(MemoryLabel label, ObjectCreationMode creationMode) : Kavio::Component(label, creationMode) {}
    int GetClassID() const override { return kClassID; }
    uint32_t GetMessageMask() override { return kWillRenderMessageMask; }

    // The wind handed to the renderer (also the message's handler).
    void OnWillRenderObject();
};

// The class record of 193 and its "OnWillRenderObject" handler (the
// terrain module registers them with TerrainData's).
void RegisterTreeClass();
