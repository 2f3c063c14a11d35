// Text in the scene and fonts: TextMesh, the font asset's characters and
// names, and the text generator that lays a string out into vertices,
// cursor positions and lines.
using System;
using System.Runtime.CompilerServices;

namespace KavioEngine
{
    public enum FontStyle { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 }
    public enum TextAnchor { UpperLeft = 0, UpperCenter = 1, UpperRight = 2, MiddleLeft = 3, MiddleCenter = 4, MiddleRight = 5, LowerLeft = 6, LowerCenter = 7, LowerRight = 8 }
    public enum TextAlignment { Left = 0, Center = 1, Right = 2 }

    public sealed partial class TextMesh : Component
    {
        public extern string text { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern Font font { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int fontSize { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern FontStyle fontStyle { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float offsetZ { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern TextAlignment alignment { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern TextAnchor anchor { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float characterSize { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float lineSpacing { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float tabSize { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool richText { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public Color color { get { Color value; INTERNAL_get_color(out value); return value; } set { INTERNAL_set_color(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_color(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_color(ref Color value);
    }

    public sealed partial class Font
    {
        public Font() { Internal_CreateFont(this, null); }
        public Font(string name) { Internal_CreateFont(this, name); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_CreateFont(Font self, string name);

        public extern Material material { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool HasCharacter(char c);
        public extern string[] fontNames { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern CharacterInfo[] characterInfo { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void RequestCharactersInTexture(string characters, int size, FontStyle style);
        public void RequestCharactersInTexture(string characters, int size) { RequestCharactersInTexture(characters, size, FontStyle.Normal); }
        public void RequestCharactersInTexture(string characters) { RequestCharactersInTexture(characters, 0, FontStyle.Normal); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool GetCharacterInfo(char ch, out CharacterInfo info, int size, FontStyle style);
        public bool GetCharacterInfo(char ch, out CharacterInfo info, int size) { return GetCharacterInfo(ch, out info, size, FontStyle.Normal); }
        public bool GetCharacterInfo(char ch, out CharacterInfo info) { return GetCharacterInfo(ch, out info, 0, FontStyle.Normal); }
        public extern bool dynamic { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

    public sealed partial class TextGenerator : IDisposable
    {
        public TextGenerator() { Init(); }
        ~TextGenerator() { Dispose(); }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Init();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Dispose();

        public bool Populate(string str, Font font, Color color, int fontSize, FontStyle fontStyle, bool richText, int fitMode, TextAnchor anchor, Vector2 extents, Vector2 pivot)
        {
            return INTERNAL_CALL_Populate_Internal(this, str, font, ref color, fontSize, (int)fontStyle, richText, fitMode, (int)anchor, ref extents, ref pivot);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool INTERNAL_CALL_Populate_Internal(TextGenerator self, string str, Font font, ref Color color, int fontSize, int fontStyle, bool richText, int fitMode, int anchor, ref Vector2 extents, ref Vector2 pivot);

        public extern Rect rectExtents { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int vertexCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int characterCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int lineCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void GetVerts(UIVertex[] vertices);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void GetCharacters(UICharInfo[] characters);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void GetLines(UILineInfo[] lines);
    }
}
