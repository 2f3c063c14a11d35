// The 3D joints as scripts reach them: the shared Joint part, the hinge with
// its motor, limits and spring (degrees), the fixed joint and the spring
// joint. A broken joint sends "OnJointBreak" (float) and is destroyed.
using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace KavioEngine
{
    [StructLayout(LayoutKind.Sequential)]
    public struct JointMotor
    {
        float m_TargetVelocity;
        float m_Force;
        short m_FreeSpin;
        public float targetVelocity { get { return m_TargetVelocity; } set { m_TargetVelocity = value; } }
        public float force { get { return m_Force; } set { m_Force = value; } }
        public bool freeSpin { get { return m_FreeSpin != 0; } set { m_FreeSpin = (short)(value ? 1 : 0); } }
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct JointSpring
    {
        public float spring;
        public float damper;
        public float targetPosition;
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct JointLimits
    {
        public float min;
        public float minBounce;
        public float minHardness;
        public float max;
        public float maxBounce;
        public float maxHardness;
    }

    public partial class Joint
    {
        public extern Rigidbody connectedBody { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public Vector3 axis { get { Vector3 value; INTERNAL_get_axis(out value); return value; } set { INTERNAL_set_axis(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_axis(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_axis(ref Vector3 value);
        public Vector3 anchor { get { Vector3 value; INTERNAL_get_anchor(out value); return value; } set { INTERNAL_set_anchor(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_anchor(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_anchor(ref Vector3 value);
        public Vector3 connectedAnchor { get { Vector3 value; INTERNAL_get_connectedAnchor(out value); return value; } set { INTERNAL_set_connectedAnchor(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_connectedAnchor(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_connectedAnchor(ref Vector3 value);
        public extern bool autoConfigureConnectedAnchor { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float breakForce { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float breakTorque { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool enableCollision { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    public sealed partial class HingeJoint
    {
        public JointMotor motor { get { JointMotor value; INTERNAL_get_motor(out value); return value; } set { INTERNAL_set_motor(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_motor(out JointMotor value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_motor(ref JointMotor value);
        public JointLimits limits { get { JointLimits value; INTERNAL_get_limits(out value); return value; } set { INTERNAL_set_limits(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_limits(out JointLimits value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_limits(ref JointLimits value);
        public JointSpring spring { get { JointSpring value; INTERNAL_get_spring(out value); return value; } set { INTERNAL_set_spring(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_spring(out JointSpring value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_spring(ref JointSpring value);
        public extern bool useMotor { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool useLimits { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool useSpring { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float velocity { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float angle { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

    public sealed partial class FixedJoint : Joint {}

    public sealed partial class SpringJoint : Joint
    {
        public extern float spring { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float damper { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float minDistance { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float maxDistance { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }
}
