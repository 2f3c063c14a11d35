// Frames drawn by scripts on the OpenGL device: a camera renders into a
// 64 x 64 render texture, its OnPostRender draws, and the frame is read back
// into a texture with ReadPixels.
using System;
using KavioEngine;
using Object = KavioEngine.Object;
using RenderTests;

namespace RenderGLTests
{
    public static class Flat
    {
        // One pass of a flat colour, drawn over everything.
        public static Material Colored(float r, float g, float b)
        {
            Material material = new Material(
                "Shader \"Tests/Flat\" { Properties { _Color (\"Color\", Color) = (1,1,1,1) } " +
                "SubShader { Pass { ZTest Always ZWrite Off Cull Off Lighting Off Color [_Color] } } }");
            material.color = new Color(r, g, b, 1);
            return material;
        }
    }

    // A quad from (0.25, 0.25) to (0.75, 0.5) of the unit square, drawn with
    // GL in the orthographic unit projection.
    public class QuadPainter : MonoBehaviour
    {
        public Material material;
        void OnPostRender()
        {
            material.SetPass(0);
            GL.PushMatrix();
            GL.LoadOrtho();
            GL.Begin(GL.QUADS);
            GL.Vertex3(0.25f, 0.25f, 0);
            GL.Vertex3(0.75f, 0.25f, 0);
            GL.Vertex3(0.75f, 0.5f, 0);
            GL.Vertex3(0.25f, 0.5f, 0);
            GL.End();
            GL.PopMatrix();
        }
    }

    // A mesh drawn at once at the given matrix.
    public class MeshPainter : MonoBehaviour
    {
        public Material material;
        public Mesh mesh;
        public Matrix4x4 matrix = Matrix4x4.identity;
        public int drawCount = 1;
        void OnPostRender()
        {
            material.SetPass(0);
            for (int i = 0; i < drawCount; ++i)
                Graphics.DrawMeshNow(mesh, matrix);
        }
    }

    // A texture drawn at once into the rectangle (8, 16, 32, 16) of the
    // pixel space with rows counted from the top.
    public class TexturePainter : MonoBehaviour
    {
        public Texture texture;
        void OnPostRender()
        {
            GL.PushMatrix();
            GL.LoadPixelMatrix(0, Frames.Size, Frames.Size, 0);
            Graphics.DrawTexture(new Rect(8, 16, 32, 16), texture);
            GL.PopMatrix();
        }
    }

    public static class Frames
    {
        public const int Size = 64;
        static GameObject s_Eye;
        static RenderTexture s_Target;

        // A camera at the origin looking down +z with a 90-degree field of
        // view, clearing to black, rendering into a 64 x 64 render texture.
        static Camera MakeEye()
        {
            if (s_Eye != null)
                Object.DestroyImmediate(s_Eye);
            s_Eye = new GameObject("Eye");
            Camera camera = s_Eye.AddComponent<Camera>();
            camera.clearFlags = CameraClearFlags.SolidColor;
            camera.backgroundColor = new Color(0, 0, 0, 1);
            camera.fieldOfView = 90;
            camera.nearClipPlane = 0.5f;
            camera.farClipPlane = 100;
            camera.cullingMask = 0;
            if (s_Target == null)
                s_Target = new RenderTexture(Size, Size, 24);
            camera.targetTexture = s_Target;
            camera.aspect = 1;
            return camera;
        }

        public static void QuadScene()
        {
            Camera camera = MakeEye();
            QuadPainter painter = s_Eye.AddComponent<QuadPainter>();
            painter.material = Flat.Colored(1, 0, 0);
            camera.Render();
        }

        // The mesh spans x -1..1, y -0.5..0.5 at z = 4.
        public static Mesh Slab()
        {
            Mesh mesh = new Mesh();
            mesh.vertices = new Vector3[] { new Vector3(-1, -0.5f, 4), new Vector3(1, -0.5f, 4), new Vector3(-1, 0.5f, 4), new Vector3(1, 0.5f, 4) };
            mesh.triangles = new int[] { 0, 2, 1, 2, 3, 1 };
            return mesh;
        }

        public static void MeshScene(int draws)
        {
            Camera camera = MakeEye();
            MeshPainter painter = s_Eye.AddComponent<MeshPainter>();
            painter.material = Flat.Colored(0, 1, 0);
            painter.mesh = Slab();
            painter.drawCount = draws;
            camera.Render();
        }

        // A 4 x 4 opaque blue texture drawn by Graphics.DrawTexture.
        public static void TextureScene()
        {
            Camera camera = MakeEye();
            Texture2D texture = new Texture2D(4, 4, TextureFormat.ARGB32, false);
            Color32[] texels = new Color32[16];
            for (int i = 0; i < texels.Length; ++i)
                texels[i] = new Color32(0, 0, 255, 255);
            texture.SetPixels32(texels);
            texture.Apply();
            s_Eye.AddComponent<TexturePainter>().texture = texture;
            camera.Render();
            Object.DestroyImmediate(texture);
        }

        public static void DrawNullTexture() { Graphics.DrawTexture(new Rect(0, 0, 4, 4), null); }

        public static void RenderAgain() { s_Eye.GetComponent<Camera>().Render(); }

        // The target read back with ReadPixels into a texture: its pixels,
        // bottom row first.
        public static Color32[] ReadBack()
        {
            RenderTexture.active = s_Target;
            Texture2D texture = new Texture2D(Size, Size, TextureFormat.ARGB32, false);
            texture.ReadPixels(new Rect(0, 0, Size, Size), 0, 0, false);
            RenderTexture.active = null;
            Color32[] pixels = texture.GetPixels32();
            Object.DestroyImmediate(texture);
            return pixels;
        }

        public static string RenderTextureFacts()
        {
            Checks check = new Checks();
            RenderTexture rt = new RenderTexture(32, 32, 16);
            RenderBuffer color = rt.colorBuffer;
            check.That(rt.IsCreated(), "created by its colour buffer");
            RenderTexture.active = rt;
            check.That(RenderTexture.active == rt, "active");
            RenderTexture.active = null;
            check.That(RenderTexture.active == null, "back buffer");
            check.That(SystemInfo.supportsRenderTextures, "render textures");
            rt.Release();
            check.That(!rt.IsCreated(), "released");
            return check.Failures;
        }

        // A camera clearing to (0.2, 0.4, 0.6) renders the cube faces its
        // mask names: into a Cubemap (faces 0 and 5 here; the others keep
        // their black) and into a cube render texture, and is itself again
        // afterwards.
        public static string CubemapRenders()
        {
            Checks check = new Checks();
            Camera camera = MakeEye();
            Color clear = new Color(0.2f, 0.4f, 0.6f, 1);
            Color black = new Color(0, 0, 0, 1);
            camera.backgroundColor = clear;
            camera.fieldOfView = 60;
            Cubemap cube = new Cubemap(16, TextureFormat.ARGB32, false);
            Color[] blacks = new Color[16 * 16];
            for (int i = 0; i < blacks.Length; ++i)
                blacks[i] = black;
            for (int face = 0; face < 6; ++face)
                cube.SetPixels(blacks, (CubemapFace)face);
            check.That(camera.RenderToCubemap(cube, 0x21), "rendered into the cubemap");
            for (int face = 0; face < 6; ++face)
                check.Near(cube.GetPixel((CubemapFace)face, 8, 8), face == 0 || face == 5 ? clear : black, 0.01f,
                           "face " + face);
            check.That(camera.fieldOfView == 60 && camera.targetTexture == s_Target, "the camera restored");
            RenderTexture target = new RenderTexture(16, 16, 16);
            target.isCubemap = true;
            check.That(camera.RenderToCubemap(target), "rendered into the cube render texture");
            target.Release();
            Object.DestroyImmediate(cube);
            return check.Failures;
        }

        public static bool SupportsCompute() { return SystemInfo.supportsComputeShaders; }
        public static int Dispatch(ComputeShader shader)
        {
            shader.Dispatch(0, 1, 1, 1);
            return shader.FindKernel("CSMain");
        }
        public static string DeviceName() { return SystemInfo.graphicsDeviceName; }
    }
}
