// The immediate-mode GUI: the controls a script draws in OnGUI (labels,
// boxes, buttons, toggles, windows and groups), the GUI state (colours,
// enabled, changed, depth, tooltip, matrix, skin), control ids and focus,
// and the entry points the engine calls around every OnGUI and every window
// function.
using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace KavioEngine
{
    public enum FocusType { Passive = 0, Keyboard = 1, Native = 2 }

    public partial struct Vector2
    {
        public static Vector2 zero { get { return new Vector2(0, 0); } }
        public static Vector2 operator +(Vector2 a, Vector2 b) { return new Vector2(a.x + b.x, a.y + b.y); }
        public static Vector2 operator -(Vector2 a, Vector2 b) { return new Vector2(a.x - b.x, a.y - b.y); }
    }

    public partial struct Rect
    {
        public float xMin { get { return m_XMin; } }
        public float yMin { get { return m_YMin; } }
        public float xMax { get { return m_XMin + m_Width; } }
        public float yMax { get { return m_YMin + m_Height; } }
        public Vector2 center { get { return new Vector2(m_XMin + m_Width * 0.5f, m_YMin + m_Height * 0.5f); } }
        public bool Contains(Vector2 point) { return point.x >= xMin && point.x < xMax && point.y >= yMin && point.y < yMax; }
    }

    public sealed partial class GUIStyle
    {
        static GUIStyle s_None;
        public static GUIStyle none { get { if (s_None == null) s_None = new GUIStyle(); return s_None; } }

        [StructLayout(LayoutKind.Sequential)]
        struct Internal_DrawArguments
        {
            public IntPtr target;
            public Rect position;
            public int isHover, isActive, on, hasKeyboardFocus;
        }

        [StructLayout(LayoutKind.Sequential)]
        struct Internal_DrawWithTextSelectionArguments
        {
            public IntPtr target;
            public Rect position;
            public int firstPos, lastPos;
            public Color cursorColor, selectionColor;
            public int isHover, isActive, on, hasKeyboardFocus, drawSelectionAsComposition;
        }

        public void Draw(Rect position, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
        {
            Draw(position, GUIContent.none, isHover, isActive, on, hasKeyboardFocus);
        }
        public void Draw(Rect position, string text, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
        {
            Draw(position, GUIContent.Temp(text), isHover, isActive, on, hasKeyboardFocus);
        }
        public void Draw(Rect position, GUIContent content, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
        {
            Internal_DrawArguments arguments = new Internal_DrawArguments();
            arguments.target = m_Ptr;
            arguments.position = position;
            arguments.isHover = isHover ? 1 : 0;
            arguments.isActive = isActive ? 1 : 0;
            arguments.on = on ? 1 : 0;
            arguments.hasKeyboardFocus = hasKeyboardFocus ? 1 : 0;
            Internal_Draw(content, ref arguments);
        }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_Draw(GUIContent content, ref Internal_DrawArguments arguments);

        public void Draw(Rect position, GUIContent content, int controlID, bool on)
        {
            INTERNAL_CALL_Internal_Draw2(m_Ptr, ref position, content, controlID, on);
        }
        public void Draw(Rect position, GUIContent content, int controlID) { Draw(position, content, controlID, false); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_Draw2(IntPtr target, ref Rect position, GUIContent content, int controlID, bool on);
        internal void DrawPrefixLabel(Rect position, GUIContent content, int controlID)
        {
            INTERNAL_CALL_Internal_DrawPrefixLabel(m_Ptr, ref position, content, controlID, false);
        }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_DrawPrefixLabel(IntPtr target, ref Rect position, GUIContent content, int controlID, bool on);

        public void DrawCursor(Rect position, GUIContent content, int controlID, int Character)
        {
            Event current = Event.current;
            if (current.type == EventType.Repaint)
            {
                Color cursorColor = new Color(0, 0, 0, 0);
                float speed = GUI.skin.settings.cursorFlashSpeed;
                float elapsed = (Time.realtimeSinceStartup - Internal_GetCursorFlashOffset()) * speed;
                if (speed == 0 || elapsed - (int)elapsed < 0.5f)
                    cursorColor = GUI.skin.settings.cursorColor;
                INTERNAL_CALL_Internal_DrawCursor(m_Ptr, ref position, content, Character, ref cursorColor);
            }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_DrawCursor(IntPtr target, ref Rect position, GUIContent content, int pos, ref Color cursorColor);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float Internal_GetCursorFlashOffset();

        internal void DrawWithTextSelection(Rect position, GUIContent content, int controlID, int firstSelectedCharacter, int lastSelectedCharacter, bool drawSelectionAsComposition)
        {
            Event current = Event.current;
            Internal_DrawWithTextSelectionArguments arguments = new Internal_DrawWithTextSelectionArguments();
            arguments.target = m_Ptr;
            arguments.position = position;
            arguments.firstPos = firstSelectedCharacter;
            arguments.lastPos = lastSelectedCharacter;
            arguments.cursorColor = GUI.skin.settings.cursorColor;
            arguments.selectionColor = GUI.skin.settings.selectionColor;
            arguments.isHover = position.Contains(current.mousePosition) ? 1 : 0;
            arguments.isActive = controlID == GUIUtility.hotControl ? 1 : 0;
            arguments.on = 0;
            arguments.hasKeyboardFocus = controlID == GUIUtility.keyboardControl ? 1 : 0;
            arguments.drawSelectionAsComposition = drawSelectionAsComposition ? 1 : 0;
            Internal_DrawWithTextSelection(content, ref arguments);
        }
        public void DrawWithTextSelection(Rect position, GUIContent content, int controlID, int firstSelectedCharacter, int lastSelectedCharacter)
        {
            DrawWithTextSelection(position, content, controlID, firstSelectedCharacter, lastSelectedCharacter, false);
        }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_DrawWithTextSelection(GUIContent content, ref Internal_DrawWithTextSelectionArguments arguments);

        public Vector2 GetCursorPixelPosition(Rect position, GUIContent content, int cursorStringIndex)
        {
            Vector2 result;
            INTERNAL_CALL_Internal_GetCursorPixelPosition(m_Ptr, ref position, content, cursorStringIndex, out result);
            return result;
        }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_GetCursorPixelPosition(IntPtr target, ref Rect position, GUIContent content, int cursorStringIndex, out Vector2 result);
        public int GetCursorStringIndex(Rect position, GUIContent content, Vector2 cursorPixelPosition)
        {
            return INTERNAL_CALL_Internal_GetCursorStringIndex(m_Ptr, ref position, content, ref cursorPixelPosition);
        }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int INTERNAL_CALL_Internal_GetCursorStringIndex(IntPtr target, ref Rect position, GUIContent content, ref Vector2 cursorPixelPosition);
        internal int GetNumCharactersThatFitWithinWidth(string text, float width) { return Internal_GetNumCharactersThatFitWithinWidth(m_Ptr, text, width); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int Internal_GetNumCharactersThatFitWithinWidth(IntPtr target, string text, float width);

        public Vector2 CalcSize(GUIContent content) { Vector2 size; Internal_CalcSize(m_Ptr, content, out size); return size; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_CalcSize(IntPtr target, GUIContent content, out Vector2 size);
        public float CalcHeight(GUIContent content, float width) { return Internal_CalcHeight(m_Ptr, content, width); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float Internal_CalcHeight(IntPtr target, GUIContent content, float width);
        public void CalcMinMaxWidth(GUIContent content, out float minWidth, out float maxWidth) { Internal_CalcMinMaxWidth(m_Ptr, content, out minWidth, out maxWidth); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_CalcMinMaxWidth(IntPtr target, GUIContent content, out float minWidth, out float maxWidth);
        public float lineHeight { get { return Mathf.Round(Internal_GetLineHeight(m_Ptr)); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float Internal_GetLineHeight(IntPtr target);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void SetDefaultFont(Font font);

        public static implicit operator GUIStyle(string name)
        {
            return GUI.skin.GetStyle(name);
        }
    }

    public static partial class GUI
    {
        internal static GUISkin s_Skin;
        static GUISkin s_AppliedSkin;
        static readonly int s_ToggleHint = "Toggle".GetHashCode();
        static readonly int s_BoxHint = "Box".GetHashCode();

        // The skin controls draw with: the default one until a script sets one
        // (every OnGUI starts with the default skin).
        public static GUISkin skin
        {
            get { if (s_Skin == null) skin = null; return s_Skin; }
            set
            {
                s_Skin = value != null ? value : GUIUtility.GetDefaultSkin();
                if (s_AppliedSkin != s_Skin)
                {
                    s_AppliedSkin = s_Skin;
                    GUIStyle.SetDefaultFont(s_Skin.font);
                }
            }
        }

        public static Color color { get { Color v; INTERNAL_get_color(out v); return v; } set { INTERNAL_set_color(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_get_color(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_set_color(ref Color value);
        public static Color backgroundColor { get { Color v; INTERNAL_get_backgroundColor(out v); return v; } set { INTERNAL_set_backgroundColor(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_get_backgroundColor(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_set_backgroundColor(ref Color value);
        public static Color contentColor { get { Color v; INTERNAL_get_contentColor(out v); return v; } set { INTERNAL_set_contentColor(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_get_contentColor(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_set_contentColor(ref Color value);
        public static extern bool changed { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool enabled { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern int depth { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        public static string tooltip
        {
            get { string text = Internal_GetTooltip(); return text != null ? text : ""; }
            set { Internal_SetTooltip(value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string Internal_GetTooltip();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_SetTooltip(string value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string Internal_GetMouseTooltip();
        internal static string mouseTooltip { get { return Internal_GetMouseTooltip(); } }

        public static Matrix4x4 matrix { get { return GUIClip.GetMatrix(); } set { GUIClip.SetMatrix(value); } }
        internal static extern bool usePageScrollbars { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void InternalRepaintEditorWindow();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void InitializeGUIClipTexture();
        internal static extern Material blendMaterial { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        internal static extern Material blitMaterial { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // ---- controls ----

        public static void Label(Rect position, string text) { Label(position, GUIContent.Temp(text), s_Skin != null ? s_Skin.label : skin.label); }
        public static void Label(Rect position, Texture image) { Label(position, GUIContent.Temp(image), skin.label); }
        public static void Label(Rect position, GUIContent content) { Label(position, content, skin.label); }
        public static void Label(Rect position, string text, GUIStyle style) { Label(position, GUIContent.Temp(text), style); }
        public static void Label(Rect position, GUIContent content, GUIStyle style) { INTERNAL_CALL_DoLabel(ref position, content, style); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_DoLabel(ref Rect position, GUIContent content, GUIStyle style);

        public static void Box(Rect position, string text) { Box(position, GUIContent.Temp(text), skin.box); }
        public static void Box(Rect position, GUIContent content) { Box(position, content, skin.box); }
        public static void Box(Rect position, string text, GUIStyle style) { Box(position, GUIContent.Temp(text), style); }
        public static void Box(Rect position, GUIContent content, GUIStyle style)
        {
            int id = GUIUtility.GetControlID(s_BoxHint, FocusType.Passive);
            if (Event.current.type == EventType.Repaint)
                style.Draw(position, content, id);
        }

        public static bool Button(Rect position, string text) { return Button(position, GUIContent.Temp(text), skin.button); }
        public static bool Button(Rect position, Texture image) { return Button(position, GUIContent.Temp(image), skin.button); }
        public static bool Button(Rect position, GUIContent content) { return Button(position, content, skin.button); }
        public static bool Button(Rect position, string text, GUIStyle style) { return Button(position, GUIContent.Temp(text), style); }
        public static bool Button(Rect position, GUIContent content, GUIStyle style) { return INTERNAL_CALL_DoButton(ref position, content, style); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_DoButton(ref Rect position, GUIContent content, GUIStyle style);

        public static bool Toggle(Rect position, bool value, string text) { return Toggle(position, value, GUIContent.Temp(text), skin.toggle); }
        public static bool Toggle(Rect position, bool value, GUIContent content) { return Toggle(position, value, content, skin.toggle); }
        public static bool Toggle(Rect position, bool value, string text, GUIStyle style) { return Toggle(position, value, GUIContent.Temp(text), style); }
        public static bool Toggle(Rect position, bool value, GUIContent content, GUIStyle style)
        {
            return INTERNAL_CALL_DoToggle(ref position, GUIUtility.GetControlID(s_ToggleHint, FocusType.Native, position), value, content, style);
        }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_DoToggle(ref Rect position, int id, bool value, GUIContent content, GUIStyle style);

        // ---- groups ----

        public static void BeginGroup(Rect position) { BeginGroup(position, GUIContent.none, GUIStyle.none); }
        public static void BeginGroup(Rect position, GUIContent content, GUIStyle style)
        {
            int id = GUIUtility.GetControlID(s_BoxHint, FocusType.Passive);
            if (Event.current.type == EventType.Repaint && (content != GUIContent.none || style != GUIStyle.none))
                style.Draw(position, content, id);
            GUIClip.Push(position, Vector2.zero, Vector2.zero, false);
        }
        public static void EndGroup() { GUIClip.Pop(); }

        // ---- windows ----

        public delegate void WindowFunction(int id);

        public static Rect Window(int id, Rect clientRect, WindowFunction func, string text) { return DoWindow(id, clientRect, func, GUIContent.Temp(text), skin.window, true); }
        public static Rect Window(int id, Rect clientRect, WindowFunction func, GUIContent content) { return DoWindow(id, clientRect, func, content, skin.window, true); }
        public static Rect Window(int id, Rect clientRect, WindowFunction func, string text, GUIStyle style) { return DoWindow(id, clientRect, func, GUIContent.Temp(text), style, true); }
        public static Rect Window(int id, Rect clientRect, WindowFunction func, GUIContent title, GUIStyle style) { return DoWindow(id, clientRect, func, title, style, true); }
        internal static Rect DoWindow(int id, Rect clientRect, WindowFunction func, GUIContent title, GUIStyle style, bool forceRectOnLayout)
        {
            return INTERNAL_CALL_DoWindow(id, ref clientRect, func, title, style, skin, forceRectOnLayout);
        }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Rect INTERNAL_CALL_DoWindow(int id, ref Rect clientRect, WindowFunction func, GUIContent title, GUIStyle style, GUISkin skin, bool forceRectOnLayout);
        public static Rect ModalWindow(int id, Rect clientRect, WindowFunction func, string text) { return ModalWindow(id, clientRect, func, GUIContent.Temp(text), skin.window); }
        public static Rect ModalWindow(int id, Rect clientRect, WindowFunction func, GUIContent content, GUIStyle style)
        {
            return INTERNAL_CALL_DoModalWindow(id, ref clientRect, func, content, style, skin);
        }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Rect INTERNAL_CALL_DoModalWindow(int id, ref Rect clientRect, WindowFunction func, GUIContent content, GUIStyle style, GUISkin skin);

        public static void DragWindow(Rect position) { INTERNAL_CALL_DragWindow(ref position); }
        public static void DragWindow() { DragWindow(new Rect(0, 0, 10000, 10000)); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_DragWindow(ref Rect position);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void BringWindowToFront(int windowID);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void BringWindowToBack(int windowID);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void FocusWindow(int windowID);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void UnfocusWindow();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Internal_BeginWindows();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Internal_EndWindows();

        // The engine's call for a window's function: the window's own layout
        // and skin around the script's function.
        static void CallWindowDelegate(WindowFunction func, int id, GUISkin windowSkin, int forceRect, float width, float height, GUIStyle style)
        {
            GUILayoutUtility.SelectIDList(id, true);
            GUISkin previous = skin;
            if (Event.current.type == EventType.Layout)
            {
                if (forceRect != 0)
                    GUILayoutUtility.BeginWindow(id, style, new GUILayoutOption[] { GUILayout.Width(width), GUILayout.Height(height) });
                else
                    GUILayoutUtility.BeginWindow(id, style, null);
            }
            else
                GUILayoutUtility.BeginWindow(id, style, null);
            skin = windowSkin;
            try
            {
                if (func != null)
                    func(id);
                if (Event.current.type == EventType.Layout)
                    GUILayoutUtility.Layout();
            }
            finally
            {
                skin = previous;
            }
        }

        // ---- focus ----

        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetNextControlName(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string GetNameOfFocusedControl();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void FocusControl(string name);
    }

    public static partial class GUIUtility
    {
        static int s_SkinMode, s_OwnerInstanceID, s_Depth;

        // Around every OnGUI of a behaviour (the engine's calls).
        static void BeginGUI(int skinMode, int instanceID, int useGUILayout)
        {
            s_SkinMode = skinMode;
            s_OwnerInstanceID = instanceID;
            ++s_Depth;
            Event.EnsureCurrent();
            GUI.skin = null;
            if (useGUILayout != 0)
                GUILayoutUtility.Begin(instanceID);
            GUI.changed = false;
        }

        static void EndGUI(int layoutType)
        {
            try
            {
                if (Event.current.type == EventType.Layout && layoutType != 0)
                    GUILayoutUtility.Layout();
                GUIContent.ClearStaticCache();
            }
            finally
            {
                if (s_Depth > 0)
                    --s_Depth;
            }
        }

        // True when the exception is the GUI's own exit and needs no report.
        static bool EndGUIFromException(Exception exception)
        {
            if (s_Depth > 0)
                --s_Depth;
            GUIContent.ClearStaticCache();
            while (exception is System.Reflection.TargetInvocationException && exception.InnerException != null)
                exception = exception.InnerException;
            return exception is ExitGUIException;
        }

        // Leaves the running GUI pass at once (the engine does not report it).
        public static void ExitGUI() { throw new ExitGUIException(); }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Internal_ExitGUI();

        internal static GUISkin GetDefaultSkin()
        {
            GUISkin skin = Internal_GetDefaultSkin(s_SkinMode) as GUISkin;
            if (skin == null)
            {
                if (s_BuiltinSkin == null)
                    s_BuiltinSkin = GUISkin.MakeBuiltinSkin();
                skin = s_BuiltinSkin;
            }
            return skin;
        }
        static GUISkin s_BuiltinSkin;
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Object Internal_GetDefaultSkin(int skinMode);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern Object Internal_GetBuiltinSkin(int skin);

        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetControlID(int hint, FocusType focus);
        public static int GetControlID(FocusType focus) { return GetControlID(0, focus); }
        public static int GetControlID(int hint, FocusType focus, Rect position) { return INTERNAL_CALL_Internal_GetNextControlID2(hint, focus, ref position); }
        public static int GetControlID(FocusType focus, Rect position) { return GetControlID(0, focus, position); }
        public static int GetControlID(GUIContent contents, FocusType focus) { return GetControlID(contents.text.GetHashCode(), focus); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int INTERNAL_CALL_Internal_GetNextControlID2(int hint, FocusType focusType, ref Rect rect);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern int GetPermanentControlID();

        public static int hotControl { get { return Internal_GetHotControl(); } set { Internal_SetHotControl(value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int Internal_GetHotControl();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_SetHotControl(int value);
        public static extern int keyboardControl { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void SetDidGUIWindowsEatLastEvent(bool value);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void UpdateUndoName();
        internal static int guiDepth { get { return Internal_GetGUIDepth(); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int Internal_GetGUIDepth();
        internal static extern bool mouseUsed { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool hasModalWindow { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        internal static extern bool textFieldInput { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern string systemCopyBuffer { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        public static Vector2 GUIToScreenPoint(Vector2 guiPoint) { return GUIClip.Unclip(guiPoint); }
        public static Vector2 ScreenToGUIPoint(Vector2 screenPoint) { return GUIClip.Clip(screenPoint); }
    }

    internal static partial class GUIClip
    {
        internal static void Push(Rect screenRect, Vector2 scrollOffset, Vector2 renderOffset, bool resetOffset)
        {
            INTERNAL_CALL_Push(ref screenRect, ref scrollOffset, ref renderOffset, resetOffset);
        }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Push(ref Rect screenRect, ref Vector2 scrollOffset, ref Vector2 renderOffset, bool resetOffset);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Pop();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern Rect GetTopRect();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Reapply();
        public static extern bool enabled { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern Rect topmostRect { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern Rect visibleRect { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static Vector2 Unclip(Vector2 pos) { INTERNAL_CALL_Unclip_Vector2(ref pos); return pos; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Unclip_Vector2(ref Vector2 pos);
        public static Rect Unclip(Rect rect) { INTERNAL_CALL_Unclip_Rect(ref rect); return rect; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Unclip_Rect(ref Rect rect);
        public static Vector2 Clip(Vector2 absolutePos) { INTERNAL_CALL_Clip_Vector2(ref absolutePos); return absolutePos; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Clip_Vector2(ref Vector2 absolutePos);
        public static Rect Clip(Rect absoluteRect) { INTERNAL_CALL_Internal_Clip_Rect(ref absoluteRect); return absoluteRect; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_Clip_Rect(ref Rect absoluteRect);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern Matrix4x4 GetMatrix();
        internal static void SetMatrix(Matrix4x4 m) { INTERNAL_CALL_SetMatrix(ref m); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetMatrix(ref Matrix4x4 m);
        internal static Vector2 GetAbsoluteMousePosition() { Vector2 v; Internal_GetAbsoluteMousePosition(out v); return v; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_GetAbsoluteMousePosition(out Vector2 output);
    }
}
