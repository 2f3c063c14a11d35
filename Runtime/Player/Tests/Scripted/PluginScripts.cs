// Scripts of the scripted plug-in and screenshot tests. The two internal
// calls stand for the engine API's screenshot and plug-in-event bindings; the
// test registers them to the player's own functions.
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace KavioTests
{
    public static class ScriptedCalls
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void CaptureScreenshot(string filename, int superSize);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void IssuePluginEvent(int eventID);
    }

    public static class PluginScripts
    {
        [DllImport("TestNativePlugin")]
        static extern int TestPluginAdd(int a, int b);

        public static int Add(int a, int b) { return TestPluginAdd(a, b); }
        public static void Render(int eventID) { ScriptedCalls.IssuePluginEvent(eventID); }
        public static void Shoot(string path, int superSize) { ScriptedCalls.CaptureScreenshot(path, superSize); }
    }
}
