// Animation data: clips with their curves and events, the events handed to
// event methods, and curve key editing. Clips are engine objects; events and
// curves are value wrappers whose pointer the native side owns.
using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace KavioEngine
{
    public enum WrapMode
    {
        Once = 1,
        Loop = 2,
        PingPong = 4,
        Default = 0,
        ClampForever = 8,
        Clamp = 1
    }

    public partial class Motion : Object {}

    public sealed partial class AnimationClip : Motion
    {
        public AnimationClip() { Internal_CreateAnimationClip(this); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_CreateAnimationClip(AnimationClip self);

        public extern float length { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float startTime { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float stopTime { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float frameRate
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern WrapMode wrapMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public Bounds localBounds
        {
            get { Bounds value; INTERNAL_get_localBounds(out value); return value; }
            set { INTERNAL_set_localBounds(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_localBounds(out Bounds value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_localBounds(ref Bounds value);

        // A null curve removes the property's curve.
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetCurve(string relativePath, Type type, string propertyName, AnimationCurve curve);
        public void EnsureQuaternionContinuity() { INTERNAL_CALL_EnsureQuaternionContinuity(this); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_EnsureQuaternionContinuity(AnimationClip self);
        public void ClearCurves() { INTERNAL_CALL_ClearCurves(this); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_ClearCurves(AnimationClip self);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void AddEvent(AnimationEvent evt);
    }

    // m_Source 1: made by a script, which may change it; otherwise handed to
    // an event method, read-only and gone when the method returns.
    public sealed partial class AnimationEvent
    {
        internal int m_Source;

        public AnimationEvent() { m_Source = 1; Create(); }
        ~AnimationEvent() { Destroy(); }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Create();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Destroy();

        public extern string data
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern string stringParameter
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern float floatParameter
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern int intParameter
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern Object objectReferenceParameter
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern string functionName
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern float time
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern SendMessageOptions messageOptions
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern AnimationState animationState { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

    public partial struct Keyframe
    {
        public Keyframe(float time, float value) { m_Time = time; m_Value = value; m_InTangent = 0; m_OutTangent = 0; }
        public Keyframe(float time, float value, float inTangent, float outTangent)
        {
            m_Time = time; m_Value = value; m_InTangent = inTangent; m_OutTangent = outTangent;
        }
        public float time { get { return m_Time; } set { m_Time = value; } }
        public float value { get { return m_Value; } set { m_Value = value; } }
        public float inTangent { get { return m_InTangent; } set { m_InTangent = value; } }
        public float outTangent { get { return m_OutTangent; } set { m_OutTangent = value; } }
    }

    public sealed partial class AnimationCurve
    {
        public AnimationCurve(params Keyframe[] keys) { Init(keys); }

        public Keyframe[] keys
        {
            get { return GetKeys(); }
            set { SetKeys(value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetKeys(Keyframe[] keys);
        [MethodImpl(MethodImplOptions.InternalCall)] extern Keyframe[] GetKeys();
        public extern int length { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public Keyframe this[int index] { get { return GetKey_Internal(index); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern Keyframe GetKey_Internal(int index);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern float Evaluate(float time);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern int AddKey(float time, float value);
        public int AddKey(Keyframe key) { return INTERNAL_CALL_AddKey_Internal(this, ref key); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int INTERNAL_CALL_AddKey_Internal(AnimationCurve self, ref Keyframe key);
        public int MoveKey(int index, Keyframe key) { return INTERNAL_CALL_MoveKey(this, index, ref key); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int INTERNAL_CALL_MoveKey(AnimationCurve self, int index, ref Keyframe key);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void RemoveKey(int index);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SmoothTangents(int index, float weight);
        public extern WrapMode preWrapMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern WrapMode postWrapMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
    }
}
