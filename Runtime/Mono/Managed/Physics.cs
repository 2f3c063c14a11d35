// 3D physics: constant forces, physic materials and the force modes.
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
}
