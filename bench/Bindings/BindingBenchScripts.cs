// C# loops over the internal calls the benchmark measures, and over a
// P/Invoke of an empty C function exported by the benchmark itself.
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;
using KavioEngine;

namespace BindingBench
{
    public static class Native
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Empty();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void TakeString(string text);
        // A property getter over a wrapper's cached pointer, of the bench's own.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void INTERNAL_get_cachedValue(Object self, out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern Object WrapperOf(int instanceID);

        [DllImport("__Internal")] public static extern void KavioBenchEmptyFunction();
    }

    public static class Loops
    {
        static Object s_Target;
        static Transform s_Transform;

        public static bool SetTarget(int instanceID)
        {
            s_Target = Native.WrapperOf(instanceID);
            return (object)s_Target != null;
        }

        public static bool SetTransform(int instanceID)
        {
            s_Transform = Native.WrapperOf(instanceID) as Transform;
            return (object)s_Transform != null;
        }

        // The engine API's own cached-pointer getter.
        public static float TransformPosition(int count)
        {
            Transform transform = s_Transform;
            float sum = 0;
            for (int i = 0; i < count; ++i)
                sum += transform.position.x;
            return sum;
        }

        // The setter: one notification of a transform without children.
        public static float TransformPositionSet(int count)
        {
            Transform transform = s_Transform;
            Vector3 value = new Vector3(1.0f, 2.0f, 3.0f);
            for (int i = 0; i < count; ++i)
            {
                value.x = i;
                transform.position = value;
            }
            return value.x;
        }

        public static int EmptyCall(int count)
        {
            for (int i = 0; i < count; ++i)
                Native.Empty();
            return count;
        }

        public static int PInvoke(int count)
        {
            for (int i = 0; i < count; ++i)
                Native.KavioBenchEmptyFunction();
            return count;
        }

        public static int StringCall(int count)
        {
            string text = "PlayerSpawnPoint";
            for (int i = 0; i < count; ++i)
                Native.TakeString(text);
            return count;
        }

        public static float CachedGetter(int count)
        {
            Object target = s_Target;
            float sum = 0;
            Vector3 value;
            for (int i = 0; i < count; ++i)
            {
                Native.INTERNAL_get_cachedValue(target, out value);
                sum += value.x;
            }
            return sum;
        }
    }
}
