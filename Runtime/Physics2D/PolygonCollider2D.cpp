/*
 * Turns closed 2D paths into convex Box2D fixtures and holds the path edits that trigger a
 * rebuild. Create finds the carrying body and its matrix, and TessellatePaths maps the paths, cuts
 * them into pieces and builds temporary shapes in one block. CreateFixtures then uses those
 * shapes, and only afterwards is the block freed. The edit methods change m_Poly first and then
 * call RecreateShapes, while the two reset methods change the paths alone.
 */
#include "Runtime/Physics2D/PolygonCollider2D.h"

#include <cmath>
#include <new>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Meshes/Sprites/SpriteRenderer.h"
#include "Runtime/Physics2D/Box2DAdapter.h"
#include "Runtime/Physics2D/PolygonShape2D.h"
#include "Runtime/Physics2D/PolygonTessellator2D.h"

namespace
{
// IsValidPolygonShape2D rejects more than 8 points, so a larger value here would lose the bigger
// pieces instead of giving larger fixtures.
const int kMaxPieceVertices = 8;
// Mapped points and piece corners closer than this (squared) to the last
// kept one are dropped.
const float kPointWeldDistanceSquared = 2.5e-5f;
// About 1000000 squared: a path with a mapped point farther out drops out.
const float kFarthestPointSquared = 999999995904.0f;
// A path's mapped points stay on the stack while 8 bytes a point plus 3 stay
// below this.
const size_t kPathStackBytes = 2000;
// This is (2000 - 4) / 8 = 249 points: 249 need 1995 bytes and stay below the limit, while 250
// would need 2003.
const size_t kPathStackPoints = (kPathStackBytes - 3 - 1) / 8;

// The fixture template of the polygon colliders: friction 0.2 (the material
// replaces it), restitution 0, density 0 (replaced by 1), the default
// filter.
b2FixtureDef PolygonFixtureTemplate()
{
    b2FixtureDef def;
    def.friction = 0.2f;
    def.restitution = 0.0f;
    def.density = 0.0f;
    def.isSensor = false;
    def.filter.categoryBits = 0x0001;
    def.filter.maskBits = 0xFFFF;
    def.filter.groupIndex = 0;
    return def;
}

float DistanceSquared(const Vector2f& a, const Vector2f& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}
} // namespace

int TransformPolygonPath(const Polygon2D::Path& path, const Matrix4x4f& m, Vector2f* out)
{
    int written = 0;
    for (const Vector2f& p : path)
    {
        const float x = m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 3);
        const float y = m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 3);
        // The mapped z only takes part in the distance test below; the polygon keeps x and y.
        const float z = m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 3);
        // The negated comparison also catches squares that overflow to infinity. Returning 0
        // discards the points already written, and AddContour ignores a contour of fewer than 3
        // points.
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) || !(x * x + y * y + z * z <= kFarthestPointSquared))
            return 0;
        const Vector2f mapped(x, y);
        // The comparison is with the last point kept, not the last one read, so a run of close
        // points cannot vanish entirely: at x = 0, 0.003 and 0.006 the second is dropped and the
        // third stays.
        if (written > 0 && DistanceSquared(mapped, out[written - 1]) <= kPointWeldDistanceSquared)
            continue;
        out[written++] = mapped;
    }
    return written;
}

void MakeRegularPolygonPath(int sides, const Vector2f& scale, const Vector2f& offset, Polygon2D& polygon)
{
    // With no positive side count the path stays empty, and Create later makes no fixtures from
    // it.
    Polygon2D::Path path(kMemDefault);
    if (sides > 0)
    {
        path.resize_uninitialized(size_t(sides));
        // Five sides give steps of 72 degrees. With scale (1, 1) and no offset, point 0 is (0, 1)
        // and point 1 about (0.951, 0.309). Sine drives x and cosine y, which makes the order
        // clockwise.
        const float step = 6.2831855f / float(sides);
        float angle = 0.0f;
        for (int i = 0; i < sides; ++i)
        {
            path[size_t(i)] = Vector2f(std::sin(angle) * scale.x + offset.x, std::cos(angle) * scale.y + offset.y);
            angle += step;
        }
    }
    polygon.SetPathCount(1);
    polygon.SetPath(0, path);
}

void FreePolygonShapes(b2PolygonShape* block, size_t count)
{
    if (!block)
        return;
    // The shapes were built by placement new, so their destructors must be run by hand before the
    // memory goes back. The count is that of the shapes built, which can be smaller than the
    // block's capacity.
    for (size_t i = 0; i < count; ++i)
        block[i].~b2PolygonShape();
    KAVIO_FREE(kMemTempAlloc, block);
}

// ---- PolygonColliderBase2D -------------------------------------------------------

PolygonColliderBase2D::PolygonColliderBase2D(MemoryLabel label, ObjectCreationMode creationMode)
    : Collider2D(label, creationMode)
{
}

b2PolygonShape* PolygonColliderBase2D::TessellatePaths(std::vector<const b2Shape*>& shapes, const Matrix4x4f& matrix) const
{
    shapes.clear();
    const Polygon2D& polygon = GetPolygon();
    PolygonTessellator2D tessellator;
    int added = 0;
    Vector2f onStack[kPathStackPoints];
    for (int index = 0; index < polygon.GetPathCount(); ++index)
    {
        const Polygon2D::Path& path = polygon.GetPath(index);
        if (path.size() < 3)
            continue;
        // Either buffer is needed only until AddContour returns, since that copies the points. The
        // stack array can therefore serve the next path, and the heap array can end with this
        // iteration.
        dynamic_array<Vector2f> onHeap(kMemTempAlloc);
        Vector2f* mapped = onStack;
        if (path.size() > kPathStackPoints)
        {
            onHeap.resize_uninitialized(path.size());
            mapped = onHeap.data();
        }
        tessellator.AddContour(mapped, TransformPolygonPath(path, matrix, mapped));
        // A path that mapping dropped still counts here; if no contour is left, Tessellate returns
        // 0 and the check after it ends the work.
        ++added;
    }
    if (added == 0)
        return nullptr;

    const int elements = tessellator.Tessellate(kMaxPieceVertices);
    if (elements == 0)
        return nullptr;
    shapes.reserve(size_t(elements));
    // The block has room for every piece. Rejected ones leave unused space at its end, because
    // accepted shapes are packed from index 0.
    b2PolygonShape* block =
        static_cast<b2PolygonShape*>(KAVIO_MALLOC(kMemTempAlloc, sizeof(b2PolygonShape) * size_t(elements)));
    const int* indices = tessellator.GetElements();
    const Vector2f* vertices = tessellator.GetVertices();
    for (int e = 0; e < elements; ++e)
    {
        Vector2f taken[kMaxPieceVertices];
        int count = 0;
        for (int k = 0; k < kMaxPieceVertices; ++k)
        {
            // Each piece owns a row of 8 indices with its unused tail undefined, so a triangle has
            // 3 indices and then 5 undefined ones.
            const int index = indices[e * kMaxPieceVertices + k];
            if (index == PolygonTessellator2D::kUndefinedIndex)
                break;
            const Vector2f& v = vertices[index];
            // Narrowing to float or crossing contours can bring corners close together, so the
            // weld is repeated on the finished piece.
            if (count == 0 || DistanceSquared(v, taken[count - 1]) > kPointWeldDistanceSquared)
                taken[count++] = v;
        }
        if (count < 3 || !IsValidPolygonShape2D(taken, count))
            continue;
        b2Vec2 points[kMaxPieceVertices];
        for (int k = 0; k < count; ++k)
            points[k].Set(taken[k].x, taken[k].y);
        // The current size of the list is the next free slot, so the shape must be constructed
        // before it is pushed.
        b2PolygonShape* shape = new (&block[shapes.size()]) b2PolygonShape();
        shape->m_radius = b2_polygonRadius;
        shape->Set(points, count);
        shapes.push_back(shape);
    }
    if (shapes.empty())
    {
        // No shape was constructed in this case, so the raw memory is released without destructor
        // calls.
        KAVIO_FREE(kMemTempAlloc, block);
        return nullptr;
    }
    return block;
}

void PolygonColliderBase2D::Create(const Rigidbody2D* excluded)
{
    const Polygon2D& polygon = GetPolygon();
    // The path count is tested before path 0 is read. The first path decides alone: if it is too
    // short, longer paths after it make no fixtures either.
    if (!IsActive() || polygon.GetPathCount() == 0 || polygon.GetPath(0).size() < 3)
        return;
    b2Body* body;
    Matrix4x4f matrix;
    if (!FindAttachedBody(body, matrix, excluded))
        return;
    std::vector<const b2Shape*> shapes;
    b2PolygonShape* block = TessellatePaths(shapes, matrix);
    if (!block)
        return;
    b2FixtureDef def = PolygonFixtureTemplate();
    CreateFixtures(def, body, &shapes);
    // Box2D clones a shape when it creates a fixture, so the temporary shapes are not needed past
    // this point.
    FreePolygonShapes(block, shapes.size());
}

// ---- PolygonCollider2D -----------------------------------------------------------

PolygonCollider2D::PolygonCollider2D(MemoryLabel label, ObjectCreationMode creationMode)
    : PolygonColliderBase2D(label, creationMode)
{
}

void PolygonCollider2D::Reset()
{
    PolygonColliderBase2D::Reset();
    MakeRegularPolygonPath(5, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f), m_Poly);
}

void PolygonCollider2D::ResetWithContext()
{
    Kavio::GameObject* gameObject = GetGameObjectPtr();
    if (!gameObject)
    {
        MakeRegularPolygonPath(5, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f), m_Poly);
        return;
    }
    Object* renderer = gameObject->QueryComponentByClassID(int(ClassID::SpriteRenderer));
    // The exact class is checked because the static_cast below checks nothing at run time.
    if (renderer && renderer->GetClassID() == int(ClassID::SpriteRenderer))
    {
        if (Sprite* sprite = static_cast<SpriteRenderer*>(renderer)->GetSprite().Resolve())
        {
            m_Poly.GenerateFromSprite(sprite, Vector2f(0.0f, 0.0f), 0.25f, 200, true);
            // A sprite that yields no path falls through to the bounds.
            if (m_Poly.GetPathCount() > 0)
                return;
        }
    }
    AABB bounds;
    if (GetGameObjectLocalAABB(*gameObject, bounds))
    {
        // The larger extent becomes the radius: (2, 1) gives 2. A radius that is zero or not a
        // number is replaced by 1, so the pentagon never collapses to a point.
        float radius = std::max(bounds.GetExtent().x, bounds.GetExtent().y);
        if (!(radius > 0.0f))
            radius = 1.0f;
        MakeRegularPolygonPath(5, Vector2f(radius, radius), Vector2f(bounds.GetCenter().x, bounds.GetCenter().y), m_Poly);
    }
    else
        MakeRegularPolygonPath(5, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f), m_Poly);
}

template <class TransferFunction>
void PolygonCollider2D::Transfer(TransferFunction& transfer)
{
    // PolygonColliderBase2D adds no fields of its own, so the call goes straight to Collider2D.
    Collider2D::Transfer(transfer);
    transfer.Transfer(m_Poly, "m_Poly");
}

KAVIO_INSTANTIATE_TRANSFER(PolygonCollider2D)
KAVIO_DEFINE_TRANSFER_REDIRECTS(PolygonCollider2D)

void PolygonCollider2D::SetPoints(const Vector2f* points, int count)
{
    // A null pointer counts as zero points, whatever count says.
    m_Poly.SetPoints(points, points ? count : 0);
    RecreateShapes(true, nullptr);
}

void PolygonCollider2D::SetPathCount(int count)
{
    m_Poly.SetPathCount(count);
    RecreateShapes(true, nullptr);
}

void PolygonCollider2D::SetPath(int index, const Polygon2D::Path& points)
{
    m_Poly.SetPath(index, points);
    RecreateShapes(true, nullptr);
}

void PolygonCollider2D::CreatePrimitive(int sides, const Vector2f& scale, const Vector2f& offset)
{
    MakeRegularPolygonPath(sides, scale, offset, m_Poly);
    RecreateShapes(true, nullptr);
}

void RegisterClass_PolygonColliderBase2D()
{
    // The abstract base is registered without a factory function, as GetPolygon has no body there.
    EnsureClassRegistered(ClassID::Collider2D);
    Object::RegisterClass(PolygonColliderBase2D::kClassID, ClassID::Collider2D, "PolygonColliderBase2D",
                          sizeof(PolygonColliderBase2D), nullptr, true);
}

void RegisterClass_PolygonCollider2D()
{
    EnsureClassRegistered(ClassID::PolygonColliderBase2D);
    Object::RegisterClass(PolygonCollider2D::kClassID, ClassID::PolygonColliderBase2D, "PolygonCollider2D",
                          sizeof(PolygonCollider2D), ProduceObjectOfClass<PolygonCollider2D>, false);
}
