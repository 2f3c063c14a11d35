// Scripts of the animation binding tests: an event receiver that logs what
// each method got, and checks of the clip, event and curve calls. Each check
// answers a text: "" when everything held, else what went wrong.
using System;
using System.Collections.Generic;
using System.Reflection;
using KavioEngine;
using Object = KavioEngine.Object;

namespace AnimationTests
{
    public enum Door { Closed, Open, Jammed }

    public class NotAnObject {}

    public class EventLog : MonoBehaviour
    {
        public static List<string> lines = new List<string>();
        public static AnimationEvent kept;
        public string label = "";

        void Plain() { lines.Add(label + "plain"); }
        void Counted(int i) { lines.Add(label + "int " + i); }
        void Timed(float f) { lines.Add(label + "float " + f.ToString("0.###")); }
        void Said(string s) { lines.Add(label + "string " + s); }
        void Opened(Door door) { lines.Add(label + "enum " + door); }
        void Pointed(Object o) { lines.Add(label + "object " + (o == null ? "null" : o.name)); }
        void Pointed2(GameObject o) { lines.Add(label + "gameobject " + (o == null ? "null" : o.name)); }
        void Whole(AnimationEvent e)
        {
            kept = e;
            lines.Add(label + "event " + e.functionName + " " + e.time.ToString("0.###") + " " + e.intParameter + " " +
                      e.stringParameter + " " + e.floatParameter.ToString("0.###") + " " + (e.animationState == null));
            try { e.intParameter = 5; lines.Add("set"); }
            catch (KavioException x) { lines.Add("refused " + x.Message); }
        }
        void Twice(int a, int b) { lines.Add("twice"); }
        void Strange(NotAnObject o) { lines.Add("strange"); }
    }

    public static class Checks
    {
        public static string KeptEventIsOutOfScope()
        {
            try { float t = EventLog.kept.time; return "read " + t; }
            catch (NullReferenceException x) { return x.Message; }
        }

        public static string Lines()
        {
            return string.Join("|", EventLog.lines.ToArray());
        }

        public static void ClearLines() { EventLog.lines.Clear(); EventLog.kept = null; }

        // An owned event may be changed, and a clip takes a copy of it.
        public static string OwnedEvents()
        {
            AnimationEvent e = new AnimationEvent();
            e.time = 1.5f;
            e.functionName = "Counted";
            e.intParameter = 7;
            e.stringParameter = "x";
            e.messageOptions = SendMessageOptions.DontRequireReceiver;
            if (e.data != "x" || e.intParameter != 7 || e.messageOptions != SendMessageOptions.DontRequireReceiver)
                return "fields";
            AnimationClip clip = new AnimationClip();
            clip.AddEvent(e);
            e.intParameter = 8; // the clip's copy keeps 7
            if (clip.stopTime != 1.5f)
                return "stop " + clip.stopTime;
            try { clip.AddEvent(null); return "null event"; }
            catch (NullReferenceException x) { if (x.Message != "(null)") return "null event: " + x.Message; }
            return "";
        }

        public static AnimationClip MakeClip()
        {
            AnimationClip clip = new AnimationClip();
            if (clip.length != 1.0f || clip.startTime != 0.0f || clip.stopTime != 1.0f)
                return null;
            clip.frameRate = 30.0f;
            AnimationCurve curve = new AnimationCurve(new Keyframe(2.0f, 1.0f), new Keyframe(0.5f, 0.0f));
            clip.SetCurve("Arm", typeof(Transform), "localPosition.x", curve);
            AnimationEvent e = new AnimationEvent();
            e.time = 1.0f;
            e.functionName = "Counted";
            e.intParameter = 42;
            clip.AddEvent(e);
            clip.wrapMode = WrapMode.Loop;
            clip.localBounds = new Bounds(new Vector3(1, 2, 3), new Vector3(2, 2, 2));
            return clip;
        }

        public static string ClipChecks(AnimationClip clip)
        {
            if (clip.startTime != 0.5f || clip.stopTime != 2.0f || clip.length != 2.0f)
                return "range " + clip.startTime + " " + clip.stopTime + " " + clip.length;
            if (clip.frameRate != 30.0f || clip.wrapMode != WrapMode.Loop || clip.localBounds.extents.x != 1.0f)
                return "settings";
            try { clip.SetCurve("", null, "m_Foo", null); return "null type"; }
            catch (NullReferenceException x) { if (x.Message != "(null)") return "null type: " + x.Message; }
            clip.SetCurve("", typeof(Mesh), "m_Foo", new AnimationCurve());
            return "";
        }

        public static string CurveChecks()
        {
            AnimationCurve curve = new AnimationCurve();
            if (curve.preWrapMode != WrapMode.ClampForever || curve.postWrapMode != WrapMode.ClampForever)
                return "wrap " + curve.preWrapMode;
            curve.keys = new Keyframe[] { new Keyframe(2, 4), new Keyframe(0, 0) };
            if (curve.length != 2 || curve[0].time != 0.0f || curve.keys[1].value != 4.0f)
                return "sorted";
            if (curve.AddKey(1, 1) != 1 || curve.AddKey(1, 3) != -1 || curve.length != 3)
                return "add";
            if (curve[1].inTangent != 2.0f) // both neighbours' segments rise at 1 and 3
                return "smoothed " + curve[1].inTangent;
            if (Math.Abs(curve.Evaluate(1.0f) - 1.0f) > 1e-6f)
                return "evaluate";
            if (curve.MoveKey(1, new Keyframe(1.5f, 2)) != 1 || curve[1].time != 1.5f)
                return "move";
            curve.RemoveKey(1);
            if (curve.length != 2)
                return "remove";
            curve.postWrapMode = WrapMode.Loop;
            if (curve.postWrapMode != WrapMode.Loop)
                return "post";
            try { Keyframe k = curve[2]; return "index " + k.time; }
            catch (IndexOutOfRangeException x) { if (x.Message != "GetKey") return "index: " + x.Message; }

            // A curve whose record is gone.
            MethodInfo cleanup = typeof(AnimationCurve).GetMethod("Cleanup", BindingFlags.NonPublic | BindingFlags.Instance);
            cleanup.Invoke(curve, null);
            try { curve.MoveKey(-1, new Keyframe()); return "move -1"; }
            catch (IndexOutOfRangeException x) { if (x.Message != "MoveKey") return "move -1: " + x.Message; }
            try { Keyframe k = curve[-1]; return "get -1"; }
            catch (IndexOutOfRangeException x) { if (x.Message != "GetKey") return "get -1: " + x.Message; }
            try { Keyframe k = curve[0]; return "get 0"; }
            catch (NullReferenceException x) { if (x.Message != "GetRef") return "get 0: " + x.Message; }
            return "";
        }
    }
}
