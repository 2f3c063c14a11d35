// Checks of the avatar calls: each answers "" when everything held, else
// what went wrong; BuildBody answers the avatar a script builds.
using System;
using System.Reflection;
using KavioEngine;

namespace AvatarTests
{
    public static class Checks
    {
        // The engine's internal members, as the engine's own managed code calls them.
        static object Internal(Type type, object target, string name, params object[] arguments)
        {
            MethodInfo method = type.GetMethod(name, BindingFlags.NonPublic | BindingFlags.Static | BindingFlags.Instance);
            try { return method.Invoke(target, arguments); }
            catch (TargetInvocationException e) { throw e.InnerException; }
        }

        static bool HasCollider(Avatar avatar, int bone)
        {
            return (bool)Internal(typeof(HumanTrait), null, "HasCollider", avatar, bone);
        }

        public static string Traits()
        {
            if (HumanTrait.MuscleCount != 92) return "muscle count " + HumanTrait.MuscleCount;
            if (HumanTrait.MuscleFromBone(-1, 0) != -1) return "bone -1 has a muscle";
            if (HumanTrait.MuscleFromBone(54, 0) != -1) return "bone 54 has a muscle";
            int bone = HumanTrait.BoneFromMuscle(91);
            if (bone < 39 || bone > 53) return "muscle 91 is of bone " + bone;
            if (HumanTrait.BoneFromMuscle(92) != -1) return "muscle 92 has a bone";
            if (HumanTrait.RequiredBone(-1) || HumanTrait.RequiredBone(24)) return "a bone outside the body is required";
            if (!HumanTrait.RequiredBone(0)) return "the hips are not required";
            if (HumanTrait.RequiredBoneCount != 15) return "required bones " + HumanTrait.RequiredBoneCount;
            string[] muscles = HumanTrait.MuscleName;
            if (muscles.Length != 92 || muscles[52] != "Left Thumb 1 Stretched") return "muscle names";
            string[] bones = HumanTrait.BoneName;
            if (bones.Length != 54 || bones[0] != "Hips") return "bone names";
            if (HumanTrait.GetMuscleDefaultMin(0) >= HumanTrait.GetMuscleDefaultMax(0)) return "muscle 0's range";
            return "";
        }

        public static string Generic(GameObject root)
        {
            string step = "build";
            try { return GenericSteps(root, ref step); }
            catch (Exception e) { return step + ": " + e.GetType().Name; }
        }

        static string GenericSteps(GameObject root, ref string step)
        {
            Avatar avatar = AvatarBuilder.BuildGenericAvatar(root, "B");
            if (avatar == null) return "no avatar";
            if (!avatar.isValid) return "a generic build is not valid";
            if (avatar.isHuman) return "a generic build is human";
            step = "collider";
            if (HasCollider(avatar, 24)) return "a generic avatar has a collider";
            step = "missing";
            Avatar missing = AvatarBuilder.BuildGenericAvatar(root, "Nowhere");
            if (missing == null) return "a failed build answered null";
            step = "null game object";
            try { AvatarBuilder.BuildGenericAvatar(null, ""); return "a null game object was taken"; }
            catch (NullReferenceException) {}
            step = "null avatar";
            try { HasCollider(null, 0); return "a null avatar was taken"; }
            catch (NullReferenceException) {}
            return "";
        }

        delegate Quaternion IdToRotation(int humanId);
        delegate Vector3 IdToVector(int humanId);
        delegate Quaternion IdVectorToRotation(int humanId, Vector3 v);

        // A bound delegate calls the member as the engine's own code does
        // (reflection's Invoke goes another way for structure results).
        static T Bound<T>(Avatar avatar, string name) where T : class
        {
            MethodInfo method = typeof(Avatar).GetMethod(name, BindingFlags.NonPublic | BindingFlags.Instance);
            return Delegate.CreateDelegate(typeof(T), avatar, method) as T;
        }

        // The rig queries of bone 13 (the left upper arm), as text.
        public static string Rig(Avatar avatar)
        {
            string step = "";
            try { return RigSteps(avatar, ref step); }
            catch (Exception e) { return step + ": " + e.GetType().Name; }
        }

        static string RigSteps(Avatar avatar, ref string step)
        {
            step = "length";
            float length = (float)Internal(typeof(Avatar), avatar, "GetAxisLength", 13);
            step = "pre";
            Quaternion pre = Bound<IdToRotation>(avatar, "GetPreRotation")(13);
            step = "post";
            Quaternion post = Bound<IdToRotation>(avatar, "GetPostRotation")(13);
            step = "sign";
            Vector3 sign = Bound<IdToVector>(avatar, "GetLimitSign")(13);
            step = "roll";
            Quaternion roll = Bound<IdVectorToRotation>(avatar, "GetZYRoll")(13, new Vector3(0.1f, 0.2f, 0.3f));
            Internal(typeof(Avatar), avatar, "SetMuscleMinMax", 0, -40f, 40f);
            return string.Format(System.Globalization.CultureInfo.InvariantCulture,
                "{0:R} {1:R} {2:R} {3:R}|{4:R} {5:R} {6:R} {7:R}|{8:R}|{9:R} {10:R} {11:R}|{12:R} {13:R} {14:R} {15:R}",
                pre.x, pre.y, pre.z, pre.w, post.x, post.y, post.z, post.w, length, sign.x, sign.y, sign.z,
                roll.x, roll.y, roll.z, roll.w);
        }

        public static string Empty(GameObject root)
        {
            Avatar avatar = AvatarBuilder.BuildHumanAvatar(root, new HumanDescription());
            if (avatar == null) return "no avatar";
            if (avatar.isValid) return "a human build without bones is valid";
            if (avatar.isHuman) return "a human build without bones is human";
            return "";
        }

        static void Collect(Transform t, System.Collections.Generic.List<HumanBone> human,
                            System.Collections.Generic.List<SkeletonBone> skeleton, bool isRoot)
        {
            SkeletonBone entry = new SkeletonBone();
            entry.name = t.name;
            entry.position = isRoot ? new Vector3(0, 0, 0) : t.localPosition;
            entry.rotation = new Quaternion(0, 0, 0, 1);
            entry.scale = new Vector3(1, 1, 1);
            skeleton.Add(entry);
            if (!isRoot)
            {
                HumanBone bone = new HumanBone();
                bone.m_BoneName = t.name;
                bone.m_HumanName = t.name;
                bone.limit.m_UseDefaultValues = 1;
                human.Add(bone);
            }
            for (int i = 0; i < t.childCount; ++i)
                Collect(t.GetChild(i), human, skeleton, false);
        }

        // Every transform under the body plays the bone of its name, posed as
        // the scene places it; the rig's settings at their usual values.
        public static Avatar BuildBody(GameObject body)
        {
            var human = new System.Collections.Generic.List<HumanBone>();
            var skeleton = new System.Collections.Generic.List<SkeletonBone>();
            Collect(body.transform, human, skeleton, true);
            HumanDescription description = new HumanDescription();
            description.human = human.ToArray();
            description.skeleton = skeleton.ToArray();
            description.upperArmTwist = 0.5f;
            description.lowerArmTwist = 0.5f;
            description.upperLegTwist = 0.5f;
            description.lowerLegTwist = 0.5f;
            description.armStretch = 0.05f;
            description.legStretch = 0.05f;
            description.feetSpacing = 0.0f;
            return AvatarBuilder.BuildHumanAvatar(body, description);
        }
    }
}
