// Graphics.DrawMesh and the blits from scripts on the OpenGL device: a mesh
// queued for the frame is drawn by a camera's render (every camera's, or the
// one it names), and blits copy or draw with a material into a 64 x 64
// render texture that is read back.
using System;
using KavioEngine;
using Object = KavioEngine.Object;
using RenderTests;

namespace RenderGLTests
{
    public static class Effects
    {
        const int Size = Frames.Size;
        static GameObject s_Eye;
        static GameObject s_Other;
        static RenderTexture s_Target;

        // Seeing every layer, unlike the immediate-drawing scene's eye.
        static Camera MakeEye(string name, ref GameObject holder)
        {
            if (holder != null)
                Object.DestroyImmediate(holder);
            holder = new GameObject(name);
            Camera camera = holder.AddComponent<Camera>();
            camera.clearFlags = CameraClearFlags.SolidColor;
            camera.backgroundColor = new Color(0, 0, 0, 1);
            camera.fieldOfView = 90;
            camera.nearClipPlane = 0.5f;
            camera.farClipPlane = 100;
            camera.enabled = false;
            if (s_Target == null)
                s_Target = new RenderTexture(Size, Size, 24);
            camera.targetTexture = s_Target;
            camera.aspect = 1;
            return camera;
        }

        // The slab of Frames.Slab queued for this frame in a flat colour:
        // on the scene (every camera), on the eye, or on another camera.
        public static void QueuedSlab(int where)
        {
            Camera eye = MakeEye("Eye", ref s_Eye);
            Camera other = MakeEye("Other", ref s_Other);
            Material green = Flat.Colored(0, 1, 0);
            Camera queue = where == 0 ? null : (where == 1 ? eye : other);
            Graphics.DrawMesh(Frames.Slab(), Matrix4x4.identity, green, 0, queue);
            eye.Render();
        }

        // A source texture of one colour.
        static Texture2D Solid(Color color)
        {
            Texture2D texture = new Texture2D(4, 4, TextureFormat.ARGB32, false);
            Color[] pixels = new Color[16];
            for (int i = 0; i < pixels.Length; ++i)
                pixels[i] = color;
            texture.SetPixels(pixels);
            texture.Apply();
            return texture;
        }

        // Reads the target back as Frames does.
        public static Color32[] ReadTarget()
        {
            RenderTexture.active = s_Target;
            Texture2D texture = new Texture2D(Size, Size, TextureFormat.ARGB32, false);
            texture.ReadPixels(new Rect(0, 0, Size, Size), 0, 0, false);
            RenderTexture.active = null;
            Color32[] pixels = texture.GetPixels32();
            Object.DestroyImmediate(texture);
            return pixels;
        }

        // kind 0: Graphics.Blit (the copy); 1: with a tinting material, all
        // passes; 2: a wrong pass (nothing drawn); 3: BlitMultiTap with one tap.
        public static void BlitInto(int kind)
        {
            if (s_Target == null)
                s_Target = new RenderTexture(Size, Size, 24);
            RenderTexture.active = s_Target;
            GL.Clear(true, true, new Color(0, 0, 0, 1));
            RenderTexture.active = null;
            Texture2D source = Solid(new Color(1, 0.5f, 0, 1));
            Material tint = new Material(
                "Shader \"Tests/Tint\" { Properties { _MainTex (\"\", 2D) = \"white\" {} } SubShader { Pass { ZTest Always " +
                "ZWrite Off Cull Off Lighting Off BindChannels { Bind \"vertex\", vertex Bind \"texcoord\", texcoord0 } " +
                "SetTexture [_MainTex] { constantColor (0.5, 1, 1, 1) combine texture * constant } } } }");
            if (kind == 0)
                Graphics.Blit(source, s_Target);
            else if (kind == 1)
                Graphics.Blit(source, s_Target, tint);
            else if (kind == 2)
                Graphics.Blit(source, s_Target, tint, 3);
            else
                Graphics.BlitMultiTap(source, s_Target, tint, new Vector2(0, 0));
            Object.DestroyImmediate(source);
        }

        public static string NullMaterials()
        {
            Checks check = new Checks();
            Texture2D source = Solid(new Color(1, 1, 1, 1));
            check.Raises(() => Graphics.Blit(source, s_Target, null), "none", "blit");
            check.Raises(() => Graphics.BlitMultiTap(source, s_Target, null, new Vector2(1, 0)), "none", "multitap");
            check.Raises(() => Graphics.DrawMesh(null, Matrix4x4.identity, null, 0), "none", "a null mesh queues");
            Object.DestroyImmediate(source);
            return check.Failures;
        }
    }
}
