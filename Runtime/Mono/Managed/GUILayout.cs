// Automatic layout: controls ask for their rect instead of giving one. In
// the layout pass (the Layout event sent before every other event) each
// control adds an entry with its size to the current group; at the pass's
// end the groups are laid out; in every other event each control takes the
// next entry's rect, in the same order. Every behaviour and every window
// keeps its own layout between events.
using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;

namespace KavioEngine
{
    public sealed partial class GUILayoutOption
    {
        internal enum Type { fixedWidth, fixedHeight, minWidth, maxWidth, minHeight, maxHeight, stretchWidth, stretchHeight }
        internal Type type;
        internal float value;
        internal GUILayoutOption(Type type, float value) { this.type = type; this.value = value; }
    }

    // One control's place: its size limits, how it stretches, its margins
    // (the style's) and, once laid out, its rect.
    internal class GUILayoutEntry
    {
        public float minWidth, maxWidth, minHeight, maxHeight;
        public Rect rect;
        public bool stretchWidth, stretchHeight;
        public GUIStyle style;

        public GUILayoutEntry(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style, GUILayoutOption[] options)
        {
            this.minWidth = minWidth;
            this.maxWidth = maxWidth;
            this.minHeight = minHeight;
            this.maxHeight = maxHeight;
            this.style = style ?? GUIStyle.none;
            stretchWidth = this.style.fixedWidth == 0 && this.style.stretchWidth;
            stretchHeight = this.style.fixedHeight == 0 && this.style.stretchHeight;
            if (this.style.fixedWidth != 0)
                this.minWidth = this.maxWidth = this.style.fixedWidth;
            if (this.style.fixedHeight != 0)
                this.minHeight = this.maxHeight = this.style.fixedHeight;
            ApplyOptions(options);
        }

        public int marginLeft { get { return style.margin.left; } }
        public int marginRight { get { return style.margin.right; } }
        public int marginTop { get { return style.margin.top; } }
        public int marginBottom { get { return style.margin.bottom; } }

        public virtual void CalcWidth() {}
        public virtual void CalcHeight() {}
        public virtual void SetHorizontal(float x, float width) { rect.x = x; rect.width = width; }
        public virtual void SetVertical(float y, float height) { rect.y = y; rect.height = height; }

        public virtual void ApplyOptions(GUILayoutOption[] options)
        {
            if (options == null)
                return;
            foreach (GUILayoutOption option in options)
            {
                switch (option.type)
                {
                case GUILayoutOption.Type.fixedWidth: minWidth = maxWidth = option.value; stretchWidth = false; break;
                case GUILayoutOption.Type.fixedHeight: minHeight = maxHeight = option.value; stretchHeight = false; break;
                case GUILayoutOption.Type.minWidth: minWidth = option.value; if (maxWidth < minWidth) maxWidth = minWidth; break;
                case GUILayoutOption.Type.maxWidth: maxWidth = option.value; if (minWidth > maxWidth) minWidth = maxWidth; stretchWidth = false; break;
                case GUILayoutOption.Type.minHeight: minHeight = option.value; if (maxHeight < minHeight) maxHeight = minHeight; break;
                case GUILayoutOption.Type.maxHeight: maxHeight = option.value; if (minHeight > maxHeight) minHeight = maxHeight; stretchHeight = false; break;
                case GUILayoutOption.Type.stretchWidth: stretchWidth = option.value != 0; break;
                case GUILayoutOption.Type.stretchHeight: stretchHeight = option.value != 0; break;
                }
            }
        }
    }

    // A row or a column of entries, padded by its style.
    internal sealed class GUILayoutGroup : GUILayoutEntry
    {
        public readonly List<GUILayoutEntry> entries = new List<GUILayoutEntry>();
        public bool isVertical = true;
        public int cursor;
        public GUILayoutOption[] options;

        public GUILayoutGroup() : base(0, 0, 0, 0, GUIStyle.none, null) {}
        public GUILayoutGroup(GUIStyle style, GUILayoutOption[] options) : base(0, 0, 0, 0, style, null) { this.options = options; }

        public void Add(GUILayoutEntry entry) { entries.Add(entry); }
        public void ResetCursor() { cursor = 0; }

        public GUILayoutEntry GetNext()
        {
            if (cursor < entries.Count)
                return entries[cursor++];
            throw new ArgumentException("Getting control " + cursor + "'s position in a group with only " + entries.Count +
                                        " controls when doing " + Event.current.rawType + "\nAborting");
        }
        public Rect GetLast()
        {
            if (cursor > 0 && cursor <= entries.Count)
                return entries[cursor - 1].rect;
            return new Rect(0, 0, 1, 1);
        }

        float PaddingX { get { return style.padding.left + style.padding.right; } }
        float PaddingY { get { return style.padding.top + style.padding.bottom; } }

        public override void CalcWidth()
        {
            float minimum = 0, maximum = 0;
            bool stretches = false;
            foreach (GUILayoutEntry e in entries)
            {
                e.CalcWidth();
                float margins = e.marginLeft + e.marginRight;
                if (isVertical)
                {
                    minimum = Math.Max(minimum, e.minWidth + margins);
                    maximum = Math.Max(maximum, e.maxWidth + margins);
                }
                else
                {
                    minimum += e.minWidth + margins;
                    maximum += e.maxWidth + margins;
                }
                stretches |= e.stretchWidth;
            }
            minWidth = minimum + PaddingX;
            maxWidth = Math.Max(maxWidth, maximum + PaddingX);
            stretchWidth |= stretches && options == null;
            ApplyOptions(options);
        }

        public override void CalcHeight()
        {
            float minimum = 0, maximum = 0;
            foreach (GUILayoutEntry e in entries)
            {
                e.CalcHeight();
                float margins = e.marginTop + e.marginBottom;
                if (isVertical)
                {
                    minimum += e.minHeight + margins;
                    maximum += e.maxHeight + margins;
                }
                else
                {
                    minimum = Math.Max(minimum, e.minHeight + margins);
                    maximum = Math.Max(maximum, e.maxHeight + margins);
                }
            }
            minHeight = minimum + PaddingY;
            maxHeight = Math.Max(maxHeight, maximum + PaddingY);
            ApplyOptions(options);
        }

        public override void SetHorizontal(float x, float width)
        {
            base.SetHorizontal(x, width);
            float inner = width - PaddingX;
            float left = x + style.padding.left;
            if (isVertical)
            {
                foreach (GUILayoutEntry e in entries)
                {
                    float available = inner - e.marginLeft - e.marginRight;
                    float w = e.stretchWidth ? Math.Max(available, e.minWidth) : Math.Min(Math.Max(available, e.minWidth), e.maxWidth);
                    e.SetHorizontal(left + e.marginLeft, w);
                }
                return;
            }
            float minimumSum = 0;
            int stretchers = 0;
            foreach (GUILayoutEntry e in entries)
            {
                minimumSum += e.minWidth + e.marginLeft + e.marginRight;
                if (e.stretchWidth)
                    ++stretchers;
            }
            float extra = Math.Max(0, inner - minimumSum);
            float at = left;
            foreach (GUILayoutEntry e in entries)
            {
                float w = e.minWidth + (e.stretchWidth && stretchers > 0 ? extra / stretchers : 0);
                at += e.marginLeft;
                e.SetHorizontal(at, w);
                at += w + e.marginRight;
            }
        }

        public override void SetVertical(float y, float height)
        {
            base.SetVertical(y, height);
            float inner = height - PaddingY;
            float top = y + style.padding.top;
            if (!isVertical)
            {
                foreach (GUILayoutEntry e in entries)
                {
                    float available = inner - e.marginTop - e.marginBottom;
                    float h = e.stretchHeight ? Math.Max(available, e.minHeight) : e.minHeight;
                    e.SetVertical(top + e.marginTop, h);
                }
                return;
            }
            float minimumSum = 0;
            int stretchers = 0;
            foreach (GUILayoutEntry e in entries)
            {
                minimumSum += e.minHeight + e.marginTop + e.marginBottom;
                if (e.stretchHeight)
                    ++stretchers;
            }
            float extra = Math.Max(0, inner - minimumSum);
            float at = top;
            foreach (GUILayoutEntry e in entries)
            {
                float h = e.minHeight + (e.stretchHeight && stretchers > 0 ? extra / stretchers : 0);
                at += e.marginTop;
                e.SetVertical(at, h);
                at += h + e.marginBottom;
            }
        }
    }

    public partial class GUILayoutUtility
    {
        internal sealed class LayoutCache
        {
            public GUILayoutGroup topLevel = new GUILayoutGroup();
            public readonly Stack<GUILayoutGroup> layoutGroups = new Stack<GUILayoutGroup>();
            public bool isWindow;
            public int windowID;
            public GUILayoutGroup Top { get { return layoutGroups.Count > 0 ? layoutGroups.Peek() : topLevel; } }
        }

        static readonly Dictionary<int, LayoutCache> s_StoredLayouts = new Dictionary<int, LayoutCache>();
        static readonly Dictionary<int, LayoutCache> s_StoredWindows = new Dictionary<int, LayoutCache>();
        internal static LayoutCache current = new LayoutCache();
        static readonly Rect kDummyRect = new Rect(0, 0, 1, 1);

        internal static LayoutCache SelectIDList(int instanceID, bool isWindow)
        {
            Dictionary<int, LayoutCache> store = isWindow ? s_StoredWindows : s_StoredLayouts;
            LayoutCache cache;
            if (!store.TryGetValue(instanceID, out cache))
            {
                cache = new LayoutCache();
                cache.isWindow = isWindow;
                cache.windowID = instanceID;
                store[instanceID] = cache;
            }
            current = cache;
            return cache;
        }

        // A behaviour's pass begins: a new layout in the layout pass, the
        // stored one read from its start in the other events.
        internal static void Begin(int instanceID)
        {
            LayoutCache cache = SelectIDList(instanceID, false);
            if (Event.current.type == EventType.Layout)
                cache.topLevel = new GUILayoutGroup();
            else
                cache.topLevel.ResetCursor();
            cache.layoutGroups.Clear();
            cache.layoutGroups.Push(cache.topLevel);
        }

        internal static void BeginWindow(int windowID, GUIStyle style, GUILayoutOption[] options)
        {
            LayoutCache cache = SelectIDList(windowID, true);
            if (Event.current.type == EventType.Layout)
                cache.topLevel = new GUILayoutGroup(style, options);
            else
                cache.topLevel.ResetCursor();
            cache.layoutGroups.Clear();
            cache.layoutGroups.Push(cache.topLevel);
        }

        // The layout pass's end: a behaviour's layout fills the screen; a
        // window's grows from its given size to its content, and the window
        // follows.
        internal static void Layout()
        {
            GUILayoutGroup top = current.topLevel;
            top.CalcWidth();
            if (current.isWindow)
            {
                Rect window = Internal_GetWindowRect(current.windowID);
                float width = Math.Max(top.minWidth, window.width);
                top.SetHorizontal(0, width);
                top.CalcHeight();
                float height = Math.Max(top.minHeight, window.height);
                top.SetVertical(0, height);
                if (width != window.width || height != window.height)
                    Internal_MoveWindow(current.windowID, new Rect(window.x, window.y, width, height));
                return;
            }
            top.SetHorizontal(0, Math.Min(Screen.width, top.maxWidth > 0 ? Math.Max(top.maxWidth, top.minWidth) : Screen.width));
            top.CalcHeight();
            top.SetVertical(0, Math.Min(Screen.height, Math.Max(top.maxHeight, top.minHeight)));
        }

        internal static void BeginGroup(bool vertical, GUIStyle style, GUILayoutOption[] options)
        {
            GUILayoutGroup group;
            if (Event.current.type == EventType.Layout)
            {
                group = new GUILayoutGroup(style, options);
                group.isVertical = vertical;
                current.Top.Add(group);
            }
            else
            {
                group = current.Top.GetNext() as GUILayoutGroup;
                if (group == null)
                    throw new ArgumentException("GUILayout: Mismatched LayoutGroup." + Event.current.type);
                group.ResetCursor();
            }
            current.layoutGroups.Push(group);
        }

        internal static GUILayoutGroup EndGroup()
        {
            if (current.layoutGroups.Count <= 1)
                throw new ArgumentException("GUILayout: Mismatched LayoutGroup." + Event.current.type);
            return current.layoutGroups.Pop();
        }

        public static Rect GetRect(GUIContent content, GUIStyle style, params GUILayoutOption[] options)
        {
            if (Event.current.type == EventType.Layout)
            {
                Vector2 size = style.CalcSize(content);
                current.Top.Add(new GUILayoutEntry(size.x, size.x, size.y, size.y, style, options));
                return kDummyRect;
            }
            if (Event.current.type == EventType.Used)
                return kDummyRect;
            return current.Top.GetNext().rect;
        }

        public static Rect GetRect(float width, float height, params GUILayoutOption[] options)
        {
            if (Event.current.type == EventType.Layout)
            {
                current.Top.Add(new GUILayoutEntry(width, width, height, height, GUIStyle.none, options));
                return kDummyRect;
            }
            if (Event.current.type == EventType.Used)
                return kDummyRect;
            return current.Top.GetNext().rect;
        }

        // The rect of the control laid out last in the current group.
        public static Rect GetLastRect()
        {
            return Event.current.type == EventType.Layout ? kDummyRect : current.Top.GetLast();
        }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern Rect Internal_GetWindowRect(int windowID);
        static void Internal_MoveWindow(int windowID, Rect r) { INTERNAL_CALL_Internal_MoveWindow(windowID, ref r); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_MoveWindow(int windowID, ref Rect r);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern Rect GetWindowsBounds();
    }

    public partial class GUILayout
    {
        public static void Label(string text, params GUILayoutOption[] options) { Label(GUIContent.Temp(text), GUI.skin.label, options); }
        public static void Label(GUIContent content, params GUILayoutOption[] options) { Label(content, GUI.skin.label, options); }
        public static void Label(string text, GUIStyle style, params GUILayoutOption[] options) { Label(GUIContent.Temp(text), style, options); }
        public static void Label(GUIContent content, GUIStyle style, params GUILayoutOption[] options)
        {
            GUI.Label(GUILayoutUtility.GetRect(content, style, options), content, style);
        }

        public static void Box(string text, params GUILayoutOption[] options) { Box(GUIContent.Temp(text), GUI.skin.box, options); }
        public static void Box(GUIContent content, GUIStyle style, params GUILayoutOption[] options)
        {
            GUI.Box(GUILayoutUtility.GetRect(content, style, options), content, style);
        }

        public static bool Button(string text, params GUILayoutOption[] options) { return Button(GUIContent.Temp(text), GUI.skin.button, options); }
        public static bool Button(GUIContent content, params GUILayoutOption[] options) { return Button(content, GUI.skin.button, options); }
        public static bool Button(string text, GUIStyle style, params GUILayoutOption[] options) { return Button(GUIContent.Temp(text), style, options); }
        public static bool Button(GUIContent content, GUIStyle style, params GUILayoutOption[] options)
        {
            return GUI.Button(GUILayoutUtility.GetRect(content, style, options), content, style);
        }

        public static bool Toggle(bool value, string text, params GUILayoutOption[] options) { return Toggle(value, GUIContent.Temp(text), GUI.skin.toggle, options); }
        public static bool Toggle(bool value, GUIContent content, GUIStyle style, params GUILayoutOption[] options)
        {
            return GUI.Toggle(GUILayoutUtility.GetRect(content, style, options), value, content, style);
        }

        public static void Space(float pixels)
        {
            if (GUILayoutUtility.current.Top.isVertical)
                GUILayoutUtility.GetRect(0, pixels, GUILayout.Height(pixels));
            else
                GUILayoutUtility.GetRect(pixels, 0, GUILayout.Width(pixels));
        }

        public static void FlexibleSpace()
        {
            GUILayoutOption stretch = GUILayoutUtility.current.Top.isVertical ? GUILayout.ExpandHeight(true) : GUILayout.ExpandWidth(true);
            GUILayoutUtility.GetRect(0, 0, stretch);
        }

        public static void BeginHorizontal(params GUILayoutOption[] options) { GUILayoutUtility.BeginGroup(false, GUIStyle.none, options); }
        public static void BeginHorizontal(GUIStyle style, params GUILayoutOption[] options) { GUILayoutUtility.BeginGroup(false, style, options); }
        public static void EndHorizontal() { GUILayoutUtility.EndGroup(); }
        public static void BeginVertical(params GUILayoutOption[] options) { GUILayoutUtility.BeginGroup(true, GUIStyle.none, options); }
        public static void BeginVertical(GUIStyle style, params GUILayoutOption[] options) { GUILayoutUtility.BeginGroup(true, style, options); }
        public static void EndVertical() { GUILayoutUtility.EndGroup(); }

        // A window laid out by its content: the rect's size is its least size.
        public static Rect Window(int id, Rect screenRect, GUI.WindowFunction func, string text, params GUILayoutOption[] options)
        {
            return Window(id, screenRect, func, GUIContent.Temp(text), GUI.skin.window, options);
        }
        public static Rect Window(int id, Rect screenRect, GUI.WindowFunction func, GUIContent content, GUIStyle style, params GUILayoutOption[] options)
        {
            return GUI.DoWindow(id, screenRect, func, content, style, false);
        }

        public static GUILayoutOption Width(float width) { return new GUILayoutOption(GUILayoutOption.Type.fixedWidth, width); }
        public static GUILayoutOption MinWidth(float minWidth) { return new GUILayoutOption(GUILayoutOption.Type.minWidth, minWidth); }
        public static GUILayoutOption MaxWidth(float maxWidth) { return new GUILayoutOption(GUILayoutOption.Type.maxWidth, maxWidth); }
        public static GUILayoutOption Height(float height) { return new GUILayoutOption(GUILayoutOption.Type.fixedHeight, height); }
        public static GUILayoutOption MinHeight(float minHeight) { return new GUILayoutOption(GUILayoutOption.Type.minHeight, minHeight); }
        public static GUILayoutOption MaxHeight(float maxHeight) { return new GUILayoutOption(GUILayoutOption.Type.maxHeight, maxHeight); }
        public static GUILayoutOption ExpandWidth(bool expand) { return new GUILayoutOption(GUILayoutOption.Type.stretchWidth, expand ? 1 : 0); }
        public static GUILayoutOption ExpandHeight(bool expand) { return new GUILayoutOption(GUILayoutOption.Type.stretchHeight, expand ? 1 : 0); }
    }
}
