/*
 * Turns the stored geometry of a box, a circle or a polyline into a Box2D fixture. Each Create
 * takes the same path: leave when inactive, find the body and the collider-to-body matrix, map the
 * points into body space, build a shape on the stack and pass it to CreateFixtures with a shared
 * fixture definition. Setters store the new value and have the base class rebuild the fixtures.
 * Transfer moves the values as they are; for the box and the circle, CheckConsistency is what
 * brings them into range.
 */
#include "Runtime/Physics2D/PrimitiveColliders2D.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Physics2D/Box2DAdapter.h"
#include "Runtime/Physics2D/PolygonShape2D.h"

namespace
{
const float kMinimumExtent = 0.0001f;
const float kMaximumRadius = 1000000.0f;
// Two mapped edge points closer than this (squared) are one.
const float kEdgeWeldDistanceSquared = 0.000050249997f;
// The stack holds the mapped edge points up to this many bytes (8 a point
// plus 11), as the design budgets it.
const size_t kEdgeStackBytes = 2000;
// (2000 - 11) / 8 rounds down to 248, so a polyline of 249 points is the first to need the heap.
const size_t kEdgeStackPoints = (kEdgeStackBytes - 11) / 8;

bool IsFinite(const Vector2f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// At least the minimum; NaN becomes the minimum.
float AtLeastMinimum(float value)
{
    // The test is written so that NaN fails it; std::max could let a NaN through, depending on the
    // argument order.
    return value >= kMinimumExtent ? value : kMinimumExtent;
}

float ClampRadius(float radius)
{
    // 0 and NaN give 0.0001; 5000000 and infinity give 1000000.
    return radius >= kMinimumExtent ? std::min(radius, kMaximumRadius) : kMinimumExtent;
}

// The fixture template every primitive collider hands over: friction 0.2
// (the material replaces it), restitution 0, density 0 (replaced by 1), the
// default filter.
b2FixtureDef FixtureTemplate()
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

bool LocalBounds(const Object& collider, AABB& bounds)
{
    // The cast is unchecked, so the argument has to be a component. On false the callers don't
    // read the bounds.
    const Kavio::GameObject* gameObject = static_cast<const Kavio::Component&>(collider).GetGameObjectPtr();
    return gameObject && GetGameObjectLocalAABB(*gameObject, bounds);
}

// Maps the points and drops each one too close to the last one kept; at most
// `capacity` are written. The count written.
size_t MapEdgePoints(const Vector2f* points, size_t count, const Matrix4x4f& matrix, b2Vec2* out)
{
    // The distance is taken to the last kept point, not to the previous input, so a run of tiny
    // steps is thinned out and does not collapse. With points at x = 0, 0.004 and 0.008 the second
    // is dropped (0.000016) and the third kept (0.000064). Box2D asserts that neighbouring chain
    // vertices are not nearly coincident, hence the weld. All points may survive, so `out` needs
    // room for `count`.
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const Vector2f mapped = Collider2D::MapPoint(matrix, points[i]);
        const b2Vec2 point(mapped.x, mapped.y);
        if (kept > 0 && b2DistanceSquared(point, out[kept - 1]) <= kEdgeWeldDistanceSquared)
            continue;
        out[kept++] = point;
    }
    return kept;
}
} // namespace

// ---- BoxCollider2D ---------------------------------------------------------------

BoxCollider2D::BoxCollider2D(MemoryLabel label, ObjectCreationMode creationMode)
    : Collider2D(label, creationMode), m_Size(1.0f, 1.0f)
{
}

void BoxCollider2D::Reset()
{
    Collider2D::Reset();
    m_Size = Vector2f(1.0f, 1.0f);
    m_Center = Vector2f();
}

void BoxCollider2D::ResetWithContext()
{
    AABB bounds;
    if (LocalBounds(*this, bounds))
    {
        // Extents are half sizes: an extent of (0.5, 2) gives a size of (1, 4).
        m_Size = Vector2f(2.0f * bounds.GetExtent().x, 2.0f * bounds.GetExtent().y);
        m_Center = Vector2f(bounds.GetCenter().x, bounds.GetCenter().y);
    }
    else
    {
        m_Size = Vector2f(1.0f, 1.0f);
        m_Center = Vector2f();
    }
}

void BoxCollider2D::CheckConsistency()
{
    Collider2D::CheckConsistency();
    // One bad component discards both, while a finite size is fixed per component: (-2, 3) becomes
    // (0.0001, 3).
    if (!IsFinite(m_Size))
        m_Size = Vector2f(1.0f, 1.0f);
    else
        m_Size = Vector2f(AtLeastMinimum(m_Size.x), AtLeastMinimum(m_Size.y));
    if (!IsFinite(m_Center))
        m_Center = Vector2f();
}

template <class TransferFunction>
void BoxCollider2D::Transfer(TransferFunction& transfer)
{
    Collider2D::Transfer(transfer);
    transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_Center, "m_Center");
}

// Transfer is a template whose body is visible in this source only, so its instantiations have to
// be made here.
KAVIO_INSTANTIATE_TRANSFER(BoxCollider2D)
KAVIO_DEFINE_TRANSFER_REDIRECTS(BoxCollider2D)

void BoxCollider2D::SetSize(const Vector2f& size)
{
    // The value is compared as passed, before the minimum is applied, so a size of 0 on a collider
    // already at 0.0001 still counts as a change and rebuilds.
    if (size.x == m_Size.x && size.y == m_Size.y)
        return;
    m_Size = Vector2f(AtLeastMinimum(size.x), AtLeastMinimum(size.y));
    RecreateShapes(true, nullptr);
}

void BoxCollider2D::SetCenter(const Vector2f& center)
{
    if (center == m_Center)
        return;
    m_Center = center;
    RecreateShapes(true, nullptr);
}

void BoxCollider2D::Create(const Rigidbody2D* excluded)
{
    if (!IsActive())
        return;
    b2Body* body;
    Matrix4x4f matrix;
    if (!FindAttachedBody(body, matrix, excluded))
        return;
    const Vector2f h = m_Size * 0.5f;
    const Vector2f c = m_Center;
    // Corners run counter-clockwise from the lower left. They are mapped one by one, because the
    // matrix can turn or skew the box: size (2, 1) at the origin under the identity gives (-1,
    // -0.5), (1, -0.5), (1, 0.5), (-1, 0.5).
    const Vector2f corners[4] = {MapPoint(matrix, Vector2f(c.x - h.x, c.y - h.y)),
                                 MapPoint(matrix, Vector2f(c.x + h.x, c.y - h.y)),
                                 MapPoint(matrix, Vector2f(c.x + h.x, c.y + h.y)),
                                 MapPoint(matrix, Vector2f(c.x - h.x, c.y + h.y))};
    // Tested on the mapped corners, as the scale may have flattened a box whose stored size is
    // fine. This has to come before b2PolygonShape::Set, which asserts on degenerate input.
    if (!IsValidPolygonShape2D(corners, 4))
        return;
    b2Vec2 points[4];
    for (int i = 0; i < 4; ++i)
        points[i].Set(corners[i].x, corners[i].y);
    b2PolygonShape shape;
    shape.Set(points, 4);
    shape.m_radius = b2_polygonRadius;
    // Box2D clones the shape when it creates a fixture, so shape and definition can live on the
    // stack.
    b2FixtureDef def = FixtureTemplate();
    def.shape = &shape;
    CreateFixtures(def, body, nullptr);
}

// ---- CircleCollider2D ------------------------------------------------------------

CircleCollider2D::CircleCollider2D(MemoryLabel label, ObjectCreationMode creationMode)
    : Collider2D(label, creationMode), m_Radius(0.5f)
{
}

void CircleCollider2D::Reset()
{
    Collider2D::Reset();
    m_Radius = 0.5f;
    m_Center = Vector2f();
}

void CircleCollider2D::ResetWithContext()
{
    AABB bounds;
    if (LocalBounds(*this, bounds))
    {
        // The larger half extent is taken, so bounds of 2 by 6 give a radius of 3. The circle then
        // spans the longer side, though the corners of the bounds may stick out.
        m_Radius = ClampRadius(std::max(bounds.GetExtent().x, bounds.GetExtent().y));
        m_Center = Vector2f(bounds.GetCenter().x, bounds.GetCenter().y);
    }
    else
    {
        m_Radius = 0.5f;
        m_Center = Vector2f();
    }
}

void CircleCollider2D::CheckConsistency()
{
    Collider2D::CheckConsistency();
    // Unlike the box size, an infinite radius is not reset to the default but clamped to the
    // maximum.
    m_Radius = ClampRadius(m_Radius);
    if (!IsFinite(m_Center))
        m_Center = Vector2f();
}

template <class TransferFunction>
void CircleCollider2D::Transfer(TransferFunction& transfer)
{
    Collider2D::Transfer(transfer);
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Center, "m_Center");
}

KAVIO_INSTANTIATE_TRANSFER(CircleCollider2D)
KAVIO_DEFINE_TRANSFER_REDIRECTS(CircleCollider2D)

void CircleCollider2D::SetRadius(float radius)
{
    if (radius == m_Radius)
        return;
    m_Radius = ClampRadius(radius);
    // With no shapes only the stored radius changes; the next Create picks it up.
    if (GetShapeCount() > 0)
        RecreateShapes(true, nullptr);
}

void CircleCollider2D::SetCenter(const Vector2f& center)
{
    if (center == m_Center)
        return;
    m_Center = center;
    RecreateShapes(true, nullptr);
}

void CircleCollider2D::Create(const Rigidbody2D* excluded)
{
    if (!IsActive())
        return;
    b2Body* body;
    Matrix4x4f matrix;
    if (!FindAttachedBody(body, matrix, excluded))
        return;
    const Transform* transform = GetGameObject().QueryTransform();
    const Vector3f scale = transform->GetWorldScaleLossy();
    const Vector2f centre = MapPoint(matrix, m_Center);
    b2CircleShape shape;
    shape.m_p.Set(centre.x, centre.y);
    // The absolute values matter for mirrored objects: radius 0.5 under scale (2, -3) gives 0.5 *
    // 3 = 1.5. Clamping comes after the scaling, so a zero scale still yields a tiny circle of
    // 0.0001, where a box would give no shape.
    shape.m_radius = ClampRadius(m_Radius * std::max(std::fabs(scale.x), std::fabs(scale.y)));
    b2FixtureDef def = FixtureTemplate();
    def.shape = &shape;
    CreateFixtures(def, body, nullptr);
}

// ---- EdgeCollider2D --------------------------------------------------------------

EdgeCollider2D::EdgeCollider2D(MemoryLabel label, ObjectCreationMode creationMode)
    : Collider2D(label, creationMode), m_Points {Vector2f(-0.5f, 0.0f), Vector2f(0.5f, 0.0f)}
{
}

void EdgeCollider2D::Reset()
{
    Collider2D::Reset();
    m_Points = {Vector2f(-0.5f, 0.0f), Vector2f(0.5f, 0.0f)};
}

void EdgeCollider2D::ResetWithContext()
{
    AABB bounds;
    // Without bounds the current points stay; the box and the circle go back to their defaults
    // here.
    if (!LocalBounds(*this, bounds))
        return;
    const Vector3f& centre = bounds.GetCenter();
    const Vector3f& extent = bounds.GetExtent();
    if (extent.x < kEdgeWeldDistanceSquared)
    {
        m_Points = {Vector2f(-0.5f, 0.0f), Vector2f(0.5f, 0.0f)};
        return;
    }
    // A horizontal line through the middle of the bounds: centre (1, 2) with extent (3, 1) runs
    // from (-2, 2) to (4, 2).
    const Vector2f points[2] = {Vector2f(centre.x - extent.x, centre.y), Vector2f(centre.x + extent.x, centre.y)};
    SetPoints(points, 2);
}

template <class TransferFunction>
void EdgeCollider2D::Transfer(TransferFunction& transfer)
{
    Collider2D::Transfer(transfer);
    transfer.Transfer(m_Points, "m_Points");
}

KAVIO_INSTANTIATE_TRANSFER(EdgeCollider2D)
KAVIO_DEFINE_TRANSFER_REDIRECTS(EdgeCollider2D)

bool EdgeCollider2D::SetPoints(const Vector2f* points, int count)
{
    if (count < 2 || !points)
        return false;
    // `points` must not point into m_Points itself, for instance through GetPoints(): assigning a
    // vector from its own elements is undefined.
    m_Points.assign(points, points + count);
    RecreateShapes(true, nullptr);
    return true;
}

void EdgeCollider2D::Create(const Rigidbody2D* excluded)
{
    // SetPoints refuses short lists, but Transfer can fill m_Points with any number of points, so
    // the count is checked again.
    if (!IsActive() || m_Points.size() < 2)
        return;
    b2Body* body;
    Matrix4x4f matrix;
    if (!FindAttachedBody(body, matrix, excluded))
        return;
    b2Vec2 onStack[kEdgeStackPoints];
    dynamic_array<b2Vec2> onHeap(kMemTempAlloc);
    b2Vec2* mapped = onStack;
    if (m_Points.size() > kEdgeStackPoints)
    {
        // Sized for the worst case of no point being dropped. The elements start uninitialized,
        // which is fine because only the first `kept` are read. The array is declared outside this
        // block so that `mapped` stays valid until the chain is built.
        onHeap.resize_uninitialized(m_Points.size());
        mapped = onHeap.data();
    }
    const size_t kept = MapEdgePoints(m_Points.data(), m_Points.size(), matrix, mapped);
    if (kept < 2)
        return;
    b2ChainShape chain;
    Box2DAdapter::CreateOpenChain(chain, mapped, int(kept));
    chain.m_radius = b2_polygonRadius;
    b2FixtureDef def = FixtureTemplate();
    def.shape = &chain;
    CreateFixtures(def, body, nullptr);
}

std::vector<Vector2f> TransformEdgePoints(const std::vector<Vector2f>& points, const Matrix4x4f& matrix)
{
    std::vector<b2Vec2> mapped(points.size());
    // The buffer starts at full length and then shrinks to the kept count; shrinking does not
    // reallocate, so handing out data() in the same expression is fine.
    mapped.resize(MapEdgePoints(points.data(), points.size(), matrix, mapped.data()));
    std::vector<Vector2f> result;
    for (const b2Vec2& point : mapped)
        result.emplace_back(point.x, point.y);
    return result;
}

// ---- classes ---------------------------------------------------------------------

void RegisterClass_BoxCollider2D()
{
    // The base class is registered first because the registration below names it as parent.
    EnsureClassRegistered(ClassID::Collider2D);
    Object::RegisterClass(BoxCollider2D::kClassID, ClassID::Collider2D, "BoxCollider2D", sizeof(BoxCollider2D),
                          ProduceObjectOfClass<BoxCollider2D>, false);
}

void RegisterClass_CircleCollider2D()
{
    EnsureClassRegistered(ClassID::Collider2D);
    Object::RegisterClass(CircleCollider2D::kClassID, ClassID::Collider2D, "CircleCollider2D", sizeof(CircleCollider2D),
                          ProduceObjectOfClass<CircleCollider2D>, false);
}

void RegisterClass_EdgeCollider2D()
{
    EnsureClassRegistered(ClassID::Collider2D);
    Object::RegisterClass(EdgeCollider2D::kClassID, ClassID::Collider2D, "EdgeCollider2D", sizeof(EdgeCollider2D),
                          ProduceObjectOfClass<EdgeCollider2D>, false);
}
