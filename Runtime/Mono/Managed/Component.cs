// What every component offers: its game object and transform, the first
// component of a kind on the same game object, and the game object's tag,
// activation and messages reached through the component.
using System;
using System.Runtime.CompilerServices;

namespace KavioEngine
{
    public enum SendMessageOptions
    {
        RequireReceiver = 0,
        DontRequireReceiver = 1
    }

    // The component classes the property getters answer with.
    public sealed partial class Light : Behaviour {}
    public sealed partial class Animation : Behaviour {}
    public partial class Rigidbody : Component {}
    public sealed partial class Rigidbody2D : Component {}
    public partial class ConstantForce : Behaviour {}
    public partial class AudioBehaviour : Behaviour {}
    public sealed partial class AudioSource : AudioBehaviour {}
    public partial class GUIElement : Behaviour {}
    public sealed partial class GUIText : GUIElement {}
    public sealed partial class GUITexture : GUIElement {}
    public sealed partial class NetworkView : Behaviour {}
    public partial class Collider2D : Behaviour {}
    public partial class Joint : Component {}
    public sealed partial class HingeJoint : Joint {}
    public partial class ParticleEmitter : Component {}
    public sealed partial class ParticleSystem : Component {}

    public partial class Component
    {
        // A component's transform is the one of its game object, which keeps
        // it for life: the first answer is handed out again while both this
        // component and that transform still reach their engine objects.
        // Otherwise the engine is asked, and raises as it does for a missing
        // component.
        Transform m_TransformCache;
        public unsafe Transform transform
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            get
            {
                // Plain branches on the two pointers, and the engine's answer
                // in a call of its own, keep the code inlined into scripts
                // short.
                Transform cached = m_TransformCache;
                if ((object)cached != null && m_CachedPtr != null && cached.m_CachedPtr != null)
                    return cached;
                return AskTransform();
            }
        }
        Transform AskTransform()
        {
            Transform answer = InternalGetTransform();
            m_TransformCache = answer;
            return answer;
        }
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern Transform InternalGetTransform();
        public GameObject gameObject { get { return InternalGetGameObject(); } }
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern GameObject InternalGetGameObject();

        public extern Camera camera { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Light light { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Animation animation { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Rigidbody rigidbody { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Rigidbody2D rigidbody2D { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern ConstantForce constantForce { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Renderer renderer { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern AudioSource audio { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern GUIText guiText { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern NetworkView networkView { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern GUIElement guiElement { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern GUITexture guiTexture { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Collider collider { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Collider2D collider2D { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern HingeJoint hingeJoint { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern ParticleEmitter particleEmitter { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern ParticleSystem particleSystem { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)] public extern Component GetComponent(Type type);
        public T GetComponent<T>() where T : Component { return GetComponent(typeof(T)) as T; }
        public Component GetComponent(string type) { return gameObject.GetComponent(type); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern Component[] GetComponents(Type type);
        [MethodImpl(MethodImplOptions.InternalCall)] extern Component[] GetComponentsWithCorrectReturnType(Type type);
        public T[] GetComponents<T>() where T : Component { return (T[])GetComponentsWithCorrectReturnType(typeof(T)); }
        public Component GetComponentInChildren(Type type) { return gameObject.GetComponentInChildren(type); }
        public Component[] GetComponentsInChildren(Type type) { return gameObject.GetComponentsInChildren(type, false); }
        public Component[] GetComponentsInChildren(Type type, bool includeInactive) { return gameObject.GetComponentsInChildren(type, includeInactive); }

        public extern bool active { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern string tag { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool CompareTag(string tag);

        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SendMessageUpwards(string methodName, object value, SendMessageOptions options);
        public void SendMessageUpwards(string methodName, object value) { SendMessageUpwards(methodName, value, SendMessageOptions.RequireReceiver); }
        public void SendMessageUpwards(string methodName) { SendMessageUpwards(methodName, null, SendMessageOptions.RequireReceiver); }
        public void SendMessageUpwards(string methodName, SendMessageOptions options) { SendMessageUpwards(methodName, null, options); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SendMessage(string methodName, object value, SendMessageOptions options);
        public void SendMessage(string methodName, object value) { SendMessage(methodName, value, SendMessageOptions.RequireReceiver); }
        public void SendMessage(string methodName) { SendMessage(methodName, null, SendMessageOptions.RequireReceiver); }
        public void SendMessage(string methodName, SendMessageOptions options) { SendMessage(methodName, null, options); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void BroadcastMessage(string methodName, object parameter, SendMessageOptions options);
        public void BroadcastMessage(string methodName, object parameter) { BroadcastMessage(methodName, parameter, SendMessageOptions.RequireReceiver); }
        public void BroadcastMessage(string methodName) { BroadcastMessage(methodName, null, SendMessageOptions.RequireReceiver); }
        public void BroadcastMessage(string methodName, SendMessageOptions options) { BroadcastMessage(methodName, null, options); }
    }
}
