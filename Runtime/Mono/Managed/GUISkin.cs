// A skin: the styles of the standard controls, a font for the styles
// without their own, custom styles found by name and the settings of text
// fields. The built-in skin is made here from the built-in skin images.
using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;

namespace KavioEngine
{
    [Serializable]
    public sealed partial class GUISettings
    {
        [SerializeField] bool m_DoubleClickSelectsWord = true;
        [SerializeField] bool m_TripleClickSelectsLine = true;
        [SerializeField] Color m_CursorColor = new Color(1, 1, 1, 1);
        [SerializeField] float m_CursorFlashSpeed = -1;
        [SerializeField] Color m_SelectionColor = new Color(0.5f, 0.5f, 1, 1);

        public bool doubleClickSelectsWord { get { return m_DoubleClickSelectsWord; } set { m_DoubleClickSelectsWord = value; } }
        public bool tripleClickSelectsLine { get { return m_TripleClickSelectsLine; } set { m_TripleClickSelectsLine = value; } }
        public Color cursorColor { get { return m_CursorColor; } set { m_CursorColor = value; } }
        // Blinks per second; a negative value takes the system's.
        public float cursorFlashSpeed
        {
            get { return m_CursorFlashSpeed >= 0 ? m_CursorFlashSpeed : Internal_GetCursorFlashSpeed(); }
            set { m_CursorFlashSpeed = value; }
        }
        public Color selectionColor { get { return m_SelectionColor; } set { m_SelectionColor = value; } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float Internal_GetCursorFlashSpeed();
    }

    [Serializable]
    public sealed partial class GUISkin : ScriptableObject
    {
        [SerializeField] Font m_Font;
        [SerializeField] GUIStyle m_box, m_button, m_toggle, m_label, m_textField, m_textArea, m_window;
        [SerializeField] GUIStyle[] m_CustomStyles;
        [SerializeField] GUISettings m_Settings = new GUISettings();
        Dictionary<string, GUIStyle> m_Styles;

        public Font font { get { return m_Font; } set { m_Font = value; if (GUI.s_Skin == this) GUIStyle.SetDefaultFont(value); } }
        public GUIStyle box { get { return m_box; } set { m_box = value; m_Styles = null; } }
        public GUIStyle button { get { return m_button; } set { m_button = value; m_Styles = null; } }
        public GUIStyle toggle { get { return m_toggle; } set { m_toggle = value; m_Styles = null; } }
        public GUIStyle label { get { return m_label; } set { m_label = value; m_Styles = null; } }
        public GUIStyle textField { get { return m_textField; } set { m_textField = value; m_Styles = null; } }
        public GUIStyle textArea { get { return m_textArea; } set { m_textArea = value; m_Styles = null; } }
        public GUIStyle window { get { return m_window; } set { m_window = value; m_Styles = null; } }
        public GUIStyle[] customStyles { get { return m_CustomStyles; } set { m_CustomStyles = value; m_Styles = null; } }
        public GUISettings settings { get { return m_Settings; } }

        // The style of that name (case-insensitive), null when the skin has none.
        public GUIStyle FindStyle(string styleName)
        {
            if (m_Styles == null)
            {
                m_Styles = new Dictionary<string, GUIStyle>(StringComparer.OrdinalIgnoreCase);
                foreach (GUIStyle style in new GUIStyle[] { m_box, m_button, m_toggle, m_label, m_textField, m_textArea, m_window })
                    if (style != null)
                        m_Styles[style.name] = style;
                if (m_CustomStyles != null)
                    foreach (GUIStyle style in m_CustomStyles)
                        if (style != null)
                            m_Styles[style.name] = style;
            }
            GUIStyle found;
            return styleName != null && m_Styles.TryGetValue(styleName, out found) ? found : null;
        }

        // The style of that name; a missing one is reported and answered with
        // an empty style.
        public GUIStyle GetStyle(string styleName)
        {
            GUIStyle style = FindStyle(styleName);
            if (style != null)
                return style;
            Debug.LogWarning("Unable to find style '" + styleName + "' in skin '" + name + "' " + Event.current.type);
            return GUIStyle.none;
        }

        // ---- the built-in skin ----

        static Texture2D Image(string name)
        {
            return Resources.GetBuiltinResource(typeof(Texture2D), "GameSkin/" + name + ".png") as Texture2D;
        }

        static GUIStyle Style(string name, RectOffset border, RectOffset margin, RectOffset padding, TextAnchor alignment, Color text)
        {
            GUIStyle style = new GUIStyle();
            style.name = name;
            style.border = border;
            style.margin = margin;
            style.padding = padding;
            style.alignment = alignment;
            foreach (GUIStyleState state in new GUIStyleState[] { style.normal, style.hover, style.active, style.focused, style.onNormal, style.onHover, style.onActive, style.onFocused })
                state.textColor = text;
            return style;
        }

        static void Backgrounds(GUIStyle style, string normal, string hover, string active, string onNormal, string onHover, string onActive)
        {
            if (normal != null) style.normal.background = Image(normal);
            if (hover != null) style.hover.background = Image(hover);
            if (active != null) style.active.background = Image(active);
            if (onNormal != null) style.onNormal.background = Image(onNormal);
            if (onHover != null) style.onHover.background = Image(onHover);
            if (onActive != null) style.onActive.background = Image(onActive);
        }

        internal static GUISkin MakeBuiltinSkin()
        {
            Color light = new Color(0.9f, 0.9f, 0.9f, 1);
            GUISkin skin = ScriptableObject.CreateInstance<GUISkin>();
            skin.name = "GameSkin";
            skin.m_box = Style("box", new RectOffset(6, 6, 6, 6), new RectOffset(4, 4, 4, 4), new RectOffset(4, 4, 4, 4), TextAnchor.UpperCenter, light);
            Backgrounds(skin.m_box, "box", null, null, null, null, null);
            skin.m_button = Style("button", new RectOffset(6, 6, 6, 4), new RectOffset(4, 4, 4, 4), new RectOffset(6, 6, 3, 3), TextAnchor.MiddleCenter, light);
            Backgrounds(skin.m_button, "button", "button hover", "button active", "button on", "button on hover", "button active");
            skin.m_toggle = Style("toggle", new RectOffset(14, 0, 14, 0), new RectOffset(4, 4, 4, 4), new RectOffset(15, 0, 3, 0), TextAnchor.UpperLeft, light);
            skin.m_toggle.overflow = new RectOffset(-1, 0, -4, 0);
            Backgrounds(skin.m_toggle, "toggle", "toggle hover", "toggle active", "toggle on", "toggle on hover", "toggle on active");
            skin.m_label = Style("label", new RectOffset(), new RectOffset(4, 4, 4, 4), new RectOffset(3, 3, 3, 3), TextAnchor.UpperLeft, light);
            skin.m_label.wordWrap = true;
            skin.m_textField = Style("textfield", new RectOffset(3, 3, 3, 3), new RectOffset(4, 4, 4, 4), new RectOffset(3, 3, 3, 3), TextAnchor.UpperLeft, light);
            skin.m_textField.clipping = TextClipping.Clip;
            Backgrounds(skin.m_textField, "textfield", "textfield hover", null, "textfield on", null, null);
            skin.m_textField.focused.background = Image("textfield on");
            skin.m_textArea = new GUIStyle(skin.m_textField);
            skin.m_textArea.name = "textarea";
            skin.m_textArea.wordWrap = true;
            skin.m_window = Style("window", new RectOffset(8, 8, 18, 8), new RectOffset(), new RectOffset(8, 8, 20, 8), TextAnchor.UpperCenter, new Color(1, 1, 1, 1));
            skin.m_window.contentOffset = new Vector2(0, -18);
            Backgrounds(skin.m_window, "window", null, null, "window on", null, null);
            skin.m_CustomStyles = new GUIStyle[0];
            return skin;
        }
    }
}
