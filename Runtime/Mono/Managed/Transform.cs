// The transform of a game object for scripts: properties over the engine's
// local and world values, point and direction conversion, the hierarchy with
// its sibling order, and the managed conveniences built on them (Translate,
// Rotate, RotateAround about a point, the axis directions, enumeration of the
// children). Angles are degrees here and radians across the internal calls.
using System;
using System.Collections;
using System.Runtime.CompilerServices;

namespace KavioEngine
{
    public enum Space
    {
        World = 0,
        Self = 1
    }

    public partial class Transform : IEnumerable
    {
        // The plain accessors of the local and world values are inlined into
        // the calling script (they only pass the value to the engine), which
        // the runtime would not do on its own for accessors of this size.
        public Vector3 position
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            get { Vector3 value; INTERNAL_get_position(out value); return value; }
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            set { INTERNAL_set_position(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_position(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_position(ref Vector3 value);

        public Vector3 localPosition
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            get { Vector3 value; INTERNAL_get_localPosition(out value); return value; }
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            set { INTERNAL_set_localPosition(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_localPosition(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_localPosition(ref Vector3 value);

        public Vector3 eulerAngles
        {
            get { return rotation.eulerAngles; }
            set { rotation = Quaternion.Euler(value); }
        }

        public Vector3 localEulerAngles
        {
            get { Vector3 value; INTERNAL_get_localEulerAngles(out value); return value; }
            set { INTERNAL_set_localEulerAngles(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_localEulerAngles(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_localEulerAngles(ref Vector3 value);

        public Vector3 right
        {
            get { return rotation * Vector3.right; }
            set { rotation = Quaternion.FromToRotation(Vector3.right, value); }
        }
        public Vector3 up
        {
            get { return rotation * Vector3.up; }
            set { rotation = Quaternion.FromToRotation(Vector3.up, value); }
        }
        public Vector3 forward
        {
            get { return rotation * Vector3.forward; }
            set { rotation = Quaternion.LookRotation(value); }
        }

        public Quaternion rotation
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            get { Quaternion value; INTERNAL_get_rotation(out value); return value; }
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            set { INTERNAL_set_rotation(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_rotation(out Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_rotation(ref Quaternion value);

        // Read as stored (not normalised); stored normalised.
        public Quaternion localRotation
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            get { Quaternion value; INTERNAL_get_localRotation(out value); return value; }
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            set { INTERNAL_set_localRotation(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_localRotation(out Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_localRotation(ref Quaternion value);

        public Vector3 localScale
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            get { Vector3 value; INTERNAL_get_localScale(out value); return value; }
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            set { INTERNAL_set_localScale(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_localScale(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_localScale(ref Vector3 value);

        public Vector3 lossyScale { get { Vector3 value; INTERNAL_get_lossyScale(out value); return value; } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_lossyScale(out Vector3 value);

        public Matrix4x4 worldToLocalMatrix { get { Matrix4x4 value; INTERNAL_get_worldToLocalMatrix(out value); return value; } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_worldToLocalMatrix(out Matrix4x4 value);

        public Matrix4x4 localToWorldMatrix { get { Matrix4x4 value; INTERNAL_get_localToWorldMatrix(out value); return value; } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_localToWorldMatrix(out Matrix4x4 value);

        // Setting a null or destroyed parent makes the transform a root; the
        // world pose is kept.
        public extern Transform parent
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern Transform root { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int childCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // Set by every change notification that reaches the transform; set
        // and cleared freely by scripts.
        public extern bool hasChanged
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public void Translate(Vector3 translation) { Translate(translation, Space.Self); }
        public void Translate(Vector3 translation, Space relativeTo)
        {
            if (relativeTo == Space.World)
                position += translation;
            else
                position += TransformDirection(translation);
        }
        public void Translate(float x, float y, float z) { Translate(new Vector3(x, y, z), Space.Self); }
        public void Translate(float x, float y, float z, Space relativeTo) { Translate(new Vector3(x, y, z), relativeTo); }
        public void Translate(Vector3 translation, Transform relativeTo)
        {
            if (relativeTo)
                position += relativeTo.TransformDirection(translation);
            else
                position += translation;
        }
        public void Translate(float x, float y, float z, Transform relativeTo) { Translate(new Vector3(x, y, z), relativeTo); }

        public void Rotate(Vector3 eulerAngles) { Rotate(eulerAngles, Space.Self); }
        public void Rotate(Vector3 eulerAngles, Space relativeTo)
        {
            Quaternion turn = Quaternion.Euler(eulerAngles.x, eulerAngles.y, eulerAngles.z);
            if (relativeTo == Space.Self)
            {
                localRotation = localRotation * turn;
            }
            else
            {
                Quaternion world = rotation;
                rotation = world * (Quaternion.Inverse(world) * turn * world);
            }
        }
        public void Rotate(float xAngle, float yAngle, float zAngle) { Rotate(new Vector3(xAngle, yAngle, zAngle), Space.Self); }
        public void Rotate(float xAngle, float yAngle, float zAngle, Space relativeTo) { Rotate(new Vector3(xAngle, yAngle, zAngle), relativeTo); }
        public void Rotate(Vector3 axis, float angle) { Rotate(axis, angle, Space.Self); }
        public void Rotate(Vector3 axis, float angle, Space relativeTo)
        {
            if (relativeTo == Space.Self)
                RotateAroundInternal(TransformDirection(axis), angle * Mathf.Deg2Rad);
            else
                RotateAroundInternal(axis, angle * Mathf.Deg2Rad);
        }

        // Turns the transform about a world axis through a world point by an
        // angle in degrees, moving its position along.
        public void RotateAround(Vector3 point, Vector3 axis, float angle)
        {
            Vector3 worldPosition = position;
            Quaternion turn = Quaternion.AngleAxis(angle, axis);
            worldPosition = point + turn * (worldPosition - point);
            position = worldPosition;
            RotateAroundInternal(axis, angle * Mathf.Deg2Rad);
        }
        // The axis in world space, the angle in radians.
        public void RotateAround(Vector3 axis, float angle) { INTERNAL_CALL_RotateAround(this, ref axis, angle); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_RotateAround(Transform self, ref Vector3 axis, float angle);
        internal void RotateAroundInternal(Vector3 axis, float angle) { INTERNAL_CALL_RotateAroundInternal(this, ref axis, angle); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_RotateAroundInternal(Transform self, ref Vector3 axis, float angle);
        // The axis in local space, the angle in radians.
        public void RotateAroundLocal(Vector3 axis, float angle) { INTERNAL_CALL_RotateAroundLocal(this, ref axis, angle); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_RotateAroundLocal(Transform self, ref Vector3 axis, float angle);

        public void LookAt(Transform target) { LookAt(target, Vector3.up); }
        public void LookAt(Transform target, Vector3 worldUp)
        {
            if (target)
                LookAt(target.position, worldUp);
        }
        public void LookAt(Vector3 worldPosition) { LookAt(worldPosition, Vector3.up); }
        public void LookAt(Vector3 worldPosition, Vector3 worldUp) { INTERNAL_CALL_LookAt(this, ref worldPosition, ref worldUp); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_LookAt(Transform self, ref Vector3 worldPosition, ref Vector3 worldUp);

        public Vector3 TransformDirection(Vector3 direction)
        {
            Vector3 value;
            INTERNAL_CALL_TransformDirection(this, ref direction, out value);
            return value;
        }
        public Vector3 TransformDirection(float x, float y, float z) { return TransformDirection(new Vector3(x, y, z)); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_TransformDirection(Transform self, ref Vector3 direction, out Vector3 value);

        public Vector3 InverseTransformDirection(Vector3 direction)
        {
            Vector3 value;
            INTERNAL_CALL_InverseTransformDirection(this, ref direction, out value);
            return value;
        }
        public Vector3 InverseTransformDirection(float x, float y, float z) { return InverseTransformDirection(new Vector3(x, y, z)); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_InverseTransformDirection(Transform self, ref Vector3 direction, out Vector3 value);

        public Vector3 TransformPoint(Vector3 position)
        {
            Vector3 value;
            INTERNAL_CALL_TransformPoint(this, ref position, out value);
            return value;
        }
        public Vector3 TransformPoint(float x, float y, float z) { return TransformPoint(new Vector3(x, y, z)); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_TransformPoint(Transform self, ref Vector3 position, out Vector3 value);

        public Vector3 InverseTransformPoint(Vector3 position)
        {
            Vector3 value;
            INTERNAL_CALL_InverseTransformPoint(this, ref position, out value);
            return value;
        }
        public Vector3 InverseTransformPoint(float x, float y, float z) { return InverseTransformPoint(new Vector3(x, y, z)); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_InverseTransformPoint(Transform self, ref Vector3 position, out Vector3 value);

        [MethodImpl(MethodImplOptions.InternalCall)] public extern void DetachChildren();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetAsFirstSibling();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetAsLastSibling();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetSiblingIndex(int index);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern int GetSiblingIndex();
        // A path of child names separated by '/', ".." for the parent; a
        // leading '/' searches from the scene's roots.
        [MethodImpl(MethodImplOptions.InternalCall)] public extern Transform Find(string name);
        public Transform FindChild(string name) { return Find(name); }
        // True when parent is this transform or one of its ancestors.
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool IsChildOf(Transform parent);
        // Raises KavioException for an index outside [0, childCount).
        [MethodImpl(MethodImplOptions.InternalCall)] public extern Transform GetChild(int index);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern int GetChildCount();

        public IEnumerator GetEnumerator() { return new Enumerator(this); }

        sealed class Enumerator : IEnumerator
        {
            readonly Transform m_Outer;
            int m_CurrentIndex = -1;

            internal Enumerator(Transform outer) { m_Outer = outer; }
            public object Current { get { return m_Outer.GetChild(m_CurrentIndex); } }
            public bool MoveNext() { return ++m_CurrentIndex < m_Outer.childCount; }
            public void Reset() { m_CurrentIndex = -1; }
        }
    }
}
