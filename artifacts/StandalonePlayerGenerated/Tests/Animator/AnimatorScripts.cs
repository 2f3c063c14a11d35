// Scripts of the animator binding tests: an event receiver that logs each
// event and can destroy the animator's controller from within one, and the
// calls of GameObject.SampleAnimation.
using System.Collections.Generic;
using KavioEngine;

namespace AnimatorTests
{
    public class EventLog : MonoBehaviour
    {
        public static List<string> lines = new List<string>();
        public static Object controller;

        void Mark(int i) { lines.Add("mark " + i); }
        void Kill()
        {
            lines.Add("kill");
            Object.DestroyImmediate(controller, true);
        }
    }

    public static class Checks
    {
        public static string Lines() { return string.Join("|", EventLog.lines.ToArray()); }
        public static void ClearLines() { EventLog.lines.Clear(); }
        public static void Keep(Object controller) { EventLog.controller = controller; }
        public static void Sample(GameObject go, AnimationClip clip, float time) { go.SampleAnimation(clip, time); }
        public static string SampleWithoutClip(GameObject go)
        {
            try { go.SampleAnimation(null, 0.0f); return "no exception"; }
            catch (System.NullReferenceException) { return ""; }
        }
    }
}
