// Script objects that live outside game objects. One made with `new` still
// gets its native object (with a warning); CreateInstance is the way.
using System;
using System.Runtime.CompilerServices;

namespace KavioEngine
{
    public partial class ScriptableObject
    {
        public ScriptableObject() { Internal_CreateScriptableObject(this); }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_CreateScriptableObject(ScriptableObject self);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern ScriptableObject CreateInstance(string className);
        public static ScriptableObject CreateInstance(Type type) { return CreateInstanceFromType(type); }
        public static T CreateInstance<T>() where T : ScriptableObject { return (T)CreateInstanceFromType(typeof(T)); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern ScriptableObject CreateInstanceFromType(Type type);
        public void SetDirty() { INTERNAL_CALL_SetDirty(this); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetDirty(ScriptableObject self);
    }
}
