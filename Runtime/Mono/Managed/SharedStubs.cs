// Calls that have nothing to do in the player: editor-only asset loading,
// the profiler (the player carries none), the crash reports (the player keeps
// no list of them) and the web player's security and cache switches. Their
// native side answers null, false or 0, or logs that it does nothing.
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
        public static extern string logFile { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool enableBinaryLog { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool enabled { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern uint usedHeapSize { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void AddFramesFromFile(string file);
        public static void BeginSample(string name) { BeginSampleOnly(name); }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void BeginSample(string name, Object targetObject);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void BeginSampleOnly(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void EndSample();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetRuntimeMemorySize(Object o);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern uint GetMonoHeapSize();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern uint GetMonoUsedSize();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern uint GetTotalAllocatedMemory();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern uint GetTotalReservedMemory();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern uint GetTotalUnusedReservedMemory();
    }

    public sealed partial class CrashReport
    {
        string id;
        public readonly System.DateTime time;
        public readonly string text;

        CrashReport(string id, System.DateTime time, string text)
        {
            this.id = id;
            this.time = time;
            this.text = text;
        }

        public static CrashReport[] reports
        {
            get
            {
                string[] ids = GetReports();
                CrashReport[] result = new CrashReport[ids.Length];
                for (int i = 0; i < ids.Length; ++i)
                {
                    double seconds;
                    string text;
                    GetReportData(ids[i], out seconds, out text);
                    result[i] = new CrashReport(ids[i], new System.DateTime(1970, 1, 1).AddSeconds(seconds), text);
                }
                return result;
            }
        }

        public void Remove() { RemoveReport(id); }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern string[] GetReports();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetReportData(string id, out double secondsSinceUnixEpoch, out string text);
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
