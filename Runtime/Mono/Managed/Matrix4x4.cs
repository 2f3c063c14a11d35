// 4x4 matrices for scripts, column-major as the engine stores them (element
// of row r and column c at index 4c + r): element access, products and point
// transforms are managed; inversion, transposition, TRS and projections are
// the engine's own.
using System;
using System.Runtime.CompilerServices;

namespace KavioEngine
{
    public partial struct Matrix4x4
    {
        public float this[int row, int column]
        {
            get { return this[row + column * 4]; }
            set { this[row + column * 4] = value; }
        }

        public float this[int index]
        {
            get
            {
                switch (index)
                {
                    case 0: return m00; case 1: return m10; case 2: return m20; case 3: return m30;
                    case 4: return m01; case 5: return m11; case 6: return m21; case 7: return m31;
                    case 8: return m02; case 9: return m12; case 10: return m22; case 11: return m32;
                    case 12: return m03; case 13: return m13; case 14: return m23; case 15: return m33;
                    default: throw new IndexOutOfRangeException("Invalid matrix index!");
                }
            }
            set
            {
                switch (index)
                {
                    case 0: m00 = value; break; case 1: m10 = value; break; case 2: m20 = value; break; case 3: m30 = value; break;
                    case 4: m01 = value; break; case 5: m11 = value; break; case 6: m21 = value; break; case 7: m31 = value; break;
                    case 8: m02 = value; break; case 9: m12 = value; break; case 10: m22 = value; break; case 11: m32 = value; break;
                    case 12: m03 = value; break; case 13: m13 = value; break; case 14: m23 = value; break; case 15: m33 = value; break;
                    default: throw new IndexOutOfRangeException("Invalid matrix index!");
                }
            }
        }

        public static Matrix4x4 zero { get { return new Matrix4x4(); } }
        public static Matrix4x4 identity
        {
            get
            {
                Matrix4x4 m = new Matrix4x4();
                m.m00 = 1f; m.m11 = 1f; m.m22 = 1f; m.m33 = 1f;
                return m;
            }
        }

        public Vector4 GetColumn(int i)
        {
            Vector4 v;
            v.x = this[0, i]; v.y = this[1, i]; v.z = this[2, i]; v.w = this[3, i];
            return v;
        }
        public Vector4 GetRow(int i)
        {
            Vector4 v;
            v.x = this[i, 0]; v.y = this[i, 1]; v.z = this[i, 2]; v.w = this[i, 3];
            return v;
        }
        public void SetColumn(int i, Vector4 v) { this[0, i] = v.x; this[1, i] = v.y; this[2, i] = v.z; this[3, i] = v.w; }
        public void SetRow(int i, Vector4 v) { this[i, 0] = v.x; this[i, 1] = v.y; this[i, 2] = v.z; this[i, 3] = v.w; }

        public static Matrix4x4 operator *(Matrix4x4 lhs, Matrix4x4 rhs)
        {
            Matrix4x4 result = new Matrix4x4();
            for (int r = 0; r < 4; r++)
                for (int c = 0; c < 4; c++)
                    result[r, c] = lhs[r, 0] * rhs[0, c] + lhs[r, 1] * rhs[1, c] + lhs[r, 2] * rhs[2, c] + lhs[r, 3] * rhs[3, c];
            return result;
        }

        public static Vector4 operator *(Matrix4x4 lhs, Vector4 v)
        {
            Vector4 result;
            result.x = lhs.m00 * v.x + lhs.m01 * v.y + lhs.m02 * v.z + lhs.m03 * v.w;
            result.y = lhs.m10 * v.x + lhs.m11 * v.y + lhs.m12 * v.z + lhs.m13 * v.w;
            result.z = lhs.m20 * v.x + lhs.m21 * v.y + lhs.m22 * v.z + lhs.m23 * v.w;
            result.w = lhs.m30 * v.x + lhs.m31 * v.y + lhs.m32 * v.z + lhs.m33 * v.w;
            return result;
        }

        public static bool operator ==(Matrix4x4 lhs, Matrix4x4 rhs)
        {
            for (int i = 0; i < 16; i++)
                if (lhs[i] != rhs[i]) return false;
            return true;
        }
        public static bool operator !=(Matrix4x4 lhs, Matrix4x4 rhs) { return !(lhs == rhs); }

        // A point with the perspective divide by the resulting w.
        public Vector3 MultiplyPoint(Vector3 v)
        {
            Vector3 result;
            result.x = m00 * v.x + m01 * v.y + m02 * v.z + m03;
            result.y = m10 * v.x + m11 * v.y + m12 * v.z + m13;
            result.z = m20 * v.x + m21 * v.y + m22 * v.z + m23;
            float w = 1f / (m30 * v.x + m31 * v.y + m32 * v.z + m33);
            result.x *= w; result.y *= w; result.z *= w;
            return result;
        }
        public Vector3 MultiplyPoint3x4(Vector3 v)
        {
            Vector3 result;
            result.x = m00 * v.x + m01 * v.y + m02 * v.z + m03;
            result.y = m10 * v.x + m11 * v.y + m12 * v.z + m13;
            result.z = m20 * v.x + m21 * v.y + m22 * v.z + m23;
            return result;
        }
        public Vector3 MultiplyVector(Vector3 v)
        {
            Vector3 result;
            result.x = m00 * v.x + m01 * v.y + m02 * v.z;
            result.y = m10 * v.x + m11 * v.y + m12 * v.z;
            result.z = m20 * v.x + m21 * v.y + m22 * v.z;
            return result;
        }

        public static Matrix4x4 Scale(Vector3 v)
        {
            Matrix4x4 m = new Matrix4x4();
            m.m00 = v.x; m.m11 = v.y; m.m22 = v.z; m.m33 = 1f;
            return m;
        }

        public Matrix4x4 inverse { get { return Inverse(this); } }
        public Matrix4x4 transpose { get { return Transpose(this); } }

        // A singular matrix comes back unchanged.
        public static Matrix4x4 Inverse(Matrix4x4 m)
        {
            Matrix4x4 value;
            INTERNAL_CALL_Inverse(ref m, out value);
            return value;
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Inverse(ref Matrix4x4 m, out Matrix4x4 value);

        // False for a singular matrix, which leaves the result as it was.
        internal static bool Invert(Matrix4x4 inMatrix, out Matrix4x4 dest)
        {
            dest = inMatrix;
            return INTERNAL_CALL_Invert(ref inMatrix, out dest);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool INTERNAL_CALL_Invert(ref Matrix4x4 inMatrix, out Matrix4x4 dest);

        public static Matrix4x4 Transpose(Matrix4x4 m)
        {
            Matrix4x4 value;
            INTERNAL_CALL_Transpose(ref m, out value);
            return value;
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Transpose(ref Matrix4x4 m, out Matrix4x4 value);

        // Every element within 0.00001 of the identity's.
        public extern bool isIdentity { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public static Matrix4x4 TRS(Vector3 pos, Quaternion q, Vector3 s)
        {
            Matrix4x4 value;
            INTERNAL_CALL_TRS(ref pos, ref q, ref s, out value);
            return value;
        }
        public void SetTRS(Vector3 pos, Quaternion q, Vector3 s) { this = TRS(pos, q, s); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_TRS(ref Vector3 pos, ref Quaternion q, ref Vector3 s, out Matrix4x4 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
        // The field of view in degrees.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Matrix4x4 Perspective(float fov, float aspect, float zNear, float zFar);

        public override bool Equals(object other)
        {
            if (!(other is Matrix4x4)) return false;
            return this == (Matrix4x4)other;
        }
        public override int GetHashCode()
        {
            int hash = 0;
            for (int i = 0; i < 16; i++) hash = hash * 31 ^ this[i].GetHashCode();
            return hash;
        }
    }
}
