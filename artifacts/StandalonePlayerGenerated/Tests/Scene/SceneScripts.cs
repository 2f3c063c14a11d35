// Lines, trails, light probes, gizmos, sprites and procedural materials as
// scripts meet them.
using System;
using KavioEngine;
using KavioEngine.Sprites;
using RenderTests;
using Object = KavioEngine.Object;

namespace SceneTests
{
    public static class LineChecks
    {
        static LineRenderer s_Line;

        public static int MakeLine()
        {
            s_Line = new GameObject("Line").AddComponent<LineRenderer>();
            return s_Line.GetInstanceID();
        }

        public static void DestroyLine() { Object.DestroyImmediate(s_Line.gameObject); }
        public static void SetVertexCount(int count) { s_Line.SetVertexCount(count); }
        public static void SetPosition(int index, float x) { s_Line.SetPosition(index, new Vector3(x, 2, 3)); }

        public static string Values()
        {
            Checks check = new Checks();
            s_Line.SetWidth(0.5f, 2);
            s_Line.SetColors(new Color(1, 0.5f, 0, 1), new Color(0, 0, 2, -1));
            s_Line.useWorldSpace = false;
            check.That(!s_Line.useWorldSpace, "local");
            s_Line.useWorldSpace = true;
            check.That(s_Line.useWorldSpace, "world space");

            TrailRenderer trail = new GameObject("Trail").AddComponent<TrailRenderer>();
            trail.time = 3;
            trail.startWidth = -1;
            trail.endWidth = 0.25f;
            trail.autodestruct = true;
            check.That(trail.time == 3 && trail.startWidth == -1 && trail.endWidth == 0.25f && trail.autodestruct, "trail fields");
            Object.DestroyImmediate(trail.gameObject);
            check.Raises(() => { trail.time = 1; }, "System.NullReferenceException: ", "dead trail");
            return check.Failures;
        }
    }

    public static class ProbeChecks
    {
        // The probes' positions and coefficients read back; the lookup at the
        // cell's centroid weighs its four probes equally.
        public static string Values(LightProbes probes)
        {
            Checks check = new Checks();
            check.That(probes.count == 4 && probes.cellCount >= 1, "counts " + probes.count + " " + probes.cellCount);
            Vector3[] positions = probes.positions;
            check.That(positions.Length == 4 && positions[1].x == 1 && positions[3].z == 1, "positions");
            float[] coefficients = probes.coefficients;
            check.That(coefficients.Length == 4 * 27 && coefficients[0] == 1 && coefficients[27 * 3 + 26] == 4, "coefficients");
            float[] sh = new float[27];
            probes.GetInterpolatedLightProbe(new Vector3(0.25f, 0.25f, 0.25f), null, sh);
            check.Near(sh[0], 2.5f, 1e-4f, "interpolated");
            check.Near(sh[26], 2.5f, 1e-4f, "interpolated last");
            check.Raises(() => probes.GetInterpolatedLightProbe(Vector3.zero, null, new float[26]),
                         "System.ArgumentException: Coefficients array must have 9*3 elements", "26 coefficients");
            check.Raises(() => probes.GetInterpolatedLightProbe(Vector3.zero, null, null),
                         "System.ArgumentException: Coefficients array must have 9*3 elements", "null coefficients");
            check.Raises(() => { probes.coefficients = new float[27]; },
                         "System.ArgumentException: Coefficients array must have probeCount*9*3 elements", "one probe's worth");
            for (int i = 0; i < coefficients.Length; ++i)
                coefficients[i] = 10;
            probes.coefficients = coefficients;
            probes.GetInterpolatedLightProbe(new Vector3(0.25f, 0.25f, 0.25f), null, sh);
            check.Near(sh[13], 10, 1e-4f, "set coefficients");

            LightProbeGroup group = new GameObject("Group").AddComponent<LightProbeGroup>();
            group.probePositions = new Vector3[] { Vector3.zero };
            check.That(group.probePositions.Length == 0, "groups keep no positions");
            Object.DestroyImmediate(group.gameObject);
            check.That(group.probePositions != null && group.probePositions.Length == 0, "even dead");
            return check.Failures;
        }

        // The length is checked before the receiver is looked at.
        public static string DeadProbes(LightProbes probes)
        {
            Checks check = new Checks();
            check.Raises(() => probes.GetInterpolatedLightProbe(Vector3.zero, null, new float[26]),
                         "System.ArgumentException: Coefficients array must have 9*3 elements", "26 on dead probes");
            check.Raises(() => probes.GetInterpolatedLightProbe(Vector3.zero, null, new float[27]),
                         "System.NullReferenceException: ", "27 on dead probes");
            check.Raises(() => { int n = probes.count; }, "System.NullReferenceException: ", "count");
            return check.Failures;
        }

        public static string Gizmo()
        {
            Checks check = new Checks();
            Gizmos.color = new Color(1, 0, 0, 0.5f);
            Matrix4x4 matrix = Matrix4x4.identity;
            matrix.m03 = 5;
            Gizmos.matrix = matrix;
            Gizmos.DrawLine(Vector3.zero, Vector3.one);
            Gizmos.DrawWireSphere(Vector3.zero, 1);
            Gizmos.DrawSphere(Vector3.zero, 1);
            Gizmos.DrawWireCube(Vector3.zero, Vector3.one);
            Gizmos.DrawCube(Vector3.zero, Vector3.one);
            Gizmos.DrawIcon(Vector3.zero, "icon");
            Gizmos.DrawGUITexture(new Rect(0, 0, 1, 1), null);
            Gizmos.DrawFrustum(Vector3.zero, 60, 10, 1, 1);
            check.Near(Gizmos.color, new Color(1, 1, 1, 1), 0, "white");
            check.That(Gizmos.matrix.m03 == 0 && Gizmos.matrix.m00 == 1 && Gizmos.matrix.m33 == 1, "identity");
            return check.Failures;
        }
    }

    public static class SpriteChecks
    {
        public static string Values()
        {
            Checks check = new Checks();
            check.That(Sprite.Create(null, new Rect(0, 0, 8, 8), new Vector2(0.5f, 0.5f)) == null, "null texture");
            Texture2D texture = new Texture2D(64, 32);
            Sprite sprite = Sprite.Create(texture, new Rect(0, 0, 32, 32), new Vector2(0.5f, 0.5f), 100, 0, SpriteMeshType.FullRect,
                                          new Vector4(1, 2, 3, 4));
            check.That(sprite != null && sprite.texture == texture, "made with its texture");
            check.That(sprite.rect.width == 32 && sprite.rect.height == 32, "rect");
            check.That(sprite.border.x == 1 && sprite.border.w == 4, "border");
            check.Near(sprite.bounds.extents.x, 0.16f, 1e-6f, "bounds");
            check.That(!sprite.packed, "not packed");
            check.Raises(() => { SpritePackingMode m = sprite.packingMode; }, "KavioEngine.KavioException: Sprite is not packed.", "mode");
            check.Raises(() => { SpritePackingRotation r = sprite.packingRotation; }, "KavioEngine.KavioException: Sprite is not packed.", "rotation");
            check.That(sprite.textureRect.width == 32, "texture rect " + sprite.textureRect.width);
            check.That(sprite.textureRectOffset.x == 0, "offset");
            Vector2 minimum = DataUtility.GetMinSize(sprite);
            check.That(minimum.x == 4 && minimum.y == 6, "min size " + minimum.x + " " + minimum.y);
            Vector4 outer = DataUtility.GetOuterUV(sprite);
            check.That(outer.x == 0 && outer.z == 0.5f && outer.w == 1, "outer uv " + outer.z + " " + outer.w);
            Vector4 inner = DataUtility.GetInnerUV(sprite);
            check.Near(inner.x, 1 / 64.0f, 1e-6f, "inner uv");
            check.Raises(() => DataUtility.GetPadding(null), "System.NullReferenceException: ", "null sprite");

            SpriteRenderer renderer = new GameObject("Sprite").AddComponent<SpriteRenderer>();
            check.That(renderer.sprite == null, "no sprite");
            renderer.sprite = sprite;
            check.That(renderer.sprite == sprite, "sprite set");
            renderer.color = new Color(2, 0.5f, 0, 1);
            check.Near(renderer.color, new Color(2, 0.5f, 0, 1), 0, "colour as given");
            Object.DestroyImmediate(renderer.gameObject);
            Object.DestroyImmediate(sprite);
            Object.DestroyImmediate(texture);
            return check.Failures;
        }

        // The sprite set twice: the second is no change (the renderer's bounds
        // are read by the native side in between).
        static SpriteRenderer s_Renderer;
        static Sprite s_Sprite;
        public static int MakeRenderer()
        {
            s_Sprite = Sprite.Create(new Texture2D(16, 16), new Rect(0, 0, 16, 16), new Vector2(0.5f, 0.5f));
            s_Renderer = new GameObject("Sprite").AddComponent<SpriteRenderer>();
            return s_Renderer.GetInstanceID();
        }
        public static void SetSprite() { s_Renderer.sprite = s_Sprite; }
        public static void DestroyRenderer()
        {
            Object.DestroyImmediate(s_Renderer.gameObject);
            Object.DestroyImmediate(s_Sprite.texture);
            Object.DestroyImmediate(s_Sprite);
        }
    }

    public static class ProceduralChecks
    {
        public static string Inputs(ProceduralMaterial material)
        {
            Checks check = new Checks();
            check.That(ProceduralMaterial.isSupported, "supported");
            check.That(material.HasProceduralProperty("Mode") && !material.HasProceduralProperty("Nothing"), "has");
            check.That(material.GetProceduralEnum("Mode") == 1, "enum " + material.GetProceduralEnum("Mode"));
            material.SetProceduralEnum("Mode", -1);
            material.SetProceduralEnum("Mode", 3);
            check.That(material.GetProceduralEnum("Mode") == 1 && material.GetProceduralFloat("Mode") == 20, "unchanged");
            material.SetProceduralEnum("Mode", 2);
            check.That(material.GetProceduralEnum("Mode") == 2 && material.GetProceduralFloat("Mode") == 30, "item 2");
            material.SetProceduralFloat("Mode", 25);
            check.That(material.GetProceduralEnum("Mode") == 0, "a value of no item is the first item's");

            material.SetProceduralBoolean("Flag", true);
            check.That(material.GetProceduralBoolean("Flag"), "true");
            material.SetProceduralFloat("Flag", 0.7f);
            check.That(material.GetProceduralBoolean("Flag"), "0.7 reads true");
            material.SetProceduralBoolean("Flag", false);
            check.That(!material.GetProceduralBoolean("Flag") && !material.GetProceduralBoolean("Nothing"), "false");
            material.SetProceduralColor("Tint", new Color(0.25f, 0.5f, 0.75f, 1));
            Color tint = material.GetProceduralColor("Tint");
            check.That(tint.g == 0.5f && tint.a == 1, "colour");
            material.SetProceduralVector("Tint", new Vector4(1, 2, 3, 4));
            check.That(material.GetProceduralVector("Tint").w == 4 && material.GetProceduralVector("Nothing").x == 0, "vector");
            check.That(material.GetProceduralTexture("Tint") == null, "not a texture input");

            check.That(!material.IsProceduralPropertyCached("Tint"), "not cached");
            material.CacheProceduralProperty("Tint", true);
            check.That(material.IsProceduralPropertyCached("Tint") && !material.IsProceduralPropertyCached("Nothing"), "cached");
            material.ClearCache();
            check.That(!material.IsProceduralPropertyCached("Tint"), "cleared");

            ProceduralPropertyDescription[] descriptions = material.GetProceduralPropertyDescriptions();
            check.That(descriptions.Length == 3 && descriptions[0].name == "Mode" && descriptions[0].label == "The mode", "descriptions");
            check.That(descriptions[0].enumOptions.Length == 3 && descriptions[0].enumOptions[2] == "thirty", "options");
            check.That(descriptions[2].hasRange && descriptions[2].maximum == 10 && !descriptions[0].hasRange, "range");
            check.That(descriptions[2].componentLabels.Length == 4 && descriptions[2].componentLabels[3] == "A", "labels");
            check.That(descriptions[1].type == ProceduralPropertyType.Boolean && descriptions[2].type == ProceduralPropertyType.Color4, "types");
            return check.Failures;
        }

        public static string Settings(ProceduralMaterial material)
        {
            Checks check = new Checks();
            material.cacheSize = ProceduralCacheSize.Tiny;
            check.That(material.cacheSize == ProceduralCacheSize.Tiny, "cache size as set " + material.cacheSize);
            material.cacheSize = (ProceduralCacheSize)7;
            check.That((int)material.cacheSize == 7, "any value");
            material.animationUpdateRate = -3;
            check.That(material.animationUpdateRate == -3, "rate");
            material.isLoadTimeGenerated = true;
            check.That(material.loadingBehavior == ProceduralLoadingBehavior.Generate && material.isLoadTimeGenerated, "generate");
            material.isLoadTimeGenerated = false;
            check.That(material.loadingBehavior == ProceduralLoadingBehavior.DoNothing && !material.isLoadTimeGenerated, "nothing");
            check.That(!material.isReadable, "not readable");
            material.isReadable = true;
            check.That(material.isReadable, "readable");
            material.isReadable = false;
            check.That(material.GetGeneratedTextures().Length == 0, "no textures");
            check.That(material.GetGeneratedTexture("Any") == null, "no texture");
            int usage = (int)ProceduralMaterial.substanceProcessorUsage;
            ProceduralMaterial.substanceProcessorUsage = ProceduralProcessorUsage.Half;
            check.That(ProceduralMaterial.substanceProcessorUsage == ProceduralProcessorUsage.Half || usage == 0, "usage");
            ProceduralMaterial.StopRebuilds();
            return check.Failures;
        }

        public static string Texture(ProceduralTexture texture)
        {
            Checks check = new Checks();
            check.That(texture.GetProceduralOutputType() == ProceduralOutputType.Normal, "output type");
            check.That(texture.hasAlpha, "compressed with alpha");
            Color32[] pixels = texture.GetPixels32(0, 0, 0, 0);
            check.That(pixels.Length == 1 && pixels[0].a == 0, "one element");
            check.That(texture.GetPixels32(0, 0, 3, 2).Length == 6, "six");
            return check.Failures;
        }

        public static bool HasAlpha(ProceduralTexture texture) { return texture.hasAlpha; }
        public static int Enum(ProceduralMaterial material, string name) { return material.GetProceduralEnum(name); }
    }
}

namespace SceneTests
{
    public static class EffectChecks
    {
        public static string Values()
        {
            Checks check = new Checks();
            GameObject holder = new GameObject("Effects");
            Projector projector = holder.AddComponent<Projector>();
            projector.fieldOfView = -10;
            check.That(projector.fieldOfView == -10, "no clamping " + projector.fieldOfView);
            projector.nearClipPlane = 2;
            projector.farClipPlane = 1;
            projector.aspectRatio = 0;
            projector.orthographic = true;
            projector.orthographicSize = -3;
            projector.ignoreLayers = 1 << 5;
            check.That(projector.nearClipPlane == 2 && projector.farClipPlane == 1 && projector.aspectRatio == 0, "planes as set");
            check.That(projector.orthographic && projector.orthographicSize == -3 && projector.ignoreLayers == 32, "fields");
            Material material = new Material("Shader \"Tests/Plain\" { SubShader { Pass { Color (1,1,1,1) } } }");
            projector.material = material;
            check.That(projector.material == material, "material");
            Object.DestroyImmediate(material);
            check.That(projector.material == null, "a destroyed material reads null");

            LensFlare flare = holder.AddComponent<LensFlare>();
            flare.brightness = 3;
            flare.fadeSpeed = 0.5f;
            flare.color = new Color(1, 0, 0, 1);
            check.That(flare.brightness == 3 && flare.fadeSpeed == 0.5f && flare.color.g == 0, "flare values");
            flare.flare = null;
            check.That(flare.flare == null, "no flare");

            OcclusionArea area = holder.AddComponent<OcclusionArea>();
            area.center = new Vector3(1, 2, 3);
            area.size = new Vector3(4, 5, 6);
            check.That(area.center.y == 2 && area.size.z == 6, "area");
            Object.DestroyImmediate(holder);
            return check.Failures;
        }

        static OcclusionPortal s_Portal;
        public static int MakePortal(bool active)
        {
            GameObject holder = new GameObject("Door");
            s_Portal = holder.AddComponent<OcclusionPortal>();
            holder.SetActive(active);
            return s_Portal.GetInstanceID();
        }
        public static bool SetOpen(bool open) { s_Portal.open = open; return s_Portal.open; }
        public static void DestroyPortal() { Object.DestroyImmediate(s_Portal.gameObject); }
    }
}
