// Baked light probes (the interpolated lighting at a point, positions and
// coefficients), the probe group component and gizmos, which draw nothing in
// the player.
using System;
using System.Runtime.CompilerServices;

namespace KavioEngine
{
    public sealed partial class LightProbes
    {
        public void GetInterpolatedLightProbe(Vector3 position, Renderer renderer, float[] coefficients)
        {
            INTERNAL_CALL_GetInterpolatedLightProbe(this, ref position, renderer, coefficients);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_GetInterpolatedLightProbe(LightProbes self, ref Vector3 position, Renderer renderer, float[] coefficients);
        public extern Vector3[] positions { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float[] coefficients { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int count { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int cellCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

    public sealed partial class LightProbeGroup : Behaviour
    {
        public extern Vector3[] probePositions { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    public sealed partial class Gizmos
    {
        public static Color color { get { Color value; INTERNAL_get_color(out value); return value; } set { INTERNAL_set_color(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_get_color(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_set_color(ref Color value);
        public static Matrix4x4 matrix { get { Matrix4x4 value; INTERNAL_get_matrix(out value); return value; } set { INTERNAL_set_matrix(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_get_matrix(out Matrix4x4 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_set_matrix(ref Matrix4x4 value);

        public static void DrawLine(Vector3 from, Vector3 to) { INTERNAL_CALL_DrawLine(ref from, ref to); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_DrawLine(ref Vector3 from, ref Vector3 to);
        public static void DrawWireSphere(Vector3 center, float radius) { INTERNAL_CALL_DrawWireSphere(ref center, radius); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_DrawWireSphere(ref Vector3 center, float radius);
        public static void DrawSphere(Vector3 center, float radius) { INTERNAL_CALL_DrawSphere(ref center, radius); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_DrawSphere(ref Vector3 center, float radius);
        public static void DrawWireCube(Vector3 center, Vector3 size) { INTERNAL_CALL_DrawWireCube(ref center, ref size); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_DrawWireCube(ref Vector3 center, ref Vector3 size);
        public static void DrawCube(Vector3 center, Vector3 size) { INTERNAL_CALL_DrawCube(ref center, ref size); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_DrawCube(ref Vector3 center, ref Vector3 size);
        public static void DrawIcon(Vector3 center, string name, bool allowScaling) { INTERNAL_CALL_DrawIcon(ref center, name, allowScaling); }
        public static void DrawIcon(Vector3 center, string name) { DrawIcon(center, name, true); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_DrawIcon(ref Vector3 center, string name, bool allowScaling);
        public static void DrawGUITexture(Rect screenRect, Texture texture, int leftBorder, int rightBorder, int topBorder, int bottomBorder, Material mat)
        {
            INTERNAL_CALL_DrawGUITexture(ref screenRect, texture, leftBorder, rightBorder, topBorder, bottomBorder, mat);
        }
        public static void DrawGUITexture(Rect screenRect, Texture texture) { DrawGUITexture(screenRect, texture, 0, 0, 0, 0, null); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_DrawGUITexture(ref Rect screenRect, Texture texture, int leftBorder, int rightBorder, int topBorder, int bottomBorder, Material mat);
        public static void DrawFrustum(Vector3 center, float fov, float maxRange, float minRange, float aspect)
        {
            INTERNAL_CALL_DrawFrustum(ref center, fov, maxRange, minRange, aspect);
        }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_DrawFrustum(ref Vector3 center, float fov, float maxRange, float minRange, float aspect);
    }
}
