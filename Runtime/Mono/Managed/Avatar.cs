// Avatars as scripts meet them: the avatar asset and its rig queries, the
// builder that makes an avatar from a game object's hierarchy at run time
// (human from a description, or generic with an optional root-motion
// transform), and the facts of the humanoid rig: its bones, muscles, their
// names and default ranges.
using System;
using System.Runtime.CompilerServices;

namespace KavioEngine
{
    public sealed partial class Avatar : Object
    {
        private Avatar() {}

        public extern bool isValid { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool isHuman { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void SetMuscleMinMax(int muscleId, float min, float max);
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void SetParameter(int parameterId, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern float GetAxisLength(int humanId);
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern Quaternion GetPreRotation(int humanId);
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern Quaternion GetPostRotation(int humanId);

        internal Quaternion GetZYPostQ(int humanId, Quaternion parentQ, Quaternion q)
        {
            return INTERNAL_CALL_GetZYPostQ(this, humanId, ref parentQ, ref q);
        }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Quaternion INTERNAL_CALL_GetZYPostQ(Avatar self, int humanId, ref Quaternion parentQ, ref Quaternion q);

        internal Quaternion GetZYRoll(int humanId, Vector3 uvw)
        {
            return INTERNAL_CALL_GetZYRoll(this, humanId, ref uvw);
        }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Quaternion INTERNAL_CALL_GetZYRoll(Avatar self, int humanId, ref Vector3 uvw);

        [MethodImpl(MethodImplOptions.InternalCall)] internal extern Vector3 GetLimitSign(int humanId);
    }

    // What a human avatar is built from: which transform plays which human
    // bone, the skeleton's reference pose, and the rig's twist, stretch and
    // feet-spacing settings.
    public struct HumanDescription
    {
        public HumanBone[] human;
        public SkeletonBone[] skeleton;
        internal float m_ArmTwist;
        internal float m_ForeArmTwist;
        internal float m_UpperLegTwist;
        internal float m_LegTwist;
        internal float m_ArmStretch;
        internal float m_LegStretch;
        internal float m_FeetSpacing;

        public float upperArmTwist { get { return m_ArmTwist; } set { m_ArmTwist = value; } }
        public float lowerArmTwist { get { return m_ForeArmTwist; } set { m_ForeArmTwist = value; } }
        public float upperLegTwist { get { return m_UpperLegTwist; } set { m_UpperLegTwist = value; } }
        public float lowerLegTwist { get { return m_LegTwist; } set { m_LegTwist = value; } }
        public float armStretch { get { return m_ArmStretch; } set { m_ArmStretch = value; } }
        public float legStretch { get { return m_LegStretch; } set { m_LegStretch = value; } }
        public float feetSpacing { get { return m_FeetSpacing; } set { m_FeetSpacing = value; } }
    }

    public sealed class AvatarBuilder
    {
        public static Avatar BuildHumanAvatar(GameObject go, HumanDescription monoHumanDescription)
        {
            return INTERNAL_CALL_BuildHumanAvatar(go, ref monoHumanDescription);
        }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Avatar INTERNAL_CALL_BuildHumanAvatar(GameObject go, ref HumanDescription monoHumanDescription);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern Avatar BuildGenericAvatar(GameObject go, string rootMotionTransformName);
    }

    public sealed class HumanTrait
    {
        public static extern int MuscleCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int MuscleFromBone(int i, int dofIndex);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int BoneFromMuscle(int i);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool RequiredBone(int i);
        public static extern int RequiredBoneCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float GetMuscleDefaultMin(int i);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float GetMuscleDefaultMax(int i);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern bool HasCollider(Avatar avatar, int i);
        public static extern string[] MuscleName { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string[] BoneName { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }
}
