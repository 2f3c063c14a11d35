#pragma once

// Collider2D (class 53, base Behaviour, abstract): what the 2D colliders
// share. A collider turns its geometry into library fixtures on one body:
// the Rigidbody2D of its own game object or of the nearest ancestor (when
// that rigid body already has its body), else the world's static ground
// body. It maps its geometry from its own space into that body's frame,
// takes friction and bounciness from a PhysicsMaterial2D (its own, else the
// 2D settings' default, else 0.4 and 0), and never edits its fixtures in
// place: every change destroys them all and builds new ones. The subclasses
// only make shapes (Collider2D::Create).
//
// Every fixture's user data is the collider; a rigid body carrying the
// collider is the user data of the first fixture's body. A subclass that
// cannot build a valid shape makes no fixture and logs nothing.
//
// Main thread only. The library ignores fixture creation and destruction
// while the world steps; the engine makes neither then.

#include <vector>

#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Memory/dynamic_array.h"
#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"

class b2Body;
class b2Fixture;
class b2Shape;
struct b2FixtureDef;
class Rigidbody2D;

class Collider2D : public Behaviour
{
public:
    static constexpr ClassID kClassID = ClassID::Collider2D;
    static const char* GetClassStringStatic() { return "Collider2D"; }
    static const char* GetTypeString() { return "Collider2D"; }

    Collider2D(MemoryLabel label, ObjectCreationMode creationMode);
    ~Collider2D() override;

    // An awakening on an active game object rebuilds the fixtures.
    void AwakeAfterLoad(AwakeFromLoadMode awakeMode) override;
    void Reset() override;
    int GetClassID() const override { return kClassID; }
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    // The fixtures go without exit messages; the collider's contact records,
    // pending messages and ignored pairs with it.
    void Deactivate(DeactivateMode deactivateMode) override;
    // RegisterWithManager: builds the fixtures when there are none.
    void AddToManager() override;
    // UnregisterFromManager: destroys them without exit messages.
    void RemoveFromManager() override;

    // Builds the fixtures (the subclass's shapes), not on `excluded`.
    virtual void Create(const Rigidbody2D* excluded) = 0;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The carrying body and the matrix from collider-local points to its
    // frame; false when no world exists.
    bool FindAttachedBody(b2Body*& body, Matrix4x4f& matrix, const Rigidbody2D* excluded);
    // Completes the template (material, density 1, user data, sensor flag)
    // and makes one fixture per shape (or one of the template's own shape
    // when `shapes` is null); nothing unless active and enabled.
    void CreateFixtures(b2FixtureDef& def, b2Body* body, const std::vector<const b2Shape*>* shapes);
    // Contacts go to state Recreated (report exit) or Removed, then every
    // fixture is destroyed.
    void DestroyShapes(bool reportExit);
    void RecreateShapes(bool reportExit, const Rigidbody2D* excluded);
    // Forgets the fixtures without touching the library: their body is being
    // destroyed with them.
    void ForgetShapes();
    // The contact filter is asked again for the fixtures' contacts.
    void Refilter();

    Rigidbody2D* GetAttachedRigidbody() const;
    // Centre and extents in x and y (z: the Transform's, 0) of the fixtures'
    // boxes without the polygon skin; without fixtures the Transform's
    // position and zero extents.
    AABB GetBounds() const;
    bool OverlapPoint(const Vector2f& point) const;

    bool GetIsTrigger() const { return m_IsTrigger; }
    void SetIsTrigger(bool trigger);
    PPtr<PhysicsMaterial2D> GetSharedMaterial() const { return m_Material; }
    // The fixtures keep their values until they are rebuilt.
    void SetSharedMaterial(PPtr<PhysicsMaterial2D> material) { m_Material = material; }

    int GetShapeCount() const { return int(m_Shapes.size()); }
    b2Fixture* GetShape(int index) const { return m_Shapes[size_t(index)]; }
    bool IsAttachedToGroundBody() const { return m_AttachedToGroundBody; }

    // Notifications (the message handlers).
    void TransformChanged(int changeMask);
    void LayersChanged() { Refilter(); }

    // Maps a collider-local point through the collider-to-body matrix
    // (column-major; the point at z = 0, the third coordinate dropped).
    static Vector2f MapPoint(const Matrix4x4f& matrix, const Vector2f& point)
    {
        return Vector2f(matrix.Get(0, 0) * point.x + matrix.Get(0, 1) * point.y + matrix.Get(0, 3),
                        matrix.Get(1, 0) * point.x + matrix.Get(1, 1) * point.y + matrix.Get(1, 3));
    }

protected:
    // True while the game object is active and the collider enabled.
    bool IsActiveAndEnabled() const;

private:
    PPtr<PhysicsMaterial2D> m_Material;
    bool m_IsTrigger = false;
    bool m_AttachedToGroundBody = false;
    dynamic_array<b2Fixture*> m_Shapes;
};

void RegisterClass_Collider2D();
void InitializeClass_Collider2D();
