// The engine-object base classes and the value wrappers. The native side reads
// their fields directly: an engine object's wrapper holds the instance id and
// then the cached native pointer right after the managed object header; a
// value wrapper holds the pointer to its native value right after the header.
// Every class here is partial: each family of the managed API adds its members
// in a file of its own.
// Sequential layout keeps that order (the runtime's automatic layout would put
// the pointer first); the native side still asks the runtime for the offsets.
using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace KavioEngine
{
    [StructLayout(LayoutKind.Sequential)]
    public partial class Object
    {
        private int m_InstanceID;
        // Set while the wrapper reaches its engine object directly: the
        // engine clears it whenever that stops (the object went, or a script
        // instance was detached, which also clears the id). A plain pointer
        // rather than an IntPtr: the runtime compiles a test of it to a load
        // and a compare, where IntPtr's operators stay calls.
        internal unsafe void* m_CachedPtr;

        public int GetInstanceID() { return m_InstanceID; }

        public override bool Equals(object other) { return CompareBaseObjects(this, other as Object); }
        public override int GetHashCode() { return m_InstanceID; }

        // The engine decides: a wrapper whose object is gone counts as null.
        static bool CompareBaseObjects(Object a, Object b) { return CompareBaseObjectsInternal(a, b); }

        public static bool operator ==(Object a, Object b) { return CompareBaseObjects(a, b); }
        public static bool operator !=(Object a, Object b) { return !CompareBaseObjects(a, b); }
        public static implicit operator bool(Object exists) { return !CompareBaseObjects(exists, null); }
    }

    public partial class Component : Object {}
    public partial class Behaviour : Component {}
    public partial class MonoBehaviour : Behaviour {}
    public partial class ScriptableObject : Object {}
    public sealed partial class GameObject : Object {}
    public partial class Transform : Component {}
    public sealed partial class Camera : Behaviour {}
    public partial class Collider : Component {}
    public partial class Renderer : Component {}
    public sealed partial class MeshRenderer : Renderer {}
    public sealed partial class Mesh : Object {}
    public partial class Texture : Object {}
    // A block of text or bytes loaded with the game's data.
    public partial class TextAsset : Object
    {
        public extern string text { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern byte[] bytes { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }
    public sealed partial class MonoScript : TextAsset {}
    public sealed partial class RenderTexture : Texture {}
    // A legacy animation state: a pointer wrapper around the native state.
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class AnimationState { internal IntPtr m_Ptr; }

    public sealed partial class Font : Object
    {
        public static event Action<Font> textureRebuilt;
        static void InvokeFontTextureRebuildCallback_Internal(Font font)
        {
            if (textureRebuilt != null)
                textureRebuilt(font);
        }
    }

    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class RectOffset { IntPtr m_Ptr; object m_SourceStyle; }
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class GUIStyle { IntPtr m_Ptr; }
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class AnimationCurve { IntPtr m_Ptr; }
#if !KAVIO_WITHOUT_GRADIENT
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class Gradient { IntPtr m_Ptr; }
#endif
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class TextGenerator { IntPtr m_Ptr; }

    // The engine's own exception, raised by native code for engine errors.
    public partial class KavioException : Exception
    {
        public KavioException() {}
        public KavioException(string message) : base(message) {}
    }
}
