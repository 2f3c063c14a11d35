// Cloth as scripts reach it: the shared parameters and the simulated
// vertices (with the room kept for tearing), and the interactive cloth's
// mesh, friction, pressure, tearing, forces and attachments.
using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace KavioEngine
{
    public partial class Cloth : Component
    {
        public extern float bendingStiffness { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float stretchingStiffness { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float damping { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float thickness { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public Vector3 externalAcceleration { get { Vector3 value; INTERNAL_get_externalAcceleration(out value); return value; } set { INTERNAL_set_externalAcceleration(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_externalAcceleration(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_externalAcceleration(ref Vector3 value);
        public Vector3 randomAcceleration { get { Vector3 value; INTERNAL_get_randomAcceleration(out value); return value; } set { INTERNAL_set_randomAcceleration(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_randomAcceleration(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_randomAcceleration(ref Vector3 value);
        public extern bool useGravity { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool selfCollision { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool enabled { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern Vector3[] vertices { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Vector3[] normals { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

    public sealed partial class InteractiveCloth : Cloth
    {
        public extern Mesh mesh { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float friction { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float density { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float pressure { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float collisionResponse { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float tearFactor { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float attachmentTearFactor { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float attachmentResponse { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool isTeared { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public void AddForceAtPosition(Vector3 force, Vector3 position, float radius, ForceMode mode = ForceMode.Force) { INTERNAL_CALL_AddForceAtPosition(this, ref force, ref position, radius, mode); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_AddForceAtPosition(InteractiveCloth self, ref Vector3 force, ref Vector3 position, float radius, ForceMode mode);
        public void AttachToCollider(Collider collider) { AttachToCollider(collider, false, false); }
        public void AttachToCollider(Collider collider, bool tearable) { AttachToCollider(collider, tearable, false); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void AttachToCollider(Collider collider, bool tearable, bool twoWayInteraction);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void DetachFromCollider(Collider collider);
    }

    // A skinned cloth vertex's limits: how far it may leave the skinning,
    // and its collision sphere.
    [StructLayout(LayoutKind.Sequential)]
    public struct ClothSkinningCoefficient
    {
        public float maxDistance;
        public float maxDistanceBias;
        public float collisionSphereRadius;
        public float collisionSphereDistance;
    }

    public sealed partial class SkinnedCloth : Cloth
    {
        public extern ClothSkinningCoefficient[] coefficients { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float worldVelocityScale { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float worldAccelerationScale { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetEnabledFading(bool enabled, float interpolationTime);
    }

    // Draws the interactive cloth; while unseen it may pause the cloth.
    public sealed partial class ClothRenderer : Renderer
    {
        public extern bool pauseWhenNotVisible { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }
}
