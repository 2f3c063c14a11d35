// The loops of the rendering binding benchmarks: a mesh's vertices read and
// written through the bindings against Marshal.Copy of the same bytes, and a
// camera's frame of 1,000 meshes drawn at once in OnPostRender against the
// same frame of 1,000 mesh renderers.
using System;
using System.Runtime.InteropServices;
using KavioEngine;
using Object = KavioEngine.Object;

namespace RenderBench
{
    public static class Vertices
    {
        public const int Count = 10000;
        static Mesh s_Mesh;
        static Vector3[] s_Vertices;
        static float[] s_Floats;
        static IntPtr s_Native;

        public static int Prepare()
        {
            s_Vertices = new Vector3[Count];
            for (int i = 0; i < Count; ++i)
                s_Vertices[i] = new Vector3(i, i * 0.5f, -i);
            s_Mesh = new Mesh();
            s_Mesh.MarkDynamic();
            s_Mesh.vertices = s_Vertices;
            s_Floats = new float[Count * 3];
            s_Native = Marshal.AllocHGlobal(Count * 12);
            Marshal.Copy(s_Floats, 0, s_Native, Count * 3);
            return s_Mesh.vertexCount;
        }

        // A new managed array of the vertices, each time.
        public static int Read(int times)
        {
            int total = 0;
            for (int i = 0; i < times; ++i)
                total += s_Mesh.vertices.Length;
            return total;
        }

        public static int MarshalRead(int times)
        {
            int total = 0;
            for (int i = 0; i < times; ++i)
            {
                float[] copy = new float[Count * 3];
                Marshal.Copy(s_Native, copy, 0, Count * 3);
                total += copy.Length / 3;
            }
            return total;
        }

        public static int Write(int times)
        {
            for (int i = 0; i < times; ++i)
                s_Mesh.vertices = s_Vertices;
            return s_Mesh.vertexCount * times;
        }

        public static int MarshalWrite(int times)
        {
            for (int i = 0; i < times; ++i)
                Marshal.Copy(s_Floats, 0, s_Native, Count * 3);
            return Count * times;
        }
    }

    public class NowPainter : MonoBehaviour
    {
        public Material material;
        public Mesh mesh;
        public Matrix4x4[] matrices;
        void OnPostRender()
        {
            material.SetPass(0);
            for (int i = 0; i < matrices.Length; ++i)
                Graphics.DrawMeshNow(mesh, matrices[i]);
        }
    }

    public static class Draws
    {
        public const int Count = 1000;
        static Camera s_NowCamera, s_RendererCamera;

        static Camera MakeCamera(string name, int cullingMask)
        {
            GameObject eye = new GameObject(name);
            Camera camera = eye.AddComponent<Camera>();
            camera.clearFlags = CameraClearFlags.SolidColor;
            camera.backgroundColor = new Color(0, 0, 0, 1);
            camera.fieldOfView = 90;
            camera.aspect = 1;
            camera.nearClipPlane = 0.5f;
            camera.farClipPlane = 100;
            camera.cullingMask = cullingMask;
            camera.targetTexture = new RenderTexture(64, 64, 24);
            return camera;
        }

        static Mesh Quad()
        {
            Mesh mesh = new Mesh();
            mesh.vertices = new Vector3[] { new Vector3(-0.05f, -0.05f, 0), new Vector3(0.05f, -0.05f, 0), new Vector3(-0.05f, 0.05f, 0), new Vector3(0.05f, 0.05f, 0) };
            mesh.triangles = new int[] { 0, 2, 1, 2, 3, 1 };
            mesh.RecalculateBounds();
            return mesh;
        }

        // Where mesh i stands: a 40 x 25 grid in front of the cameras.
        static Vector3 Place(int i) { return new Vector3((i % 40) * 0.1f - 2, (i / 40) * 0.1f - 1.25f, 4); }

        public static int Prepare()
        {
            Material material = new Material(
                "Shader \"Bench/Flat\" { SubShader { Pass { ZTest Always ZWrite Off Cull Off Lighting Off Color (1,1,1,1) } } }");
            Mesh mesh = Quad();

            s_NowCamera = MakeCamera("Now", 0);
            NowPainter painter = s_NowCamera.gameObject.AddComponent<NowPainter>();
            painter.material = material;
            painter.mesh = mesh;
            painter.matrices = new Matrix4x4[Count];
            for (int i = 0; i < Count; ++i)
                painter.matrices[i] = Matrix4x4.TRS(Place(i), Quaternion.identity, new Vector3(1, 1, 1));

            // The renderers live on layer 8, which only the second camera sees.
            s_RendererCamera = MakeCamera("Renderers", 1 << 8);
            for (int i = 0; i < Count; ++i)
            {
                GameObject item = new GameObject("Item");
                item.layer = 8;
                item.transform.position = Place(i);
                item.AddComponent<MeshFilter>().sharedMesh = mesh;
                item.AddComponent<MeshRenderer>().sharedMaterial = material;
            }
            return Count;
        }

        public static int RenderNow(int times)
        {
            for (int i = 0; i < times; ++i)
                s_NowCamera.Render();
            return times;
        }

        public static int RenderRenderers(int times)
        {
            for (int i = 0; i < times; ++i)
                s_RendererCamera.Render();
            return times;
        }
    }
}
