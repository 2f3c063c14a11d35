// Asset bundles and the game's "Resources": content loaded by name, from a
// bundle file, from bytes in memory (a downloaded bundle) or from the build.
using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace KavioEngine
{
    public sealed partial class AssetBundleCreateRequest : AsyncOperation
    {
        public extern AssetBundle assetBundle { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void DisableCompatibilityChecks();
    }

    // The native operation first (AsyncOperation's field), then what was asked.
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class AssetBundleRequest : AsyncOperation
    {
        internal AssetBundle m_AssetBundle;
        internal string m_Path;
        internal Type m_Type;

        public Object asset { get { return m_AssetBundle.Load(m_Path, m_Type); } }
    }

    public sealed partial class AssetBundle : Object
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern AssetBundleCreateRequest CreateFromMemory(byte[] binary);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern AssetBundle CreateFromFile(string path);

        public extern Object mainAsset { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool Contains(string name);
        public Object Load(string name) { return Load(name, typeof(Object)); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern Object Load(string name, Type type);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern AssetBundleRequest LoadAsync(string name, Type type);
        public Object[] LoadAll() { return LoadAll(typeof(Object)); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern Object[] LoadAll(Type type);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Unload(bool unloadAllLoadedObjects);
    }

    public sealed partial class Resources
    {
        public static Object Load(string path) { return Load(path, typeof(Object)); }
        public static T Load<T>(string path) where T : Object { return (T)Load(path, typeof(T)); }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern Object Load(string path, Type systemTypeInstance);
        public static Object[] LoadAll(string path) { return LoadAll(path, typeof(Object)); }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern Object[] LoadAll(string path, Type systemTypeInstance);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern Object GetBuiltinResource(Type type, string path);
        public static T GetBuiltinResource<T>(string path) where T : Object { return (T)GetBuiltinResource(typeof(T), path); }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern Object[] FindObjectsOfTypeAll(Type type);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void UnloadAsset(Object assetToUnload);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern AsyncOperation UnloadUnusedAssets();
    }
}
