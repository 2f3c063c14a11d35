// The engine API's calls that have nothing to do in the player.
using KavioEngine;

namespace FrameTests
{
    public static class StubChecks
    {
        public static bool NothingToDo()
        {
            return !Profiler.supported && !Profiler.enabled && !Profiler.enableBinaryLog && Profiler.logFile == null &&
                   Profiler.usedHeapSize == 0 && Profiler.GetMonoHeapSize() == 0 && Profiler.GetMonoUsedSize() == 0 &&
                   Profiler.GetRuntimeMemorySize(null) == 0 &&
                   (object)Resources.LoadAssetAtPath("Assets/Anything.prefab", typeof(GameObject)) == null;
        }
    }
}
