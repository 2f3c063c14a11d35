// Application, AsyncOperation, Debug, the log writer and the listener calls
// as scripts make them. A check group answers the labels of its failed checks
// ("" when all passed); native state is read by the C++ test.
using System;
using System.Reflection;
using System.Runtime.InteropServices;
using KavioEngine;

namespace ApplicationTests
{
    public static class ApplicationChecks
    {
        public static string Values()
        {
            TransformTests.Checks c = new TransformTests.Checks();
            c.That((int)Application.platform == 2 && (int)Application.internetReachability == 2, "Platform");
            c.That(!Application.isWebPlayer && !Application.isEditor && !Application.webSecurityEnabled, "NotWebNotEditor");
            c.That(Application.streamedBytes == 0 && Application.webSecurityHostUrl == "", "WebValues");
            c.That(Application.isPlaying, "Playing");
            c.That(Application.kavioVersion == "4.5.1f3", "Version");
            int count = Application.levelCount;
            c.That(count >= 1, "LevelCount");
            c.That(Application.GetStreamProgressForLevel(count) == 0f && Application.GetStreamProgressForLevel(count - 1) == 1f, "StreamProgress");
            c.That(Application.GetStreamProgressForLevel(-1) == 0f && !Application.CanStreamedLevelBeLoaded(count), "OutsideTheBuild");
            c.That(Application.CanStreamedLevelBeLoaded(0) && Application.GetStreamProgressForLevel("anything") == 1f, "Streamable");
            c.That(!Application.CanStreamedLevelBeLoaded("NoSuchLevel"), "UnknownName");
            c.That(Application.LoadLevelAsync("NoSuchLevel") == null, "MissingLevel");
            c.That(Application.targetFrameRate == -1, "NoTargetFrameRate");
            Application.targetFrameRate = -20;
            c.That(Application.targetFrameRate == -20, "StoredUnchecked");
            Application.targetFrameRate = -1;
            Application.backgroundLoadingPriority = ThreadPriority.Low;
            c.That(Application.backgroundLoadingPriority == ThreadPriority.Low, "LoadingPriority");
            Application.backgroundLoadingPriority = ThreadPriority.Normal;
            c.That(!Debug.isDebugBuild || Debug.isDebugBuild, "DebugBuildAnswers");
            Debug.developerConsoleVisible = true;
            c.That(!Debug.developerConsoleVisible, "ConsoleNeverVisible");
            Debug.Break();
            Debug.DrawLine(Vector3.zero, Vector3.one);
            return c.Failures;
        }

        public static int NumericVersion(string text) { return (int)typeof(Application).GetMethod("GetNumericKavioVersion", BindingFlags.Static | BindingFlags.NonPublic).Invoke(null, new object[] { text }); }

        public static void Quit() { Application.Quit(); }
        public static void CancelQuit() { Application.CancelQuit(); }
        public static void Screenshot(string file, int superSize) { Application.CaptureScreenshot(file, superSize); }
        public static void ExternalCall(string text) { Application.ExternalCall(text); }

        public static string Operations()
        {
            TransformTests.Checks c = new TransformTests.Checks();
            AsyncOperation empty = new AsyncOperation();
            c.That(Thrown.By(() => { bool done = empty.isDone; }) == "System.NullReferenceException: GetRef", "EmptyIsDone");
            c.That(Thrown.By(() => { empty.priority = -5; }) == "System.NullReferenceException: GetRef", "EmptyPriority");
            c.That(Thrown.By(() => { bool allow = empty.allowSceneActivation; }) == "System.NullReferenceException: GetRef", "EmptyActivation");

            c.That(!Application.HasUserAuthorization(UserAuthorization.WebCam), "NotGranted");
            AsyncOperation request = Application.RequestUserAuthorization(UserAuthorization.WebCam);
            c.That(request != null && !request.isDone, "Pending");
            AsyncOperation second = Application.RequestUserAuthorization(UserAuthorization.Microphone);
            c.That(second != null && second.isDone, "SecondIsDoneAtOnce");
            c.That((int)typeof(Application).GetMethod("GetUserAuthorizationRequestMode", BindingFlags.Static | BindingFlags.NonPublic).Invoke(null, null) == 1, "RequestedMode");
            typeof(Application).GetMethod("ReplyToUserAuthorizationRequest", BindingFlags.Static | BindingFlags.NonPublic, null, new Type[] { typeof(bool), typeof(bool) }, null).Invoke(null, new object[] { true, false });
            c.That(request.isDone && request.progress == 1f, "Replied");
            c.That(Application.HasUserAuthorization(UserAuthorization.WebCam), "Granted");
            c.That(Application.RequestUserAuthorization(UserAuthorization.WebCam).isDone, "GrantedIsDone");
            request.priority = 3;
            return c.Failures;
        }

        public static void Log(int level, string text)
        {
            typeof(Debug).GetMethod("Internal_Log", BindingFlags.Static | BindingFlags.NonPublic).Invoke(null, new object[] { level, text, null });
        }
        public static void LogException()
        {
            try
            {
                throw new ArgumentException("checked failure");
            }
            catch (Exception e)
            {
                Debug.LogException(e);
            }
        }
        public static void WriteToLog(string text)
        {
            Type writer = typeof(Application).Assembly.GetType("KavioEngine.KavioLogWriter");
            writer.GetMethod("WriteStringToKavioLog").Invoke(null, new object[] { text });
        }

        static string s_Seen = "";
        static void Record(string condition, string stackTrace, int type)
        {
            bool traced = stackTrace.Contains("ApplicationTests.ApplicationChecks.LogException");
            s_Seen += condition + "|" + (stackTrace == "" ? "" : traced ? "trace" : "other trace") + "|" + type + ";";
        }
        public static string Callback()
        {
            s_Seen = "";
            Application.RegisterLogCallback(Record);
            Debug.Log("to the callback");
            Debug.LogWarning("warned");
            LogException();
            Application.RegisterLogCallback(null);
            Debug.Log("after the callback");
            return s_Seen;
        }

        // Listeners of a script event: the second one throws, the third still runs.
        public sealed class Listener
        {
            public string trace = "";
            public void First(int value) { trace += "First" + value + ";"; }
            public void Second(int value) { throw new InvalidOperationException("listener failed"); }
            public void Third(int value) { trace += "Third" + value + ";"; }
        }
        public static string Listeners()
        {
            Listener listener = new Listener();
            IntPtr[] methods = new IntPtr[3];
            string[] names = { "First", "Second", "Third" };
            for (int i = 0; i < 3; i++)
                methods[i] = typeof(Listener).GetMethod(names[i]).MethodHandle.Value;
            GCHandle handle = GCHandle.Alloc(methods);
            Type bindings = typeof(Application).Assembly.GetType("KavioEngine.WeakListenerBindings");
            MethodInfo invoke = bindings.GetMethod("InvokeCallbacks");
            invoke.Invoke(null, new object[] { listener, handle, new object[] { 5 } });
            invoke.Invoke(null, new object[] { null, handle, new object[] { 6 } });
            handle.Free();
            return listener.trace;
        }
    }
}
