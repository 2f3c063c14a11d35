// Web requests: a download by URL (GET, or POST with a body and headers), a
// synchronous read of a URL, and the asset-bundle cache's requests by URL and
// version. The handle owns one reference to the native request, given back by
// Dispose or the finalizer.
using System;
using System.Collections;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace KavioEngine
{
    public sealed partial class Texture2D : Texture {}
    public sealed partial class AudioClip : Object {}
    public sealed partial class MovieTexture : Texture {}
    public enum AudioType { UNKNOWN = 0, ACC = 1, AIFF = 2, IT = 10, MOD = 12, MPEG = 13, OGGVORBIS = 14, S3M = 17, WAV = 20, XM = 21, XMA = 22 }

    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class WWW : IDisposable
    {
        public WWW(string url) { InitWWW(url, null, new string[0]); }
        public WWW(string url, byte[] postData) { InitWWW(url, postData, new string[0]); }
        public WWW(string url, byte[] postData, Dictionary<string, string> headers) { InitWWW(url, postData, FlattenedHeadersFrom(headers)); }
        public WWW(string url, byte[] postData, Hashtable headers) { InitWWW(url, postData, FlattenedHeadersFrom(headers)); }
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern WWW(string url, int version, uint crc);

        public static WWW LoadFromCacheOrDownload(string url, int version) { return new WWW(url, version, 0u); }
        public static WWW LoadFromCacheOrDownload(string url, int version, uint crc) { return new WWW(url, version, crc); }

        public void Dispose() { DestroyWWW(true); }
        ~WWW() { DestroyWWW(false); }

        [MethodImpl(MethodImplOptions.InternalCall)] extern void DestroyWWW(bool cancel);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void InitWWW(string url, byte[] postData, string[] iHeaders);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string GetURL(string url);

        static string[] FlattenedHeadersFrom(IDictionary headers)
        {
            if (headers == null)
                return new string[0];
            string[] flattened = new string[headers.Count * 2];
            int i = 0;
            foreach (DictionaryEntry entry in headers)
            {
                flattened[i++] = entry.Key.ToString();
                flattened[i++] = entry.Value.ToString();
            }
            return flattened;
        }

        public extern bool isDone { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float progress { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float uploadProgress { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int bytesDownloaded { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int size { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern string url { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern string error { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern string responseHeadersString { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int threadPriority { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern byte[] bytes { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public string text
        {
            get
            {
                byte[] data = bytes;
                return data == null ? null : System.Text.Encoding.UTF8.GetString(data);
            }
        }
        public Texture2D texture { get { return GetTexture(false); } }
        public Texture2D textureNonReadable { get { return GetTexture(true); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern Texture2D GetTexture(bool markNonReadable);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void LoadImageIntoTexture(Texture2D tex);
        public AudioClip audioClip { get { return GetAudioClip(true); } }
        public AudioClip GetAudioClip(bool threeD) { return GetAudioClip(threeD, false); }
        public AudioClip GetAudioClip(bool threeD, bool stream) { return GetAudioClip(threeD, stream, AudioType.UNKNOWN); }
        public AudioClip GetAudioClip(bool threeD, bool stream, AudioType audioType) { return GetAudioClip(threeD, stream, (int)audioType); }
        [MethodImpl(MethodImplOptions.InternalCall)] extern AudioClip GetAudioClip(bool threeD, bool stream, int audioType);
        public extern AudioClip oggVorbis { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern MovieTexture movie { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern AssetBundle assetBundle { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void LoadKavioWeb();
    }

    // The disk cache of downloaded asset bundles.
    public sealed partial class Caching
    {
        public static extern bool enabled { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool ready { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern long maximumAvailableDiskSpace { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern long spaceOccupied { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern long spaceUsed { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern long spaceFree { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern long spaceAvailable { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int expirationDelay { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern CacheIndex[] index { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool CleanCache();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool CleanNamedCache(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool IsVersionCached(string url, int version);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool MarkAsUsed(string url, int version);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetVersionFromCache(string url);
    }
}
