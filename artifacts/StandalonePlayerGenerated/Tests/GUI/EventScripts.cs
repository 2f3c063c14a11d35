// Events, styles, style states and offsets as scripts meet them. Calls the
// API keeps internal (a borrowed event, a style's state pointers) are
// reached by reflection, as a script that hands in addresses of its own
// would.
using System;
using System.Reflection;
using KavioEngine;
using RenderTests;

namespace GUITests
{
    public static class Private
    {
        const BindingFlags kAll = BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Instance | BindingFlags.Static;

        // Runs a non-public method; the exception it raised is rethrown as it is.
        public static object Call(Type type, object target, string name, params object[] arguments)
        {
            foreach (MethodInfo method in type.GetMethods(kAll))
            {
                if (method.Name != name || method.GetParameters().Length != arguments.Length)
                    continue;
                try
                {
                    return method.Invoke(target, arguments);
                }
                catch (TargetInvocationException wrapped)
                {
                    throw wrapped.InnerException;
                }
            }
            throw new MissingMethodException(type.Name, name);
        }

        public static object New(Type type, params object[] arguments)
        {
            foreach (ConstructorInfo constructor in type.GetConstructors(kAll))
            {
                if (constructor.GetParameters().Length != arguments.Length || constructor.GetParameters()[0].ParameterType != arguments[0].GetType())
                    continue;
                try
                {
                    return constructor.Invoke(arguments);
                }
                catch (TargetInvocationException wrapped)
                {
                    throw wrapped.InnerException;
                }
            }
            throw new MissingMethodException(type.Name, ".ctor");
        }

        public static IntPtr PointerOf(object wrapper)
        {
            return (IntPtr)wrapper.GetType().GetField("m_Ptr", kAll).GetValue(wrapper);
        }
    }

    public static class EventChecks
    {
        static Event s_Event;

        public static Event MakeEvent() { s_Event = new Event(); return s_Event; }
        public static int Character() { return s_Event.character; }

        public static string Fields()
        {
            Checks check = new Checks();
            Event e = new Event();
            check.That(e.rawType == EventType.Ignore, "new is Ignore");
            check.That(e.commandName == "", "no command name");
            check.That(e.button == 0 && e.clickCount == 0 && e.mousePosition.x == 0, "zeros");
            e.Use();
            check.That(e.rawType == EventType.Used, "used");
            e.mousePosition = new Vector2(3, 4);
            e.delta = new Vector2(-1, 2);
            e.button = 2;
            e.modifiers = EventModifiers.Shift | EventModifiers.Alt;
            e.pressure = 0.5f;
            e.clickCount = 2;
            e.keyCode = (KeyCode)0x10061;
            e.character = unchecked((char)0x1F600);
            check.That(e.mousePosition.y == 4 && e.delta.x == -1 && e.button == 2 && e.shift && e.alt && !e.control, "fields");
            check.That(e.pressure == 0.5f && e.clickCount == 2, "pressure clicks");
            check.That((int)e.keyCode == 0x61 && e.character == '\uF600', "low 16 bits " + (int)e.keyCode);
            e.commandName = "Copy";
            Event copy = new Event(e);
            copy.commandName = "Paste";
            check.That(e.commandName == "Copy" && copy.commandName == "Paste", "independent names");
            check.That(copy.button == 2 && copy.mousePosition.x == 3 && copy.rawType == EventType.Used, "copied");
            copy.commandName = null;
            check.That(copy.commandName == "", "null name");
            return check.Failures;
        }

        // False on an empty queue, the event untouched; the queued event
        // copied in, command name and all, on the next call.
        public static string Pop(int expectQueued)
        {
            Checks check = new Checks();
            Event e = new Event();
            e.button = 5;
            bool popped = Event.PopEvent(e);
            if (expectQueued == 0)
            {
                check.That(!popped && e.button == 5 && e.rawType == EventType.Ignore, "empty queue");
                return check.Failures;
            }
            check.That(popped && e.rawType == EventType.KeyDown && e.keyCode == KeyCode.A && e.character == 'a', "popped");
            check.That(!Event.PopEvent(e) && e.keyCode == KeyCode.A, "then empty");
            return check.Failures;
        }

        // Only records the runtime made and holds stand behind an event.
        public static string Pointers()
        {
            Checks check = new Checks();
            check.Raises(() => Private.New(typeof(Event), new IntPtr(0x12345678)), "System.NullReferenceException: GetRef", "made-up");
            Event owner = new Event();
            owner.button = 7;
            Event borrowed = (Event)Private.New(typeof(Event), Private.PointerOf(owner));
            check.That(borrowed.button == 7, "a live record is accepted");
            borrowed.button = 8;
            check.That(owner.button == 8, "and shared");
            borrowed = null;
            GC.Collect();
            GC.WaitForPendingFinalizers();
            check.That(owner.button == 8, "a borrowed record is not freed by its borrower");
            Private.Call(typeof(Event), owner, "Cleanup");
            check.Raises(() => { int b = owner.button; }, "System.NullReferenceException: GetRef", "freed");
            return check.Failures;
        }
    }

    public static class StyleChecks
    {
        public static GUIStyleState NewState() { return new GUIStyleState(); }
        public static Cubemap NewCube() { return new Cubemap(4, TextureFormat.ARGB32, false); }

        public static string Offsets()
        {
            Checks check = new Checks();
            RectOffset offset = new RectOffset(1, 2, 3, 4);
            Rect added = offset.Add(new Rect(10, 10, 100, 50));
            check.That(added.x == 9 && added.y == 7 && added.width == 103 && added.height == 57, "add " + added);
            Rect removed = offset.Remove(new Rect(10, 10, 100, 50));
            check.That(removed.x == 11 && removed.y == 13 && removed.width == 97 && removed.height == 43, "remove " + removed);
            check.That(offset.horizontal == 3 && offset.vertical == 7, "sums");
            check.That(offset.left == 1 && offset.right == 2 && offset.top == 3 && offset.bottom == 4, "fields");
            RectOffset empty = new RectOffset();
            check.That(empty.left == 0 && empty.bottom == 0, "zeros");
            return check.Failures;
        }

        public static string States()
        {
            Checks check = new Checks();
            GUIStyleState state = new GUIStyleState();
            check.That(state.background == null, "no background");
            Color color = state.textColor;
            check.That(color.r == 0 && color.g == 0 && color.b == 0 && color.a == 1, "black");
            state.background = null;
            check.That(state.background == null, "null");

            GUIStyle style = new GUIStyle();
            style.name = "Button";
            style.normal.textColor = new Color(1, 0, 0, 1);
            check.That(style.normal.textColor.r == 1 && style.hover.textColor.r == 0, "a state of the style is the style's");
            style.border.left = 6;
            check.That(style.border.left == 6 && style.margin.left == 0, "an offset of the style is the style's");
            style.active = state;
            style.padding = new RectOffset(1, 2, 3, 4);
            check.That(style.padding.bottom == 4 && style.active.textColor.a == 1, "assigned");
            style.wordWrap = true;
            style.alignment = TextAnchor.LowerRight;
            style.fixedWidth = 12;
            style.fontSize = 14;
            style.contentOffset = new Vector2(2, 3);
            style.stretchHeight = true;
            style.clipping = TextClipping.Clip;
            check.That(style.wordWrap && style.alignment == TextAnchor.LowerRight && style.fixedWidth == 12 && style.fontSize == 14, "fields");
            check.That(style.contentOffset.y == 3 && style.stretchHeight && style.stretchWidth && style.clipping == TextClipping.Clip, "more fields");
            GUIStyle copy = new GUIStyle(style);
            copy.normal.textColor = new Color(0, 1, 0, 1);
            check.That(copy.name == "Button" && copy.border.left == 6 && style.normal.textColor.g == 0, "independent copy");
            check.That(style.font == null, "no font");

            check.Raises(() => Private.Call(typeof(GUIStyle), style, "GetStyleStatePtr", 8), "System.ArgumentException: GUIStyle state index 8 is outside 0-7", "state 8");
            check.Raises(() => Private.Call(typeof(GUIStyle), style, "GetRectOffsetPtr", -1), "System.ArgumentException: GUIStyle offset index -1 is outside 0-3", "offset -1");
            check.Raises(() => Private.Call(typeof(GUIStyle), style, "AssignStyleState", 0, new IntPtr(0x1000)), "System.NullReferenceException: GetRef", "made-up state");
            check.Raises(() => Private.Call(typeof(GUIStyle), style, "AssignRectOffset", 0, Private.PointerOf(style)), "System.NullReferenceException: GetRef", "a style as an offset");
            return check.Failures;
        }

        // The style is freed first: the state read from it is no longer
        // accepted.
        public static string FreedStyle()
        {
            Checks check = new Checks();
            GUIStyle style = new GUIStyle();
            GUIStyleState normal = style.normal;
            RectOffset border = style.border;
            Private.Call(typeof(GUIStyle), style, "Cleanup");
            check.Raises(() => { Color c = normal.textColor; }, "System.NullReferenceException: GetRef", "state of a freed style");
            check.Raises(() => { int l = border.left; }, "System.NullReferenceException: GetRef", "offset of a freed style");
            check.Raises(() => { string n = style.name; }, "System.NullReferenceException: GetRef", "freed style");
            return check.Failures;
        }
    }
}
