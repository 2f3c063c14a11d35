// Script messages and exceptions into the engine's log.
using System;
using System.Runtime.CompilerServices;

namespace KavioEngine
{
    public sealed partial class Debug
    {
        // Level 0 a message, 1 a warning, anything else an error.
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_Log(int level, string msg, Object obj);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_LogException(Exception exception, Object obj);

        static string Text(object message) { return message != null ? message.ToString() : "Null"; }

        public static void Log(object message) { Internal_Log(0, Text(message), null); }
        public static void Log(object message, Object context) { Internal_Log(0, Text(message), context); }
        public static void LogWarning(object message) { Internal_Log(1, Text(message), null); }
        public static void LogWarning(object message, Object context) { Internal_Log(1, Text(message), context); }
        public static void LogError(object message) { Internal_Log(2, Text(message), null); }
        public static void LogError(object message, Object context) { Internal_Log(2, Text(message), context); }
        public static void LogException(Exception exception) { Internal_LogException(exception, null); }
        public static void LogException(Exception exception, Object context) { Internal_LogException(exception, context); }

        public static extern bool isDebugBuild { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void OpenConsoleFile();

        // Nothing to do in the player.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Break();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void DebugBreak();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void ClearDeveloperConsole();
        public static extern bool developerConsoleVisible { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_DrawLine(ref Vector3 start, ref Vector3 end, ref Color color, float duration, bool depthTest);
        public static void DrawLine(Vector3 start, Vector3 end, Color color, float duration, bool depthTest) { INTERNAL_CALL_DrawLine(ref start, ref end, ref color, duration, depthTest); }
        public static void DrawLine(Vector3 start, Vector3 end, Color color, float duration) { DrawLine(start, end, color, duration, true); }
        public static void DrawLine(Vector3 start, Vector3 end, Color color) { DrawLine(start, end, color, 0.0f, true); }
        public static void DrawLine(Vector3 start, Vector3 end) { DrawLine(start, end, new Color { r = 1, g = 1, b = 1, a = 1 }, 0.0f, true); }
    }
}
