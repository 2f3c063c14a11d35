// Meshes and mesh filters as scripts meet them.
using System;
using KavioEngine;
using Object = KavioEngine.Object;

namespace RenderTests
{
    public static class MeshChecks
    {
        public static string Join(int[] values)
        {
            string[] texts = new string[values.Length];
            for (int i = 0; i < values.Length; ++i)
                texts[i] = values[i].ToString();
            return string.Join(" ", texts);
        }

        // A unit quad in the xy plane facing -z, two triangles.
        public static Mesh Quad(string name)
        {
            Mesh mesh = new Mesh();
            mesh.name = name;
            mesh.vertices = new Vector3[] { new Vector3(0, 0, 0), new Vector3(1, 0, 0), new Vector3(0, 1, 0), new Vector3(1, 1, 0) };
            mesh.uv = new Vector2[] { new Vector2(0, 0), new Vector2(1, 0), new Vector2(0, 1), new Vector2(1, 1) };
            mesh.triangles = new int[] { 0, 2, 1, 2, 3, 1 };
            return mesh;
        }

        public static string NewMeshes()
        {
            Checks check = new Checks();
            Mesh empty = new Mesh();
            check.That(empty.isReadable, "readable");
            check.That(empty.vertices.Length == 0 && empty.normals.Length == 0 && empty.uv.Length == 0 &&
                       empty.colors.Length == 0 && empty.triangles.Length == 0 && empty.tangents.Length == 0 &&
                       empty.boneWeights.Length == 0 && empty.bindposes.Length == 0, "empty arrays");

            Mesh quad = Quad("Quad");
            check.That(quad.vertexCount == 4, "vertex count");
            Vector3[] vertices = quad.vertices;
            check.That(vertices.Length == 4 && vertices[3].x == 1 && vertices[3].y == 1, "vertices");
            check.That(quad.uv[1].x == 1 && quad.uv2.Length == 0, "uv, no uv2");
            check.That(Join(quad.triangles) == "0 2 1 2 3 1", "triangles " + Join(quad.triangles));
            check.That(quad.GetTopology(0) == MeshTopology.Triangles, "topology");
            quad.RecalculateBounds();
            check.That(quad.bounds.center.x == 0.5f && quad.bounds.extents.y == 0.5f, "bounds");
            quad.RecalculateNormals();
            check.That(quad.normals.Length == 4 && Math.Abs(Math.Abs(quad.normals[0].z) - 1) < 1e-5f, "normals");
            // Positions written again into a stream that also holds normals.
            Vector3[] moved = quad.vertices;
            moved[3] = new Vector3(1, 1, 7);
            quad.vertices = moved;
            check.That(quad.vertices[3].z == 7 && quad.vertices[2].y == 1 && quad.normals.Length == 4, "positions beside normals");
            quad.colors32 = new Color32[] { new Color32(255, 0, 0, 255), new Color32(0, 255, 0, 255), new Color32(0, 0, 255, 255), new Color32(1, 2, 3, 4) };
            check.That(quad.colors32[3].b == 3 && quad.colors[0].r == 1, "colours");

            quad.subMeshCount = 3;
            check.That(quad.subMeshCount == 3, "three sub-meshes");
            quad.SetIndices(new int[] { 0, 1, 2, 3 }, MeshTopology.Lines, 2);
            check.That(quad.GetTopology(2) == MeshTopology.Lines && Join(quad.GetIndices(2)) == "0 1 2 3", "lines");
            quad.triangles = new int[] { 0, 1, 2 };
            check.That(quad.subMeshCount == 1, "one sub-mesh left");
            quad.SetTriangleStrip(new int[] { 0, 1, 2, 3 }, 0);
            check.That(Join(quad.GetTriangles(0)) == "0 1 2 2 1 3", "strip " + Join(quad.GetTriangles(0)));
            quad.SetTriangleStrip(new int[] { 0, 1, 1, 2, 3 }, 0);
            check.That(Join(quad.GetTriangles(0)) == "1 2 3", "degenerates dropped " + Join(quad.GetTriangles(0)));
            check.That(quad.blendShapeCount == 0 && quad.GetBlendShapeIndex("x") == -1, "no blend shapes");
            check.Raises(() => quad.GetBlendShapeName(0), "System.ArgumentException: Blend shape data index out of range.", "blend shape name");
            return check.Failures;
        }

        public static void LogTopology(int subMesh) { Quad("Topo").GetTopology(subMesh); }
        public static void NegativeSubMeshCount() { Quad("Negative").subMeshCount = -1; }

        // An unreadable mesh: every guarded getter answers empty arrays and
        // setters leave it as it was.
        public static string Unreadable()
        {
            Checks check = new Checks();
            Mesh mesh = Quad("Locked");
            mesh.UploadMeshData(true);
            check.That(!mesh.isReadable, "no longer readable");
            check.That(mesh.vertices.Length == 0, "vertices empty");
            check.That(mesh.triangles.Length == 0, "triangles empty");
            mesh.vertices = new Vector3[] { new Vector3(5, 5, 5) };
            check.That(mesh.vertexCount == 4, "unchanged");
            return check.Failures;
        }

        public static string Filters()
        {
            Checks check = new Checks();
            GameObject holder = new GameObject("Filtered");
            MeshFilter filter = holder.AddComponent<MeshFilter>();
            Mesh shared = Quad("Shared");
            filter.sharedMesh = shared;
            check.That(filter.sharedMesh == shared, "shared");
            Mesh own = filter.mesh;
            check.That(own != shared && (object)own == (object)filter.mesh, "one copy");
            check.That((object)filter.sharedMesh == (object)own, "shared is the copy");
            check.That(own.vertexCount == 4, "copied vertices");
            filter.mesh = null;
            check.That(filter.sharedMesh == null, "cleared");
            Object.DestroyImmediate(holder);
            return check.Failures;
        }

        public static string Combine()
        {
            Checks check = new Checks();
            CombineInstance[] parts = new CombineInstance[2];
            parts[0].mesh = Quad("A");
            parts[0].transform = Matrix4x4.identity;
            parts[1].mesh = Quad("B");
            parts[1].transform = Matrix4x4.TRS(new Vector3(10, 0, 0), Quaternion.identity, new Vector3(1, 1, 1));
            check.That(parts[1].mesh.name == "B", "InternalGetMesh");
            Mesh combined = new Mesh();
            combined.CombineMeshes(parts);
            check.That(combined.vertexCount == 8 && combined.vertices[7].x == 11, "combined " + combined.vertexCount);
            check.That(combined.triangles.Length == 12, "indices " + combined.triangles.Length);

            StaticBatchingUtility.MeshInstance[] meshes = new StaticBatchingUtility.MeshInstance[1];
            meshes[0].meshInstanceID = parts[1].mesh.GetInstanceID();
            meshes[0].transform = Matrix4x4.identity;
            meshes[0].lightmapTilingOffset = new Vector4(1, 1, 0, 0);
            Mesh batched = StaticBatchingUtility.InternalCombineVertices(meshes, "Batch");
            check.That(batched != null && batched.vertexCount == 4, "batched vertices");
            StaticBatchingUtility.SubMeshInstance[] subMeshes = new StaticBatchingUtility.SubMeshInstance[1];
            subMeshes[0].meshInstanceID = parts[1].mesh.GetInstanceID();
            subMeshes[0].transform = Matrix4x4.identity;
            StaticBatchingUtility.InternalCombineIndices(subMeshes, batched);
            check.That(!batched.isReadable, "batched mesh keeps only its device copy");
            StaticBatchingUtility.InternalCombineIndices(subMeshes, null);
            return check.Failures;
        }
    }
}
