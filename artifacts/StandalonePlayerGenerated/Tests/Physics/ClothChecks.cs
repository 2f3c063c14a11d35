// The cloth calls as a script meets them: a 4 x 4 grid cloth far from the
// other checks, its parameters, the room kept for tearing and a destroyed
// cloth.
using System;
using KavioEngine;

namespace PhysicsTests
{
    public static class ClothChecks
    {
        static string Same(object actual, object expected, string what)
        {
            return Equals(actual, expected) ? "" : what + ": " + actual + " instead of " + expected + "; ";
        }

        static Mesh Grid()
        {
            Vector3[] vertices = new Vector3[16];
            Vector3[] normals = new Vector3[16];
            for (int i = 0; i < 16; ++i)
            {
                vertices[i] = new Vector3(i % 4 * 0.1f, 0, i / 4 * 0.1f);
                normals[i] = new Vector3(0, 1, 0);
            }
            int[] triangles = new int[54];
            int t = 0;
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                {
                    int a = r * 4 + c;
                    triangles[t++] = a; triangles[t++] = a + 4; triangles[t++] = a + 1;
                    triangles[t++] = a + 1; triangles[t++] = a + 4; triangles[t++] = a + 5;
                }
            Mesh mesh = new Mesh();
            mesh.vertices = vertices;
            mesh.normals = normals;
            mesh.triangles = triangles;
            return mesh;
        }

        public static string AClothKeepsItsParametersAndItsRoom()
        {
            string failures = "";
            GameObject go = new GameObject("Flag");
            go.transform.position = new Vector3(800, 5, 0);
            InteractiveCloth cloth = go.AddComponent<InteractiveCloth>();
            Mesh mesh = Grid();
            cloth.mesh = mesh;
            failures += Same(cloth.mesh == mesh, true, "the mesh");
            failures += Same(cloth.vertices.Length, 16, "welded vertices");
            failures += Same(cloth.vertices[5], new Vector3(800.1f, 5, 0.1f), "a vertex in world space");
            failures += Same(cloth.normals[5], new Vector3(0, 1, 0), "a normal");
            cloth.tearFactor = 1;
            failures += Same(cloth.vertices.Length, 32, "room for tearing");
            cloth.bendingStiffness = 0.5f;
            cloth.stretchingStiffness = 0;
            failures += Same(cloth.bendingStiffness, 0.5f, "bending");
            failures += Same(cloth.stretchingStiffness, 0.0f, "a refused stretching stiffness");
            cloth.stretchingStiffness = 0.75f;
            cloth.damping = 0.25f;
            cloth.thickness = 0.05f;
            cloth.useGravity = false;
            cloth.selfCollision = true;
            cloth.externalAcceleration = new Vector3(1, 2, 3);
            cloth.randomAcceleration = new Vector3(0, 0.5f, 0);
            cloth.friction = 0.25f;
            cloth.density = 2;
            cloth.pressure = 1;
            cloth.collisionResponse = 0.5f;
            cloth.attachmentTearFactor = 0.75f;
            cloth.attachmentResponse = 0.5f;
            failures += Same(cloth.stretchingStiffness, 0.75f, "stretching");
            failures += Same(cloth.damping, 0.25f, "damping");
            failures += Same(cloth.thickness, 0.05f, "thickness");
            failures += Same(cloth.useGravity, false, "gravity");
            failures += Same(cloth.selfCollision, true, "self collision");
            failures += Same(cloth.externalAcceleration, new Vector3(1, 2, 3), "external acceleration");
            failures += Same(cloth.randomAcceleration, new Vector3(0, 0.5f, 0), "random acceleration");
            failures += Same(cloth.friction, 0.25f, "friction");
            failures += Same(cloth.density, 2.0f, "density");
            failures += Same(cloth.pressure, 1.0f, "pressure");
            failures += Same(cloth.collisionResponse, 0.5f, "collision response");
            failures += Same(cloth.attachmentTearFactor, 0.75f, "attachment tear factor");
            failures += Same(cloth.attachmentResponse, 0.5f, "attachment response");
            failures += Same(cloth.isTeared, false, "not torn");
            cloth.enabled = false;
            failures += Same(cloth.enabled, false, "disabled");
            cloth.AddForceAtPosition(new Vector3(0, 1, 0), new Vector3(800, 5, 0), 1);
            cloth.AttachToCollider(null);
            cloth.DetachFromCollider(null);
            KavioEngine.Object.DestroyImmediate(go);
            try { float b = cloth.bendingStiffness; return failures + "a destroyed cloth answered " + b; }
            catch (NullReferenceException) {}
            return failures;
        }
    
        // Without a skinned mesh there are no vertices and no coefficients:
        // an empty array is taken, one of one entry refused.
        public static string ASkinnedClothRefusesAWrongCount()
        {
            string failures = "";
            GameObject go = new GameObject("Cape");
            SkinnedCloth cloth = go.AddComponent<SkinnedCloth>();
            failures += Same(cloth.coefficients.Length, 0, "no coefficients");
            cloth.coefficients = new ClothSkinningCoefficient[0];
            cloth.coefficients = new ClothSkinningCoefficient[1];
            failures += Same(cloth.coefficients.Length, 0, "still none");
            cloth.worldVelocityScale = 0.25f;
            cloth.worldAccelerationScale = 3;
            failures += Same(cloth.worldVelocityScale, 0.25f, "velocity scale");
            failures += Same(cloth.worldAccelerationScale, 3.0f, "acceleration scale");
            ClothRenderer renderer = go.AddComponent<ClothRenderer>();
            failures += Same(renderer.pauseWhenNotVisible, true, "pausing while unseen by default");
            renderer.pauseWhenNotVisible = false;
            failures += Same(renderer.pauseWhenNotVisible, false, "pausing switched off");
            cloth.SetEnabledFading(false, 0.5f);
            failures += Same(cloth.enabled, true, "fading out leaves it enabled until the fade ends");
            KavioEngine.Object.DestroyImmediate(go);
            return failures;
        }
    }
}
