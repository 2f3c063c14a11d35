// Checks of the managed Animator: each answers "" when everything held, else
// what went wrong; the small calls hand one managed call's answer back.
using System;
using KavioEngine;

namespace AnimatorScriptingTests
{
    public static class Checks
    {
        public static string Stubs()
        {
            if (AndroidJNI.GetVersion() != 0) return "a virtual machine version";
            long l = AndroidJNI.CallLongMethod(IntPtr.Zero, IntPtr.Zero, null);
            if (l != 0L) return "CallLongMethod " + l;
            double d = AndroidJNI.CallDoubleMethod(IntPtr.Zero, IntPtr.Zero, null);
            if (d != 0.0) return "CallDoubleMethod " + d;
            if (AndroidJNI.FindClass("java/lang/Object") != IntPtr.Zero) return "a class was found";
            if (AndroidJNI.CallStringMethod(IntPtr.Zero, IntPtr.Zero, null) != null) return "a string";
            if (AndroidJNI.GetFloatField(IntPtr.Zero, IntPtr.Zero) != 0.0f) return "a float field";
            AndroidJNI.SetIntField(IntPtr.Zero, IntPtr.Zero, 5);
            AndroidJNIHelper.debug = true;
            if (AndroidJNIHelper.debug) return "debug stayed on";
            GameObject go = new GameObject("Controlled");
            Animator animator = go.AddComponent<Animator>();
            bool controlled = animator.IsControlled(go.transform);
            KavioEngine.Object.DestroyImmediate(go);
            if (controlled) return "a transform is controlled";
            return "";
        }

        public static int Hash(string name) { return Animator.StringToHash(name); }

        // The controller's parameters: Speed (float), Count (int), Flag
        // (bool), Go (trigger), all at their defaults.
        public static string Parameters(Animator a)
        {
            a.SetInteger("Count", 3);
            a.SetFloat("Count", 2.5f);
            if (a.GetInteger("Count") != 3) return "SetFloat changed an int: " + a.GetInteger("Count");
            if (a.GetFloat("Count") != 0.0f) return "GetFloat of an int answered " + a.GetFloat("Count");
            a.SetInteger("Speed", 5);
            if (a.GetFloat("Speed") != 0.0f) return "SetInteger changed a float";
            a.SetFloat("Speed", 1.0f, 1.0f, 1.0f);
            if (Math.Abs(a.GetFloat("Speed") - 0.5f) > 1e-6f) return "damp 1, delta 1: " + a.GetFloat("Speed");
            a.SetFloat(Animator.StringToHash("Speed"), 1.0f, 1.0f, -1.0f);
            if (Math.Abs(a.GetFloat("Speed") - 0.75f) > 1e-6f) return "damp 1, delta -1: " + a.GetFloat("Speed");
            a.SetFloat("Speed", 2.0f, 0.0f, 1.0f);
            if (a.GetFloat(Animator.StringToHash("Speed")) != 2.0f) return "damp 0 did not set at once";
            a.SetBool("Go", true);
            if (!a.GetBool("Go")) return "SetBool on a trigger did not set it";
            a.ResetTrigger("Go");
            if (a.GetBool("Go")) return "ResetTrigger did not clear it";
            a.SetTrigger("Flag");
            if (!a.GetBool(Animator.StringToHash("Flag"))) return "SetTrigger on a bool did not set it";
            a.SetBool("Flag", false);
            a.SetFloat("Nowhere", 1.0f);
            if (a.GetFloat("Nowhere") != 0.0f) return "a missing parameter answered a value";
            if (a.IsParameterControlledByCurve("Nowhere") || a.IsParameterControlledByCurve("Speed"))
                return "a parameter is controlled by a curve";
            a.StartPlayback();
            a.SetFloat("Speed", 9.0f);
            float during = a.GetFloat("Speed");
            float time = a.playbackTime;
            a.StopPlayback();
            if (during != 2.0f) return "a write went through during playback";
            if (a.playbackTime != -1.0f || time == -1.0f) return "playback time " + time + " then " + a.playbackTime;
            a.SetFloat("Speed", 0.0f);
            a.SetInteger("Count", 0);
            return "";
        }

        public static string Unbound(Animator a)
        {
            if (a.GetFloat("Speed") != 0.0f || a.GetInteger("Count") != 0 || a.GetBool("Flag")) return "a value before binding";
            if (a.layerCount != 0) return "layers before binding: " + a.layerCount;
            if (a.GetLayerWeight(0) != 1.0f || a.GetLayerWeight(1) != 0.0f)
                return "layer weights " + a.GetLayerWeight(0) + " " + a.GetLayerWeight(1);
            if (a.GetCurrentAnimationClipState(0).Length != 0) return "clips without a controller";
            AnimatorStateInfo info = a.GetCurrentAnimatorStateInfo(0);
            if (info.nameHash != 0 || info.length != 0.0f) return "a state without a controller";
            return "";
        }

        public static void SetTrigger(Animator a, string name) { a.SetTrigger(name); }
        public static void Play(Animator a, int hash, int layer, float time) { a.Play(hash, layer, time); }
        public static void CrossFade(Animator a, int hash, float duration, int layer, float time) { a.CrossFade(hash, duration, layer, time); }
        public static bool InTransition(Animator a, int layer) { return a.IsInTransition(layer); }
        public static string LayerName(Animator a, int layer) { return a.GetLayerName(layer); }

        public static string State(Animator a, int layer, bool current)
        {
            AnimatorStateInfo s = current ? a.GetCurrentAnimatorStateInfo(layer) : a.GetNextAnimatorStateInfo(layer);
            return s.nameHash + " " + s.pathHash + " " + s.normalizedTime.ToString("R") + " " + s.length.ToString("R") + " " + s.tagHash + " " + (s.loop ? 1 : 0);
        }

        public static string Transition(Animator a, int layer)
        {
            AnimatorTransitionInfo t = a.GetAnimatorTransitionInfo(layer);
            return t.nameHash + " " + t.userNameHash + " " + t.normalizedTime.ToString("R");
        }

        public static void Update(Animator a, float deltaTime) { a.Update(deltaTime); }
        public static void Record(Animator a, int frames) { a.StartRecording(frames); }
        public static void StopRecording(Animator a) { a.StopRecording(); }
        public static void StartPlayback(Animator a) { a.StartPlayback(); }
        public static void StopPlayback(Animator a) { a.StopPlayback(); }
        public static void SetPlaybackTime(Animator a, float time) { a.playbackTime = time; }
        public static void LookAt(Animator a) { a.SetLookAtWeight(0.5f, 1.0f, 1.0f, 0.0f, 0.5f); }
        public static void Goal(Animator a, int goal) { a.SetIKPositionWeight((AvatarIKGoal)goal, 1.0f); }
        public static void Target(Animator a, int target) { a.SetTarget((AvatarTarget)target, 0.5f); }
        public static bool Matching(Animator a) { return a.isMatchingTarget; }
        public static void Match(Animator a, float start, float end)
        {
            a.MatchTarget(new Vector3(1, 2, 3), Quaternion.identity, AvatarTarget.Root, new MatchTargetWeightMask(new Vector3(1, 1, 1), 1.0f), start, end);
        }
        public static string Body(Animator a)
        {
            Quaternion q = new Quaternion(0.0f, 0.6f, 0.0f, 0.8f);
            a.SetIKRotation(AvatarIKGoal.LeftHand, q);
            Quaternion back = a.GetIKRotation(AvatarIKGoal.LeftHand);
            if (Math.Abs(back.y - 0.6f) > 1e-5f || Math.Abs(back.w - 0.8f) > 1e-5f) return "IK rotation read back " + back.y + " " + back.w;
            a.SetIKPosition(AvatarIKGoal.RightFoot, new Vector3(1, 2, 3));
            if (a.GetIKPosition(AvatarIKGoal.RightFoot).z != 3.0f) return "IK position";
            a.SetIKPositionWeight(AvatarIKGoal.RightFoot, 0.25f);
            if (a.GetIKPositionWeight(AvatarIKGoal.RightFoot) != 0.25f) return "IK weight";
            a.rootPosition = new Vector3(4, 5, 6);
            if (a.rootPosition.y != 5.0f) return "root position";
            a.bodyPosition = new Vector3(1, 1, 1);
            if (a.bodyPosition.x != 0.0f) return "a generic avatar has a body position";
            a.stabilizeFeet = true;
            if (!a.stabilizeFeet) return "stabilize feet";
            a.feetPivotActive = 0.25f;
            if (a.feetPivotActive != 0.25f) return "feet pivot";
            return "";
        }

        public static string Clips(Animator a, int layer, bool current)
        {
            AnimationInfo[] infos = current ? a.GetCurrentAnimationClipState(layer) : a.GetNextAnimationClipState(layer);
            string text = "";
            foreach (AnimationInfo info in infos)
                text += (text.Length > 0 ? "|" : "") + (info.clip != null ? info.clip.name : "null") + " " + info.weight.ToString("R");
            return text;
        }
    }
}

namespace AnimatorScriptingTests
{
    // Drives the written game's Hero through its animator and plays the
    // Door's legacy clip: at its third frame it sets Speed (Idle goes to
    // Walk) and plays "Swing"; at its thirteenth it clears Speed and sets
    // the trigger Stop (Walk goes back to Idle). Walk's clip calls Step.
    public class Driver : MonoBehaviour
    {
        public static System.Collections.Generic.List<string> lines = new System.Collections.Generic.List<string>();
        public static int frame;
        Animator animator;

        void Start() { animator = GetComponent<Animator>(); frame = 0; }

        void Update()
        {
            ++frame;
            if (frame == 3)
            {
                animator.SetFloat("Speed", 1.0f);
                Animation door = GameObject.Find("Door").GetComponent<Animation>();
                door.Play("Swing", PlayMode.StopSameLayer);
                lines.Add("speed " + frame);
            }
            else if (frame == 13)
            {
                animator.SetFloat(Animator.StringToHash("Speed"), 0.0f);
                animator.SetTrigger("Stop");
                lines.Add("stop " + frame);
            }
        }

        void Step(int i) { lines.Add("step " + i + " at " + frame); }

        public static int Frame() { return frame; }
        public static string Lines() { return string.Join("|", lines.ToArray()); }
    }
}

namespace AnimatorScriptingTests
{
    // Moves its object 1 along x in every Update.
    public class Pusher : MonoBehaviour
    {
        void Update() { transform.position = transform.position + new Vector3(1, 0, 0); }

        // A generic avatar over the object's hierarchy whose root-motion
        // bone is "Part", so that the animator has root motion.
        public static void GiveRootMotion(Animator animator)
        {
            animator.avatar = AvatarBuilder.BuildGenericAvatar(animator.gameObject, "Part");
            animator.applyRootMotion = true;
        }
        public static bool HasRootMotion(Animator animator) { return animator.hasRootMotion; }
    }

    // The same, taking the animator's motion itself (and leaving it).
    public class PusherWithMove : MonoBehaviour
    {
        public static int moves;
        void Update() { transform.position = transform.position + new Vector3(1, 0, 0); }
        void OnAnimatorMove() { ++moves; }
        public static int Moves() { return moves; }
    }
}
