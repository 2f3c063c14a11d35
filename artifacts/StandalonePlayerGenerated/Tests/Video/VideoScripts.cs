// Calls into the webcam texture's scripting API for the video binding tests:
// each keeps its camera in a static field for the next.
using System;
using KavioEngine;

namespace VideoTests
{
    public static class Calls
    {
        static WebCamTexture s_Camera;

        public static int DeviceCount() { return WebCamTexture.devices.Length; }
        public static string FirstDeviceName() { return WebCamTexture.devices[0].name; }
        public static bool FirstDeviceFrontFacing() { return WebCamTexture.devices[0].isFrontFacing; }

        public static void Open(string device) { s_Camera = new WebCamTexture(device, 4, 3, 30); }
        public static void OpenUnnamed() { s_Camera = new WebCamTexture(); }
        public static void Play() { s_Camera.Play(); }
        public static void Stop() { s_Camera.Stop(); }
        public static bool IsPlaying() { return s_Camera.isPlaying; }
        public static string DeviceName() { return s_Camera.deviceName; }
        public static int Width() { return s_Camera.width; }
        public static bool DidUpdate() { return s_Camera.didUpdateThisFrame; }
        public static int RequestedWidth() { return s_Camera.requestedWidth; }
        public static float RequestedFPS() { return s_Camera.requestedFPS; }

        // Null for a wrong length: 1 then.
        public static int Pixels32WrongLength() { return s_Camera.GetPixels32(new Color32[5]) == null ? 1 : 0; }
        // The same array back, filled: its first pixel's bytes.
        public static string Pixels32Same()
        {
            Color32[] colors = new Color32[s_Camera.width * s_Camera.height];
            Color32[] back = s_Camera.GetPixels32(colors);
            if (!ReferenceEquals(back, colors))
                return "another array";
            return colors[0].r + " " + colors[0].g + " " + colors[0].b + " " + colors[0].a;
        }
        public static int PixelsEmptyLength() { return s_Camera.GetPixels(0, 0, 0, 10).Length; }
        public static int PixelsHugeIsNull() { return s_Camera.GetPixels(0, 0, 70000, 70000) == null ? 1 : 0; }
        public static string PixelAt(int x, int y)
        {
            Color c = s_Camera.GetPixel(x, y);
            return Math.Round(c.r * 255) + " " + Math.Round(c.g * 255) + " " + Math.Round(c.b * 255) + " " + Math.Round(c.a * 255);
        }
        public static string DestroyedReceiver()
        {
            WebCamTexture gone = new WebCamTexture();
            KavioEngine.Object.DestroyImmediate(gone);
            try
            {
                bool playing = gone.isPlaying;
                return "no exception " + playing;
            }
            catch (NullReferenceException)
            {
                return "NullReferenceException";
            }
        }
    }
}
