// How controls look: a style's eight states, its four offsets, font and text
// settings, and the offsets' arithmetic on rectangles. A state or offset read
// from a style stands for the style's own (changing it changes the style)
// and keeps the style alive.
using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace KavioEngine
{
    public enum ImagePosition { ImageLeft = 0, ImageAbove = 1, ImageOnly = 2, TextOnly = 3 }
    public enum TextClipping { Overflow = 0, Clip = 1 }

    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class GUIStyleState
    {
        IntPtr m_Ptr;
        readonly GUIStyle m_SourceStyle;

        public GUIStyleState() { Init(); }
        internal GUIStyleState(GUIStyle sourceStyle, IntPtr source) { m_SourceStyle = sourceStyle; m_Ptr = source; }
        ~GUIStyleState() { if (m_SourceStyle == null) Cleanup(); }
        internal IntPtr Pointer { get { return m_Ptr; } }

        [MethodImpl(MethodImplOptions.InternalCall)] extern void Init();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Cleanup();

        public Texture2D background { get { return GetBackgroundInternal(); } set { SetBackgroundInternal(value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern Texture2D GetBackgroundInternal();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetBackgroundInternal(Texture2D value);
        public Color textColor { get { Color value; INTERNAL_get_textColor(out value); return value; } set { INTERNAL_set_textColor(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_textColor(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_textColor(ref Color value);
    }

    public sealed partial class RectOffset
    {
        public RectOffset(int left, int right, int top, int bottom) { Init(); this.left = left; this.right = right; this.top = top; this.bottom = bottom; }
        internal RectOffset(GUIStyle sourceStyle, IntPtr source) { m_SourceStyle = sourceStyle; m_Ptr = source; }
        internal IntPtr Pointer { get { return m_Ptr; } }

        public extern int left { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int right { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int top { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int bottom { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int horizontal { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int vertical { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public Rect Add(Rect rect) { return INTERNAL_CALL_Add(this, ref rect); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Rect INTERNAL_CALL_Add(RectOffset self, ref Rect rect);
        public Rect Remove(Rect rect) { return INTERNAL_CALL_Remove(this, ref rect); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Rect INTERNAL_CALL_Remove(RectOffset self, ref Rect rect);
        public override string ToString() { return "RectOffset (l:" + left + " r:" + right + " t:" + top + " b:" + bottom + ")"; }
    }

    public sealed partial class GUIStyle
    {
        public GUIStyle(GUIStyle other) { InitCopy(other); }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InitCopy(GUIStyle other);
        internal IntPtr Pointer { get { return m_Ptr; } }

        [MethodImpl(MethodImplOptions.InternalCall)] extern IntPtr GetStyleStatePtr(int index);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void AssignStyleState(int index, IntPtr source);
        [MethodImpl(MethodImplOptions.InternalCall)] extern IntPtr GetRectOffsetPtr(int index);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void AssignRectOffset(int index, IntPtr source);

        GUIStyleState State(int index) { return new GUIStyleState(this, GetStyleStatePtr(index)); }
        void SetState(int index, GUIStyleState value) { AssignStyleState(index, value.Pointer); }
        RectOffset Offset(int index) { return new RectOffset(this, GetRectOffsetPtr(index)); }
        void SetOffset(int index, RectOffset value) { AssignRectOffset(index, value.Pointer); }

        public GUIStyleState normal { get { return State(0); } set { SetState(0, value); } }
        public GUIStyleState hover { get { return State(1); } set { SetState(1, value); } }
        public GUIStyleState active { get { return State(2); } set { SetState(2, value); } }
        public GUIStyleState focused { get { return State(3); } set { SetState(3, value); } }
        public GUIStyleState onNormal { get { return State(4); } set { SetState(4, value); } }
        public GUIStyleState onHover { get { return State(5); } set { SetState(5, value); } }
        public GUIStyleState onActive { get { return State(6); } set { SetState(6, value); } }
        public GUIStyleState onFocused { get { return State(7); } set { SetState(7, value); } }
        public RectOffset border { get { return Offset(0); } set { SetOffset(0, value); } }
        public RectOffset margin { get { return Offset(1); } set { SetOffset(1, value); } }
        public RectOffset padding { get { return Offset(2); } set { SetOffset(2, value); } }
        public RectOffset overflow { get { return Offset(3); } set { SetOffset(3, value); } }

        public extern string name { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern ImagePosition imagePosition { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern TextAnchor alignment { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool wordWrap { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern TextClipping clipping { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public Vector2 contentOffset { get { Vector2 value; INTERNAL_get_contentOffset(out value); return value; } set { INTERNAL_set_contentOffset(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_contentOffset(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_contentOffset(ref Vector2 value);
        internal Vector2 Internal_clipOffset { get { Vector2 value; INTERNAL_get_Internal_clipOffset(out value); return value; } set { INTERNAL_set_Internal_clipOffset(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_Internal_clipOffset(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_Internal_clipOffset(ref Vector2 value);
        public extern float fixedWidth { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float fixedHeight { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool stretchWidth { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool stretchHeight { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int fontSize { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern FontStyle fontStyle { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool richText { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public Font font { get { return GetFontInternal(); } set { SetFontInternal(value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern Font GetFontInternal();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetFontInternal(Font value);

        public override string ToString() { return "GUIStyle '" + name + "'"; }
    }
}
