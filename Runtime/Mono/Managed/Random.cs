// The scripts' random numbers: one process-wide generator in the engine,
// seeded from the calendar at start, reproducible after a script seeds it.
using System.Runtime.CompilerServices;

namespace KavioEngine
{
    public sealed partial class Random
    {
        public static extern int seed
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        // Both ends included; min greater than max is allowed.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float Range(float min, float max);

        // max excluded (when min < max).
        public static int Range(int min, int max) { return RandomRangeInt(min, max); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int RandomRangeInt(int min, int max);

        // In [0, 1], both ends included.
        public static extern float value { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern Vector3 insideUnitSphere { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern Vector3 onUnitSphere { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern Quaternion rotation { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern Quaternion rotationUniform { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public static Vector2 insideUnitCircle
        {
            get
            {
                Vector2 point;
                GetRandomUnitCircle(out point);
                return point;
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void GetRandomUnitCircle(out Vector2 output);
    }
}
