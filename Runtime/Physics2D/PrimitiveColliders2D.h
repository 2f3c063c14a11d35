#pragma once

// The three colliders that build one library shape each (base Collider2D):
// BoxCollider2D (class 61) a convex quadrilateral, CircleCollider2D (58) a
// circle, EdgeCollider2D (68) an open two-sided polyline. Each maps its
// geometry through the collider-to-body matrix (Collider2D::FindAttachedBody)
// and hands one shape to Collider2D::CreateFixtures; none builds anything
// while its game object is inactive, and a geometry that gives no valid shape
// (a box under zero scale, an edge with fewer than two distinct mapped
// points) makes no fixture, silently. Setters rebuild the fixtures with exit
// reporting. Main thread only.

#include <vector>

#include "Runtime/Physics2D/Collider2D.h"

class BoxCollider2D : public Collider2D
{
public:
    static constexpr ClassID kClassID = ClassID::BoxCollider2D;
    static const char* GetClassStringStatic() { return "BoxCollider2D"; }
    static const char* GetTypeString() { return "BoxCollider2D"; }

    BoxCollider2D(MemoryLabel label, ObjectCreationMode creationMode);

    // A non-finite component resets the size to (1, 1) (the centre to
    // (0, 0)); otherwise each size component is at least 0.0001.
    void CheckConsistency() override;
    void Reset() override;
    // Fits the game object's local bounds.
    void ResetWithContext() override;
    int GetClassID() const override { return kClassID; }
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void Create(const Rigidbody2D* excluded) override;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    const Vector2f& GetSize() const { return m_Size; }
    void SetSize(const Vector2f& size);
    const Vector2f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector2f& center);

private:
    Vector2f m_Size;
    Vector2f m_Center;
};

class CircleCollider2D : public Collider2D
{
public:
    static constexpr ClassID kClassID = ClassID::CircleCollider2D;
    static const char* GetClassStringStatic() { return "CircleCollider2D"; }
    static const char* GetTypeString() { return "CircleCollider2D"; }

    CircleCollider2D(MemoryLabel label, ObjectCreationMode creationMode);

    void CheckConsistency() override;
    void Reset() override;
    void ResetWithContext() override;
    int GetClassID() const override { return kClassID; }
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    // The radius scales by the larger lossy scale component: a circle stays
    // a circle under any scale.
    void Create(const Rigidbody2D* excluded) override;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    float GetRadius() const { return m_Radius; }
    // Clamped to [0.0001, 1000000].
    void SetRadius(float radius);
    const Vector2f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector2f& center);

private:
    float m_Radius;
    Vector2f m_Center;
};

class EdgeCollider2D : public Collider2D
{
public:
    static constexpr ClassID kClassID = ClassID::EdgeCollider2D;
    static const char* GetClassStringStatic() { return "EdgeCollider2D"; }
    static const char* GetTypeString() { return "EdgeCollider2D"; }

    EdgeCollider2D(MemoryLabel label, ObjectCreationMode creationMode);

    void Reset() override;
    void ResetWithContext() override;
    int GetClassID() const override { return kClassID; }
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    // A mapped point within sqrt(0.000050249997) of the last kept one is
    // dropped; fewer than two kept points make no fixture.
    void Create(const Rigidbody2D* excluded) override;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    const std::vector<Vector2f>& GetPoints() const { return m_Points; }
    // False (nothing changes) for fewer than 2 points.
    bool SetPoints(const Vector2f* points, int count);

private:
    std::vector<Vector2f> m_Points;
};

// The points kept of an edge collider's mapped points (tests).
std::vector<Vector2f> TransformEdgePoints(const std::vector<Vector2f>& points, const Matrix4x4f& matrix);

void RegisterClass_BoxCollider2D();
void RegisterClass_CircleCollider2D();
void RegisterClass_EdgeCollider2D();
