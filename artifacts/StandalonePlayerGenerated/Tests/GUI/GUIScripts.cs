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

        // The default skin is the built-in skin asset, loaded as a GUISkin
        // with its styles' images among the built-in skin images.
        public static string BuiltinSkin()
        {
            Checks check = new Checks();
            GUISkin skin = Private.Call(typeof(GUIUtility), null, "Internal_GetDefaultSkin", 0) as GUISkin;
            check.That(skin != null, "the default skin is a GUISkin");
            if (skin == null)
                return check.Failures;
            check.That(Private.Call(typeof(GUIUtility), null, "Internal_GetBuiltinSkin", 0) == skin, "built-in skin 0");
            check.That(GUI.skin == skin, "GUI.skin");
            check.That(skin.name == "GameSkin", "name " + skin.name);
            check.That(skin.font == null, "no font of its own");
            check.That(skin.button.name == "button" && skin.button.alignment == TextAnchor.MiddleCenter, "button");
            check.That(skin.button.normal.background != null && skin.button.normal.background.name == "GameSkin/button.png", "button image");
            check.That(skin.button.hover.background.name == "GameSkin/button hover.png", "button hover");
            check.That(skin.button.onActive.background.name == "GameSkin/button active.png", "button on active");
            check.That(skin.button.focused.background == null, "no focused image");
            check.That(skin.button.border.left == 6 && skin.button.border.bottom == 4 && skin.button.padding.top == 3, "button offsets");
            check.That(skin.box.normal.background.name == "GameSkin/box.png", "box");
            check.That(skin.toggle.onNormal.background.name == "GameSkin/toggle on.png" && skin.toggle.overflow.top == -4, "toggle");
            check.That(skin.label.wordWrap && skin.label.normal.background == null, "label");
            check.That(skin.textField.clipping == TextClipping.Clip && skin.textField.focused.background.name == "GameSkin/textfield on.png", "text field");
            check.That(skin.textArea.name == "textarea" && skin.textArea.wordWrap && skin.textArea.hover.background.name == "GameSkin/textfield hover.png", "text area");
            check.That(skin.window.onNormal.background.name == "GameSkin/window on.png" && skin.window.contentOffset.y == -18, "window");
            check.That(skin.window.normal.textColor.r == 1 && System.Math.Abs(skin.label.normal.textColor.g - 0.9f) < 1e-6f, "text colours");
            check.That(skin.customStyles != null && skin.customStyles.Length == 0, "no custom styles");
            check.That(skin.FindStyle("Window") == skin.window, "style by name");
            check.That(skin.settings != null && skin.settings.doubleClickSelectsWord, "settings");
            return check.Failures;
        }

        // A content held for the native checks of its conversion.
        static GUIContent s_Held;
        public static GUIContent HeldContent()
        {
            s_Held = new GUIContent("drawn", "tip");
            return s_Held;
        }

        // A null content is drawn as an empty one.
        public static string NullContent()
        {
            Checks check = new Checks();
            GUI.Label(new Rect(0, 0, 40, 20), (GUIContent)null, GUI.skin.label);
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
