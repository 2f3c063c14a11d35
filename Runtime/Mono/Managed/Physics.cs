// 3D physics: constant forces, physic materials, the force modes, the
// colliders, and what the collision messages carry.
using System;
using System.Runtime.CompilerServices;

namespace KavioEngine
{
    // The kit's force modes: force and acceleration act over the next step,
    // impulse and velocity change at once.
    public enum ForceMode
    {
        Force = 0,
        Acceleration = 5,
        Impulse = 1,
        VelocityChange = 2
    }

    // How two touching materials' values are combined.
    public enum PhysicMaterialCombine
    {
        Average = 0,
        Multiply = 1,
        Minimum = 2,
        Maximum = 3
    }

    public partial class ConstantForce
    {
        public Vector3 force { get { Vector3 value; INTERNAL_get_force(out value); return value; } set { INTERNAL_set_force(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_force(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_force(ref Vector3 value);
        public Vector3 relativeForce { get { Vector3 value; INTERNAL_get_relativeForce(out value); return value; } set { INTERNAL_set_relativeForce(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_relativeForce(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_relativeForce(ref Vector3 value);
        public Vector3 torque { get { Vector3 value; INTERNAL_get_torque(out value); return value; } set { INTERNAL_set_torque(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_torque(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_torque(ref Vector3 value);
        public Vector3 relativeTorque { get { Vector3 value; INTERNAL_get_relativeTorque(out value); return value; } set { INTERNAL_set_relativeTorque(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_relativeTorque(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_relativeTorque(ref Vector3 value);
    }

    public sealed partial class PhysicMaterial : Object
    {
        public PhysicMaterial() { Internal_CreateDynamicsMaterial(this, null); }
        public PhysicMaterial(string name) { Internal_CreateDynamicsMaterial(this, name); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_CreateDynamicsMaterial(PhysicMaterial self, string name);

        public extern float dynamicFriction { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float staticFriction { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float bounciness { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public Vector3 frictionDirection2 { get { Vector3 value; INTERNAL_get_frictionDirection2(out value); return value; } set { INTERNAL_set_frictionDirection2(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_frictionDirection2(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_frictionDirection2(ref Vector3 value);
        public extern float dynamicFriction2 { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float staticFriction2 { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern PhysicMaterialCombine frictionCombine { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern PhysicMaterialCombine bounceCombine { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    public partial class Collider
    {
        public extern bool enabled { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern Rigidbody attachedRigidbody { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool isTrigger { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // The collider's own copy of its material, made on first access.
        public extern PhysicMaterial material { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern PhysicMaterial sharedMaterial { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public Bounds bounds { get { Bounds value; INTERNAL_get_bounds(out value); return value; } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_bounds(out Bounds value);
        public Vector3 ClosestPointOnBounds(Vector3 position) { Vector3 value; INTERNAL_CALL_ClosestPointOnBounds(this, ref position, out value); return value; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_ClosestPointOnBounds(Collider self, ref Vector3 position, out Vector3 value);
        public bool Raycast(Ray ray, out RaycastHit hitInfo, float distance) { return INTERNAL_CALL_Internal_Raycast(this, ref ray, out hitInfo, distance); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_Internal_Raycast(Collider self, ref Ray ray, out RaycastHit hitInfo, float distance);
    }

    public sealed partial class BoxCollider : Collider
    {
        public Vector3 center { get { Vector3 value; INTERNAL_get_center(out value); return value; } set { INTERNAL_set_center(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_center(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_center(ref Vector3 value);
        public Vector3 size { get { Vector3 value; INTERNAL_get_size(out value); return value; } set { INTERNAL_set_size(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_size(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_size(ref Vector3 value);
    }

    public sealed partial class SphereCollider : Collider
    {
        public Vector3 center { get { Vector3 value; INTERNAL_get_center(out value); return value; } set { INTERNAL_set_center(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_center(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_center(ref Vector3 value);
        public extern float radius { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    public sealed partial class CapsuleCollider : Collider
    {
        public Vector3 center { get { Vector3 value; INTERNAL_get_center(out value); return value; } set { INTERNAL_set_center(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_center(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_center(ref Vector3 value);
        public extern float radius { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float height { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int direction { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    public sealed partial class RaycastCollider : Collider
    {
        public Vector3 center { get { Vector3 value; INTERNAL_get_center(out value); return value; } set { INTERNAL_set_center(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_center(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_center(ref Vector3 value);
        public extern float length { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    public sealed partial class MeshCollider : Collider
    {
        public extern Mesh sharedMesh { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool convex { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool smoothSphereCollisions { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }


    public sealed partial class TerrainCollider : Collider
    {
        public extern TerrainData terrainData { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    // A point of a collision: where, the normal, and the colliders of the
    // receiver's side and of the other side.
    public partial struct ContactPoint
    {
        public Vector3 point { get { return m_Point; } }
        public Vector3 normal { get { return m_Normal; } }
        public Collider thisCollider { get { return ColliderFromInstanceID(m_ThisColliderInstanceID); } }
        public Collider otherCollider { get { return ColliderFromInstanceID(m_OtherColliderInstanceID); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Collider ColliderFromInstanceID(int instanceID);
    }

    // What "OnCollisionEnter", "OnCollisionStay" and "OnCollisionExit"
    // receive: the other side's rigid body (null without one) and collider,
    // the other's velocity minus the receiver's, and the contact points.
    public partial class Collision
    {
        public Vector3 relativeVelocity { get { return m_RelativeVelocity; } }
        public Rigidbody rigidbody { get { return m_Rigidbody as Rigidbody; } }
        public Collider collider { get { return m_Collider as Collider; } }
        public Transform transform { get { return rigidbody != null ? rigidbody.transform : (collider != null ? collider.transform : null); } }
        public GameObject gameObject { get { return rigidbody != null ? rigidbody.gameObject : (collider != null ? collider.gameObject : null); } }
        public ContactPoint[] contacts { get { return m_Contacts; } }
    }
}
