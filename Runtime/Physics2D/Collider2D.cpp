/*
 * Turns a 2D collider's settings and pose into library fixtures and replaces them whenever either
 * changes. Awakening, registration, transform changes and a trigger switch end in DestroyShapes
 * followed by the subclass's Create, for which FindAttachedBody picks the body and matrix and
 * CreateFixtures makes the fixtures. m_Shapes and m_AttachedToGroundBody are the state these steps
 * share: the first lists the live fixtures, the second says whether they sit on the ground body.
 * Old fixtures have to be destroyed before new ones are made, because CreateFixtures overwrites
 * the list.
 */
#include "Runtime/Physics2D/Collider2D.h"

#include <algorithm>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Physics2D/Box2DAdapter.h"
#include "Runtime/Physics2D/ContactListener2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace
{
// The handlers are registered for class 53 and reach every derived class,
// including ones this module does not make yet (their placeholders are no
// Collider2D).
void OnColliderTransformChanged(Object* receiver, int, MessageData& data)
{
    if (Collider2D* collider = dynamic_cast<Collider2D*>(receiver))
        collider->TransformChanged(data.GetInt());
}

void OnColliderLayersChanged(Object* receiver, int, MessageData&)
{
    if (Collider2D* collider = dynamic_cast<Collider2D*>(receiver))
        collider->LayersChanged();
}

// The Rigidbody2D that owns a body, null for the ground body.
Rigidbody2D* RigidbodyOfBody(const b2Body* body)
{
    return Box2DAdapter::GetUserData<Rigidbody2D>(body);
}

// The own or an ancestor's rigid body as FindAttachedBody takes it: not the
// excluded one, on an active game object, with its body made.
Rigidbody2D* UsableRigidbody(Kavio::GameObject& gameObject, const Rigidbody2D* excluded)
{
    Rigidbody2D* body = static_cast<Rigidbody2D*>(gameObject.QueryComponentByClassID(int(ClassID::Rigidbody2D)));
    // An unfit body gives null and does not end the search: FindAttachedBody goes on to the
    // parents and at last to the ground body.
    return body && body != excluded && gameObject.IsActive() && body->GetBody() ? body : nullptr;
}
} // namespace

Collider2D::Collider2D(MemoryLabel label, ObjectCreationMode creationMode)
    : Behaviour(label, creationMode), m_Shapes(kMemDynamicArray)
{
}

Collider2D::~Collider2D()
{
    // Destruction deactivates first (DestroyShapes); fixtures still here
    // belong to an object freed without it (a registry reset).
    if (Physics2DManager* manager = GetPhysics2DManager())
    {
        manager->RemoveColliderContacts(this);
        manager->RemoveIgnoredPairs(this);
    }
    // The body is reached through the fixture itself, so this needs the library's memory alive.
    // Without a world the pointers are dropped unread.
    if (GetPhysics2DWorld())
    {
        // The test comes before the decrement, so an unsigned index is enough: three fixtures give
        // 2, 1, 0, and an empty list gives no pass.
        for (size_t i = m_Shapes.size(); i-- > 0;)
            m_Shapes[i]->GetBody()->DestroyFixture(m_Shapes[i]);
    }
    m_Shapes.clear();
}

bool Collider2D::IsActiveAndEnabled() const
{
    const Kavio::GameObject* gameObject = GetGameObjectPtr();
    return gameObject && gameObject->IsActive() && GetEnabled();
}

void Collider2D::Reset()
{
    // Only the settings change here; fixtures already made keep their old values until a rebuild.
    Behaviour::Reset();
    m_Material = PPtr<PhysicsMaterial2D>();
    m_IsTrigger = false;
    m_AttachedToGroundBody = false;
}

template <class TransferFunction>
void Collider2D::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_IsTrigger, "m_IsTrigger");
    transfer.Align();
}

KAVIO_INSTANTIATE_TRANSFER(Collider2D)
KAVIO_DEFINE_TRANSFER_REDIRECTS(Collider2D)

// ---- the events that rebuild the fixtures ----------------------------------------

void Collider2D::AwakeAfterLoad(AwakeFromLoadMode awakeMode)
{
    // Every awakening on an active game object rebuilds the fixtures. When
    // the registration just now built them (they were missing), they are
    // already what a rebuild would make: building them twice would only cost
    // the library a proxy and a fixture more.
    const bool hadShapes = !m_Shapes.empty();
    // The base call can reach AddToManager, which fills m_Shapes, so hadShapes has to be read
    // before it.
    Behaviour::AwakeAfterLoad(awakeMode);
    if (!IsActive())
        return;
    if (!hadShapes && !m_Shapes.empty())
        return;
    // A disabled collider gets here too: its leftover fixtures go and none are built.
    DestroyShapes(false);
    if (GetEnabled())
        Create(nullptr);
}

void Collider2D::AddToManager()
{
    // A second Create over live fixtures would overwrite their pointers and leave them on the body
    // with nothing here to destroy them.
    if (m_Shapes.empty())
        Create(nullptr);
}

void Collider2D::RemoveFromManager()
{
    DestroyShapes(false);
}

void Collider2D::Deactivate(DeactivateMode deactivateMode)
{
    Behaviour::Deactivate(deactivateMode);
    // If the base call already removed the fixtures through RemoveFromManager, the list is empty
    // and this returns early.
    DestroyShapes(false);
    if (Physics2DManager* manager = GetPhysics2DManager())
    {
        // The records go after DestroyShapes, which still sets the state of this collider's
        // contacts.
        manager->RemoveColliderContacts(this);
        manager->RemoveIgnoredPairs(this);
    }
}

void Collider2D::TransformChanged(int changeMask)
{
    Physics2DManager* manager = GetPhysics2DManager();
    if (manager && !manager->GetColliderTransformMessagesEnabled())
        return;
    if (changeMask & kParentingChanged)
    {
        Kavio::GameObject* gameObject = GetGameObjectPtr();
        Rigidbody2D* now = gameObject ? FindAttachedRigidbody2D(*gameObject, nullptr) : nullptr;
        // Null stands for the ground body as well as for no fixtures. A move between two parents
        // without rigid bodies therefore counts as no change here and falls through to the scale
        // and position tests.
        if (GetAttachedRigidbody() != now)
        {
            // The rebuild reads the present pose and scale, so the other bits of the mask need no
            // further work.
            RecreateShapes(true, nullptr);
            return;
        }
    }
    // Points are stored in the body's frame, so even a plain move needs new fixtures. On the
    // ground body, an unscaled and unrotated collider moved to x = 5 has its local point x = 1
    // rebuilt at 6.
    if (changeMask & kScaleChanged)
    {
        const bool live = IsActiveAndEnabled();
        DestroyShapes(live);
        if (live)
            Create(nullptr);
    }
    else if (changeMask & (kPositionChanged | kRotationChanged))
        RecreateShapes(true, nullptr);
}

void Collider2D::SetIsTrigger(bool trigger)
{
    if (trigger == m_IsTrigger)
        return;
    // Set before the rebuild, since CreateFixtures copies the flag into the sensor setting.
    m_IsTrigger = trigger;
    if (IsActiveAndEnabled())
    {
        DestroyShapes(false);
        Create(nullptr);
    }
}

// ---- fixtures --------------------------------------------------------------------

bool Collider2D::FindAttachedBody(b2Body*& body, Matrix4x4f& matrix, const Rigidbody2D* excluded)
{
    body = nullptr;
    Kavio::GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject ? gameObject->QueryTransform() : nullptr;
    if (!transform || !GetPhysics2DWorld())
        return false;
    if (Rigidbody2D* own = UsableRigidbody(*gameObject, excluded))
    {
        body = own->GetBody();
        // The body's own pose supplies position and rotation, so only the scale is left to apply
        // to the points.
        matrix.SetScale(transform->GetWorldScaleLossy());
        m_AttachedToGroundBody = false;
        return true;
    }
    for (Transform* parent = transform->GetParent(); parent; parent = parent->GetParent())
    {
        Kavio::GameObject* ancestor = parent->GetGameObjectPtr();
        if (!ancestor)
            continue;
        if (Rigidbody2D* found = UsableRigidbody(*ancestor, excluded))
        {
            body = found->GetBody();
            // A body has no scale, so the parent's scale must stay in the points. With the parent
            // at x = 10 and scale 2, a child at local x = 3 lies at world 16 and at 6 in the
            // body's frame; the full inverse would give 3.
            matrix = parent->GetWorldToLocalMatrixNoScale() * transform->GetLocalToWorldMatrix();
            m_AttachedToGroundBody = false;
            return true;
        }
    }
    // The world matrix is used as it is, which takes the ground body's frame to be the world's.
    body = GetPhysics2DGroundBody();
    matrix = transform->GetLocalToWorldMatrix();
    m_AttachedToGroundBody = true;
    return body != nullptr;
}

// Expects m_Shapes to be empty and `body` to be the one FindAttachedBody just chose, since
// m_AttachedToGroundBody was set for that body.
void Collider2D::CreateFixtures(b2FixtureDef& def, b2Body* body, const std::vector<const b2Shape*>* shapes)
{
    if (!body || !IsActiveAndEnabled())
        return;
    float friction = PhysicsMaterial2D::kDefaultFriction;
    float bounciness = PhysicsMaterial2D::kDefaultBounciness;
    PhysicsMaterial2D* material = m_Material.Resolve();
    if (!material)
        if (Physics2DSettings* settings = GetPhysics2DSettings())
            material = settings->GetDefaultMaterial().Resolve();
    if (material)
    {
        friction = material->GetFriction();
        bounciness = material->GetBounciness();
    }
    def.friction = friction;
    def.restitution = bounciness;
    def.density = 1.0f;
    Box2DAdapter::SetUserData(def, this);
    def.isSensor = m_IsTrigger;
    if (shapes)
    {
        m_Shapes.resize_uninitialized(shapes->size());
        for (size_t i = 0; i < shapes->size(); ++i)
        {
            // The library clones the shape, so the caller's shapes need to last only through this
            // call and one template serves for every piece.
            def.shape = (*shapes)[i];
            m_Shapes[i] = body->CreateFixture(&def);
        }
    }
    else
    {
        // Here the caller must have set def.shape already.
        m_Shapes.resize_uninitialized(1);
        m_Shapes[0] = body->CreateFixture(&def);
    }
    // Called once after the last piece, with the whole set in place; the ground body has no
    // Rigidbody2D and is passed over.
    if (Rigidbody2D* rigidbody = RigidbodyOfBody(body))
        rigidbody->UpdateMassData();
}

void Collider2D::DestroyShapes(bool reportExit)
{
    if (m_Shapes.empty())
    {
        // FindAttachedBody may have set the flag although Create then made no fixture, so it is
        // cleared even with nothing to destroy.
        m_AttachedToGroundBody = false;
        return;
    }
    // Destroying a fixture ends its contacts, and the library calls the contact listener during
    // that call, so their state has to be set first.
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->SetColliderContactsState(this, reportExit ? kContactRecreated : kContactRemoved);
    b2Body* body = m_AttachedToGroundBody ? GetPhysics2DGroundBody() : m_Shapes[0]->GetBody();
    Rigidbody2D* rigidbody = m_AttachedToGroundBody ? nullptr : RigidbodyOfBody(body);
    // The newest first: the body lists its fixtures newest first and looks
    // each one up from the front, so a collider of many pieces (a polygon)
    // goes in linear time.
    for (size_t i = m_Shapes.size(); i-- > 0;)
        body->DestroyFixture(m_Shapes[i]);
    if (!reportExit && rigidbody)
        rigidbody->UpdateMassData();
    m_Shapes.clear();
    m_Shapes.shrink_to_fit();
    m_AttachedToGroundBody = false;
}

void Collider2D::RecreateShapes(bool reportExit, const Rigidbody2D* excluded)
{
    const bool live = IsActiveAndEnabled();
    // Contacts are marked Recreated only when new fixtures are to follow; a collider that is no
    // longer live has them marked Removed.
    DestroyShapes(reportExit && live);
    if (live)
        Create(excluded);
}

void Collider2D::ForgetShapes()
{
    m_Shapes.clear();
    m_Shapes.shrink_to_fit();
    m_AttachedToGroundBody = false;
}

void Collider2D::Refilter()
{
    for (b2Fixture* fixture : m_Shapes)
        fixture->Refilter();
}

Rigidbody2D* Collider2D::GetAttachedRigidbody() const
{
    // With no fixtures there is no body to ask, so a disabled collider below a rigid body gives
    // null.
    if (m_AttachedToGroundBody || m_Shapes.empty())
        return nullptr;
    return RigidbodyOfBody(m_Shapes[0]->GetBody());
}

AABB Collider2D::GetBounds() const
{
    const Kavio::GameObject* gameObject = GetGameObjectPtr();
    const Transform* transform = gameObject ? gameObject->QueryTransform() : nullptr;
    const Vector3f position = transform ? transform->GetPosition() : Vector3f::zero;
    if (m_Shapes.empty())
        return AABB(position, Vector3f::zero);
    // x and y follow the library body's pose, while z comes from the Transform.
    const b2Transform& xf = m_Shapes[0]->GetBody()->GetTransform();
    b2AABB total;
    bool first = true;
    for (b2Fixture* fixture : m_Shapes)
    {
        const b2Shape* shape = fixture->GetShape();
        // For these shapes m_radius is a skin around the outline, which is taken off again below:
        // with a skin of 0.01, a box from -1.01 to 1.01 becomes -1 to 1. A circle's m_radius is
        // its real size and stays.
        const bool skinned = shape->GetType() == b2Shape::e_polygon || shape->GetType() == b2Shape::e_edge ||
                             shape->GetType() == b2Shape::e_chain;
        for (int child = 0; child < shape->GetChildCount(); ++child)
        {
            b2AABB box;
            shape->ComputeAABB(&box, xf, child);
            if (skinned)
            {
                const b2Vec2 skin(shape->m_radius, shape->m_radius);
                box.lowerBound += skin;
                box.upperBound -= skin;
            }
            // The first box is copied because `total` starts uninitialised; starting from a zero
            // box would pull the world origin into the bounds.
            if (first)
                total = box;
            else
                total.Combine(box);
            first = false;
        }
    }
    // Half the sum and half the difference: bounds from 2 to 6 give centre 4 and extent 2.
    const b2Vec2 centre = 0.5f * (total.lowerBound + total.upperBound);
    const b2Vec2 extents = 0.5f * (total.upperBound - total.lowerBound);
    return AABB(Vector3f(centre.x, centre.y, position.z), Vector3f(extents.x, extents.y, 0.0f));
}

bool Collider2D::OverlapPoint(const Vector2f& point) const
{
    if (!IsActive())
        return false;
    // The library's edge and chain shapes contain no point, so only shapes with an area can answer
    // true.
    for (b2Fixture* fixture : m_Shapes)
        if (fixture->GetShape()->TestPoint(fixture->GetBody()->GetTransform(), b2Vec2(point.x, point.y)))
            return true;
    return false;
}

void RegisterClass_Collider2D()
{
    EnsureClassRegistered(ClassID::Behaviour);
    Object::RegisterClass(Collider2D::kClassID, ClassID::Behaviour, "Collider2D", sizeof(Collider2D), nullptr, true);
}

void InitializeClass_Collider2D()
{
    // The transform handler reads its change mask from the message's integer; the layers handler
    // ignores its data and is registered with 0.
    RegisterMessageHandler(int(ClassID::Collider2D), kTransformChanged, OnColliderTransformChanged, kMessageInt);
    RegisterMessageHandler(int(ClassID::Collider2D), kLayersChanged, OnColliderLayersChanged, 0);
}
