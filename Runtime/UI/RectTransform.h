#pragma once

// RectTransform (class 224, base Component): the rectangle of a canvas UI
// element, laid out against the rectangle of the nearest parent rect
// transform. Two anchors (fractions of the parent rect), a pivot (a fraction
// of the own rect), the pivot's position relative to the anchors and a size
// delta added to the anchored size give the rect; the pivot's place becomes
// the game object's Transform local position (x, y; z is kept).
//
// The rect is cached relative to the pivot: (left - pivotX, bottom - pivotY,
// width, height). Every setter, load and re-parenting keeps the cache, the
// local position and the child rect transforms current, and broadcasts
// "OnRectTransformDimensionsChange" over the hierarchy when anything moved;
// a setter given the value it already holds does nothing.
//
// Stored form: Component's, then m_AnchorMin, m_AnchorMax, m_Position,
// m_SizeDelta, m_Pivot ("Vector2f" each).
//
// Main thread only.

#include "Runtime/Core/GameObjects/Component.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"

class Transform;
struct RectTransformReparentState;

class RectTransform : public Kavio::Component
{
public:
    static constexpr ClassID kClassID = ClassID::RectTransform;
    static const char* GetClassStringStatic() { return "RectTransform"; }
    static const char* GetTypeString() { return "RectTransform"; }

    // What UpdateRect reports.
    enum
    {
        kLocalPositionChanged = 1,
        kRectChanged = 2
    };

    RectTransform(MemoryLabel label, ObjectCreationMode creationMode);
    ~RectTransform() override;

    int GetClassID() const override { return kClassID; }
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    // The size (and pivot) of a SpriteRenderer's sprite on the same game
    // object, when there is one.
    void ResetWithContext() override;
    // Removing the component broadcasts "OnRectTransformRemoved".
    void Deactivate(DeactivateMode mode) override;

    // The cached rect, computed first when it is still (0, 0, 0, 0).
    Rectf GetRect();
    const Vector2f& GetAnchorMin() const { return m_AnchorMin; }
    const Vector2f& GetAnchorMax() const { return m_AnchorMax; }
    const Vector2f& GetPosition() const { return m_Position; }
    const Vector2f& GetSizeDelta() const { return m_SizeDelta; }
    const Vector2f& GetPivot() const { return m_Pivot; }
    void SetAnchorMin(const Vector2f& value);
    void SetAnchorMax(const Vector2f& value);
    void SetPosition(const Vector2f& value);
    void SetSizeDelta(const Vector2f& value);
    void SetPivot(const Vector2f& value);

    // The rect the fields give under the parent rect, not cached.
    Rectf CalculateRect(Transform& transform);
    // Recomputes the rect and the local position of `transform` (the own
    // one, or a child's when a parent propagates); the kLocalPositionChanged
    // and kRectChanged bits of what changed.
    int UpdateRect(Transform& transform);
    // UpdateRect, then the child rect transforms whose parent rect changed
    // (depth first), then the dimensions message when anything changed.
    void UpdateRectAndNotify();

    // Around a re-parenting (Transform::SetParent through the rect
    // transforms' owner interface): the rect and world position before, and
    // after a change that keeps the world pose, the fields moved so that
    // both stay.
    void GetRectAndWorldPosition(RectTransformReparentState& saved);
    void RestoreRectAndWorldPosition(const RectTransformReparentState& saved);

private:
    Transform* GetOwnTransform() const;
    void SetField(Vector2f& field, const Vector2f& value);

    Rectf m_Rect;
    Vector2f m_AnchorMin;
    Vector2f m_AnchorMax;
    Vector2f m_Position;
    Vector2f m_SizeDelta;
    Vector2f m_Pivot;
};

// The class owner (its registration callbacks) and the rect transforms'
// owner interface of Transform::SetParent, installed with the class.
void RegisterRectTransformClass();
