#pragma once

// Owner: the UI module, whose RectTransform (class 224) a game object may
// carry beside its Transform. Transform::SetParent calls the two hooks around
// a re-parent of such a game object: before anything moves, so the rect
// transform can record its rectangle and its world position; and after the
// new parent is set and the world pose restored (before the parenting
// notification), so it can shift its own position fields by what changed.
// Null: no UI module; a rect transform is then a plain component and the
// hooks do nothing. Main thread only.

namespace Kavio
{
class Component;
}

// What the pre-reparent hook records for the post-reparent hook.
struct RectTransformReparentState
{
    float worldPosition[3] = {0, 0, 0}; // of the game object's Transform
    float rectangle[4] = {0, 0, 0, 0};
};

class RectTransformInterface
{
public:
    virtual ~RectTransformInterface() = default;
    virtual void BeforeReparent(Kavio::Component& rectTransform, RectTransformReparentState& saved) {}
    virtual void AfterReparent(Kavio::Component& rectTransform, const RectTransformReparentState& saved) {}
};

RectTransformInterface& GetRectTransformInterface();
void SetRectTransformInterface(RectTransformInterface* owner);
