// Scripts of the legacy animation binding tests: an event receiver that logs
// each event and can move its state's time or remove clips from within the
// event, and checks of the Animation and AnimationState calls, each
// answering "" when everything held, else what went wrong.
using System;
using System.Collections.Generic;
using System.Reflection;
using KavioEngine;

namespace LegacyAnimationTests
{
    public class StateLog : MonoBehaviour
    {
        public static List<string> lines = new List<string>();

        void Mark(int i) { lines.Add("mark " + i); }
        void Jump(AnimationEvent e)
        {
            lines.Add("jump");
            e.animationState.time = 0.6f;
        }
        void RemoveOwnClip(AnimationEvent e)
        {
            lines.Add("remove " + e.animationState.name);
            GetComponent<Animation>().RemoveClip(e.animationState.clip);
        }
        void RemoveEveryClip(AnimationEvent e)
        {
            lines.Add("remove all");
            Animation animation = GetComponent<Animation>();
            foreach (string name in new string[] { "A", "B" })
                animation.RemoveClip(name);
        }
    }

    public static class Checks
    {
        public static string Lines() { return string.Join("|", StateLog.lines.ToArray()); }
        public static void ClearLines() { StateLog.lines.Clear(); }

        static string OutOfBounds(Animation animation, int index)
        {
            MethodInfo at = typeof(Animation).GetMethod("GetStateAtIndex", BindingFlags.Instance | BindingFlags.NonPublic);
            try { at.Invoke(animation, new object[] { index }); return "no exception at " + index; }
            catch (TargetInvocationException x)
            {
                if (!(x.InnerException is KavioException) || x.InnerException.Message != "Animation State out of bounds!")
                    return "at " + index + ": " + x.InnerException;
            }
            return "";
        }

        // The component holds "Late" (range 0.5 to 2) and "Walk".
        public static string StateCalls(GameObject go)
        {
            Animation animation = go.GetComponent<Animation>();
            AnimationState late = animation["Late"];
            if (late == null || !object.ReferenceEquals(late, animation["Late"]))
                return "one wrapper per state";
            if (late.length != 2.0f || late.clip == null || late.clip.name != "Late" || late.name != "Late")
                return "late: " + late.length + " " + late.name;
            late.normalizedTime = 0.5f;
            if (late.time != 1.0f || late.normalizedTime != 0.5f)
                return "normalized time " + late.time;
            late.normalizedSpeed = 0.25f;
            if (late.speed != 0.5f)
                return "normalized speed " + late.speed;
            late.layer = 3;
            late.blendMode = AnimationBlendMode.Additive;
            late.wrapMode = WrapMode.PingPong;
            if (late.layer != 3 || late.blendMode != AnimationBlendMode.Additive || late.wrapMode != WrapMode.PingPong)
                return "fields";
            if (animation["Missing"] != null)
                return "missing state";
            if (animation.PlayQueued("Missing") != null || animation.CrossFadeQueued("Missing", 0.5f) != null)
                return "queued missing";
            AnimationState queued = animation.PlayQueued("Walk", QueueMode.PlayNow);
            if (queued == null || queued.name != "Walk - Queued Clone" || !queued.enabled || !animation.IsPlaying("Walk"))
                return "queued clone";
            List<string> names = new List<string>();
            foreach (AnimationState state in animation)
                names.Add(state.name);
            if (names.Count != 3 || !names.Contains("Walk - Queued Clone"))
                return "states " + string.Join(",", names.ToArray());
            string bounds = OutOfBounds(animation, -1) + OutOfBounds(animation, 3);
            if (bounds != "")
                return bounds;
            animation.cullingType = AnimationCullingType.BasedOnClipBounds;
            if (animation.cullingType != AnimationCullingType.BasedOnRenderers || !animation.animateOnlyIfVisible)
                return "culling " + animation.cullingType;
            animation.animateOnlyIfVisible = false;
            animation.RemoveClip("Late");
            try { float t = late.time; return "a removed state's wrapper read " + t; }
            catch (NullReferenceException x) { if (x.Message != "GetRef") return "removed: " + x.Message; }
            if (animation.GetClipCount() != 1)
                return "clips " + animation.GetClipCount();
            return "";
        }
    }
}
