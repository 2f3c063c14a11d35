// The members of every engine object: name, hide flags, destruction, copies
// (Instantiate), finding objects by type, and equality as scripts see it (a
// destroyed object equals null).
using System;
using System.Runtime.CompilerServices;

namespace KavioEngine
{
    [Flags]
    public enum HideFlags
    {
        HideInHierarchy = 1,
        HideInInspector = 2,
        DontSave = 4,
        NotEditable = 8,
        HideAndDontSave = 13
    }

    public partial class Object
    {
        public extern string name { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern HideFlags hideFlags { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        [MethodImpl(MethodImplOptions.InternalCall)] public override extern string ToString();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool CompareBaseObjectsInternal(Object lhs, Object rhs);

        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Destroy(Object obj, float t);
        public static void Destroy(Object obj) { Destroy(obj, 0.0f); }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void DestroyObject(Object obj, float t);
        public static void DestroyObject(Object obj) { DestroyObject(obj, 0.0f); }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void DestroyImmediate(Object obj, bool allowDestroyingAssets);
        public static void DestroyImmediate(Object obj) { DestroyImmediate(obj, false); }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void DontDestroyOnLoad(Object target);

        [MethodImpl(MethodImplOptions.InternalCall)] static extern Object Internal_CloneSingle(Object data);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Object INTERNAL_CALL_Internal_InstantiateSingle(Object data, ref Vector3 pos, ref Quaternion rot);
        static Object Internal_InstantiateSingle(Object data, Vector3 pos, Quaternion rot)
        {
            return INTERNAL_CALL_Internal_InstantiateSingle(data, ref pos, ref rot);
        }

        public static Object Instantiate(Object original) { return Internal_CloneSingle(original); }
        public static Object Instantiate(Object original, Vector3 position, Quaternion rotation)
        {
            return Internal_InstantiateSingle(original, position, rotation);
        }
        public static T Instantiate<T>(T original) where T : Object { return (T)Internal_CloneSingle(original); }

        [MethodImpl(MethodImplOptions.InternalCall)] public static extern Object[] FindObjectsOfType(Type type);
        public static T[] FindObjectsOfType<T>() where T : Object { return (T[])FindObjectsOfType(typeof(T)); }
        public static Object FindObjectOfType(Type type)
        {
            Object[] found = FindObjectsOfType(type);
            return found != null && found.Length > 0 ? found[0] : null;
        }
        public static T FindObjectOfType<T>() where T : Object { return (T)FindObjectOfType(typeof(T)); }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern Object[] FindSceneObjectsOfType(Type type);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern Object[] FindObjectsOfTypeIncludingAssets(Type type);
    }
}
