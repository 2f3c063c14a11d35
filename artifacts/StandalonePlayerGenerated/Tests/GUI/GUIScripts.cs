// The immediate-mode GUI as scripts meet it: behaviours whose OnGUI draws a
// button, a draggable window and a laid-out window, and checks of the GUI
// state, control ids, tooltips, clips and the screen GUI's elements.
using System;
using KavioEngine;
using RenderTests;
using Object = KavioEngine.Object;

namespace GUITests
{
    public class ButtonBehaviour : MonoBehaviour
    {
        public static int clicks, changedClicks, passes;
        public static Rect area = new Rect(10, 10, 100, 30);

        void OnGUI()
        {
            ++passes;
            if (GUI.Button(area, "Press"))
            {
                ++clicks;
                if (GUI.changed)
                    ++changedClicks;
            }
        }
    }

    public class WindowBehaviour : MonoBehaviour
    {
        public static Rect window = new Rect(100, 50, 120, 80);
        public static int calls;

        void OnGUI() { window = GUI.Window(7, window, DoWindow, "Drag me"); }

        void DoWindow(int id)
        {
            ++calls;
            GUI.DragWindow();
        }
    }

    public class LayoutBehaviour : MonoBehaviour
    {
        public static Rect window = new Rect(20, 30, 50, 20);
        public static Rect buttonRect;
        public static int clicks;

        void OnGUI() { window = GUILayout.Window(3, window, DoWindow, "Menu"); }

        void DoWindow(int id)
        {
            GUILayout.Label("Clicks");
            if (GUILayout.Button("Count"))
                ++clicks;
            if (Event.current.type == EventType.Repaint)
                buttonRect = GUILayoutUtility.GetLastRect();
        }
    }

    public static class GUIChecks
    {
        public static int Clicks() { return ButtonBehaviour.clicks * 100 + ButtonBehaviour.changedClicks; }
        public static int Passes() { return ButtonBehaviour.passes; }
        public static string WindowRect() { return WindowBehaviour.window.x + " " + WindowBehaviour.window.y + " " + WindowBehaviour.window.width; }
        public static string LayoutRects() { return LayoutBehaviour.window + " " + LayoutBehaviour.buttonRect; }
        public static int LayoutClicks() { return LayoutBehaviour.clicks; }

        public static string State()
        {
            Checks check = new Checks();
            GUI.color = new Color(1, 0.5f, 0, 2);
            check.That(GUI.color.g == 0.5f && GUI.color.a == 2, "colour unchecked");
            GUI.color = new Color(1, 1, 1, 1);
            GUI.backgroundColor = new Color(0, 0, 1, 1);
            check.That(GUI.backgroundColor.b == 1 && GUI.contentColor.r == 1, "background");
            GUI.backgroundColor = new Color(1, 1, 1, 1);
            GUI.depth = -3;
            check.That(GUI.depth == -3, "depth");
            GUI.depth = 0;
            GUI.changed = true;
            check.That(GUI.changed, "changed");
            GUI.changed = false;

            GUI.tooltip = "a";
            check.That(GUI.tooltip == "a", "tooltip " + GUI.tooltip);
            check.That((string)Private.Call(typeof(GUI), null, "Internal_GetMouseTooltip") == "a", "mouse tooltip");
            GUI.tooltip = "";
            check.That(GUI.tooltip == "", "an empty tooltip reads as none");

            int first = (int)Private.Call(typeof(GUIUtility), null, "GetPermanentControlID");
            int second = (int)Private.Call(typeof(GUIUtility), null, "GetPermanentControlID");
            check.That(second == first + 1, "consecutive " + first + " " + second);
            GUIUtility.hotControl = 42;
            check.That(GUIUtility.hotControl == 42, "hot");
            GUIUtility.hotControl = 0;
            GUIUtility.keyboardControl = 5;
            check.That(GUIUtility.keyboardControl == 5, "keyboard");
            GUIUtility.keyboardControl = 0;
            check.That(!GUIUtility.hasModalWindow, "no modal window");
            check.That(Private.Call(typeof(GUIUtility), null, "Internal_GetBuiltinSkin", 1) == null, "skin 1");
            check.That(GUI.skin != null && GUI.skin.button != null && GUI.skin.button.normal.background != null, "built-in skin");
            check.That(GUI.skin.button.normal.background.name == "GameSkin/button.png", "button image");
            check.That(GUI.skin.GetStyle("Window") == GUI.skin.window, "style by name");
            check.That(GUI.skin.settings.cursorFlashSpeed > 0, "flash speed " + GUI.skin.settings.cursorFlashSpeed);
            Vector2 size = GUI.skin.button.CalcSize(new GUIContent("Count"));
            check.That(size.x > 12 && size.y > 6, "button size " + size);
            check.That(GUI.skin.label.lineHeight > 0, "line height");

            Event e = new Event();
            e.type = EventType.MouseDown;
            GUI.enabled = false;
            check.That(e.type == EventType.Ignore && e.rawType == EventType.MouseDown, "disabled GUI " + e.type);
            check.That(e.GetTypeForControl(1) == EventType.Ignore, "for a control");
            GUI.enabled = true;
            return check.Failures;
        }

        // Mended: a made-up style address is refused before anything is
        // drawn or measured.
        public static string MadeUpStyles()
        {
            Checks check = new Checks();
            Type arguments = typeof(GUIStyle).GetNestedType("Internal_DrawArguments", System.Reflection.BindingFlags.NonPublic);
            object drawArguments = Activator.CreateInstance(arguments);
            arguments.GetField("target").SetValue(drawArguments, new IntPtr(0x12345678));
            check.Raises(() => Private.Call(typeof(GUIStyle), null, "Internal_Draw", GUIContent.none, drawArguments),
                         "System.NullReferenceException: GetRef", "draw");
            check.Raises(() => Private.Call(typeof(GUIStyle), null, "INTERNAL_CALL_Internal_Draw2", new IntPtr(0x1000), new Rect(0, 0, 1, 1), GUIContent.none, 0, false),
                         "System.NullReferenceException: GetRef", "draw 2");
            check.Raises(() => Private.Call(typeof(GUIStyle), null, "Internal_GetLineHeight", new IntPtr(0x1000)),
                         "System.NullReferenceException: GetRef", "line height");
            GUIStyle style = new GUIStyle();
            IntPtr pointer = Private.PointerOf(style);
            check.That((float)Private.Call(typeof(GUIStyle), null, "Internal_GetLineHeight", pointer) > 0, "a live style measures");
            return check.Failures;
        }

        // The screen GUI's elements: a texture's rect is half-open, a text's
        // material is its own copy of "Font.mat", made once.
        public static string Elements()
        {
            Checks check = new Checks();
            GameObject holder = new GameObject("Elements");
            GUITexture texture = holder.AddComponent<GUITexture>();
            texture.pixelInset = new Rect(10, 20, 100, 50);
            check.That(texture.pixelInset.width == 100, "inset");
            Rect screen = texture.GetScreenRect();
            check.That(screen.x == 10 && screen.y == 20 && screen.width == 100, "screen rect " + screen);
            check.That(texture.HitTest(new Vector3(10, 30, 0)), "left edge");
            check.That(texture.HitTest(new Vector3(50, 20, 0)), "bottom edge");
            check.That(!texture.HitTest(new Vector3(110, 30, 0)), "right edge");
            check.That(!texture.HitTest(new Vector3(50, 70, 0)), "top edge");
            texture.color = new Color(0.25f, 0.5f, 0.75f, 1);
            check.That(texture.color.b == 0.75f, "texture colour");
            RectOffset border = texture.border;
            border.left = 8;
            check.That(texture.border.left == 0, "a copy");
            texture.border = border;
            check.That(texture.border.left == 8, "set");
            Object.DestroyImmediate(holder);

            GameObject textHolder = new GameObject("Text");
            GUIText text = textHolder.AddComponent<GUIText>();
            text.text = "Score";
            check.That(text.text == "Score", "text");
            Material first = text.material;
            Material second = text.material;
            check.That(first != null && (object)first == (object)second, "one copy");
            check.That(first.name == "Font.mat (Instance)", "copy of Font.mat: " + first.name);
            text.color = new Color(1.5f, -1, 0.5f, 1);
            check.That(text.color.b == 128 / 255.0f && text.color.r == 1, "text colour bytes");
            text.pixelOffset = new Vector2(3, 4);
            check.That(text.pixelOffset.y == 4, "pixel offset");
            text.font = null;
            check.That(text.font != null && text.font.name == "Arial.ttf", "built-in font");
            text.anchor = TextAnchor.LowerRight;
            text.fontSize = 12;
            check.That(text.anchor == TextAnchor.LowerRight && text.fontSize == 12, "fields");
            Object.DestroyImmediate(textHolder);
            return check.Failures;
        }
    }
}
