// Scripts of the asset, web-request and cache binding tests. Results the C++
// side reads are plain values or texts; requests and loaded objects a later
// call needs are kept in static fields.
using System;
using Object = KavioEngine.Object;
using System.Collections;
using System.Runtime.Serialization;
using KavioEngine;

namespace AssetTests
{
    public class Marker : MonoBehaviour {}
    public class Note : ScriptableObject {}
    public class NotScriptable : MonoBehaviour {}

    public static class ResourceChecks
    {
        static Object s_Kept;

        public static string Names(Object[] objects)
        {
            string[] names = new string[objects.Length];
            for (int i = 0; i < objects.Length; ++i)
                names[i] = objects[i] == null ? "<null>" : objects[i].name;
            return string.Join(",", names);
        }

        public static string LoadAllTextures(string path) { return Names(Resources.LoadAll(path, typeof(Texture2D))); }
        public static string LoadTexture(string path)
        {
            Object found = Resources.Load(path, typeof(Texture2D));
            return found == null ? "<null>" : found.name;
        }
        public static string LoadMarkerOwner(string path)
        {
            Marker marker = Resources.Load(path, typeof(Marker)) as Marker;
            return marker == null ? "<null>" : marker.GetType().Name + " of " + marker.gameObject.name;
        }
        public static string LoadGameObject(string path)
        {
            GameObject found = Resources.Load(path, typeof(GameObject)) as GameObject;
            return found == null ? "<null>" : found.name;
        }
        public static void LoadWithoutType() { Resources.Load("dir/a", null); }
        public static void LoadAllWithoutType() { Resources.LoadAll("dir", null); }
        public static void BuiltinWithoutType() { Resources.GetBuiltinResource(null, "x"); }
        public static void BuiltinWithEmptyPath() { Resources.GetBuiltinResource(typeof(Texture2D), ""); }

        public static int KeepTexture(string path)
        {
            s_Kept = Resources.Load(path, typeof(Texture2D));
            return s_Kept == null ? 0 : s_Kept.GetInstanceID();
        }
        public static void UnloadKept()
        {
            Resources.UnloadAsset(null);
            Resources.UnloadAsset(s_Kept);
        }
        public static string KeptName() { return s_Kept.name; }
        public static int SoftwareCursorOf(string path, float x, float y)
        {
            Texture2D texture = Resources.Load(path, typeof(Texture2D)) as Texture2D;
            Cursor.SetCursor(texture, new Vector2(x, y), CursorMode.ForceSoftware);
            return texture.GetInstanceID();
        }
        public static void DefaultCursor() { Cursor.SetCursor(null, new Vector2(0, 0), CursorMode.Auto); }
        public static bool UnloadUnused()
        {
            AsyncOperation operation = Resources.UnloadUnusedAssets();
            return operation != null && !(operation is AssetBundleCreateRequest);
        }
        public static bool UnloadUnusedIsDone(AsyncOperation operation) { return operation.isDone; }
        public static int TexturesOfAll() { return Resources.FindObjectsOfTypeAll(typeof(Texture2D)).Length; }
    }

    public static class ScriptObjectChecks
    {
        public static bool MadeWithNew()
        {
            Note note = new Note();
            return note != null && note.GetInstanceID() != 0;
        }
        public static bool MadeWithCreateInstance() { return ScriptableObject.CreateInstance<Note>() != null; }
        public static bool NoneOfTheThreeRefusals()
        {
            return ScriptableObject.CreateInstance("Missing") == null && ScriptableObject.CreateInstance("NotScriptable") == null;
        }
        public static string LayerName(int layer) { return LayerMask.LayerToName(layer); }
        public static int LayerOf(string name) { return LayerMask.NameToLayer(name); }
        public static bool ProfilerStaysOff()
        {
            Profiler.enabled = true;
            Profiler.BeginSample("frame");
            Profiler.EndSample();
            return !Profiler.enabled && !Profiler.supported && Profiler.GetTotalAllocatedMemory() > 0 &&
                   Profiler.GetTotalReservedMemory() >= Profiler.GetTotalAllocatedMemory();
        }
        public static int CrashReportCount() { return CrashReport.reports.Length; }
        public static void Capture() { KavioEngineInternal.Reproduction.CaptureScreenshot(); }
    }

    // Bundles: by file at once, and by download in a coroutine.
    public static class BundleChecks
    {
        public static bool MemoryOfNullIsNull() { return AssetBundle.CreateFromMemory(null) == null; }

        public static string FromFile(string path)
        {
            AssetBundle bundle = AssetBundle.CreateFromFile(path);
            if (bundle == null)
                return "<no bundle>";
            TextAsset foo = bundle.Load("FOO", typeof(TextAsset)) as TextAsset;
            string result = bundle.Contains("FOO") + " " + bundle.Contains("bar") + " " + (foo == null ? "<null>" : foo.text) +
                            " " + bundle.LoadAll(typeof(TextAsset)).Length + " " + (bundle.mainAsset == foo);
            bundle.Unload(true);
            return result;
        }

        public static void LoadWithoutType(string path)
        {
            AssetBundle bundle = AssetBundle.CreateFromFile(path);
            try { bundle.Load("foo", null); }
            finally { bundle.Unload(true); }
        }
    }

    public class BundleDownloader : MonoBehaviour
    {
        public static string url;
        public static string result;
        public static void Begin(string address) { url = address; result = null; }
        public static string Result() { return result; }

        IEnumerator Start()
        {
            WWW download = new WWW(url);
            yield return download;
            // The bundle of the download's own stream first, then one made
            // from its bytes once that is unloaded.
            AssetBundle streamed = download.assetBundle;
            string streamedText = streamed == null ? "<no bundle>" : (streamed.Load("foo", typeof(TextAsset)) as TextAsset).text;
            if (streamed != null)
                streamed.Unload(true);
            AssetBundleCreateRequest create = AssetBundle.CreateFromMemory(download.bytes);
            download.Dispose();
            yield return create;
            AssetBundle bundle = create.assetBundle;
            if (bundle == null)
            {
                result = "<no bundle>";
                yield break;
            }
            AssetBundleRequest load = bundle.LoadAsync("FOO", typeof(TextAsset));
            yield return load;
            TextAsset foo = load.asset as TextAsset;
            result = streamedText + ", " + load.isDone + " " + bundle.Contains("Foo") + " " + (foo == null ? "<null>" : foo.text);
            bundle.Unload(true);
        }
    }

    public class CachedDownloader : MonoBehaviour
    {
        public static string url;
        public static string result;
        public static void Begin(string address) { url = address; result = null; }
        public static string Result() { return result; }

        IEnumerator Start()
        {
            WWW download = WWW.LoadFromCacheOrDownload(url, 3);
            yield return download;
            AssetBundle bundle = download.assetBundle;
            result = bundle == null ? "<no bundle: " + download.error + ">" : (bundle.Load("foo", typeof(TextAsset)) as TextAsset).text;
            if (bundle != null)
                bundle.Unload(true);
            download.Dispose();
        }
    }

    public static class WebChecks
    {
        static WWW s_Request;

        public static void Start(string url, byte[] post, string[] headers)
        {
            s_Request = (WWW)FormatterServices.GetUninitializedObject(typeof(WWW));
            s_Request.InitWWW(url, post, headers);
        }
        public static void StartHeaders(string url, string first, string second, string third, string fourth)
        {
            string[] all = new string[] { first, second, third, fourth };
            int count = 0;
            while (count < all.Length && all[count] != null)
                ++count;
            string[] headers = new string[count];
            Array.Copy(all, headers, count);
            Start(url, null, headers);
        }
        public static void StartEmptyPost(string url) { Start(url, new byte[0], new string[0]); }
        public static void StartGet(string url) { s_Request = new WWW(url); }
        public static void StartCached(string url) { s_Request = WWW.LoadFromCacheOrDownload(url, 1); }
        // A handle whose native request the C++ side sets.
        public static WWW StartBare()
        {
            s_Request = (WWW)FormatterServices.GetUninitializedObject(typeof(WWW));
            return s_Request;
        }

        public static bool IsDone() { return s_Request.isDone; }
        public static string Error() { return s_Request.error; }
        public static int BytesLength() { byte[] bytes = s_Request.bytes; return bytes == null ? -1 : bytes.Length; }
        public static string Text() { return s_Request.text; }
        public static Texture2D Texture() { return s_Request.texture; }
        public static void LoadInto(Texture2D texture) { s_Request.LoadImageIntoTexture(texture); }
        public static void LoadIntoResource(string path) { s_Request.LoadImageIntoTexture(Resources.Load(path, typeof(Texture2D)) as Texture2D); }
        public static bool AudioAndMovieOfNoSound()
        {
            // The audio module makes a clip of any request it can type (bytes
            // that are no WAV leave it without a sound) and a movie texture of
            // any request, which bytes that are no movie leave unable to
            // play; no Ogg clip comes of them.
            MovieTexture movie = s_Request.movie;
            return s_Request.GetAudioClip(false, false, AudioType.WAV) != null && s_Request.oggVorbis == null &&
                   movie != null && !movie.isReadyToPlay && !movie.isPlaying;
        }
        public static void LoadWeb() { s_Request.LoadKavioWeb(); }
        public static int Size() { return s_Request.size; }
        public static string Url() { return s_Request.url; }
        public static string Progress()
        {
            s_Request.threadPriority = 2;
            return s_Request.progress + " " + s_Request.uploadProgress + " " + s_Request.bytesDownloaded + " " +
                   s_Request.threadPriority;
        }
        public static string ResponseHeaders() { return s_Request.responseHeadersString; }
        public static void Dispose() { s_Request.Dispose(); }
        public static string GetURL(string url) { return WWW.GetURL(url); }
    }

    public static class CacheChecks
    {
        public static int SetExpiration(int seconds)
        {
            Caching.expirationDelay = seconds;
            return Caching.expirationDelay;
        }
        public static long Used() { return Caching.spaceUsed; }
        public static string Space(long maximum)
        {
            Caching.maximumAvailableDiskSpace = maximum;
            return Caching.maximumAvailableDiskSpace + " " + Caching.spaceFree + " " + Caching.spaceAvailable + " " +
                   Caching.spaceOccupied;
        }
        public static bool IsCached(string url, int version) { return Caching.IsVersionCached(url, version); }
        public static bool MarkAsUsed(string url, int version) { return Caching.MarkAsUsed(url, version); }
        public static bool Clean() { return Caching.CleanCache(); }
        public static bool CleanNamed(string name) { return Caching.CleanNamedCache(name); }
        public static bool Ready() { return Caching.ready && Caching.enabled; }
        public static string Index()
        {
            CacheIndex[] index = Caching.index;
            string[] names = new string[index.Length];
            for (int i = 0; i < index.Length; ++i)
                names[i] = index[i].name + ":" + index[i].bytesUsed + ":" + index[i].expires;
            return string.Join(",", names);
        }
        public static bool Stubs() { return !Caching.DeleteFromCache("x") && Caching.GetVersionFromCache("x") == -1; }
    }
}
