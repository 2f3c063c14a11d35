// The loops of the GUI binding benchmarks: GUI.Button called from C# with a
// mouse-move event current (the control takes its id and looks at the event,
// nothing is drawn), and TextMesh.text set to a changed text each time (each
// set lays the text out again).
using System;
using KavioEngine;
using Object = KavioEngine.Object;

namespace GUIBench
{
    public static class Buttons
    {
        static GUIContent s_Content;
        static GUIStyle s_Style;
        static Event s_Event;

        // The event current for the GUI (a mouse move), the content and the
        // style; the style's native value for the native loop.
        public static int Prepare()
        {
            s_Event = new Event();
            s_Event.type = EventType.MouseMove;
            s_Event.mousePosition = new Vector2(500, 500);
            Event.current = s_Event;
            s_Content = new GUIContent("Press");
            s_Style = new GUIStyle(GUI.skin.button);
            return 1;
        }

        public static GUIStyle Style() { return s_Style; }

        // The event the loops see: 2 (a mouse move) or 7 (a repaint).
        public static void SetEventType(int type) { s_Event.type = (EventType)type; }

        public static int Press(int times)
        {
            Rect rect = new Rect(10, 10, 100, 30);
            int clicks = 0;
            for (int i = 0; i < times; ++i)
                if (GUI.Button(rect, s_Content, s_Style))
                    ++clicks;
            return clicks;
        }
    }

    public static class Texts
    {
        static TextMesh s_Mesh;
        static readonly string[] s_Texts = { "Score 12345", "Score 12346" };

        public static int Prepare()
        {
            GameObject holder = new GameObject("Score");
            holder.AddComponent<MeshRenderer>();
            s_Mesh = holder.AddComponent<TextMesh>();
            return s_Mesh.GetInstanceID();
        }

        public static int Set(int times)
        {
            for (int i = 0; i < times; ++i)
                s_Mesh.text = s_Texts[i & 1];
            return times;
        }
    }
}
