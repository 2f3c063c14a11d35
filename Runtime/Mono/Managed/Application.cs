// The player's application-level questions and requests: levels, paths,
// quitting, frame rate, background running, screenshots, URLs, user
// authorization and the scripts' log callback.
using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace KavioEngine
{
    public enum RuntimePlatform { WindowsPlayer = 2 }
    public enum NetworkReachability { NotReachable = 0, ReachableViaCarrierDataNetwork = 1, ReachableViaLocalAreaNetwork = 2 }
    public enum ThreadPriority { Low = 0, BelowNormal = 1, Normal = 2, High = 4 }
    public enum UserAuthorization { WebCam = 1, Microphone = 2 }
    public enum SystemLanguage
    {
        Afrikaans, Arabic, Basque, Belarusian, Bulgarian, Catalan, Chinese, Czech, Danish, Dutch,
        English, Estonian, Faroese, Finnish, French, German, Greek, Hebrew, Hungarian, Icelandic,
        Indonesian, Italian, Japanese, Korean, Latvian, Lithuanian, Norwegian, Polish, Portuguese, Romanian,
        Russian, SerboCroatian, Slovak, Slovenian, Spanish, Swedish, Thai, Turkish, Ukrainian, Vietnamese,
        Unknown
    }

    public static partial class Application
    {
        // Levels.
        public static extern int loadedLevel { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string loadedLevelName { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int levelCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool isLoadingLevel { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // A level load happens during the next frame; the asynchronous forms
        // hand out its operation.
        public static void LoadLevel(int index) { LoadLevelAsync(null, index, false, true); }
        public static void LoadLevel(string name) { LoadLevelAsync(name, -1, false, true); }
        public static void LoadLevelAdditive(int index) { LoadLevelAsync(null, index, true, true); }
        public static void LoadLevelAdditive(string name) { LoadLevelAsync(name, -1, true, true); }
        public static AsyncOperation LoadLevelAsync(int index) { return LoadLevelAsync(null, index, false, false); }
        public static AsyncOperation LoadLevelAsync(string levelName) { return LoadLevelAsync(levelName, -1, false, false); }
        public static AsyncOperation LoadLevelAdditiveAsync(int index) { return LoadLevelAsync(null, index, true, false); }
        public static AsyncOperation LoadLevelAdditiveAsync(string levelName) { return LoadLevelAsync(levelName, -1, true, false); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern AsyncOperation LoadLevelAsync(string monoLevelName, int index, bool additive, bool mustCompleteNextFrame);

        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float GetStreamProgressForLevel(int levelIndex);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetStreamProgressForLevelByName(string levelName);
        public static float GetStreamProgressForLevel(string levelName) { return GetStreamProgressForLevelByName(levelName); }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool CanStreamedLevelBeLoaded(int levelIndex);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool CanStreamedLevelBeLoadedByName(string levelName);
        public static bool CanStreamedLevelBeLoaded(string levelName) { return CanStreamedLevelBeLoadedByName(levelName); }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void DontDestroyOnLoad(Object mono);

        // The player.
        public static extern bool isPlaying { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool isEditor { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool isWebPlayer { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern RuntimePlatform platform { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern NetworkReachability internetReachability { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool runInBackground { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern int targetFrameRate { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern SystemLanguage systemLanguage { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern ThreadPriority backgroundLoadingPriority { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern string srcValue { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string absoluteURL { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int streamedBytes { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string kavioVersion { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern int GetBuildKavioVersion();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern int GetNumericKavioVersion(string version);
        public static extern bool webSecurityEnabled { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string webSecurityHostUrl { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // Folders.
        public static extern string dataPath { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string streamingAssetsPath { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string persistentDataPath { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string temporaryCachePath { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // Requests.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Quit();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void CancelQuit();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void OpenURL(string url);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void CaptureScreenshot(string filename, int superSize);
        public static void CaptureScreenshot(string filename) { CaptureScreenshot(filename, 0); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_ExternalCall(string script);
        public static void ExternalCall(string functionName, params object[] args) { Internal_ExternalCall(functionName); }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void CommitSuicide(int mode);

        // User authorization.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern AsyncOperation RequestUserAuthorization(UserAuthorization mode);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool HasUserAuthorization(UserAuthorization mode);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void ReplyToUserAuthorizationRequest(bool reply, bool remember);
        internal static void ReplyToUserAuthorizationRequest(bool reply) { ReplyToUserAuthorizationRequest(reply, false); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetUserAuthorizationRequestMode_Internal();
        internal static UserAuthorization GetUserAuthorizationRequestMode() { return (UserAuthorization)GetUserAuthorizationRequestMode_Internal(); }

        // The log callback: messages from other threads reach a threaded
        // callback on their own thread.
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetLogCallbackDefined(bool defined, bool threaded);
        public static void RegisterLogCallbackThreaded(LogCallback handler)
        {
            s_LogCallback = handler;
            SetLogCallbackDefined(handler != null, true);
        }
    }

    // Calls the listeners of a script event: an IntPtr[] of method handles
    // (RuntimeMethodHandle.Value) behind a GC handle, each called on the target.
    internal sealed partial class WeakListenerBindings
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void InvokeCallbacks(object inst, GCHandle gchandle, object[] parameters);
    }
}
