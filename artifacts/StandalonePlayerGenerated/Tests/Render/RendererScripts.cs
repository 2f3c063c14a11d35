// Renderers, materials and shaders as scripts meet them.
using System;
using KavioEngine;
using Object = KavioEngine.Object;

namespace RenderTests
{
    public static class Shaders
    {
        // A shader of one fixed-function pass coloured by "_Color".
        public const string ColorShader =
            "Shader \"Tests/Color\" { Properties { _Color (\"Main Color\", Color) = (1,1,1,1) } " +
            "SubShader { Pass { Color [_Color] } } }";

        public static Material NewColorMaterial(string name)
        {
            Material material = new Material(ColorShader);
            material.name = name;
            return material;
        }
    }

    public static class RendererChecks
    {
        static GameObject Holder(string name)
        {
            GameObject holder = new GameObject(name);
            holder.AddComponent<MeshFilter>();
            holder.AddComponent<MeshRenderer>();
            return holder;
        }

        // renderer.material is the renderer's own copy, made once; the shared
        // material then is that copy; colours set on it read back.
        public static string MaterialInstances()
        {
            Checks check = new Checks();
            GameObject holder = Holder("Crate");
            Renderer renderer = holder.renderer;
            Material shared = Shaders.NewColorMaterial("Wood");
            renderer.sharedMaterial = shared;
            check.That(renderer.sharedMaterial == shared, "shared");
            Material first = renderer.material;
            Material second = renderer.material;
            check.That(first != null && (object)first == (object)second, "one instance");
            check.That(first != shared, "a copy");
            check.That(first.name == "Wood (Instance)", "copy name " + first.name);
            check.That((object)renderer.sharedMaterial == (object)first, "shared is the instance");
            first.color = new Color(1, 0, 0.5f, 1);
            check.Near(renderer.material.color, new Color(1, 0, 0.5f, 1), 1e-6f, "color");
            check.Near(shared.color, new Color(1, 1, 1, 1), 1e-6f, "shared colour untouched");
            first.SetColor("_Color", new Color(0, 1, 0, 0.25f));
            check.Near(first.GetColor(Shader.PropertyToID("_Color")), new Color(0, 1, 0, 0.25f), 1e-6f, "SetColor");
            Object.DestroyImmediate(holder);
            return check.Failures;
        }

        public static string MaterialLists()
        {
            Checks check = new Checks();
            GameObject holder = Holder("Lists");
            Renderer renderer = holder.renderer;
            check.That(renderer.sharedMaterial == null, "no material");
            renderer.sharedMaterials = new Material[0];
            check.That(renderer.sharedMaterial == null && renderer.sharedMaterials.Length == 0, "no materials");
            Material m = Shaders.NewColorMaterial("M");
            renderer.materials = new Material[3] { m, null, m };
            Material[] shared = renderer.sharedMaterials;
            check.That(shared.Length == 3 && shared[0] == m && shared[1] == null && shared[2] == m, "three entries");
            check.Raises(() => { renderer.sharedMaterials = null; }, "System.NullReferenceException: material array is null", "null array");
            renderer.SetSubsetIndex(4, 0);
            check.That(renderer.sharedMaterials.Length == 5, "grown to five");
            Material[] instances = renderer.materials;
            check.That(instances.Length == 5 && instances[0].name == "M (Instance)", "instances");
            check.That((object)instances[0] == (object)renderer.materials[0], "instances kept");
            Object.DestroyImmediate(holder);
            return check.Failures;
        }

        public static string Switches()
        {
            Checks check = new Checks();
            GameObject holder = Holder("Switches");
            Renderer renderer = holder.renderer;
            check.That(renderer.enabled && renderer.castShadows && renderer.receiveShadows, "defaults");
            renderer.castShadows = false;
            check.That(!renderer.castShadows, "cast off at once");
            renderer.enabled = false;
            check.That(!renderer.enabled, "disabled");
            check.That(!renderer.isPartOfStaticBatch, "not batched");
            check.That(renderer.lightmapIndex == -1, "no lightmap " + renderer.lightmapIndex);
            renderer.lightmapTilingOffset = new Vector4(2, 3, 4, 5);
            check.That(renderer.lightmapTilingOffset.z == 4, "tiling");
            renderer.sortingOrder = 7;
            check.That(renderer.sortingOrder == 7 && renderer.sortingLayerName == "" && renderer.sortingLayerID == 0, "sorting");
            holder.transform.position = new Vector3(1, 2, 3);
            check.That(renderer.localToWorldMatrix.m03 == 1 && renderer.worldToLocalMatrix.m13 == -2, "matrices");
            check.Raises(() => renderer.Render(0), "none", "render without pass");
            holder.GetComponent<MeshFilter>().sharedMesh = MeshChecks.Quad("Bounded");
            renderer.enabled = true;
            Bounds bounds = renderer.bounds;
            check.That(bounds.center.x == 1.5f && bounds.center.y == 2.5f && bounds.center.z == 3 && bounds.extents.x == 0.5f,
                       "world bounds " + bounds.center.x + " " + bounds.center.y + " " + bounds.center.z);
            Object.DestroyImmediate(holder);
            check.Raises(() => { bool e = renderer.enabled; }, "System.NullReferenceException: ", "destroyed");
            return check.Failures;
        }

        public static string PropertyBlocks()
        {
            Checks check = new Checks();
            MaterialPropertyBlock block = new MaterialPropertyBlock();
            block.AddFloat("_A", 1);
            block.AddFloat("_A", 2);
            check.That(block.GetFloat("_A") == 1, "first value");
            check.That(block.GetMatrix("_None").m00 == 1 && block.GetMatrix("_None").m01 == 0, "identity");
            check.That(block.GetVector("_None").x == 0, "zero vector");
            check.That(block.GetTexture("_None") == null, "no texture");
            block.AddVector("_V", new Vector4(1, 2, 3, 4));
            check.That(block.GetVector("_V").w == 4, "vector");
            block.Clear();
            check.That(block.GetFloat("_A") == 0, "cleared");

            GameObject holder = Holder("Blocks");
            Renderer renderer = holder.renderer;
            block.AddFloat("_B", 5);
            renderer.SetPropertyBlock(block);
            MaterialPropertyBlock back = new MaterialPropertyBlock();
            renderer.GetPropertyBlock(back);
            check.That(back.GetFloat("_B") == 5, "copied");
            renderer.SetPropertyBlock(null);
            renderer.GetPropertyBlock(back);
            check.That(back.GetFloat("_B") == 0, "removed and emptied");
            check.Raises(() => renderer.GetPropertyBlock(null), "System.NullReferenceException: dest property block is null", "no dest");
            Object.DestroyImmediate(holder);
            return check.Failures;
        }

        public static string Logged(string call)
        {
            MaterialPropertyBlock block = new MaterialPropertyBlock();
            if (call == "AddTexture")
                block.AddTexture("_T", null);
            if (call == "Render")
            {
                GameObject holder = Holder("Render");
                holder.renderer.Render(0);
                Object.DestroyImmediate(holder);
            }
            return "";
        }
    }

    public static class SkinnedChecks
    {
        public static string Values()
        {
            Checks check = new Checks();
            GameObject holder = new GameObject("Skin");
            SkinnedMeshRenderer skin = holder.AddComponent<SkinnedMeshRenderer>();
            Transform a = new GameObject("BoneA").transform, b = new GameObject("BoneB").transform;
            skin.bones = new Transform[] { a, null, b };
            Transform[] bones = skin.bones;
            check.That(bones.Length == 3 && bones[0] == a && bones[1] == null && bones[2] == b, "bones");
            skin.bones = null;
            check.That(skin.bones.Length == 0, "no bones");
            skin.rootBone = a;
            check.That(skin.rootBone == a, "root");
            skin.rootBone = null;
            check.That(skin.rootBone == null, "no root");
            skin.quality = 2;
            check.That(skin.quality == 2, "quality");
            Mesh mesh = MeshChecks.Quad("Skinned");
            skin.sharedMesh = mesh;
            check.That(skin.sharedMesh == mesh, "mesh");
            skin.localBounds = new Bounds(new Vector3(1, 2, 3), new Vector3(2, 2, 2));
            check.That(skin.localBounds.center.y == 2 && skin.localBounds.extents.x == 1, "local bounds");
            skin.updateWhenOffscreen = true;
            check.That(skin.updateWhenOffscreen, "offscreen");
            check.That(skin.GetBlendShapeWeight(5) == 0, "no weight");
            check.Raises(() => skin.BakeMesh(null), "System.NullReferenceException: ", "bake into null");
            Object.DestroyImmediate(a.gameObject);
            Object.DestroyImmediate(b.gameObject);
            Object.DestroyImmediate(holder);
            return check.Failures;
        }

        public static void WeightPastTheEnd()
        {
            GameObject holder = new GameObject("Weights");
            SkinnedMeshRenderer skin = holder.AddComponent<SkinnedMeshRenderer>();
            skin.sharedMesh = MeshChecks.Quad("NoShapes");
            skin.SetBlendShapeWeight(0, 50);
            Object.DestroyImmediate(holder);
        }
    }

    public static class MaterialChecks
    {
        public static string Properties()
        {
            Checks check = new Checks();
            Material material = Shaders.NewColorMaterial("Props");
            check.That(material.shader != null && material.shader.name == "Tests/Color", "shader " + material.shader.name);
            check.That(material.HasProperty("_Color") && !material.HasProperty("_Nothing"), "has property");
            check.That(Shader.PropertyToID("_Color") == Shader.PropertyToID("_Color"), "same id");
            check.That(Shader.PropertyToID(null) == -1, "null id");
            check.That(material.GetMatrix("_Missing").m00 == 1 && material.GetMatrix("_Missing").m10 == 0, "identity");
            check.That(material.GetTextureScale("_Missing").x == 1 && material.GetTextureScale("_Missing").y == 1, "scale 1");
            check.That(material.GetTextureOffset("_Missing").x == 0, "offset 0");
            material.SetFloat("_F", 3);
            check.That(material.GetFloat("_F") == 3, "float");
            check.That(material.passCount == 1, "passes " + material.passCount);
            check.That(material.renderQueue == 2000, "queue " + material.renderQueue);
            material.renderQueue = 3000;
            check.That(material.renderQueue == 3000, "custom queue");
            material.shaderKeywords = null;
            check.That(material.shaderKeywords.Length == 0, "no keywords");
            material.EnableKeyword("K_ONE");
            material.EnableKeyword("K_ONE");
            check.That(material.shaderKeywords.Length == 1 && material.shaderKeywords[0] == "K_ONE", "one keyword");
            material.DisableKeyword("K_ONE");
            check.That(material.shaderKeywords.Length == 0, "keyword gone");
            material.color = new Color(0.5f, 0.25f, 1, 1);
            check.That(material.GetTag("Missing", true, "fallback") == "fallback", "tag default");
            int lod = Shader.globalMaximumLOD;
            Shader.globalMaximumLOD = 300;
            check.That(Shader.globalMaximumLOD == 300, "global LOD");
            Shader.globalMaximumLOD = lod;
            material.shader.maximumLOD = 200;
            check.That(material.shader.maximumLOD == 200, "shader LOD");
            check.That(material.shader.isSupported, "supported");
            Material copy = new Material(material);
            check.That(copy.shader == material.shader && copy.name == "Props", "copied " + copy.name);
            check.Near(copy.color, new Color(0.5f, 0.25f, 1, 1), 1e-6f, "copied colour");
            return check.Failures;
        }

        public static string Lerp()
        {
            Checks check = new Checks();
            Material a = Shaders.NewColorMaterial("A");
            Material b = Shaders.NewColorMaterial("B");
            Material d = Shaders.NewColorMaterial("D");
            a.color = new Color(0, 0, 0, 0);
            b.color = new Color(1, 1, 1, 1);
            d.Lerp(a, b, 1.5f);
            check.Near(d.color, new Color(1, 1, 1, 1), 1e-6f, "end");
            d.Lerp(a, b, -1f);
            check.Near(d.color, new Color(0, 0, 0, 0), 1e-6f, "start");
            d.Lerp(a, b, 0.25f);
            check.Near(d.color, new Color(0.25f, 0.25f, 0.25f, 0.25f), 1e-6f, "quarter");
            check.Raises(() => d.Lerp(null, b, 0), "System.NullReferenceException: ", "null start");
            return check.Failures;
        }

        // SetPass with a pass index equal to the pass count.
        public static bool SetPassPastTheEnd()
        {
            return Shaders.NewColorMaterial("Passes").SetPass(1);
        }

        public static void CopyFromNull() { Shaders.NewColorMaterial("Copy").CopyPropertiesFromMaterial(null); }

        public static void TextureMatrixName(string property, string matrix) { Shader.SetGlobalTextureMatrixName(property, matrix); }

        public static void EnableGlobalKeyword(string name) { Shader.EnableKeyword(name); }
        public static void Warmup() { Shader.WarmupAllShaders(); }
    }
}
