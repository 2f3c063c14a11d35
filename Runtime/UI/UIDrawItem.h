#pragma once

// The records the canvas UI passes between its parts: a renderer's vertices
// (four make one quad) and the draw items a canvas keeps for its renderers
// and nested canvases, which batching (UIBatchSet.h) reads.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"

struct UIVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv;
};
static_assert(sizeof(UIVertex) == 24, "UIVertex is 24 bytes: position, colour, uv");

enum UIDrawItemMode
{
    kUIDrawItemNormal = 0,
    kUIDrawItemMaskBegin = 1,
    kUIDrawItemMaskEnd = 2
};

struct UIDrawItem
{
    int material = 0; // instance id
    int texture = 0;  // instance id
    // Canvas world-to-local times the renderer's world matrix.
    Matrix4x4f matrix = Matrix4x4f::identity;
    // Of the vertex positions, in the renderer's space; (+inf, -inf) for
    // no vertices.
    Vector3f boundsMin;
    Vector3f boundsMax;
    // The bounds moved by the matrix: x, y, width and height in canvas space.
    Rectf rect;
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    // The renderer's own array; the item does not own it.
    const UIVertex* vertices = nullptr;
    int vertexCount = 0;
    int mode = kUIDrawItemNormal;
    uint8_t isCanvas = 0; // stands for a nested canvas
};
// 132 bytes with 4-byte pointers; the vertex pointer widens and aligns the
// record to 144 here.
static_assert(sizeof(UIDrawItem) == 144 && offsetof(UIDrawItem, rect) == 96 && offsetof(UIDrawItem, vertices) == 120,
              "UIDrawItem layout");
