#pragma once

// The polygon colliders. PolygonColliderBase2D (class 69, base Collider2D,
// abstract) turns closed paths into convex library polygons: each path is
// mapped into the carrying body's frame (a path with a non-finite or far
// point drops out whole), the region the paths enclose by the odd winding
// rule is cut into convex pieces of at most 8 corners
// (PolygonTessellator2D.h), pieces the library cannot take are dropped
// silently (IsValidPolygonShape2D), and each remaining piece becomes one
// fixture. PolygonCollider2D (class 60) keeps its paths in a Polygon2D
// (stored as "m_Poly"), starts as a regular pentagon of circumradius 1 with
// a corner at (0, 1), fits a sprite's outline or the game object's bounds
// when added to one, and rebuilds its fixtures, reporting exits, on every
// change of its paths. Main thread only.

#include "Runtime/Meshes/Sprites/Polygon2D.h"
#include "Runtime/Physics2D/Collider2D.h"

class b2PolygonShape;

class PolygonColliderBase2D : public Collider2D
{
public:
    static constexpr ClassID kClassID = ClassID::PolygonColliderBase2D;
    static const char* GetClassStringStatic() { return "PolygonColliderBase2D"; }
    static const char* GetTypeString() { return "PolygonColliderBase2D"; }

    PolygonColliderBase2D(MemoryLabel label, ObjectCreationMode creationMode);

    int GetClassID() const override { return kClassID; }
    // Nothing while the game object is inactive, without a path, or when the
    // first path has fewer than 3 points.
    void Create(const Rigidbody2D* excluded) override;
    virtual const Polygon2D& GetPolygon() const = 0;

    // Fills `shapes` with one convex shape (skin radius 0.01) per accepted
    // piece, all in one block it returns (null and `shapes` empty when no
    // piece is accepted); the caller frees the block with FreePolygonShapes
    // and the shape count once the fixtures are made.
    b2PolygonShape* TessellatePaths(std::vector<const b2Shape*>& shapes, const Matrix4x4f& matrix) const;
};

class PolygonCollider2D : public PolygonColliderBase2D
{
public:
    static constexpr ClassID kClassID = ClassID::PolygonCollider2D;
    static const char* GetClassStringStatic() { return "PolygonCollider2D"; }
    static const char* GetTypeString() { return "PolygonCollider2D"; }

    PolygonCollider2D(MemoryLabel label, ObjectCreationMode creationMode);

    // The collider fields, then the regular pentagon.
    void Reset() override;
    // A sprite renderer's outline, else a pentagon around the game object's
    // local bounds, else the default pentagon.
    void ResetWithContext() override;
    int GetClassID() const override { return kClassID; }
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    const Polygon2D& GetPolygon() const override { return m_Poly; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The path edits of the scripting API, each followed by a rebuild.
    void SetPoints(const Vector2f* points, int count);
    void SetPathCount(int count);
    void SetPath(int index, const Polygon2D::Path& points);
    // A regular polygon of `sides` corners into the paths, then a rebuild;
    // the caller checks the arguments.
    void CreatePrimitive(int sides, const Vector2f& scale, const Vector2f& offset);

private:
    Polygon2D m_Poly;
};

// Frees the block of `count` shapes TessellatePaths returned (null:
// nothing).
void FreePolygonShapes(b2PolygonShape* block, size_t count);

// Maps a path through the 4x4 matrix into `out` (room for path.size()
// points): the number of points written, 0 for the whole path when a mapped
// point is not finite or lies farther than about 1000000 from the origin; a
// point within 0.005 of the last one written is skipped.
int TransformPolygonPath(const Polygon2D::Path& path, const Matrix4x4f& matrix, Vector2f* out);

// `sides` points clockwise from (offset.x, offset.y + scale.y), point i at
// angle i x (2 pi / sides) from the y axis, as the one path of `polygon`.
void MakeRegularPolygonPath(int sides, const Vector2f& scale, const Vector2f& offset, Polygon2D& polygon);

void RegisterClass_PolygonColliderBase2D();
void RegisterClass_PolygonCollider2D();
