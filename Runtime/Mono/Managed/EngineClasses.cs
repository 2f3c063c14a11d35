// Classes the host looks up once after this assembly loads, and the methods
// it calls.
using System;
using System.Collections;
using System.Collections.Generic;
using System.Reflection;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace KavioEngine
{
    // Attributes of script fields and classes.
    [AttributeUsage(AttributeTargets.Field)] public sealed partial class SerializeField : Attribute {}
    [AttributeUsage(AttributeTargets.Field)] public sealed partial class HideInInspector : Attribute {}
    public sealed partial class SerializePrivateVariables : Attribute {}
    [AttributeUsage(AttributeTargets.Method)] public sealed partial class ImageEffectOpaque : Attribute {}
    [AttributeUsage(AttributeTargets.Method)] public sealed partial class ImageEffectTransformsToLDR : Attribute {}
    [AttributeUsage(AttributeTargets.Class, AllowMultiple = true)]
    public sealed partial class RequireComponent : Attribute
    {
        public Type m_Type0, m_Type1, m_Type2;
        public RequireComponent(Type requiredComponent) { m_Type0 = requiredComponent; }
        public RequireComponent(Type requiredComponent, Type requiredComponent2) { m_Type0 = requiredComponent; m_Type1 = requiredComponent2; }
    }
    [AttributeUsage(AttributeTargets.Class)] public sealed partial class DisallowMultipleComponent : Attribute {}
    [AttributeUsage(AttributeTargets.Class)] public sealed partial class ExecuteInEditMode : Attribute {}

    public interface ISerializationCallbackReceiver
    {
        void OnBeforeSerialize();
        void OnAfterDeserialize();
    }

    // Yield instructions and asynchronous operations.
    public partial class YieldInstruction {}
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class WaitForSeconds : YieldInstruction { internal float m_Seconds; public WaitForSeconds(float seconds) { m_Seconds = seconds; } }
    public sealed partial class WaitForFixedUpdate : YieldInstruction {}
    public sealed partial class WaitForEndOfFrame : YieldInstruction {}
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class Coroutine : YieldInstruction
    {
        internal IntPtr m_Ptr;
        private Coroutine() {}
        [MethodImpl(MethodImplOptions.InternalCall)] extern void ReleaseCoroutine();
        ~Coroutine() { ReleaseCoroutine(); }
    }
    [StructLayout(LayoutKind.Sequential)]
    public partial class AsyncOperation : YieldInstruction { internal IntPtr m_Ptr; }
    public sealed partial class AssetBundleCreateRequest : AsyncOperation {}
    public sealed partial class AssetBundleRequest : AsyncOperation {}
    public sealed partial class WWW : IDisposable { internal IntPtr m_Ptr; }

    [StructLayout(LayoutKind.Sequential)]
    public partial class Collision { internal Vector3 m_RelativeVelocity; internal Component m_Rigidbody, m_Collider; internal ContactPoint[] m_Contacts; }
    [StructLayout(LayoutKind.Sequential)]
    public partial class Collision2D { internal Component m_Rigidbody, m_Collider; internal ContactPoint2D[] m_Contacts; internal Vector2 m_RelativeVelocity; }
    [StructLayout(LayoutKind.Sequential)]
    public partial class ControllerColliderHit { internal Component m_Controller, m_Collider; internal Vector3 m_Point, m_Normal, m_MoveDirection; internal float m_MoveLength; internal int m_Push; }

    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class Event
    {
        internal IntPtr m_Ptr;
        // Borrowed records (the GUI's) are never freed by their wrapper.
        bool m_Borrowed;
        static Event s_Current, s_MasterEvent;
        public static Event current
        {
            get { return s_Current; }
            set
            {
                s_Current = value ?? s_MasterEvent;
                if (s_Current != null)
                    Internal_SetNativeEvent(s_Current.m_Ptr);
            }
        }
        // Before every event the GUI dispatches: the master event is current
        // again and its record is the one the GUI reads (and fills).
        static void Internal_MakeMasterEventCurrent()
        {
            if (s_MasterEvent == null)
                s_MasterEvent = new Event();
            s_Current = s_MasterEvent;
            Internal_SetNativeEvent(s_MasterEvent.m_Ptr);
        }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_SetNativeEvent(IntPtr ptr);
        // A GUI pass that no dispatched event began (a host of its own)
        // reads a master event of type Ignore.
        internal static void EnsureCurrent()
        {
            if (s_Current != null)
                return;
            if (s_MasterEvent == null)
                s_MasterEvent = new Event();
            s_Current = s_MasterEvent;
        }
    }

    public sealed partial class DetailPrototype {}
    public sealed partial class TreePrototype {}
    public sealed partial class SplatPrototype {}
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class AnimationEvent { internal IntPtr m_Ptr; }
    public sealed partial class CachedFile {}

    public sealed partial class Display
    {
        public static Display[] displays = new Display[] { new Display() };
        public static event Action<Display[]> onDisplaysUpdated;
        static void RecreateDisplayList(IntPtr[] nativeDisplays)
        {
            displays = new Display[nativeDisplays.Length];
            for (int i = 0; i < nativeDisplays.Length; ++i)
                displays[i] = new Display();
        }
        static void FireDisplaysUpdated()
        {
            if (onDisplaysUpdated != null)
                onDisplaysUpdated(displays);
        }
    }

    // Called once by the host after this assembly has loaded.
    public static partial class ClassLibraryInitializer
    {
        public static bool initialized;
        static void Init() { initialized = true; }
    }

    public static partial class Application
    {
        public delegate void LogCallback(string condition, string stackTrace, int type);
        static LogCallback s_LogCallback;
        public static void RegisterLogCallback(LogCallback handler)
        {
            s_LogCallback = handler;
            SetLogCallbackDefined(handler != null, false);
        }
        static void CallLogCallback(string logString, string stackTrace, int type)
        {
            if (s_LogCallback != null)
                s_LogCallback(logString, stackTrace, type);
        }
    }

    // Messages and coroutines the host starts by name.
    public static partial class SetupCoroutine
    {
        const BindingFlags kFlags = BindingFlags.Instance | BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.InvokeMethod;
        public static object InvokeMember(object behaviour, string name, object variable)
        {
            object[] args = variable != null ? new object[] { variable } : null;
            return behaviour.GetType().InvokeMember(name, kFlags, null, behaviour, args, null, null, null);
        }
        public static object InvokeStatic(Type klass, string name, object variable)
        {
            object[] args = variable != null ? new object[] { variable } : null;
            return klass.InvokeMember(name, BindingFlags.Static | BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.InvokeMethod, null, null, args, null, null, null);
        }
    }

    public static partial class AttributeHelperEngine
    {
        static bool CheckIsEditorScript(Type klass) { return false; }

        static Type[] GetRequiredComponents(Type klass)
        {
            List<Type> required = null;
            for (Type t = klass; t != null && t != typeof(MonoBehaviour); t = t.BaseType)
            {
                foreach (RequireComponent attribute in t.GetCustomAttributes(typeof(RequireComponent), false))
                {
                    if (required == null)
                        required = new List<Type>();
                    if (attribute.m_Type0 != null) required.Add(attribute.m_Type0);
                    if (attribute.m_Type1 != null) required.Add(attribute.m_Type1);
                    if (attribute.m_Type2 != null) required.Add(attribute.m_Type2);
                }
            }
            return required == null ? null : required.ToArray();
        }

        static Type GetParentTypeDisallowingMultipleInclusion(Type type)
        {
            Type result = null;
            for (; type != null && type != typeof(MonoBehaviour); type = type.BaseType)
                if (Attribute.IsDefined(type, typeof(DisallowMultipleComponent), false))
                    result = type;
            return result;
        }
    }

    public static partial class StackTraceUtility
    {
        static string s_ProjectFolder = "";

        static void SetProjectFolder(string folder) { s_ProjectFolder = folder ?? ""; }

        public static string ExtractStackTrace() { return PostprocessStacktrace(WithFileAndLine(Environment.StackTrace), false); }

        // The runtime ends a frame whose assembly has a symbol file with
        // " [0x<offset>] in <file>:<line>"; the log and the host read the
        // file and line from an "(at <file>:<line>)" group instead, which
        // replaces it. Frames without a file (" in <id>:0") stay as they are.
        static string WithFileAndLine(string trace)
        {
            if (trace == null || trace.IndexOf("] in ", StringComparison.Ordinal) < 0)
                return trace;
            string[] lines = trace.Split('\n');
            for (int i = 0; i < lines.Length; ++i)
            {
                string line = lines[i];
                int offset = line.LastIndexOf(" [0x", StringComparison.Ordinal);
                int at = offset < 0 ? -1 : line.IndexOf("] in ", offset, StringComparison.Ordinal);
                if (at < 0)
                    continue;
                string location = line.Substring(at + 5).TrimEnd();
                if (location.Length == 0 || location[0] == '<' || location.LastIndexOf(':') <= 0)
                    continue;
                lines[i] = line.Substring(0, offset) + " (at " + location + ")";
            }
            return string.Join("\n", lines);
        }

        // The text the host logs for a managed exception: "Type: message" (inner
        // exceptions follow, each on its own line) and the stack trace.
        static string ExtractStringFromExceptionInternal(object exceptiono, out string message)
        {
            Exception exception = exceptiono as Exception;
            if (exception == null)
            {
                message = "";
                return "";
            }
            string text = exception.GetType().Name;
            if (!string.IsNullOrEmpty(exception.Message))
                text += ": " + exception.Message;
            string trace = exception.StackTrace ?? "";
            for (Exception inner = exception.InnerException; inner != null; inner = inner.InnerException)
            {
                text += "\n" + inner.GetType().Name + ": " + inner.Message;
                trace = (inner.StackTrace ?? "") + "\nRethrow as " + exception.GetType().Name + "\n" + trace;
            }
            message = text;
            return PostprocessStacktrace(WithFileAndLine(trace), false);
        }

        static string PostprocessStacktrace(string oldString, bool stripEngineInternalInformation)
        {
            if (oldString == null)
                return "";
            // The folder comes with '\' separators; traces on this system
            // name files with '/'.
            if (s_ProjectFolder.Length > 0)
                oldString = oldString.Replace(s_ProjectFolder, "").Replace(s_ProjectFolder.Replace('\\', '/'), "");
            return oldString;
        }
    }

    public sealed partial class ExitGUIException : Exception {}

    public static partial class SendMouseEvents
    {
        static void DoSendMouseEvents(int mouseUsed, int skipRTCameras) {}
    }
}
