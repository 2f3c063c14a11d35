// Animators as scripts meet them: the controller's parameters by name or by
// hash, the layers with their states, transitions and clips, state requests
// (Play and CrossFade), root motion, playback settings and the recorder's
// mode. Parameter failures are silent: a setter changes nothing, a getter
// answers 0 or false.
using System;
using System.Runtime.CompilerServices;

namespace KavioEngine
{
    public partial struct AnimatorStateInfo
    {
        public int nameHash { get { return m_Name; } }
        public int pathHash { get { return m_Path; } }
        public float normalizedTime { get { return m_NormalizedTime; } }
        public float length { get { return m_Length; } }
        public int tagHash { get { return m_Tag; } }
        public bool loop { get { return m_Loop != 0; } }
        public bool IsName(string name) { int hash = Animator.StringToHash(name); return hash == m_Name || hash == m_Path; }
        public bool IsTag(string tag) { return Animator.StringToHash(tag) == m_Tag; }
    }

    public partial struct AnimatorTransitionInfo
    {
        public int nameHash { get { return m_Name; } }
        public int userNameHash { get { return m_UserName; } }
        public float normalizedTime { get { return m_NormalizedTime; } }
        public bool IsUserName(string name) { return Animator.StringToHash(name) == m_UserName; }
    }

    public partial struct AnimationInfo
    {
        public AnimationClip clip { get { return m_ClipInstanceID != 0 ? ClipInstanceToScriptingObject(m_ClipInstanceID) : null; } }
        public float weight { get { return m_Weight; } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern AnimationClip ClipInstanceToScriptingObject(int instanceID);
    }

    public enum AvatarIKGoal { LeftFoot = 0, RightFoot = 1, LeftHand = 2, RightHand = 3 }
    public enum AvatarTarget { Root = 0, Body = 1, LeftFoot = 2, RightFoot = 3, LeftHand = 4, RightHand = 5 }

    public struct MatchTargetWeightMask
    {
        Vector3 m_PositionXYZWeight;
        float m_RotationWeight;
        public MatchTargetWeightMask(Vector3 positionXYZWeight, float rotationWeight)
        {
            m_PositionXYZWeight = positionXYZWeight;
            m_RotationWeight = rotationWeight;
        }
        public Vector3 positionXYZWeight { get { return m_PositionXYZWeight; } set { m_PositionXYZWeight = value; } }
        public float rotationWeight { get { return m_RotationWeight; } set { m_RotationWeight = value; } }
    }

    public sealed partial class Animator : Behaviour
    {
        // The body: root and body xforms, IK goals, look-at, feet, target matching.
        public Vector3 rootPosition { get { Vector3 v; INTERNAL_get_rootPosition(out v); return v; } set { INTERNAL_set_rootPosition(ref value); } }
        public Quaternion rootRotation { get { Quaternion q; INTERNAL_get_rootRotation(out q); return q; } set { INTERNAL_set_rootRotation(ref value); } }
        public Vector3 bodyPosition { get { Vector3 v; INTERNAL_get_bodyPosition(out v); return v; } set { INTERNAL_set_bodyPosition(ref value); } }
        public Quaternion bodyRotation { get { Quaternion q; INTERNAL_get_bodyRotation(out q); return q; } set { INTERNAL_set_bodyRotation(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_rootPosition(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_rootPosition(ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_rootRotation(out Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_rootRotation(ref Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_bodyPosition(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_bodyPosition(ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_bodyRotation(out Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_bodyRotation(ref Quaternion value);

        public Vector3 GetIKPosition(AvatarIKGoal goal) { return GetIKPosition((int)goal); }
        public void SetIKPosition(AvatarIKGoal goal, Vector3 goalPosition) { INTERNAL_CALL_SetIKPosition(this, (int)goal, ref goalPosition); }
        public Quaternion GetIKRotation(AvatarIKGoal goal) { return GetIKRotation((int)goal); }
        public void SetIKRotation(AvatarIKGoal goal, Quaternion goalRotation) { INTERNAL_CALL_SetIKRotation(this, (int)goal, ref goalRotation); }
        public float GetIKPositionWeight(AvatarIKGoal goal) { return GetIKPositionWeight((int)goal); }
        public void SetIKPositionWeight(AvatarIKGoal goal, float value) { SetIKPositionWeight((int)goal, value); }
        public float GetIKRotationWeight(AvatarIKGoal goal) { return GetIKRotationWeight((int)goal); }
        public void SetIKRotationWeight(AvatarIKGoal goal, float value) { SetIKRotationWeight((int)goal, value); }
        [MethodImpl(MethodImplOptions.InternalCall)] extern Vector3 GetIKPosition(int goal);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetIKPosition(Animator self, int goal, ref Vector3 goalPosition);
        [MethodImpl(MethodImplOptions.InternalCall)] extern Quaternion GetIKRotation(int goal);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetIKRotation(Animator self, int goal, ref Quaternion goalRotation);
        [MethodImpl(MethodImplOptions.InternalCall)] extern float GetIKPositionWeight(int goal);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetIKPositionWeight(int goal, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern float GetIKRotationWeight(int goal);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetIKRotationWeight(int goal, float value);

        public void SetLookAtPosition(Vector3 lookAtPosition) { INTERNAL_CALL_SetLookAtPosition(this, ref lookAtPosition); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetLookAtPosition(Animator self, ref Vector3 lookAtPosition);
        public void SetLookAtWeight(float weight) { SetLookAtWeight(weight, 0.0f, 1.0f, 0.0f, 0.5f); }
        public void SetLookAtWeight(float weight, float bodyWeight) { SetLookAtWeight(weight, bodyWeight, 1.0f, 0.0f, 0.5f); }
        public void SetLookAtWeight(float weight, float bodyWeight, float headWeight) { SetLookAtWeight(weight, bodyWeight, headWeight, 0.0f, 0.5f); }
        public void SetLookAtWeight(float weight, float bodyWeight, float headWeight, float eyesWeight) { SetLookAtWeight(weight, bodyWeight, headWeight, eyesWeight, 0.5f); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetLookAtWeight(float weight, float bodyWeight, float headWeight, float eyesWeight, float clampWeight);

        public extern float gravityWeight { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float pivotWeight { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Vector3 pivotPosition { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float feetPivotActive
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern bool stabilizeFeet
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern bool layersAffectMassCenter
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public void SetTarget(AvatarTarget targetIndex, float targetNormalizedTime) { SetTarget((int)targetIndex, targetNormalizedTime); }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetTarget(int targetIndex, float targetNormalizedTime);
        public extern Vector3 targetPosition { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Quaternion targetRotation { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public void MatchTarget(Vector3 matchPosition, Quaternion matchRotation, AvatarTarget targetBodyPart, MatchTargetWeightMask weightMask, float startNormalizedTime)
        {
            MatchTarget(matchPosition, matchRotation, targetBodyPart, weightMask, startNormalizedTime, 1.0f);
        }
        public void MatchTarget(Vector3 matchPosition, Quaternion matchRotation, AvatarTarget targetBodyPart, MatchTargetWeightMask weightMask, float startNormalizedTime, float targetNormalizedTime)
        {
            INTERNAL_CALL_MatchTarget(this, ref matchPosition, ref matchRotation, (int)targetBodyPart, ref weightMask, startNormalizedTime, targetNormalizedTime);
        }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_MatchTarget(Animator self, ref Vector3 matchPosition, ref Quaternion matchRotation, int targetBodyPart, ref MatchTargetWeightMask weightMask, float startNormalizedTime, float targetNormalizedTime);
        public void InterruptMatchTarget() { InterruptMatchTarget(true); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void InterruptMatchTarget(bool completeMatch);
        public extern bool isMatchingTarget { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public extern bool isOptimizable { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool isHuman { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool hasRootMotion { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float humanScale { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Vector3 deltaPosition { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Quaternion deltaRotation { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool applyRootMotion
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern int updateMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern bool hasTransformHierarchy { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float speed
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern int cullingMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern bool logWarnings
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern bool fireEvents
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern bool isInManagerList { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern RuntimeAnimatorController runtimeAnimatorController
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern Avatar avatar
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Rebind();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Update(float deltaTime);
        // Nothing else drives a transform of this player's animators.
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool IsControlled(Transform transform);

        // Parameters.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int StringToHash(string name);
        public float GetFloat(string name) { return GetFloatString(name); }
        public float GetFloat(int id) { return GetFloatID(id); }
        public void SetFloat(string name, float value) { SetFloatString(name, value); }
        public void SetFloat(int id, float value) { SetFloatID(id, value); }
        public void SetFloat(string name, float value, float dampTime, float deltaTime) { SetFloatStringDamp(name, value, dampTime, deltaTime); }
        public void SetFloat(int id, float value, float dampTime, float deltaTime) { SetFloatIDDamp(id, value, dampTime, deltaTime); }
        public bool GetBool(string name) { return GetBoolString(name); }
        public bool GetBool(int id) { return GetBoolID(id); }
        public void SetBool(string name, bool value) { SetBoolString(name, value); }
        public void SetBool(int id, bool value) { SetBoolID(id, value); }
        public int GetInteger(string name) { return GetIntegerString(name); }
        public int GetInteger(int id) { return GetIntegerID(id); }
        public void SetInteger(string name, int value) { SetIntegerString(name, value); }
        public void SetInteger(int id, int value) { SetIntegerID(id, value); }
        public void SetTrigger(string name) { SetTriggerString(name); }
        public void SetTrigger(int id) { SetTriggerID(id); }
        public void ResetTrigger(string name) { ResetTriggerString(name); }
        public void ResetTrigger(int id) { ResetTriggerID(id); }
        public bool IsParameterControlledByCurve(string name) { return IsParameterControlledByCurveString(name); }
        public bool IsParameterControlledByCurve(int id) { return IsParameterControlledByCurveID(id); }

        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetFloatString(string name, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetFloatID(int id, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern float GetFloatString(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] extern float GetFloatID(int id);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetFloatStringDamp(string name, float value, float dampTime, float deltaTime);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetFloatIDDamp(int id, float value, float dampTime, float deltaTime);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetBoolString(string name, bool value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetBoolID(int id, bool value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern bool GetBoolString(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] extern bool GetBoolID(int id);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetIntegerString(string name, int value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetIntegerID(int id, int value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern int GetIntegerString(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] extern int GetIntegerID(int id);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetTriggerString(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetTriggerID(int id);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void ResetTriggerString(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void ResetTriggerID(int id);
        [MethodImpl(MethodImplOptions.InternalCall)] extern bool IsParameterControlledByCurveString(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] extern bool IsParameterControlledByCurveID(int id);

        // Layers and states.
        public extern int layerCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern string GetLayerName(int layerIndex);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern float GetLayerWeight(int layerIndex);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetLayerWeight(int layerIndex, float weight);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool IsInTransition(int layerIndex);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern AnimatorStateInfo GetCurrentAnimatorStateInfo(int layerIndex);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern AnimatorStateInfo GetNextAnimatorStateInfo(int layerIndex);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern AnimatorTransitionInfo GetAnimatorTransitionInfo(int layerIndex);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern AnimationInfo[] GetCurrentAnimationClipState(int layerIndex);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern AnimationInfo[] GetNextAnimationClipState(int layerIndex);

        public void Play(string stateName) { Play(StringToHash(stateName), -1, float.NegativeInfinity); }
        public void Play(string stateName, int layer) { Play(StringToHash(stateName), layer, float.NegativeInfinity); }
        public void Play(string stateName, int layer, float normalizedTime) { Play(StringToHash(stateName), layer, normalizedTime); }
        public void Play(int stateNameHash) { Play(stateNameHash, -1, float.NegativeInfinity); }
        public void Play(int stateNameHash, int layer) { Play(stateNameHash, layer, float.NegativeInfinity); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Play(int stateNameHash, int layer, float normalizedTime);
        public void CrossFade(string stateName, float transitionDuration) { CrossFade(StringToHash(stateName), transitionDuration, -1, float.NegativeInfinity); }
        public void CrossFade(string stateName, float transitionDuration, int layer) { CrossFade(StringToHash(stateName), transitionDuration, layer, float.NegativeInfinity); }
        public void CrossFade(string stateName, float transitionDuration, int layer, float normalizedTime) { CrossFade(StringToHash(stateName), transitionDuration, layer, normalizedTime); }
        public void CrossFade(int stateNameHash, float transitionDuration) { CrossFade(stateNameHash, transitionDuration, -1, float.NegativeInfinity); }
        public void CrossFade(int stateNameHash, float transitionDuration, int layer) { CrossFade(stateNameHash, transitionDuration, layer, float.NegativeInfinity); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void CrossFade(int stateNameHash, float transitionDuration, int layer, float normalizedTime);

        // The recorder's mode: playback, and its time.
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void StartRecording(int frameCount);
        public extern float recorderStartTime
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern float recorderStopTime
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void StartPlayback();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void StopPlayback();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void StopRecording();
        public extern float playbackTime
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
    }
}
