// Calls that have nothing to do in the player: editor-only asset loading,
// the profiler's queries, crash-report removal and the web player's security
// and cache switches. Their native side answers
// null, false or 0.
using System.Runtime.CompilerServices;

namespace KavioEngine
{
    public sealed partial class Resources
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern Object LoadAssetAtPath(string assetPath, System.Type type);
    }

    public sealed partial class Profiler
    {
        public static extern bool supported { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string logFile { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool enableBinaryLog { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool enabled { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern uint usedHeapSize { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetRuntimeMemorySize(Object o);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern uint GetMonoHeapSize();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern uint GetMonoUsedSize();
    }

    public sealed partial class CrashReport
    {
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool RemoveReport(string id);
    }

    public sealed partial class WWW
    {
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern bool enforceWebSecurityRestrictions();
    }

    public sealed partial class Caching
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool DeleteFromCache(string url);
    }
}
