// GL, Graphics, GeometryUtility, compute, SystemInfo and LOD groups as
// scripts meet them.
using System;
using KavioEngine;
using Object = KavioEngine.Object;

namespace RenderTests
{
    public static class DrawChecks
    {
        public static string BeginModes()
        {
            Checks check = new Checks();
            check.Raises(() => GL.Begin(2), "KavioEngine.KavioException: Invalid mode for GL.Begin", "mode 2");
            check.Raises(() => GL.Begin(0), "KavioEngine.KavioException: Invalid mode for GL.Begin", "mode 0");
            foreach (int mode in new int[] { GL.LINES, GL.TRIANGLES, GL.TRIANGLE_STRIP, GL.QUADS })
            {
                check.Raises(() => { GL.Begin(mode); GL.End(); }, "none", "mode " + mode);
            }
            return check.Failures;
        }

        public static void PushMatrices(int count)
        {
            for (int i = 0; i < count; ++i)
                GL.PushMatrix();
        }

        public static void PopMatrices(int count)
        {
            for (int i = 0; i < count; ++i)
                GL.PopMatrix();
        }

        // PushMatrix, LoadOrtho, PopMatrix gives back the matrices before.
        public static string MatricesRestored()
        {
            Checks check = new Checks();
            Matrix4x4 view = Matrix4x4.TRS(new Vector3(1, 2, 3), Quaternion.identity, new Vector3(1, 1, 1));
            GL.modelview = view;
            GL.PushMatrix();
            GL.LoadOrtho();
            check.That(GL.modelview.m03 == 0, "ortho view is the identity");
            GL.PopMatrix();
            check.That(GL.modelview.m03 == 1 && GL.modelview.m13 == 2, "view back");
            Matrix4x4 projection = Matrix4x4.Perspective(60, 1, 0.3f, 100);
            Matrix4x4 device = GL.GetGPUProjectionMatrix(projection, false);
            check.That(device.m22 == projection.m22 && device.m11 == projection.m11, "unchanged on this device");
            GL.LoadIdentity();
            return check.Failures;
        }

        public static void SetTargets(int count) { Graphics.SetRenderTarget(new RenderBuffer[count], new RenderBuffer()); }

        public static void DrawWithoutPass()
        {
            Graphics.DrawMeshNow(MeshChecks.Quad("Unpassed"), Vector3.zero, Quaternion.identity);
            Graphics.DrawMeshNow(null, Matrix4x4.identity);
        }

        public static void DrawProcedural(int instances) { Graphics.DrawProcedural(MeshTopology.Triangles, 3, instances); }

        public static string Planes()
        {
            Checks check = new Checks();
            Matrix4x4 projection = Matrix4x4.Ortho(-1, 1, -1, 1, 0.1f, 10);
            Plane[] planes = GeometryUtility.CalculateFrustumPlanes(projection);
            check.That(planes.Length == 6, "six planes");
            check.That(GeometryUtility.TestPlanesAABB(planes, new Bounds(new Vector3(0, 0, -5), new Vector3(1, 1, 1))), "inside");
            check.That(GeometryUtility.TestPlanesAABB(planes, new Bounds(new Vector3(1, 0, -5), new Vector3(1, 1, 1))), "straddling");
            check.That(!GeometryUtility.TestPlanesAABB(planes, new Bounds(new Vector3(5, 0, -5), new Vector3(1, 1, 1))), "behind one plane");
            check.Raises(() => GeometryUtility.ExtractPlanes(new Plane[5], projection),
                         "System.ArgumentException: Planes array must have at least 6 elements", "five planes");
            Plane[] many = new Plane[32];
            for (int i = 0; i < many.Length; ++i)
                many[i] = planes[i % 6];
            check.Raises(() => GeometryUtility.TestPlanesAABB(many, new Bounds()), "System.ArgumentException: Planes array must have at most 31 elements", "32 planes");
            Plane[] thirtyOne = new Plane[31];
            Array.Copy(many, thirtyOne, 31);
            check.That(GeometryUtility.TestPlanesAABB(thirtyOne, new Bounds(new Vector3(0, 0, -5), new Vector3(1, 1, 1))), "31 planes");
            return check.Failures;
        }
    }

    public static class ComputeChecks
    {
        public static string Buffers()
        {
            Checks check = new Checks();
            check.That(!SystemInfo.supportsComputeShaders, "no compute here");
            ComputeBuffer buffer = new ComputeBuffer(4, 8);
            check.That(buffer.count == 4 && buffer.stride == 8, "count and stride");
            buffer.SetData(new int[100]);
            buffer.Release();
            check.Raises(() => { int c = buffer.count; }, "System.NullReferenceException: GetRef", "released count");
            check.Raises(() => buffer.SetData(new int[4]), "System.NullReferenceException: GetRef", "released SetData");
            buffer.Release();
            ComputeBuffer.CopyCount(null, null, 0);
            return check.Failures;
        }
    }

    public static class ComputeCopies
    {
        // A buffer of count x stride made, given the data, and released.
        public static void SetDataOf(int count, int stride, int byteCount)
        {
            ComputeBuffer buffer = new ComputeBuffer(count, stride);
            buffer.SetData(new byte[byteCount]);
            buffer.Release();
        }
    }

    public static class SystemInfoChecks
    {
        public static string Facts()
        {
            Checks check = new Checks();
            check.That(SystemInfo.deviceType == DeviceType.Desktop, "desktop");
            check.That(!SystemInfo.supportsAccelerometer && !SystemInfo.supportsGyroscope && !SystemInfo.supportsLocationService &&
                       !SystemInfo.supportsVibration, "no sensors");
            check.That(SystemInfo.supportsVertexPrograms, "vertex programs");
            string id = SystemInfo.deviceUniqueIdentifier;
            check.That(id.Length == 40 && id == SystemInfo.deviceUniqueIdentifier, "identifier " + id);
            check.That(SystemInfo.processorCount >= 1 && SystemInfo.systemMemorySize > 0, "machine");
            check.That(SystemInfo.operatingSystem.Length > 0 && SystemInfo.deviceModel.Contains(" MB)"), "texts");
            check.Raises(() => SystemInfo.SupportsRenderTextureFormat((RenderTextureFormat)21),
                         "System.ArgumentException: Failed SupportsRenderTextureFormat; format is not a valid RenderTextureFormat", "format 21");
            check.Raises(() => SystemInfo.SupportsRenderTextureFormat((RenderTextureFormat)(-1)),
                         "System.ArgumentException: Failed SupportsRenderTextureFormat; format is not a valid RenderTextureFormat", "format -1");
            check.Raises(() => SystemInfo.SupportsRenderTextureFormat((RenderTextureFormat)20), "none", "format 20");
            return check.Failures;
        }

        public static string DeviceName() { return SystemInfo.graphicsDeviceName; }
        public static int ShaderLevel() { return SystemInfo.graphicsShaderLevel; }
    }

    public static class LODChecks
    {
        public static string Lists()
        {
            Checks check = new Checks();
            GameObject holder = new GameObject("Levels");
            LODGroup group = holder.AddComponent<LODGroup>();
            GameObject drawn = new GameObject("Drawn");
            MeshRenderer renderer = drawn.AddComponent<MeshRenderer>();
            LOD[] nine = new LOD[9];
            for (int i = 0; i < nine.Length; ++i)
                nine[i] = new LOD(1.0f - 0.1f * i, new Renderer[] { renderer });
            group.SetLODS(nine);
            check.That(group.lodCount == 8, "clamped to 8 " + group.lodCount);
            group.SetLODS(new LOD[] { new LOD(0.6f, null), new LOD(0.6f, null) });
            check.That(group.lodCount == 8, "order error leaves the group");
            group.SetLODS(new LOD[] { new LOD(1.5f, null), new LOD(0.4f, null) });
            check.That(group.lodCount == 2, "two");
            group.size = 3;
            check.That(group.size == 3, "size");
            group.enabled = false;
            check.That(!group.enabled, "disabled");
            group.RecalculateBounds();
            group.ForceLOD(-1);
            Object.DestroyImmediate(drawn);
            Object.DestroyImmediate(holder);
            return check.Failures;
        }
    }
}
