// 3D physics queries, the Physics settings, the rigid body's scripting
// API and what a ray hit. Directions of rays and sweeps are normalised by
// the engine; one shorter than 0.00001 runs no query (false, or an empty
// array).
using System;
using System.Runtime.CompilerServices;

namespace KavioEngine
{
    public partial struct RaycastHit
    {
        public Vector3 point { get { return m_Point; } set { m_Point = value; } }
        public Vector3 normal { get { return m_Normal; } set { m_Normal = value; } }
        public Vector3 barycentricCoordinate { get { return new Vector3(1.0f - (m_UV.y + m_UV.x), m_UV.x, m_UV.y); } set { m_UV = new Vector2(value.y, value.z); } }
        public float distance { get { return m_Distance; } set { m_Distance = value; } }
        public int triangleIndex { get { return m_FaceID; } }
        public Vector2 textureCoord { get { Vector2 coord; INTERNAL_CALL_CalculateRaycastTexCoord(out coord, m_Collider, ref m_UV, ref m_Point, m_FaceID, 0); return coord; } }
        public Vector2 textureCoord2 { get { Vector2 coord; INTERNAL_CALL_CalculateRaycastTexCoord(out coord, m_Collider, ref m_UV, ref m_Point, m_FaceID, 1); return coord; } }
        public Collider collider { get { return m_Collider; } }
        public Rigidbody rigidbody { get { return m_Collider != null ? m_Collider.attachedRigidbody : null; } }
        public Transform transform { get { Rigidbody body = rigidbody; return body != null ? body.transform : (m_Collider != null ? m_Collider.transform : null); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_CalculateRaycastTexCoord(out Vector2 output, Collider collider, ref Vector2 uv, ref Vector3 point, int face, int channel);
    }

    public class Physics
    {
        public const int kIgnoreRaycastLayer = 1 << 2;
        public const int kDefaultRaycastLayers = ~kIgnoreRaycastLayer;
        public const int kAllLayers = ~0;
        public const int IgnoreRaycastLayer = kIgnoreRaycastLayer;
        public const int DefaultRaycastLayers = kDefaultRaycastLayers;
        public const int AllLayers = kAllLayers;

        public static Vector3 gravity { get { Vector3 value; INTERNAL_get_gravity(out value); return value; } set { INTERNAL_set_gravity(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_get_gravity(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_set_gravity(ref Vector3 value);
        public static extern float minPenetrationForPenalty { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern float bounceThreshold { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern float sleepVelocity { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern float sleepAngularVelocity { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern float maxAngularVelocity { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern float penetrationPenaltyForce { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern int solverIterationCount { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        public static bool Raycast(Vector3 origin, Vector3 direction, float distance = Mathf.Infinity, int layerMask = DefaultRaycastLayers) { return INTERNAL_CALL_Internal_RaycastTest(ref origin, ref direction, distance, layerMask); }
        public static bool Raycast(Vector3 origin, Vector3 direction, out RaycastHit hitInfo, float distance = Mathf.Infinity, int layerMask = DefaultRaycastLayers) { return INTERNAL_CALL_Internal_Raycast(ref origin, ref direction, out hitInfo, distance, layerMask); }
        public static bool Raycast(Ray ray, float distance = Mathf.Infinity, int layerMask = DefaultRaycastLayers) { return Raycast(ray.origin, ray.direction, distance, layerMask); }
        public static bool Raycast(Ray ray, out RaycastHit hitInfo, float distance = Mathf.Infinity, int layerMask = DefaultRaycastLayers) { return Raycast(ray.origin, ray.direction, out hitInfo, distance, layerMask); }
        public static RaycastHit[] RaycastAll(Ray ray, float distance = Mathf.Infinity, int layerMask = DefaultRaycastLayers) { return RaycastAll(ray.origin, ray.direction, distance, layerMask); }
        public static RaycastHit[] RaycastAll(Vector3 origin, Vector3 direction, float distance = Mathf.Infinity, int layerMask = DefaultRaycastLayers) { return INTERNAL_CALL_RaycastAll(ref origin, ref direction, distance, layerMask); }
        public static bool Linecast(Vector3 start, Vector3 end, int layerMask = DefaultRaycastLayers) { Vector3 dir = end - start; return Raycast(start, dir, dir.magnitude, layerMask); }
        public static bool Linecast(Vector3 start, Vector3 end, out RaycastHit hitInfo, int layerMask = DefaultRaycastLayers) { Vector3 dir = end - start; return Raycast(start, dir, out hitInfo, dir.magnitude, layerMask); }
        public static Collider[] OverlapSphere(Vector3 position, float radius, int layerMask = AllLayers) { return INTERNAL_CALL_OverlapSphere(ref position, radius, layerMask); }
        public static bool CapsuleCast(Vector3 point1, Vector3 point2, float radius, Vector3 direction, float distance = Mathf.Infinity, int layerMask = DefaultRaycastLayers) { RaycastHit hitInfo; return Internal_CapsuleCast(point1, point2, radius, direction, out hitInfo, distance, layerMask); }
        public static bool CapsuleCast(Vector3 point1, Vector3 point2, float radius, Vector3 direction, out RaycastHit hitInfo, float distance = Mathf.Infinity, int layerMask = DefaultRaycastLayers) { return Internal_CapsuleCast(point1, point2, radius, direction, out hitInfo, distance, layerMask); }
        public static bool SphereCast(Vector3 origin, float radius, Vector3 direction, out RaycastHit hitInfo, float distance = Mathf.Infinity, int layerMask = DefaultRaycastLayers) { return Internal_CapsuleCast(origin, origin, radius, direction, out hitInfo, distance, layerMask); }
        public static bool SphereCast(Ray ray, float radius, float distance = Mathf.Infinity, int layerMask = DefaultRaycastLayers) { RaycastHit hitInfo; return Internal_CapsuleCast(ray.origin, ray.origin, radius, ray.direction, out hitInfo, distance, layerMask); }
        public static bool SphereCast(Ray ray, float radius, out RaycastHit hitInfo, float distance = Mathf.Infinity, int layerMask = DefaultRaycastLayers) { return Internal_CapsuleCast(ray.origin, ray.origin, radius, ray.direction, out hitInfo, distance, layerMask); }
        public static RaycastHit[] CapsuleCastAll(Vector3 point1, Vector3 point2, float radius, Vector3 direction, float distance = Mathf.Infinity, int layerMask = DefaultRaycastLayers) { return INTERNAL_CALL_CapsuleCastAll(ref point1, ref point2, radius, ref direction, distance, layerMask); }
        public static RaycastHit[] SphereCastAll(Vector3 origin, float radius, Vector3 direction, float distance = Mathf.Infinity, int layerMask = DefaultRaycastLayers) { return INTERNAL_CALL_CapsuleCastAll(ref origin, ref origin, radius, ref direction, distance, layerMask); }
        public static RaycastHit[] SphereCastAll(Ray ray, float radius, float distance = Mathf.Infinity, int layerMask = DefaultRaycastLayers) { Vector3 origin = ray.origin; Vector3 direction = ray.direction; return INTERNAL_CALL_CapsuleCastAll(ref origin, ref origin, radius, ref direction, distance, layerMask); }
        public static bool CheckSphere(Vector3 position, float radius, int layerMask = DefaultRaycastLayers) { return INTERNAL_CALL_CheckSphere(ref position, radius, layerMask); }
        public static bool CheckCapsule(Vector3 start, Vector3 end, float radius, int layerMask = DefaultRaycastLayers) { return INTERNAL_CALL_CheckCapsule(ref start, ref end, radius, layerMask); }
        static bool Internal_CapsuleCast(Vector3 point1, Vector3 point2, float radius, Vector3 direction, out RaycastHit hitInfo, float distance, int layerMask) { return INTERNAL_CALL_Internal_CapsuleCast(ref point1, ref point2, radius, ref direction, out hitInfo, distance, layerMask); }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_Internal_Raycast(ref Vector3 origin, ref Vector3 direction, out RaycastHit hitInfo, float distance, int layerMask);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_Internal_RaycastTest(ref Vector3 origin, ref Vector3 direction, float distance, int layerMask);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern RaycastHit[] INTERNAL_CALL_RaycastAll(ref Vector3 origin, ref Vector3 direction, float distance, int layerMask);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Collider[] INTERNAL_CALL_OverlapSphere(ref Vector3 position, float radius, int layerMask);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_Internal_CapsuleCast(ref Vector3 point1, ref Vector3 point2, float radius, ref Vector3 direction, out RaycastHit hitInfo, float distance, int layerMask);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern RaycastHit[] INTERNAL_CALL_CapsuleCastAll(ref Vector3 point1, ref Vector3 point2, float radius, ref Vector3 direction, float distance, int layerMask);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_CheckSphere(ref Vector3 position, float radius, int layerMask);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_CheckCapsule(ref Vector3 start, ref Vector3 end, float radius, int layerMask);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void IgnoreCollision(Collider collider1, Collider collider2, bool ignore = true);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool GetIgnoreLayerCollision(int layer1, int layer2);
    }

    public enum RigidbodyConstraints
    {
        None = 0,
        FreezePositionX = 2,
        FreezePositionY = 4,
        FreezePositionZ = 8,
        FreezeRotationX = 16,
        FreezeRotationY = 32,
        FreezeRotationZ = 64,
        FreezePosition = 14,
        FreezeRotation = 112,
        FreezeAll = 126
    }

    public enum RigidbodyInterpolation
    {
        None = 0,
        Interpolate = 1,
        Extrapolate = 2
    }

    public enum CollisionDetectionMode
    {
        Discrete = 0,
        Continuous = 1,
        ContinuousDynamic = 2
    }

    public partial class Rigidbody
    {
        public Vector3 velocity { get { Vector3 value; INTERNAL_get_velocity(out value); return value; } set { INTERNAL_set_velocity(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_velocity(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_velocity(ref Vector3 value);
        public Vector3 angularVelocity { get { Vector3 value; INTERNAL_get_angularVelocity(out value); return value; } set { INTERNAL_set_angularVelocity(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_angularVelocity(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_angularVelocity(ref Vector3 value);
        public extern float drag { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float angularDrag { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float mass { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public void SetDensity(float density) { INTERNAL_CALL_SetDensity(this, density); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetDensity(Rigidbody self, float density);
        public extern bool useGravity { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool isKinematic { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool freezeRotation { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool detectCollisions { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool useConeFriction { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern RigidbodyConstraints constraints { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern CollisionDetectionMode collisionDetectionMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern RigidbodyInterpolation interpolation { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public void AddForce(Vector3 force, ForceMode mode = ForceMode.Force) { INTERNAL_CALL_AddForce(this, ref force, mode); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_AddForce(Rigidbody self, ref Vector3 force, ForceMode mode);
        public void AddRelativeForce(Vector3 force, ForceMode mode = ForceMode.Force) { INTERNAL_CALL_AddRelativeForce(this, ref force, mode); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_AddRelativeForce(Rigidbody self, ref Vector3 force, ForceMode mode);
        public void AddTorque(Vector3 torque, ForceMode mode = ForceMode.Force) { INTERNAL_CALL_AddTorque(this, ref torque, mode); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_AddTorque(Rigidbody self, ref Vector3 torque, ForceMode mode);
        public void AddRelativeTorque(Vector3 torque, ForceMode mode = ForceMode.Force) { INTERNAL_CALL_AddRelativeTorque(this, ref torque, mode); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_AddRelativeTorque(Rigidbody self, ref Vector3 torque, ForceMode mode);
        public void AddForceAtPosition(Vector3 force, Vector3 position, ForceMode mode = ForceMode.Force) { INTERNAL_CALL_AddForceAtPosition(this, ref force, ref position, mode); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_AddForceAtPosition(Rigidbody self, ref Vector3 force, ref Vector3 position, ForceMode mode);
        public void AddExplosionForce(float explosionForce, Vector3 explosionPosition, float explosionRadius, float upwardsModifier = 0.0f, ForceMode mode = ForceMode.Force) { INTERNAL_CALL_AddExplosionForce(this, explosionForce, ref explosionPosition, explosionRadius, upwardsModifier, mode); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_AddExplosionForce(Rigidbody self, float explosionForce, ref Vector3 explosionPosition, float explosionRadius, float upwardsModifier, ForceMode mode);
        public void AddForce(float x, float y, float z, ForceMode mode = ForceMode.Force) { AddForce(new Vector3(x, y, z), mode); }
        public void AddTorque(float x, float y, float z, ForceMode mode = ForceMode.Force) { AddTorque(new Vector3(x, y, z), mode); }
        public Vector3 ClosestPointOnBounds(Vector3 position) { Vector3 value; INTERNAL_CALL_ClosestPointOnBounds(this, ref position, out value); return value; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_ClosestPointOnBounds(Rigidbody self, ref Vector3 position, out Vector3 value);
        public Vector3 GetRelativePointVelocity(Vector3 relativePoint) { Vector3 value; INTERNAL_CALL_GetRelativePointVelocity(this, ref relativePoint, out value); return value; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetRelativePointVelocity(Rigidbody self, ref Vector3 relativePoint, out Vector3 value);
        public Vector3 GetPointVelocity(Vector3 worldPoint) { Vector3 value; INTERNAL_CALL_GetPointVelocity(this, ref worldPoint, out value); return value; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetPointVelocity(Rigidbody self, ref Vector3 worldPoint, out Vector3 value);
        public Vector3 centerOfMass { get { Vector3 value; INTERNAL_get_centerOfMass(out value); return value; } set { INTERNAL_set_centerOfMass(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_centerOfMass(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_centerOfMass(ref Vector3 value);
        public Vector3 worldCenterOfMass { get { Vector3 value; INTERNAL_get_worldCenterOfMass(out value); return value; } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_worldCenterOfMass(out Vector3 value);
        public Quaternion inertiaTensorRotation { get { Quaternion value; INTERNAL_get_inertiaTensorRotation(out value); return value; } set { INTERNAL_set_inertiaTensorRotation(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_inertiaTensorRotation(out Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_inertiaTensorRotation(ref Quaternion value);
        public Vector3 inertiaTensor { get { Vector3 value; INTERNAL_get_inertiaTensor(out value); return value; } set { INTERNAL_set_inertiaTensor(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_inertiaTensor(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_inertiaTensor(ref Vector3 value);
        public Vector3 position { get { Vector3 value; INTERNAL_get_position(out value); return value; } set { INTERNAL_set_position(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_position(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_position(ref Vector3 value);
        public Quaternion rotation { get { Quaternion value; INTERNAL_get_rotation(out value); return value; } set { INTERNAL_set_rotation(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_rotation(out Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_rotation(ref Quaternion value);
        public void MovePosition(Vector3 position) { INTERNAL_CALL_MovePosition(this, ref position); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_MovePosition(Rigidbody self, ref Vector3 position);
        public void MoveRotation(Quaternion rot) { INTERNAL_CALL_MoveRotation(this, ref rot); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_MoveRotation(Rigidbody self, ref Quaternion rot);
        public void Sleep() { INTERNAL_CALL_Sleep(this); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Sleep(Rigidbody self);
        public bool IsSleeping() { return INTERNAL_CALL_IsSleeping(this); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_IsSleeping(Rigidbody self);
        public void WakeUp() { INTERNAL_CALL_WakeUp(this); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_WakeUp(Rigidbody self);
        public extern int solverIterationCount { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float sleepVelocity { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float sleepAngularVelocity { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float maxAngularVelocity { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public bool SweepTest(Vector3 direction, out RaycastHit hitInfo, float distance = Mathf.Infinity) { return INTERNAL_CALL_SweepTest(this, ref direction, out hitInfo, distance); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_SweepTest(Rigidbody self, ref Vector3 direction, out RaycastHit hitInfo, float distance);
        public RaycastHit[] SweepTestAll(Vector3 direction, float distance = Mathf.Infinity) { return INTERNAL_CALL_SweepTestAll(this, ref direction, distance); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern RaycastHit[] INTERNAL_CALL_SweepTestAll(Rigidbody self, ref Vector3 direction, float distance);
    }
}
