// What a control shows: a text, an image and a tooltip. The native GUI reads
// the three fields of the object it is given.
using System;
using System.Runtime.InteropServices;

namespace KavioEngine
{
    [StructLayout(LayoutKind.Sequential)]
    public partial class GUIContent
    {
        string m_Text = "";
        Texture m_Image;
        string m_Tooltip = "";

        public GUIContent() {}
        public GUIContent(string text) : this(text, null, "") {}
        public GUIContent(Texture image) : this("", image, "") {}
        public GUIContent(string text, Texture image) : this(text, image, "") {}
        public GUIContent(string text, string tooltip) : this(text, null, tooltip) {}
        public GUIContent(Texture image, string tooltip) : this("", image, tooltip) {}
        public GUIContent(string text, Texture image, string tooltip) { this.text = text; this.image = image; this.tooltip = tooltip; }
        public GUIContent(GUIContent src) { m_Text = src.m_Text; m_Image = src.m_Image; m_Tooltip = src.m_Tooltip; }

        public string text { get { return m_Text; } set { m_Text = value ?? ""; } }
        public Texture image { get { return m_Image; } set { m_Image = value; } }
        public string tooltip { get { return m_Tooltip; } set { m_Tooltip = value ?? ""; } }

        public static GUIContent none = new GUIContent("");

        // One shared content for the calls that take plain texts and images.
        static readonly GUIContent s_Text = new GUIContent(), s_Image = new GUIContent(), s_TextImage = new GUIContent();
        internal static GUIContent Temp(string t) { s_Text.m_Text = t ?? ""; s_Text.m_Tooltip = ""; return s_Text; }
        internal static GUIContent Temp(string t, string tooltip) { s_Text.m_Text = t ?? ""; s_Text.m_Tooltip = tooltip ?? ""; return s_Text; }
        internal static GUIContent Temp(Texture i) { s_Image.m_Image = i; s_Image.m_Tooltip = ""; return s_Image; }
        internal static GUIContent Temp(string t, Texture i) { s_TextImage.m_Text = t ?? ""; s_TextImage.m_Image = i; return s_TextImage; }
        internal static void ClearStaticCache() { s_Text.m_Text = ""; s_Image.m_Image = null; s_TextImage.m_Text = ""; s_TextImage.m_Image = null; }
    }
}
