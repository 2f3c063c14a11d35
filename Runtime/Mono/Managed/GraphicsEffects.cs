// Meshes queued for the current frame (drawn by every camera, or by one) and
// full-target blits with a material.
using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace KavioEngine
{
    [StructLayout(LayoutKind.Sequential)]
    internal struct Internal_DrawMeshTRArguments
    {
        public int layer;
        public int submeshIndex;
        public Vector3 position;
        public Quaternion rotation;
        public int castShadows;
        public int receiveShadows;
    }

    [StructLayout(LayoutKind.Sequential)]
    internal struct Internal_DrawMeshMatrixArguments
    {
        public int layer;
        public int submeshIndex;
        public Matrix4x4 matrix;
        public int castShadows;
        public int receiveShadows;
    }

    public sealed partial class Graphics
    {
        public static void DrawMesh(Mesh mesh, Vector3 position, Quaternion rotation, Material material, int layer)
        { DrawMesh(mesh, position, rotation, material, layer, null, 0, null, true, true); }
        public static void DrawMesh(Mesh mesh, Vector3 position, Quaternion rotation, Material material, int layer, Camera camera)
        { DrawMesh(mesh, position, rotation, material, layer, camera, 0, null, true, true); }
        public static void DrawMesh(Mesh mesh, Vector3 position, Quaternion rotation, Material material, int layer, Camera camera, int submeshIndex)
        { DrawMesh(mesh, position, rotation, material, layer, camera, submeshIndex, null, true, true); }
        public static void DrawMesh(Mesh mesh, Vector3 position, Quaternion rotation, Material material, int layer, Camera camera, int submeshIndex, MaterialPropertyBlock properties)
        { DrawMesh(mesh, position, rotation, material, layer, camera, submeshIndex, properties, true, true); }
        public static void DrawMesh(Mesh mesh, Vector3 position, Quaternion rotation, Material material, int layer, Camera camera, int submeshIndex, MaterialPropertyBlock properties, bool castShadows, bool receiveShadows)
        {
            Internal_DrawMeshTRArguments arguments = new Internal_DrawMeshTRArguments();
            arguments.position = position;
            arguments.rotation = rotation;
            arguments.layer = layer;
            arguments.submeshIndex = submeshIndex;
            arguments.castShadows = castShadows ? 1 : 0;
            arguments.receiveShadows = receiveShadows ? 1 : 0;
            Internal_DrawMeshTR(ref arguments, properties, material, mesh, camera);
        }
        public static void DrawMesh(Mesh mesh, Matrix4x4 matrix, Material material, int layer)
        { DrawMesh(mesh, matrix, material, layer, null, 0, null, true, true); }
        public static void DrawMesh(Mesh mesh, Matrix4x4 matrix, Material material, int layer, Camera camera)
        { DrawMesh(mesh, matrix, material, layer, camera, 0, null, true, true); }
        public static void DrawMesh(Mesh mesh, Matrix4x4 matrix, Material material, int layer, Camera camera, int submeshIndex)
        { DrawMesh(mesh, matrix, material, layer, camera, submeshIndex, null, true, true); }
        public static void DrawMesh(Mesh mesh, Matrix4x4 matrix, Material material, int layer, Camera camera, int submeshIndex, MaterialPropertyBlock properties)
        { DrawMesh(mesh, matrix, material, layer, camera, submeshIndex, properties, true, true); }
        public static void DrawMesh(Mesh mesh, Matrix4x4 matrix, Material material, int layer, Camera camera, int submeshIndex, MaterialPropertyBlock properties, bool castShadows, bool receiveShadows)
        {
            Internal_DrawMeshMatrixArguments arguments = new Internal_DrawMeshMatrixArguments();
            arguments.matrix = matrix;
            arguments.layer = layer;
            arguments.submeshIndex = submeshIndex;
            arguments.castShadows = castShadows ? 1 : 0;
            arguments.receiveShadows = receiveShadows ? 1 : 0;
            Internal_DrawMeshMatrix(ref arguments, properties, material, mesh, camera);
        }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_DrawMeshTR(ref Internal_DrawMeshTRArguments arguments, MaterialPropertyBlock properties, Material material, Mesh mesh, Camera camera);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_DrawMeshMatrix(ref Internal_DrawMeshMatrixArguments arguments, MaterialPropertyBlock properties, Material material, Mesh mesh, Camera camera);

        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Blit(Texture source, RenderTexture dest);
        public static void Blit(Texture source, RenderTexture dest, Material mat) { Blit(source, dest, mat, -1); }
        public static void Blit(Texture source, RenderTexture dest, Material mat, int pass) { Internal_BlitMaterial(source, dest, mat, pass, true); }
        public static void Blit(Texture source, Material mat) { Blit(source, mat, -1); }
        public static void Blit(Texture source, Material mat, int pass) { Internal_BlitMaterial(source, null, mat, pass, false); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_BlitMaterial(Texture source, RenderTexture dest, Material mat, int pass, bool setRT);
        public static void BlitMultiTap(Texture source, RenderTexture dest, Material mat, params Vector2[] offsets) { Internal_BlitMultiTap(source, dest, mat, offsets); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_BlitMultiTap(Texture source, RenderTexture dest, Material mat, Vector2[] offsets);
    }
}
