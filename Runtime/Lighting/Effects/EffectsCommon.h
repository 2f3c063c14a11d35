#pragma once

// What the flare and halo draws share (private to the scene effects): the
// vertex of their dynamic-buffer chunks and the layer bit of a source.

#include <cstdint>

#include "Runtime/Core/GameObjects/Component.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Math/Vector3.h"

// Channels position, colour and the first texture coordinate (mask 13).
constexpr uint32_t kEffectVertexChannels = 13;

struct EffectVertex
{
    Vector3f position;
    uint8_t color[4]; // r, g, b, a, or b, g, r, a where the device swizzles
    float u, v;
};
static_assert(sizeof(EffectVertex) == 24, "position, colour bytes, texture coordinate");

// 1 << the game object's layer (layer 0 without a game object).
inline int GameObjectLayerBit(const Kavio::Component& component)
{
    const GameObject* go = component.GetGameObjectPtr();
    return go ? int(go->GetLayerMask()) : 1;
}
