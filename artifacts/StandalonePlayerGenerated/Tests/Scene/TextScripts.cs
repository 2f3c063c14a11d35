// Text meshes, fonts and the text generator as scripts meet them.
using System;
using KavioEngine;
using RenderTests;
using Object = KavioEngine.Object;

namespace SceneTests
{
    public static class TextChecks
    {
        static TextMesh s_Mesh;

        // A text mesh on a game object of its own; its instance id for the
        // native side, which counts the mesh's rebuilds.
        public static int MakeTextMesh()
        {
            GameObject holder = new GameObject("Text");
            holder.AddComponent<MeshRenderer>();
            s_Mesh = holder.AddComponent<TextMesh>();
            return s_Mesh.GetInstanceID();
        }

        public static void DestroyTextMesh() { Object.DestroyImmediate(s_Mesh.gameObject); }

        // Each property set twice: the native side sees one rebuild per
        // change.
        public static string SetEveryPropertyTwice()
        {
            Checks check = new Checks();
            for (int i = 0; i < 2; ++i)
            {
                s_Mesh.text = "Score";
                s_Mesh.fontSize = 20;
                s_Mesh.fontStyle = FontStyle.Bold;
                s_Mesh.offsetZ = 0.5f;
                s_Mesh.alignment = TextAlignment.Center;
                s_Mesh.anchor = TextAnchor.MiddleCenter;
                s_Mesh.characterSize = 0.25f;
                s_Mesh.lineSpacing = 2;
                s_Mesh.tabSize = 8;
                s_Mesh.richText = false;
                s_Mesh.color = new Color(1.5f, -1, 0.5f, 1);
            }
            check.That(s_Mesh.text == "Score" && s_Mesh.fontSize == 20 && s_Mesh.fontStyle == FontStyle.Bold, "text size style");
            check.That(s_Mesh.offsetZ == 0.5f && s_Mesh.alignment == TextAlignment.Center && s_Mesh.anchor == TextAnchor.MiddleCenter, "offset alignment anchor");
            check.That(s_Mesh.characterSize == 0.25f && s_Mesh.lineSpacing == 2 && s_Mesh.tabSize == 8 && !s_Mesh.richText, "sizes");
            Color color = s_Mesh.color;
            check.That(color.r == 1 && color.g == 0 && color.b == 128 / 255.0f && color.a == 1, "colour bytes " + color);
            return check.Failures;
        }

        // Without a font of its own the mesh shows the built-in one; a font
        // set by reference reads back, and null gives the built-in again.
        public static string Fonts()
        {
            Checks check = new Checks();
            Font builtin = s_Mesh.font;
            check.That(builtin != null && builtin.name == "Arial.ttf", "built-in font");
            check.That(builtin.dynamic, "built-in is dynamic");
            Font own = new Font("Own");
            check.That(own.name == "Own" && !own.dynamic, "made font");
            s_Mesh.font = own;
            check.That(s_Mesh.font == own, "own font");
            s_Mesh.font = null;
            check.That(s_Mesh.font == builtin, "null gives the built-in");
            Object.DestroyImmediate(own);
            return check.Failures;
        }

        public static string Characters()
        {
            Checks check = new Checks();
            Font font = s_Mesh.font;
            check.That(font.HasCharacter('Q'), "dynamic fonts have every character");
            CharacterInfo info = new CharacterInfo();
            info.index = 77;
            info.width = 3;
            check.That(!font.GetCharacterInfo('\u0416', out info, 23, FontStyle.Italic), "not in the texture");
            check.That(info.index == 77 && info.width == 3, "out record untouched");
            font.RequestCharactersInTexture("\u0416", 23, FontStyle.Italic);
            check.That(font.GetCharacterInfo('\u0416', out info, 23, FontStyle.Italic), "requested");
            check.That(info.index == 0x416 && info.size == 23 && info.style == 2 && info.width > 0, "filled " + info.index + " " + info.width);
            check.That(info.vert.width > 0 && info.uv.width != 0, "rectangles");

            Font own = new Font("Table");
            CharacterInfo[] table = new CharacterInfo[2];
            table[0].index = 65; table[0].width = 7; table[0].uv = new Rect(0, 0, 0.5f, 0.5f); table[0].vert = new Rect(0, 0, 8, -8);
            table[1].index = 300; table[1].width = 9; table[1].size = 12; table[1].flipped = true;
            own.characterInfo = table;
            CharacterInfo[] back = own.characterInfo;
            check.That(back.Length == 2 && back[0].index == 65 && back[0].width == 7 && back[0].vert.height == -8, "table back");
            check.That(back[1].index == 300 && back[1].size == 12 && back[1].flipped && !back[0].flipped, "second entry");
            check.That(own.HasCharacter('A'), "static font finds its entry");
            check.That(own.fontNames.Length == 0, "no names");
            own.fontNames = new string[] { "Serif" };
            check.That(own.fontNames.Length == 0, "static fonts keep no names");
            string[] builtinNames = font.fontNames;
            check.That(Array.IndexOf(builtinNames, "Arial") >= 0, "built-in names " + string.Join(",", builtinNames));
            Material material = own.material;
            check.That(material == null, "no material");
            own.material = font.material;
            check.That(own.material == font.material && font.material != null, "material by reference");
            Object.DestroyImmediate(own);
            check.Raises(() => { own.fontNames = new string[] { "A" }; }, "System.NullReferenceException: ", "dead font");
            return check.Failures;
        }

        // Vertices copy into the front of the array: at most as many as it
        // holds, at most as many as were made.
        public static string Generator()
        {
            Checks check = new Checks();
            TextGenerator generator = new TextGenerator();
            check.That(generator.lineCount == 0 && generator.vertexCount == 0 && generator.characterCount == 0, "new generator");
            bool valid = generator.Populate("Hi", s_Mesh.font, new Color(1, 0, 0, 1), 16, FontStyle.Normal, false, 0,
                                            TextAnchor.UpperLeft, new Vector2(200, 50), new Vector2(0, 0));
            check.That(valid, "populated");
            int count = generator.vertexCount;
            check.That(count == 8, "two quads " + count);
            check.That(generator.lineCount == 1 && generator.characterCount >= 2, "lines " + generator.lineCount + " characters " + generator.characterCount);
            check.That(generator.rectExtents.width == 200 && generator.rectExtents.height == 50 && generator.rectExtents.x == 0, "extents");

            UIVertex[] shorter = new UIVertex[3];
            generator.GetVerts(shorter);
            check.That(shorter[0].color.r == 255 && shorter[2].color.r == 255 && shorter[2].color.g == 0, "three filled");
            UIVertex[] longer = new UIVertex[count + 4];
            generator.GetVerts(longer);
            check.That(longer[count - 1].color.r == 255 && longer[count].color.r == 0 && longer[count + 3].color.a == 0, "only the made ones");
            check.That(longer[2].position.x == shorter[2].position.x && longer[2].uv0.x == shorter[2].uv0.x, "same vertices");
            UILineInfo[] lines = new UILineInfo[4];
            generator.GetLines(lines);
            check.That(lines[0].startCharIdx == 0 && lines[0].height > 0 && lines[1].height == 0, "one line");
            UICharInfo[] characters = new UICharInfo[1];
            generator.GetCharacters(characters);
            check.That(characters[0].charWidth > 0, "first character");

            check.That(!generator.Populate("Hi", null, new Color(1, 1, 1, 1), 16, FontStyle.Normal, false, 0, TextAnchor.UpperLeft,
                                           new Vector2(200, 50), new Vector2(0, 0)), "no font");
            check.That(generator.vertexCount == 0 && generator.lineCount == 0, "invalid reads 0");
            generator.Dispose();
            check.Raises(() => { int n = generator.lineCount; }, "System.NullReferenceException: GetRef", "disposed");
            generator.Dispose();
            return check.Failures;
        }
    }
}
