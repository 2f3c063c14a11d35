// Meshes built and read by scripts, the filter that hands a game object's
// mesh to its renderer, combining meshes, and static batching's two steps.
using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace KavioEngine
{
    public sealed partial class Mesh
    {
        public Mesh() { Internal_Create(this); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_Create(Mesh mono);

        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Clear(bool keepVertexLayout);
        public void Clear() { Clear(true); }
        public extern bool isReadable { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        internal extern bool canAccess { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int vertexCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int subMeshCount { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public Bounds bounds
        {
            get { Bounds value; INTERNAL_get_bounds(out value); return value; }
            set { INTERNAL_set_bounds(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_bounds(out Bounds value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_bounds(ref Bounds value);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void RecalculateBounds();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void RecalculateNormals();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void MarkDynamic();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void UploadMeshData(bool markNoLogerReadable);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Optimize();

        public extern Vector3[] vertices { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern Vector3[] normals { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern Vector4[] tangents { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern Vector2[] uv { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern Vector2[] uv2 { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public Vector2[] uv1 { get { return uv2; } set { uv2 = value; } }
        public extern Color[] colors { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern Color32[] colors32 { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        public extern int[] triangles { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern int[] GetTriangles(int submesh);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetTriangles(int[] triangles, int submesh);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern int[] GetIndices(int submesh);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetIndices(int[] indices, MeshTopology topology, int submesh);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern MeshTopology GetTopology(int submesh);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetTriangleStrip(int[] triangles, int submesh);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern int[] GetTriangleStrip(int submesh);

        public extern BoneWeight[] boneWeights { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern Matrix4x4[] bindposes { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int blendShapeCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern string GetBlendShapeName(int index);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern int GetBlendShapeIndex(string blendShapeName);

        [MethodImpl(MethodImplOptions.InternalCall)] public extern void CombineMeshes(CombineInstance[] combine, bool mergeSubMeshes, bool useMatrices);
        public void CombineMeshes(CombineInstance[] combine, bool mergeSubMeshes) { CombineMeshes(combine, mergeSubMeshes, true); }
        public void CombineMeshes(CombineInstance[] combine) { CombineMeshes(combine, true, true); }
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial struct CombineInstance
    {
        int m_MeshInstanceID;
        int m_SubMeshIndex;
        Matrix4x4 m_Transform;
        public Mesh mesh
        {
            get { return InternalGetMesh(m_MeshInstanceID); }
            set { m_MeshInstanceID = value != null ? value.GetInstanceID() : 0; }
        }
        public int subMeshIndex { get { return m_SubMeshIndex; } set { m_SubMeshIndex = value; } }
        public Matrix4x4 transform { get { return m_Transform; } set { m_Transform = value; } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Mesh InternalGetMesh(int instanceID);
    }

    public sealed partial class MeshFilter : Component
    {
        public extern Mesh mesh { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern Mesh sharedMesh { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    // Static batching: one mesh of every given mesh's vertices moved into
    // place, then one sub-mesh per renderer's sub-mesh over it.
    public sealed partial class StaticBatchingUtility
    {
        [StructLayout(LayoutKind.Sequential)]
        public struct MeshInstance
        {
            public int meshInstanceID;
            public Matrix4x4 transform;
            public Vector4 lightmapTilingOffset;
        }

        [StructLayout(LayoutKind.Sequential)]
        public struct SubMeshInstance
        {
            public int meshInstanceID;
            public int vertexOffset;
            public int gameObjectInstanceID;
            public int subMeshIndex;
            public Matrix4x4 transform;
        }

        [MethodImpl(MethodImplOptions.InternalCall)] public static extern Mesh InternalCombineVertices(MeshInstance[] meshes, string meshName);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void InternalCombineIndices(SubMeshInstance[] submeshes, Mesh combinedMesh);
    }
}
