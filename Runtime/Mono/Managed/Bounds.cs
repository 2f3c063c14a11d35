// Axis-aligned boxes (centre and half size) and rays for scripts: the box
// arithmetic is managed; containment, distance and the ray test are the
// engine's own.
using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace KavioEngine
{
    // A half line; the direction is kept normalised.
    [StructLayout(LayoutKind.Sequential)]
    public partial struct Ray
    {
        Vector3 m_Origin;
        Vector3 m_Direction;

        public Ray(Vector3 origin, Vector3 direction)
        {
            m_Origin = origin;
            m_Direction = direction.normalized;
        }

        public Vector3 origin { get { return m_Origin; } set { m_Origin = value; } }
        public Vector3 direction { get { return m_Direction; } set { m_Direction = value.normalized; } }
        public Vector3 GetPoint(float distance) { return m_Origin + m_Direction * distance; }
    }

    public partial struct Bounds
    {
        public Bounds(Vector3 center, Vector3 size)
        {
            m_Center = center;
            m_Extents = size * 0.5f;
        }

        public Vector3 center { get { return m_Center; } set { m_Center = value; } }
        public Vector3 size { get { return m_Extents * 2f; } set { m_Extents = value * 0.5f; } }
        public Vector3 extents { get { return m_Extents; } set { m_Extents = value; } }
        public Vector3 min { get { return center - extents; } set { SetMinMax(value, max); } }
        public Vector3 max { get { return center + extents; } set { SetMinMax(min, value); } }

        public void SetMinMax(Vector3 min, Vector3 max)
        {
            extents = (max - min) * 0.5f;
            center = min + extents;
        }
        public void Encapsulate(Vector3 point) { SetMinMax(Vector3.Min(min, point), Vector3.Max(max, point)); }
        public void Encapsulate(Bounds bounds)
        {
            Encapsulate(bounds.center - bounds.extents);
            Encapsulate(bounds.center + bounds.extents);
        }
        public void Expand(float amount)
        {
            amount *= 0.5f;
            extents += new Vector3(amount, amount, amount);
        }
        public void Expand(Vector3 amount) { extents += amount * 0.5f; }
        public bool Intersects(Bounds bounds)
        {
            return min.x <= bounds.max.x && max.x >= bounds.min.x && min.y <= bounds.max.y && max.y >= bounds.min.y &&
                   min.z <= bounds.max.z && max.z >= bounds.min.z;
        }

        // Inclusive on every face.
        public bool Contains(Vector3 point) { return Internal_Contains(this, point); }
        static bool Internal_Contains(Bounds m, Vector3 point) { return INTERNAL_CALL_Internal_Contains(ref m, ref point); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool INTERNAL_CALL_Internal_Contains(ref Bounds m, ref Vector3 point);

        public float SqrDistance(Vector3 point) { return Internal_SqrDistance(this, point); }
        static float Internal_SqrDistance(Bounds m, Vector3 point) { return INTERNAL_CALL_Internal_SqrDistance(ref m, ref point); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern float INTERNAL_CALL_Internal_SqrDistance(ref Bounds m, ref Vector3 point);

        public bool IntersectRay(Ray ray)
        {
            float distance;
            return Internal_IntersectRay(ref ray, ref this, out distance);
        }
        // The entry distance is negative for a ray that starts inside.
        public bool IntersectRay(Ray ray, out float distance) { return Internal_IntersectRay(ref ray, ref this, out distance); }
        static bool Internal_IntersectRay(ref Ray ray, ref Bounds bounds, out float distance)
        {
            distance = 0f;
            return INTERNAL_CALL_Internal_IntersectRay(ref ray, ref bounds, out distance);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool INTERNAL_CALL_Internal_IntersectRay(ref Ray ray, ref Bounds bounds, out float distance);

        public static bool operator ==(Bounds lhs, Bounds rhs) { return lhs.center == rhs.center && lhs.extents == rhs.extents; }
        public static bool operator !=(Bounds lhs, Bounds rhs) { return !(lhs == rhs); }
        public override bool Equals(object other)
        {
            if (!(other is Bounds)) return false;
            Bounds b = (Bounds)other;
            return center.Equals(b.center) && extents.Equals(b.extents);
        }
        public override int GetHashCode() { return center.GetHashCode() ^ extents.GetHashCode() << 2; }
    }
}
