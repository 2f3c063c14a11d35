// Scripts of the host's own checks: static calls with simple arguments and a
// behaviour the frames run.
using System;
using KavioEngine;

namespace FrameTests
{
    public static class HostCalls
    {
        public static int Add(int a, int b) { return a + b; }
        public static float Half(float value) { return value / 2; }
        public static double Twice(double value) { return value * 2; }
        public static long Wide(long value) { return value + 1; }
        public static bool Not(bool value) { return !value; }
        public static string Echo(string text) { return text == null ? "<null>" : text + "!"; }
        public static void Throw(string message) { throw new InvalidOperationException(message); }
        public static int Updates() { return Counter.updates; }
    }

    public class Counter : MonoBehaviour
    {
        public static int updates;
        void Update() { ++updates; }
    }
}
