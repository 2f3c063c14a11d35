// Drawing at once: immediate-mode primitives and the device's matrices and
// switches (GL), meshes drawn with the pass the last Material.SetPass
// applied, render targets, random-write targets, procedural draws and vertex
// lights (Graphics), and frustum planes tested against boxes.
using System;
using System.Runtime.CompilerServices;

namespace KavioEngine
{
    public sealed partial class GL
    {
        public const int TRIANGLES = 4;
        public const int TRIANGLE_STRIP = 5;
        public const int QUADS = 7;
        public const int LINES = 1;

        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Begin(int mode);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void End();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Vertex3(float x, float y, float z);
        public static void Vertex(Vector3 v) { INTERNAL_CALL_Vertex(ref v); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Vertex(ref Vector3 v);
        public static void Color(Color c) { INTERNAL_CALL_Color(ref c); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Color(ref Color c);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void TexCoord2(float x, float y);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void TexCoord3(float x, float y, float z);
        public static void TexCoord(Vector3 v) { INTERNAL_CALL_TexCoord(ref v); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_TexCoord(ref Vector3 v);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void MultiTexCoord2(int unit, float x, float y);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void MultiTexCoord3(int unit, float x, float y, float z);
        public static void MultiTexCoord(int unit, Vector3 v) { INTERNAL_CALL_MultiTexCoord(unit, ref v); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_MultiTexCoord(int unit, ref Vector3 v);

        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void LoadOrtho();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void LoadPixelMatrix();
        public static void LoadPixelMatrix(float left, float right, float bottom, float top) { LoadPixelMatrixArgs(left, right, bottom, top); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void LoadPixelMatrixArgs(float left, float right, float bottom, float top);
        public static void Viewport(Rect pixelRect) { INTERNAL_CALL_Viewport(ref pixelRect); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Viewport(ref Rect pixelRect);
        public static void LoadProjectionMatrix(Matrix4x4 mat) { INTERNAL_CALL_LoadProjectionMatrix(ref mat); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_LoadProjectionMatrix(ref Matrix4x4 mat);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void LoadIdentity();
        public static Matrix4x4 modelview { get { Matrix4x4 value; INTERNAL_get_modelview(out value); return value; } set { INTERNAL_set_modelview(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_get_modelview(out Matrix4x4 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_set_modelview(ref Matrix4x4 value);
        public static void MultMatrix(Matrix4x4 mat) { INTERNAL_CALL_MultMatrix(ref mat); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_MultMatrix(ref Matrix4x4 mat);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void PushMatrix();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void PopMatrix();
        public static Matrix4x4 GetGPUProjectionMatrix(Matrix4x4 proj, bool renderIntoTexture) { return INTERNAL_CALL_GetGPUProjectionMatrix(ref proj, renderIntoTexture); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Matrix4x4 INTERNAL_CALL_GetGPUProjectionMatrix(ref Matrix4x4 proj, bool renderIntoTexture);

        public static extern bool wireframe { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool sRGBWrite { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetRevertBackfacing(bool revertBackFaces);
        public static void Clear(bool clearDepth, bool clearColor, Color backgroundColor) { Clear(clearDepth, clearColor, backgroundColor, 1.0f); }
        public static void Clear(bool clearDepth, bool clearColor, Color backgroundColor, float depth) { INTERNAL_CALL_Internal_Clear(clearDepth, clearColor, ref backgroundColor, depth); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_Clear(bool clearDepth, bool clearColor, ref Color backgroundColor, float depth);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void ClearWithSkybox(bool clearDepth, Camera camera);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void InvalidateState();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void IssuePluginEvent(int eventID);
    }

    public sealed partial class Graphics
    {
        public static void DrawMeshNow(Mesh mesh, Vector3 position, Quaternion rotation) { INTERNAL_CALL_Internal_DrawMeshNow1(mesh, ref position, ref rotation); }
        public static void DrawMeshNow(Mesh mesh, Matrix4x4 matrix) { DrawMeshNow(mesh, matrix, -1); }
        public static void DrawMeshNow(Mesh mesh, Matrix4x4 matrix, int materialIndex) { INTERNAL_CALL_Internal_DrawMeshNow2(mesh, ref matrix, materialIndex); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_DrawMeshNow1(Mesh mesh, ref Vector3 position, ref Quaternion rotation);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_DrawMeshNow2(Mesh mesh, ref Matrix4x4 matrix, int materialIndex);

        public static void SetRenderTarget(RenderTexture rt) { Internal_SetRT(rt, 0, -1); }
        public static void SetRenderTarget(RenderTexture rt, int mipLevel) { Internal_SetRT(rt, mipLevel, -1); }
        public static void SetRenderTarget(RenderTexture rt, int mipLevel, CubemapFace face) { Internal_SetRT(rt, mipLevel, (int)face); }
        public static void SetRenderTarget(RenderBuffer colorBuffer, RenderBuffer depthBuffer) { Internal_SetRTBuffer(out colorBuffer, out depthBuffer); }
        public static void SetRenderTarget(RenderBuffer[] colorBuffers, RenderBuffer depthBuffer) { Internal_SetRTBuffers(colorBuffers, out depthBuffer); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_SetRT(RenderTexture rt, int mipLevel, int face);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_SetRTBuffer(out RenderBuffer colorBuffer, out RenderBuffer depthBuffer);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_SetRTBuffers(RenderBuffer[] colorBuffers, out RenderBuffer depthBuffer);
        public static RenderBuffer activeColorBuffer { get { RenderBuffer value; GetActiveColorBuffer(out value); return value; } }
        public static RenderBuffer activeDepthBuffer { get { RenderBuffer value; GetActiveDepthBuffer(out value); return value; } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetActiveColorBuffer(out RenderBuffer res);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetActiveDepthBuffer(out RenderBuffer res);

        public static void SetRandomWriteTarget(int index, RenderTexture uav) { Internal_SetRandomWriteTargetRT(index, uav); }
        public static void SetRandomWriteTarget(int index, ComputeBuffer uav) { Internal_SetRandomWriteTargetBuffer(index, uav); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_SetRandomWriteTargetRT(int index, RenderTexture uav);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_SetRandomWriteTargetBuffer(int index, ComputeBuffer uav);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void ClearRandomWriteTargets();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void DrawProcedural(MeshTopology topology, int vertexCount, int instanceCount);
        public static void DrawProcedural(MeshTopology topology, int vertexCount) { DrawProcedural(topology, vertexCount, 1); }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void DrawProceduralIndirect(MeshTopology topology, ComputeBuffer bufferWithArgs, int argsOffset);
        public static void DrawProceduralIndirect(MeshTopology topology, ComputeBuffer bufferWithArgs) { DrawProceduralIndirect(topology, bufferWithArgs, 0); }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetupVertexLights(Light[] lights);
    }

    public sealed partial class GeometryUtility
    {
        public static Plane[] CalculateFrustumPlanes(Camera camera) { return CalculateFrustumPlanes(camera.projectionMatrix * camera.worldToCameraMatrix); }
        public static Plane[] CalculateFrustumPlanes(Matrix4x4 worldToProjectionMatrix)
        {
            Plane[] planes = new Plane[6];
            Internal_ExtractPlanes(planes, worldToProjectionMatrix);
            return planes;
        }
        static void Internal_ExtractPlanes(Plane[] planes, Matrix4x4 worldToProjectionMatrix) { INTERNAL_CALL_Internal_ExtractPlanes(planes, ref worldToProjectionMatrix); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_ExtractPlanes(Plane[] planes, ref Matrix4x4 worldToProjectionMatrix);
        public static bool TestPlanesAABB(Plane[] planes, Bounds bounds) { return INTERNAL_CALL_TestPlanesAABB(planes, ref bounds); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_TestPlanesAABB(Plane[] planes, ref Bounds bounds);
        // The extraction into an array the caller makes (any length).
        public static void ExtractPlanes(Plane[] planes, Matrix4x4 worldToProjectionMatrix) { INTERNAL_CALL_Internal_ExtractPlanes(planes, ref worldToProjectionMatrix); }
    }
}
