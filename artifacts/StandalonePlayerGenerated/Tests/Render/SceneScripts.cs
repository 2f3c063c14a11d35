// Settings, cameras, lights and textures as scripts meet them.
using System;
using KavioEngine;
using Object = KavioEngine.Object;

namespace RenderTests
{
    public static class SettingsChecks
    {
        // The level chosen and the preference after SetQualityLevel(index, true).
        public static string SetLevel(int index)
        {
            QualitySettings.SetQualityLevel(index, true);
            return QualitySettings.GetQualityLevel() + " " + PlayerPrefs.GetInt("KavioGraphicsQuality", -100) + " of " +
                   QualitySettings.names.Length;
        }

        public static string Levels()
        {
            Checks check = new Checks();
            string[] names = QualitySettings.names;
            check.That(names.Length > 1, "levels");
            QualitySettings.SetQualityLevel(0, true);
            QualitySettings.DecreaseLevel(true);
            check.That(QualitySettings.currentLevel == 0, "decrease at 0");
            QualitySettings.currentLevel = names.Length - 1;
            QualitySettings.IncreaseLevel(true);
            check.That(QualitySettings.currentLevel == names.Length - 1, "increase at the last");
            QualitySettings.shadowCascades = 3;
            check.That(QualitySettings.shadowCascades == 2, "cascades 3");
            QualitySettings.shadowCascades = 0;
            check.That(QualitySettings.shadowCascades == 1, "cascades 0");
            QualitySettings.shadowCascades = 9;
            check.That(QualitySettings.shadowCascades == 4, "cascades 9");
            QualitySettings.shadowProjection = (ShadowProjection)7;
            check.That((int)QualitySettings.shadowProjection == 1, "projection 7");
            QualitySettings.shadowDistance = -1;
            check.That(QualitySettings.shadowDistance == 0, "distance -1");
            QualitySettings.maxQueuedFrames = 50;
            check.That(QualitySettings.maxQueuedFrames == 10, "queued 50 " + QualitySettings.maxQueuedFrames);
            QualitySettings.maxQueuedFrames = -7;
            check.That(QualitySettings.maxQueuedFrames == -1, "queued -7");
            QualitySettings.pixelLightCount = 3;
            check.That(Light.pixelLightCount == 3, "pixel lights through Light");
            Light.pixelLightCount = 5;
            check.That(QualitySettings.pixelLightCount == 5, "pixel lights through QualitySettings");
            return check.Failures;
        }

        public static string RenderAndScreen()
        {
            Checks check = new Checks();
            RenderSettings.fog = true;
            RenderSettings.fogMode = FogMode.Linear;
            RenderSettings.fogStartDistance = 10;
            RenderSettings.fogEndDistance = -20;
            RenderSettings.fogColor = new Color(0.5f, 0.25f, 0.125f, 1);
            RenderSettings.ambientLight = new Color(0.1f, 0.2f, 0.3f, 1);
            check.That(RenderSettings.fog && RenderSettings.fogMode == FogMode.Linear, "fog");
            check.That(RenderSettings.fogStartDistance == 10 && RenderSettings.fogEndDistance == -20, "unchecked distances");
            check.Near(RenderSettings.fogColor, new Color(0.5f, 0.25f, 0.125f, 1), 0, "fog colour");
            check.Near(RenderSettings.ambientLight, new Color(0.1f, 0.2f, 0.3f, 1), 0, "ambient");
            RenderSettings.fog = false;
            RenderSettings.haloStrength = 0.75f;
            check.That(RenderSettings.haloStrength == 0.75f, "halo");
            Material sky = Shaders.NewColorMaterial("Sky");
            RenderSettings.skybox = sky;
            check.That(RenderSettings.skybox == sky, "skybox");
            RenderSettings.skybox = null;
            check.That(RenderSettings.skybox == null, "no skybox");

            check.That(Screen.dpi == 0, "dpi");
            Screen.sleepTimeout = 30;
            check.That(Screen.sleepTimeout == -1, "sleep timeout");
            Screen.autorotateToLandscapeLeft = false;
            check.That(!Screen.autorotateToLandscapeLeft, "autorotation bit");
            Screen.autorotateToLandscapeLeft = true;
            check.That(Screen.autorotateToLandscapeLeft, "autorotation bit back");
            check.That(Screen.resolutions != null, "resolutions");
            check.That(Screen.currentResolution.refreshRate >= 0, "current resolution");

            GameObject holder = new GameObject("Sky holder");
            Skybox box = holder.AddComponent<Skybox>();
            box.material = sky;
            check.That(box.material == sky, "skybox component");
            Object.DestroyImmediate(holder);
            return check.Failures;
        }
    }

    public static class LightmapChecks
    {
        public static string Modes()
        {
            Checks check = new Checks();
            check.Raises(() => { LightmapSettings.lightmapsMode = (LightmapsMode)4; }, "System.ArgumentException: Invalid value for lightmapsmode", "mode 4");
            check.Raises(() => { LightmapSettings.lightmapsMode = (LightmapsMode)(-1); }, "System.ArgumentException: Invalid value for lightmapsmode", "mode -1");
            LightmapSettings.lightmapsMode = LightmapsMode.RNM;
            check.That(LightmapSettings.lightmapsMode == LightmapsMode.RNM, "mode 3 stored");
            LightmapSettings.bakedColorSpace = ColorSpace.Linear;
            check.That(LightmapSettings.bakedColorSpace == ColorSpace.Gamma, "baked colour space not set");
            return check.Failures;
        }

        public static string Lists()
        {
            Checks check = new Checks();
            Texture2D far = new Texture2D(4, 4);
            LightmapData entry = new LightmapData();
            entry.lightmapFar = far;
            LightmapSettings.lightmaps = new LightmapData[] { entry, new LightmapData() };
            LightmapData[] back = LightmapSettings.lightmaps;
            check.That(back.Length == 2 && back[0].lightmapFar == far && back[0].lightmapNear == null && back[1].lightmapFar == null, "entries");
            check.Raises(() => { LightmapSettings.lightmaps = new LightmapData[] { entry, null }; }, "System.NullReferenceException: (null)", "null entry");
            LightmapSettings.lightmaps = null;
            check.That(LightmapSettings.lightmaps.Length == 0, "emptied");
            check.That(LightmapSettings.lightProbes == null, "no probes");
            return check.Failures;
        }
    }

    public static class CameraChecks
    {
        public static string Values()
        {
            Checks check = new Checks();
            GameObject holder = new GameObject("Eye");
            Camera camera = holder.AddComponent<Camera>();
            camera.fieldOfView = 50;
            camera.nearClipPlane = 0.5f;
            camera.farClipPlane = 200;
            check.That(camera.fieldOfView == 50 && camera.nearClipPlane == 0.5f && camera.farClipPlane == 200, "clip");
            camera.backgroundColor = new Color(0.25f, 0.5f, 0.75f, 1);
            check.Near(camera.backgroundColor, new Color(0.25f, 0.5f, 0.75f, 1), 0, "background");
            camera.rect = new Rect(0, 0, 0.5f, 1);
            check.That(camera.rect.width == 0.5f, "rect");
            camera.clearFlags = CameraClearFlags.SolidColor;
            check.That(camera.clearFlags == CameraClearFlags.SolidColor, "clear flags");
            camera.renderingPath = (RenderingPath)7;
            check.That((int)camera.renderingPath == 7, "unchecked path");
            camera.renderingPath = RenderingPath.Forward;
            float[] distances = camera.layerCullDistances;
            check.That(distances.Length == 32, "32 distances");
            distances[3] = 40;
            camera.layerCullDistances = distances;
            check.That(camera.layerCullDistances[3] == 40, "distances stored");
            check.Raises(() => { camera.layerCullDistances = new float[31]; },
                         "KavioEngine.KavioException:  Array needs to contain exactly 32 floats for layerCullDistances.", "31 distances");
            check.Raises(() => { camera.layerCullDistances = null; }, "System.NullReferenceException: (null)", "null distances");

            int count = Camera.allCamerasCount;
            check.That(count >= 1 && Camera.allCameras.Length == count, "all cameras " + count);
            Camera[] exact = new Camera[count];
            check.That(Camera.GetAllCameras(exact) == count && exact[count - 1] != null, "exact array");
            check.Raises(() => Camera.GetAllCameras(new Camera[count - 1]),
                         "System.ArgumentException: Passed in array to fill with cameras is to small to hold the number of cameras. Use Camera.allCamerasCount to get the needed size.",
                         "short array");
            check.Raises(() => Camera.GetAllCameras(null), "System.NullReferenceException: (null)", "null array");

            holder.transform.position = new Vector3(0, 0, -10);
            Vector3 viewport = camera.WorldToViewportPoint(new Vector3(0, 0, 0));
            check.Near(viewport.x, 0.5f, 1e-5f, "viewport x");
            check.Near(viewport.z, 10, 1e-4f, "viewport depth");
            Vector3 back = camera.ViewportToWorldPoint(new Vector3(0.5f, 0.5f, 10));
            check.Near(back.z, 0, 1e-4f, "round trip");
            Ray ray = camera.ViewportPointToRay(new Vector3(0.5f, 0.5f, 0));
            check.Near(ray.direction.z, 1, 1e-5f, "ray");

            Camera.SetupCurrent(null);
            check.That(Camera.current == null, "no current camera");
            Matrix4x4 oblique = camera.CalculateObliqueMatrix(new Vector4(0, 0, -1, -2));
            check.That(oblique.m00 == camera.projectionMatrix.m00, "oblique keeps x");
            camera.ResetAspect();
            Camera copy = new GameObject("Copy").AddComponent<Camera>();
            copy.CopyFrom(camera);
            check.That(copy.fieldOfView == 50 && copy.farClipPlane == 200, "copied");
            Object.DestroyImmediate(copy.gameObject);
            Object.DestroyImmediate(holder);
            return check.Failures;
        }

        public static void CopyFromNull()
        {
            GameObject holder = new GameObject("NullCopy");
            holder.AddComponent<Camera>().CopyFrom(null);
            Object.DestroyImmediate(holder);
        }

        public static string MoreValues()
        {
            Checks check = new Checks();
            GameObject holder = new GameObject("More");
            Camera camera = holder.AddComponent<Camera>();
            camera.aspect = 3;
            camera.ResetAspect();
            check.That(camera.pixelHeight != 0 || camera.aspect == 1, "aspect 1 for a zero height " + camera.aspect);
            check.That(!camera.RenderToCubemap((Cubemap)null), "no cubemap");
            Matrix4x4 projection = camera.projectionMatrix;
            Matrix4x4 oblique = camera.CalculateObliqueMatrix(new Vector4(0, 1, 0, -1));
            check.That(oblique.m00 == projection.m00 && oblique.m11 == projection.m11, "oblique keeps the first rows");
            Object.DestroyImmediate(holder);
            return check.Failures;
        }

        public static void TargetBuffers(int count)
        {
            GameObject holder = new GameObject("Buffers");
            holder.AddComponent<Camera>().SetTargetBuffers(new RenderBuffer[count], new RenderBuffer());
            Object.DestroyImmediate(holder);
        }
    }

    public static class LightChecks
    {
        public static string Values()
        {
            Checks check = new Checks();
            GameObject holder = new GameObject("Lamp");
            Light light = holder.AddComponent<Light>();
            light.intensity = 9;
            check.That(light.intensity == 8, "intensity 9");
            light.intensity = -1;
            check.That(light.intensity == 0, "intensity -1");
            light.range = -5;
            check.That(light.range == 0, "range -5");
            light.renderMode = LightRenderMode.ForceVertex;
            check.Raises(() => { light.renderMode = (LightRenderMode)3; }, "System.ArgumentException: Invalid value for renderMode", "mode 3");
            check.That(light.renderMode == LightRenderMode.ForceVertex, "mode kept");
            light.type = LightType.Point;
            light.cullingMask = 1 << 4;
            check.That(Light.GetLights(LightType.Point, 4).Length == 1, "found by layer");
            check.That(Light.GetLights(LightType.Point, 5).Length == 0, "other layer");
            check.That(Light.GetLights(LightType.Spot, 4).Length == 0, "other type");
            light.color = new Color(1, 0.5f, 0.25f, 1);
            check.Near(light.color, new Color(1, 0.5f, 0.25f, 1), 0, "colour");
            light.shadowStrength = 0.3f;
            check.That(light.shadowStrength == 0.3f, "shadow strength");
            light.cookie = null;
            check.That(light.cookie == null, "no cookie");
            Object.DestroyImmediate(holder);
            return check.Failures;
        }
    }

    public static class WindZoneChecks
    {
        // The defaults, then values no zone would use, each stored as given;
        // a destroyed zone raises the null-reference error.
        public static string Values()
        {
            Checks check = new Checks();
            GameObject holder = new GameObject("Wind");
            WindZone zone = holder.AddComponent<WindZone>();
            check.That(zone.mode == 0, "mode default");
            check.That(zone.radius == 20, "radius default");
            check.That(zone.windMain == 1, "main default");
            check.That(zone.windTurbulence == 1, "turbulence default");
            check.That(zone.windPulseMagnitude == 0.5f, "pulse magnitude default");
            check.That(zone.windPulseFrequency == 0.01f, "pulse frequency default");
            zone.mode = 7;
            zone.radius = -3;
            zone.windMain = 1e20f;
            zone.windTurbulence = -0.25f;
            zone.windPulseMagnitude = 9;
            zone.windPulseFrequency = -1;
            check.That(zone.mode == 7, "mode 7");
            check.That(zone.radius == -3, "radius -3");
            check.That(zone.windMain == 1e20f, "main 1e20");
            check.That(zone.windTurbulence == -0.25f, "turbulence -0.25");
            check.That(zone.windPulseMagnitude == 9, "pulse magnitude 9");
            check.That(zone.windPulseFrequency == -1, "pulse frequency -1");
            check.That(holder.GetComponent<WindZone>() == zone, "found on its object");
            Object.DestroyImmediate(zone);
            check.Raises(() => { float unused = zone.radius; }, "System.NullReferenceException: ", "destroyed");
            Object.DestroyImmediate(holder);
            return check.Failures;
        }
    }

    public static class TextureChecks
    {
        public static string Pixels()
        {
            Checks check = new Checks();
            Texture2D texture = new Texture2D(256, 64, TextureFormat.RGBA32, true);
            check.That(texture.width == 256 && texture.height == 64 && texture.mipmapCount == 9, "size " + texture.mipmapCount);
            Color32[] level7 = texture.GetPixels32(7);
            check.That(level7 != null && level7.Length == 2, "level 7 " + (level7 == null ? -1 : level7.Length));
            check.That(texture.GetPixels(0, 0, 65536, 65536, 0) == null, "overflowing rectangle");
            texture.SetPixel(3, 4, new Color(1, 0, 0, 1));
            check.Near(texture.GetPixel(3, 4), new Color(1, 0, 0, 1), 0, "pixel");
            Color32[] full = texture.GetPixels32(0);
            full[0] = new Color32(9, 8, 7, 6);
            texture.SetPixels32(full, 0);
            check.That(texture.GetPixels32(0)[0].g == 8, "SetPixels32");
            Color32[] shortOne = new Color32[full.Length - 1];
            texture.SetPixels32(shortOne, 0);
            check.That(texture.GetPixels32(0)[0].g == 8, "one short changes nothing");
            texture.Apply(false, true);
            check.Raises(() => texture.GetPixel(0, 0),
                         "KavioEngine.KavioException: Texture '' is not readable, the texture memory can not be accessed from scripts. You can make the texture readable in the Texture Import Settings.",
                         "not readable");
            Texture2D raw = new Texture2D(2, 2, TextureFormat.RGBA32, false);
            raw.LoadRawTextureData(new byte[20]);
            check.Raises(() => raw.LoadRawTextureData(new byte[15]),
                         "KavioEngine.KavioException: LoadRawTextureData: not enough data provided (will result in overread).", "short raw");
            Texture.SetGlobalAnisotropicFilteringLimits(-1, -1);
            check.That(raw.EncodeToPNG() != null, "png");
            return check.Failures;
        }

        public static string Packing()
        {
            Checks check = new Checks();
            Texture2D a = new Texture2D(8, 8, TextureFormat.RGBA32, false);
            Texture2D locked = new Texture2D(8, 8, TextureFormat.RGBA32, false);
            locked.Apply(false, true);
            Texture2D b = new Texture2D(4, 4, TextureFormat.RGBA32, false);
            Texture2D atlas = new Texture2D(2, 2, TextureFormat.RGBA32, false);
            Rect[] rects = atlas.PackTextures(new Texture2D[] { a, locked, b }, 0, 64);
            check.That(rects != null && rects.Length == 3, "packed");
            check.That(rects != null && rects[0].width > 0 && rects[2].width > 0, "readable ones placed");

            Texture2D raw = new Texture2D(2, 2, TextureFormat.RGBA32, false);
            byte[] bytes = new byte[24];
            for (int i = 0; i < bytes.Length; ++i)
                bytes[i] = (byte)(i + 1);
            raw.LoadRawTextureData(bytes);
            Color32[] pixels = raw.GetPixels32();
            check.That(pixels[0].r == 1 && pixels[3].a == 16, "first 16 bytes only");
            return check.Failures;
        }

        // Forced anisotropy with limits set, then the defaults asked for; the
        // mode before is answered so that it can be put back.
        public static int AnisotropicDefaults()
        {
            int before = (int)Texture.anisotropicFiltering;
            Texture.anisotropicFiltering = AnisotropicFiltering.ForceEnable;
            Texture.SetGlobalAnisotropicFilteringLimits(2, 8);
            Texture.SetGlobalAnisotropicFilteringLimits(-1, -1);
            return before;
        }
        public static void SetAnisotropicMode(int mode) { Texture.anisotropicFiltering = (AnisotropicFiltering)mode; }
        public static void NonPowerOfTwoCube() { Checks.Raised(() => new Cubemap(60, TextureFormat.RGBA32, false)); }

        public static string ReadScreen()
        {
            Texture2D texture = new Texture2D(4, 4, TextureFormat.ARGB32, false);
            return Checks.Raised(() => texture.ReadPixels(new Rect(0, 0, 4, 4), 0, 0));
        }

        public static string TooWide()
        {
            return Checks.Raised(() => new Texture2D(10001, 4));
        }

        public static void LogMipLevel(int level) { new Texture2D(256, 64, TextureFormat.RGBA32, true).GetPixels32(level); }

        public static string Volumes()
        {
            Checks check = new Checks();
            Texture3D volume = new Texture3D(4, 4, 4, TextureFormat.RGBA32, false);
            check.That(volume.GetPixels(0).Length == 64 && volume.depth == 4, "volume");
            Cubemap cube = new Cubemap(64, TextureFormat.RGBA32, true);
            check.That(cube.GetPixels(CubemapFace.PositiveX, 3).Length == 64, "cube level 3");
            check.Raises(() => new Cubemap(60, TextureFormat.RGBA32, false),
                         "KavioEngine.KavioException: Failed to create texture because of invalid parameters.", "cube of 60");
            return check.Failures;
        }

        // A 512-texel cube: 2^27 colours, 2 GiB as managed Colors.
        public static bool HugeVolumeIsNull()
        {
            return new Texture3D(512, 512, 512, TextureFormat.Alpha8, false).GetPixels(0) == null;
        }

        static RenderTexture s_Temporary;
        // A pooled texture of the given depth bits, kept until released.
        public static RenderTexture Temporary(int bits)
        {
            s_Temporary = RenderTexture.GetTemporary(64, 64, bits);
            return s_Temporary;
        }
        public static void ReleaseTemporary() { RenderTexture.ReleaseTemporary(s_Temporary); }

        public static string RenderTextures()
        {
            Checks check = new Checks();
            RenderTexture deep = RenderTexture.GetTemporary(64, 64, 24);
            check.That(deep != null && deep.depth == 24, "24 bits " + (deep == null ? -1 : deep.depth));
            RenderTexture.ReleaseTemporary(deep);
            RenderTexture shallow = RenderTexture.GetTemporary(64, 64, 16);
            check.That(shallow.depth == 16, "16 bits");
            RenderTexture.ReleaseTemporary(shallow);
            RenderTexture none = RenderTexture.GetTemporary(64, 64, -1);
            check.That(none.depth == 0, "no depth");
            RenderTexture.ReleaseTemporary(none);
            RenderTexture.ReleaseTemporary(null);

            RenderTexture rt = new RenderTexture(256, 96, 16);
            check.That(!rt.isPowerOfTwo, "256 x 96");
            rt.isPowerOfTwo = true;
            check.That(!rt.isPowerOfTwo, "setter does nothing");
            RenderTexture zero = new RenderTexture(0, 0, 0);
            check.That(zero.isPowerOfTwo, "0 x 0");
            check.That(RenderTexture.GetTemporary(64, 64, 0, RenderTextureFormat.Default, RenderTextureReadWrite.Default, 3) == null, "aa 3");
            return check.Failures;
        }
    }
}
