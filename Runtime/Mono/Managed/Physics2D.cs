// The 2D physics components a script reaches: rigid bodies, the collider
// base and the box, circle, edge and polygon colliders, 2D physics
// materials, and what the collision messages carry (the queries and the
// joints have files of their own). Angles are degrees here.
using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace KavioEngine
{
    public enum ForceMode2D { Force = 0, Impulse = 1 }
    public enum RigidbodyInterpolation2D { None = 0, Interpolate = 1, Extrapolate = 2 }
    public enum RigidbodySleepMode2D { NeverSleep = 0, StartAwake = 1, StartAsleep = 2 }
    public enum CollisionDetectionMode2D { None = 0, Continuous = 1 }

    public sealed partial class Rigidbody2D
    {
        public Vector2 position
        {
            get { Vector2 value; INTERNAL_get_position(out value); return value; }
            set { INTERNAL_set_position(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_position(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_position(ref Vector2 value);

        public extern float rotation { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        public void MovePosition(Vector2 position) { INTERNAL_CALL_MovePosition(this, ref position); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_MovePosition(Rigidbody2D self, ref Vector2 position);
        public void MoveRotation(float angle) { INTERNAL_CALL_MoveRotation(this, angle); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_MoveRotation(Rigidbody2D self, float angle);

        public Vector2 velocity
        {
            get { Vector2 value; INTERNAL_get_velocity(out value); return value; }
            set { INTERNAL_set_velocity(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_velocity(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_velocity(ref Vector2 value);

        public extern float angularVelocity { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float mass { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        public Vector2 centerOfMass
        {
            get { Vector2 value; INTERNAL_get_centerOfMass(out value); return value; }
            set { INTERNAL_set_centerOfMass(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_centerOfMass(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_centerOfMass(ref Vector2 value);

        public Vector2 worldCenterOfMass { get { Vector2 value; INTERNAL_get_worldCenterOfMass(out value); return value; } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_worldCenterOfMass(out Vector2 value);

        public extern float inertia { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float drag { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float angularDrag { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float gravityScale { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool isKinematic { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool fixedAngle { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool IsSleeping();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool IsAwake();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Sleep();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void WakeUp();
        public extern bool simulated { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern RigidbodyInterpolation2D interpolation { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern RigidbodySleepMode2D sleepMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern CollisionDetectionMode2D collisionDetectionMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        public void AddForce(Vector2 force) { INTERNAL_CALL_AddForce(this, ref force, ForceMode2D.Force); }
        public void AddForce(Vector2 force, ForceMode2D mode) { INTERNAL_CALL_AddForce(this, ref force, mode); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_AddForce(Rigidbody2D self, ref Vector2 force, ForceMode2D mode);
        public void AddRelativeForce(Vector2 relativeForce) { INTERNAL_CALL_AddRelativeForce(this, ref relativeForce, ForceMode2D.Force); }
        public void AddRelativeForce(Vector2 relativeForce, ForceMode2D mode) { INTERNAL_CALL_AddRelativeForce(this, ref relativeForce, mode); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_AddRelativeForce(Rigidbody2D self, ref Vector2 relativeForce, ForceMode2D mode);
        public void AddForceAtPosition(Vector2 force, Vector2 position) { INTERNAL_CALL_AddForceAtPosition(this, ref force, ref position, ForceMode2D.Force); }
        public void AddForceAtPosition(Vector2 force, Vector2 position, ForceMode2D mode) { INTERNAL_CALL_AddForceAtPosition(this, ref force, ref position, mode); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_AddForceAtPosition(Rigidbody2D self, ref Vector2 force, ref Vector2 position, ForceMode2D mode);
        public void AddTorque(float torque) { AddTorque(torque, ForceMode2D.Force); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void AddTorque(float torque, ForceMode2D mode);

        public Vector2 GetPoint(Vector2 point) { Vector2 value; INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetPoint(this, ref point, out value); return value; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetPoint(Rigidbody2D self, ref Vector2 point, out Vector2 value);
        public Vector2 GetRelativePoint(Vector2 relativePoint) { Vector2 value; INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetRelativePoint(this, ref relativePoint, out value); return value; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetRelativePoint(Rigidbody2D self, ref Vector2 relativePoint, out Vector2 value);
        public Vector2 GetVector(Vector2 vector) { Vector2 value; INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetVector(this, ref vector, out value); return value; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetVector(Rigidbody2D self, ref Vector2 vector, out Vector2 value);
        public Vector2 GetRelativeVector(Vector2 relativeVector) { Vector2 value; INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetRelativeVector(this, ref relativeVector, out value); return value; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetRelativeVector(Rigidbody2D self, ref Vector2 relativeVector, out Vector2 value);
        public Vector2 GetPointVelocity(Vector2 point) { Vector2 value; INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetPointVelocity(this, ref point, out value); return value; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetPointVelocity(Rigidbody2D self, ref Vector2 point, out Vector2 value);
        public Vector2 GetRelativePointVelocity(Vector2 relativePoint) { Vector2 value; INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetRelativePointVelocity(this, ref relativePoint, out value); return value; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetRelativePointVelocity(Rigidbody2D self, ref Vector2 relativePoint, out Vector2 value);
    }

    public partial class Collider2D
    {
        public extern bool isTrigger { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern Rigidbody2D attachedRigidbody { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int shapeCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public Bounds bounds { get { Bounds value; INTERNAL_get_bounds(out value); return value; } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_bounds(out Bounds value);
        public bool OverlapPoint(Vector2 point) { return INTERNAL_CALL_OverlapPoint(this, ref point); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_OverlapPoint(Collider2D self, ref Vector2 point);
        public extern PhysicsMaterial2D sharedMaterial { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    public sealed partial class BoxCollider2D : Collider2D
    {
        public Vector2 size
        {
            get { Vector2 value; INTERNAL_get_size(out value); return value; }
            set { INTERNAL_set_size(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_size(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_size(ref Vector2 value);
        public Vector2 center
        {
            get { Vector2 value; INTERNAL_get_center(out value); return value; }
            set { INTERNAL_set_center(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_center(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_center(ref Vector2 value);
    }

    public sealed partial class CircleCollider2D : Collider2D
    {
        public extern float radius { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public Vector2 center
        {
            get { Vector2 value; INTERNAL_get_center(out value); return value; }
            set { INTERNAL_set_center(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_center(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_center(ref Vector2 value);
    }

    public sealed partial class EdgeCollider2D : Collider2D
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Reset();
        public extern int edgeCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int pointCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Vector2[] points { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    public sealed partial class PolygonCollider2D : Collider2D
    {
        public extern Vector2[] points { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int pathCount { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern Vector2[] GetPath(int index);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetPath(int index, Vector2[] points);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern int GetTotalPointCount();
        public void CreatePrimitive(int sides) { CreatePrimitive(sides, new Vector2(1.0f, 1.0f), new Vector2(0.0f, 0.0f)); }
        public void CreatePrimitive(int sides, Vector2 scale) { CreatePrimitive(sides, scale, new Vector2(0.0f, 0.0f)); }
        public void CreatePrimitive(int sides, Vector2 scale, Vector2 offset) { INTERNAL_CALL_CreatePrimitive(this, sides, ref scale, ref offset); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_CreatePrimitive(PolygonCollider2D self, int sides, ref Vector2 scale, ref Vector2 offset);
    }

    public sealed partial class PhysicsMaterial2D : Object
    {
        public PhysicsMaterial2D() { Internal_Create(this, null); }
        public PhysicsMaterial2D(string name) { Internal_Create(this, name); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_Create(PhysicsMaterial2D scriptMaterial, string name);
        public extern float friction { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float bounciness { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    // A point of a 2D collision: where, and the normal from the other
    // collider toward the receiver.
    public partial struct ContactPoint2D
    {
        public Vector2 point { get { return m_Point; } }
        public Vector2 normal { get { return m_Normal; } }
    }

    // What "OnCollisionEnter2D", "OnCollisionStay2D" and "OnCollisionExit2D"
    // receive: the other side's rigid body (null when it has none) and
    // collider, the contact points, and the receiver's velocity minus the
    // other's at the first point.
    public partial class Collision2D
    {
        public Rigidbody2D rigidbody { get { return m_Rigidbody as Rigidbody2D; } }
        public Collider2D collider { get { return m_Collider as Collider2D; } }
        public Transform transform { get { return m_Rigidbody != null ? m_Rigidbody.transform : (m_Collider != null ? m_Collider.transform : null); } }
        public GameObject gameObject { get { return m_Rigidbody != null ? m_Rigidbody.gameObject : (m_Collider != null ? m_Collider.gameObject : null); } }
        public ContactPoint2D[] contacts { get { return m_Contacts; } }
        public Vector2 relativeVelocity { get { return m_RelativeVelocity; } }
    }
}
