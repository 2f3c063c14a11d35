// The value wrappers that scripts keep in serialized fields: the constructor
// makes the native value behind "m_Ptr", the finalizer deletes it.
using System;
using System.Runtime.CompilerServices;

namespace KavioEngine
{
    public sealed partial class AnimationCurve
    {
        public AnimationCurve() { Init(null); }
        ~AnimationCurve() { Cleanup(); }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Init(Keyframe[] keys);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Cleanup();
    }

    public sealed partial class RectOffset
    {
        public RectOffset() { Init(); }
        ~RectOffset() { Cleanup(); }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Init();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Cleanup();
    }

    public sealed partial class GUIStyle
    {
        public GUIStyle() { Init(); }
        ~GUIStyle() { Cleanup(); }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Init();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Cleanup();
    }
}
