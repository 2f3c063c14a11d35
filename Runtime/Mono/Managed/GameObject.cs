// Game objects: creation, finding by path and tag, components, tags, layers,
// activation and messages to their scripts.
using System;
using System.Runtime.CompilerServices;

namespace KavioEngine
{
    public enum PrimitiveType
    {
        Sphere = 0,
        Capsule = 1,
        Cylinder = 2,
        Cube = 3,
        Plane = 4,
        Quad = 5
    }

    public sealed partial class GameObject
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SampleAnimation(AnimationClip animation, float time);
        public GameObject(string name) { Internal_CreateGameObject(this, name); }
        public GameObject() { Internal_CreateGameObject(this, null); }
        public GameObject(string name, params Type[] components)
        {
            Internal_CreateGameObject(this, name);
            foreach (Type type in components)
                AddComponent(type);
        }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_CreateGameObject(GameObject mono, string name);

        [MethodImpl(MethodImplOptions.InternalCall)] public static extern GameObject CreatePrimitive(PrimitiveType type);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern GameObject Find(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern GameObject FindGameObjectWithTag(string tag);
        public static GameObject FindWithTag(string tag) { return FindGameObjectWithTag(tag); }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern GameObject[] FindGameObjectsWithTag(string tag);

        [MethodImpl(MethodImplOptions.InternalCall)] public extern Component GetComponent(Type type);
        public T GetComponent<T>() where T : Component { return GetComponent(typeof(T)) as T; }
        public Component GetComponent(string type) { return GetComponentByName(type); }
        [MethodImpl(MethodImplOptions.InternalCall)] extern Component GetComponentByName(string type);
        [MethodImpl(MethodImplOptions.InternalCall)] extern Component[] GetComponentsInternal(Type type, bool useSearchTypeAsArrayReturnType, bool recursive, bool includeInactive, bool reverse);
        public Component[] GetComponents(Type type) { return GetComponentsInternal(type, false, false, true, false); }
        public T[] GetComponents<T>() where T : Component { return (T[])GetComponentsInternal(typeof(T), true, false, true, false); }
        public Component GetComponentInChildren(Type type)
        {
            Component[] found = GetComponentsInternal(type, false, true, false, false);
            return found.Length > 0 ? found[0] : null;
        }
        public T GetComponentInChildren<T>() where T : Component { return GetComponentInChildren(typeof(T)) as T; }
        public Component[] GetComponentsInChildren(Type type) { return GetComponentsInChildren(type, false); }
        public Component[] GetComponentsInChildren(Type type, bool includeInactive) { return GetComponentsInternal(type, false, true, includeInactive, false); }
        public T[] GetComponentsInChildren<T>(bool includeInactive) where T : Component { return (T[])GetComponentsInternal(typeof(T), true, true, includeInactive, false); }
        public T[] GetComponentsInChildren<T>() where T : Component { return GetComponentsInChildren<T>(false); }
        public Component[] GetComponentsInParent(Type type, bool includeInactive) { return GetComponentsInternal(type, false, true, includeInactive, true); }
        public T[] GetComponentsInParent<T>(bool includeInactive) where T : Component { return (T[])GetComponentsInternal(typeof(T), true, true, includeInactive, true); }

        public extern Transform transform { [MethodImpl(MethodImplOptions.InternalCall)] get; }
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
        public GameObject gameObject { get { return this; } }

        public extern int layer { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool active { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetActive(bool value);
        public extern bool activeSelf { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool activeInHierarchy { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetActiveRecursively(bool state);
        public extern bool isStatic { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        internal extern bool isStaticBatchable { [MethodImpl(MethodImplOptions.InternalCall)] get; }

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

        [MethodImpl(MethodImplOptions.InternalCall)] public extern Component AddComponent(string className);
        public Component AddComponent(Type componentType) { return Internal_AddComponentWithType(componentType); }
        public T AddComponent<T>() where T : Component { return AddComponent(typeof(T)) as T; }
        [MethodImpl(MethodImplOptions.InternalCall)] extern Component Internal_AddComponentWithType(Type componentType);

        [MethodImpl(MethodImplOptions.InternalCall)] public extern void PlayAnimation(Object animation);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void StopAnimation();
    }
}
