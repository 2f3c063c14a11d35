// A colour ramp over time 0..1 owned by native code: the wrapper holds the
// native gradient, made by the constructor and freed by the finalizer.
using System.Runtime.CompilerServices;

namespace KavioEngine
{
#if !KAVIO_WITHOUT_GRADIENT
    public sealed partial class Gradient
    {
        public Gradient() { Init(); }
        ~Gradient() { Cleanup(); }

        [MethodImpl(MethodImplOptions.InternalCall)] extern void Init();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Cleanup();

        [MethodImpl(MethodImplOptions.InternalCall)] public extern Color Evaluate(float time);

        public extern GradientColorKey[] colorKeys
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern GradientAlphaKey[] alphaKeys
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetKeys(GradientColorKey[] colorKeys, GradientAlphaKey[] alphaKeys);
    }
#endif

    public partial struct GradientColorKey
    {
        public GradientColorKey(Color col, float time) { color = col; this.time = time; }
    }

    public partial struct GradientAlphaKey
    {
        public GradientAlphaKey(float alpha, float time) { this.alpha = alpha; this.time = time; }
    }
}
