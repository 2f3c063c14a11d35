// The 2D joints a script reaches: the connected body (none: the world),
// the two anchors, and the distance, spring, hinge, slider and wheel joints
// with their motors, limits and suspension. Angles are degrees.
using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace KavioEngine
{
    public enum JointLimitState2D { Inactive = 0, LowerLimit = 1, UpperLimit = 2, EqualLimits = 3 }

    [StructLayout(LayoutKind.Sequential)]
    public partial struct JointMotor2D
    {
        float m_MotorSpeed;
        float m_MaximumMotorForce;
        public float motorSpeed { get { return m_MotorSpeed; } set { m_MotorSpeed = value; } }
        public float maxMotorTorque { get { return m_MaximumMotorForce; } set { m_MaximumMotorForce = value; } }
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial struct JointAngleLimit2D
    {
        float m_LowerAngle;
        float m_UpperAngle;
        public float min { get { return m_LowerAngle; } set { m_LowerAngle = value; } }
        public float max { get { return m_UpperAngle; } set { m_UpperAngle = value; } }
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial struct JointTranslationLimits2D
    {
        float m_LowerTranslation;
        float m_UpperTranslation;
        public float min { get { return m_LowerTranslation; } set { m_LowerTranslation = value; } }
        public float max { get { return m_UpperTranslation; } set { m_UpperTranslation = value; } }
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial struct JointSuspension2D
    {
        float m_DampingRatio;
        float m_Frequency;
        float m_Angle;
        public float dampingRatio { get { return m_DampingRatio; } set { m_DampingRatio = value; } }
        public float frequency { get { return m_Frequency; } set { m_Frequency = value; } }
        public float angle { get { return m_Angle; } set { m_Angle = value; } }
    }

    public partial class Joint2D : Behaviour
    {
        public extern Rigidbody2D connectedBody { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool collideConnected { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    public partial class AnchoredJoint2D : Joint2D
    {
        public Vector2 anchor
        {
            get { Vector2 value; INTERNAL_get_anchor(out value); return value; }
            set { INTERNAL_set_anchor(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_anchor(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_anchor(ref Vector2 value);
        public Vector2 connectedAnchor
        {
            get { Vector2 value; INTERNAL_get_connectedAnchor(out value); return value; }
            set { INTERNAL_set_connectedAnchor(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_connectedAnchor(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_connectedAnchor(ref Vector2 value);
    }

    public sealed partial class DistanceJoint2D : AnchoredJoint2D
    {
        public extern float distance { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool maxDistanceOnly { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public Vector2 GetReactionForce(float timeStep) { Vector2 value; DistanceJoint2D_CUSTOM_INTERNAL_GetReactionForce(this, timeStep, out value); return value; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void DistanceJoint2D_CUSTOM_INTERNAL_GetReactionForce(DistanceJoint2D joint, float timeStep, out Vector2 value);
        public float GetReactionTorque(float timeStep) { return INTERNAL_CALL_GetReactionTorque(this, timeStep); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float INTERNAL_CALL_GetReactionTorque(DistanceJoint2D self, float timeStep);
    }

    public sealed partial class SpringJoint2D : AnchoredJoint2D
    {
        public extern float distance { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float dampingRatio { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float frequency { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public Vector2 GetReactionForce(float timeStep) { Vector2 value; SpringJoint2D_CUSTOM_INTERNAL_GetReactionForce(this, timeStep, out value); return value; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SpringJoint2D_CUSTOM_INTERNAL_GetReactionForce(SpringJoint2D joint, float timeStep, out Vector2 value);
        public float GetReactionTorque(float timeStep) { return INTERNAL_CALL_GetReactionTorque(this, timeStep); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float INTERNAL_CALL_GetReactionTorque(SpringJoint2D self, float timeStep);
    }

    public sealed partial class HingeJoint2D : AnchoredJoint2D
    {
        public extern bool useMotor { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool useLimits { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public JointMotor2D motor
        {
            get { JointMotor2D value; INTERNAL_get_motor(out value); return value; }
            set { INTERNAL_set_motor(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_motor(out JointMotor2D value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_motor(ref JointMotor2D value);
        public JointAngleLimit2D limits
        {
            get { JointAngleLimit2D value; INTERNAL_get_limits(out value); return value; }
            set { INTERNAL_set_limits(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_limits(out JointAngleLimit2D value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_limits(ref JointAngleLimit2D value);
        public extern JointLimitState2D limitState { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float referenceAngle { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float jointAngle { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float jointSpeed { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public Vector2 GetReactionForce(float timeStep) { Vector2 value; HingeJoint2D_CUSTOM_INTERNAL_GetReactionForce(this, timeStep, out value); return value; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void HingeJoint2D_CUSTOM_INTERNAL_GetReactionForce(HingeJoint2D joint, float timeStep, out Vector2 value);
        public float GetReactionTorque(float timeStep) { return INTERNAL_CALL_GetReactionTorque(this, timeStep); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float INTERNAL_CALL_GetReactionTorque(HingeJoint2D self, float timeStep);
        public float GetMotorTorque(float timeStep) { return INTERNAL_CALL_GetMotorTorque(this, timeStep); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float INTERNAL_CALL_GetMotorTorque(HingeJoint2D self, float timeStep);
    }

    public sealed partial class SliderJoint2D : AnchoredJoint2D
    {
        public extern float angle { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool useMotor { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool useLimits { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public JointMotor2D motor
        {
            get { JointMotor2D value; INTERNAL_get_motor(out value); return value; }
            set { INTERNAL_set_motor(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_motor(out JointMotor2D value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_motor(ref JointMotor2D value);
        public JointTranslationLimits2D limits
        {
            get { JointTranslationLimits2D value; INTERNAL_get_limits(out value); return value; }
            set { INTERNAL_set_limits(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_limits(out JointTranslationLimits2D value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_limits(ref JointTranslationLimits2D value);
        public extern JointLimitState2D limitState { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float referenceAngle { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float jointTranslation { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float jointSpeed { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public float GetMotorForce(float timeStep) { return INTERNAL_CALL_GetMotorForce(this, timeStep); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float INTERNAL_CALL_GetMotorForce(SliderJoint2D self, float timeStep);
    }

    public sealed partial class WheelJoint2D : AnchoredJoint2D
    {
        public JointSuspension2D suspension
        {
            get { JointSuspension2D value; INTERNAL_get_suspension(out value); return value; }
            set { INTERNAL_set_suspension(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_suspension(out JointSuspension2D value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_suspension(ref JointSuspension2D value);
        public extern bool useMotor { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public JointMotor2D motor
        {
            get { JointMotor2D value; INTERNAL_get_motor(out value); return value; }
            set { INTERNAL_set_motor(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_motor(out JointMotor2D value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_motor(ref JointMotor2D value);
        public extern float jointTranslation { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float jointSpeed { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public float GetMotorTorque(float timeStep) { return INTERNAL_CALL_GetMotorTorque(this, timeStep); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float INTERNAL_CALL_GetMotorTorque(WheelJoint2D self, float timeStep);
    }
}
