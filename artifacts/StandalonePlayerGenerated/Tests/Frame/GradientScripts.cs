// Gradient's calls as scripts use them; the checks compare in C# and answer
// booleans.
using System;
using System.Reflection;
using KavioEngine;

namespace FrameTests
{
    public static class GradientChecks
    {
        static Color Rgb(float r, float g, float b) { Color c; c.r = r; c.g = g; c.b = b; c.a = 1; return c; }
        static bool Near(float a, float b) { return Math.Abs(a - b) < 1e-6f; }

        public static bool NewGradientIsWhiteFromZeroToOne()
        {
            Gradient g = new Gradient();
            GradientColorKey[] c = g.colorKeys;
            GradientAlphaKey[] a = g.alphaKeys;
            return c.Length == 2 && a.Length == 2 && c[0].time == 0 && c[1].time == 1 && a[0].time == 0 && a[1].time == 1 &&
                   c[0].color.r == 1 && c[0].color.g == 1 && c[0].color.b == 1 && c[1].color.r == 1 && a[0].alpha == 1 &&
                   a[1].alpha == 1;
        }

        public static bool EightColorKeysAreTaken()
        {
            Gradient g = new Gradient();
            GradientColorKey[] keys = new GradientColorKey[8];
            for (int i = 0; i < 8; ++i)
                keys[i] = new GradientColorKey(Rgb(i / 7.0f, 0, 0), i / 7.0f);
            g.colorKeys = keys;
            GradientColorKey[] back = g.colorKeys;
            return back.Length == 8 && back[7].color.r == 1 && back[7].time == 1 && back[0].color.r == 0;
        }

        // Nine keys are refused (logged): the old keys stay.
        public static bool NineColorKeysAreRefused()
        {
            Gradient g = new Gradient();
            g.colorKeys = new GradientColorKey[9];
            return g.colorKeys.Length == 2 && g.colorKeys[0].color.r == 1;
        }

        public static bool NullAlphaKeysAreRefused()
        {
            Gradient g = new Gradient();
            g.alphaKeys = null;
            return g.alphaKeys.Length == 2 && g.alphaKeys[1].alpha == 1;
        }

        // An invalid colour array stops SetKeys before the alpha array is
        // looked at; an invalid alpha array before anything is stored.
        public static bool SetKeysStoresBothOrNothing()
        {
            Gradient g = new Gradient();
            GradientAlphaKey[] halfAlpha = { new GradientAlphaKey(0.5f, 0), new GradientAlphaKey(0.5f, 1) };
            GradientColorKey[] red = { new GradientColorKey(Rgb(1, 0, 0), 0), new GradientColorKey(Rgb(1, 0, 0), 1) };
            g.SetKeys(null, halfAlpha);
            g.SetKeys(red, new GradientAlphaKey[9]);
            bool unchanged = g.colorKeys[0].color.g == 1 && g.alphaKeys[0].alpha == 1;
            g.SetKeys(red, halfAlpha);
            return unchanged && g.colorKeys[0].color.g == 0 && Near(g.alphaKeys[0].alpha, 128 / 255.0f);
        }

        public static bool HalvesAreStoredAsBytesAndSixteenBits()
        {
            Gradient g = new Gradient();
            g.alphaKeys = new GradientAlphaKey[] { new GradientAlphaKey(0.5f, 0), new GradientAlphaKey(1, 0.5f) };
            GradientAlphaKey[] back = g.alphaKeys;
            return Near(back[0].alpha, 128 / 255.0f) && Near(back[1].time, 32768 / 65535.0f);
        }

        public static bool EvaluateClampsItsTime()
        {
            Gradient g = new Gradient();
            g.colorKeys = new GradientColorKey[] { new GradientColorKey(Rgb(1, 0, 0), 0), new GradientColorKey(Rgb(0, 0, 1), 1) };
            Color before = g.Evaluate(-1), start = g.Evaluate(0), after = g.Evaluate(2), end = g.Evaluate(1);
            return before.r == start.r && before.b == start.b && start.r == 1 && after.b == end.b && after.r == end.r && end.b == 1 &&
                   end.a == 1;
        }

        // The finalizer's clean-up run twice finds no freed pointer; a call
        // on a gradient without its native value raises "GetRef".
        public static float UseAfterCleanup()
        {
            Gradient g = new Gradient();
            MethodInfo cleanup = typeof(Gradient).GetMethod("Cleanup", BindingFlags.NonPublic | BindingFlags.Instance);
            cleanup.Invoke(g, null);
            cleanup.Invoke(g, null);
            return g.Evaluate(0.5f).r;
        }
    }
}
