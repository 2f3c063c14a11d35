// The engine's value types as the native side stores them: field order and
// sizes match the native structures.
using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace KavioEngine
{
    [StructLayout(LayoutKind.Sequential)] public partial struct Vector2 { public float x, y; public Vector2(float x, float y) { this.x = x; this.y = y; } }
    [StructLayout(LayoutKind.Sequential)] public partial struct Vector3
    {
        public float x, y, z;
        [MethodImpl(MethodImplOptions.AggressiveInlining)] public Vector3(float x, float y, float z) { this.x = x; this.y = y; this.z = z; }
    }
    [StructLayout(LayoutKind.Sequential)] public partial struct Vector4 { public float x, y, z, w; }
    [StructLayout(LayoutKind.Sequential)] public partial struct Quaternion { public float x, y, z, w; }
    [StructLayout(LayoutKind.Sequential)] public partial struct Matrix4x4
    {
        public float m00, m10, m20, m30, m01, m11, m21, m31, m02, m12, m22, m32, m03, m13, m23, m33;
    }
    [StructLayout(LayoutKind.Sequential)] public partial struct Rect { public float m_XMin, m_YMin, m_Width, m_Height; }
    [StructLayout(LayoutKind.Sequential)] public partial struct Bounds { public Vector3 m_Center, m_Extents; }
    [StructLayout(LayoutKind.Sequential)] public partial struct Color { public float r, g, b, a; }
    [StructLayout(LayoutKind.Sequential)] public partial struct Color32 { public byte r, g, b, a; }
    [StructLayout(LayoutKind.Sequential)] public partial struct Resolution { public int m_Width, m_Height, m_RefreshRate; }
    [StructLayout(LayoutKind.Sequential)] public partial struct LayerMask { public int m_Mask; }
    [StructLayout(LayoutKind.Sequential)] public partial struct Particle
    {
        public Vector3 m_Position, m_Velocity;
        public float m_Size, m_Rotation, m_AngularVelocity, m_Energy, m_StartEnergy;
        public Color m_Color;
    }
    [StructLayout(LayoutKind.Sequential)] public partial struct RaycastHit { internal Vector3 m_Point, m_Normal; internal int m_FaceID; internal float m_Distance; internal Vector2 m_UV; internal Collider m_Collider; }
    [StructLayout(LayoutKind.Sequential)] public partial struct RaycastHit2D { internal Vector2 m_Centroid, m_Point, m_Normal; internal float m_Fraction; internal Collider2D m_Collider; }
    [StructLayout(LayoutKind.Sequential)] public partial struct CharacterInfo { public int index; public Rect uv, vert; public float width; public int size, style; public bool flipped; }
    [StructLayout(LayoutKind.Sequential)] public partial struct ContactPoint { public Vector3 m_Point, m_Normal; public int m_ThisColliderInstanceID, m_OtherColliderInstanceID; }
    [StructLayout(LayoutKind.Sequential)] public partial struct ContactPoint2D { public Vector2 m_Point, m_Normal; public int m_Collider, m_OtherCollider; }
    [StructLayout(LayoutKind.Sequential)] public partial struct Keyframe { public float m_Time, m_Value, m_InTangent, m_OutTangent; }
    [StructLayout(LayoutKind.Sequential)] public partial struct BoneWeight
    {
        public float m_Weight0, m_Weight1, m_Weight2, m_Weight3;
        public int m_BoneIndex0, m_BoneIndex1, m_BoneIndex2, m_BoneIndex3;
    }
    [StructLayout(LayoutKind.Sequential)] public partial struct GradientColorKey { public Color color; public float time; }
    [StructLayout(LayoutKind.Sequential)] public partial struct GradientAlphaKey { public float alpha, time; }
    [StructLayout(LayoutKind.Sequential)] public partial struct AnimatorStateInfo { public int m_Name, m_Path; public float m_NormalizedTime, m_Length; public int m_Tag, m_Loop; }
    [StructLayout(LayoutKind.Sequential)] public partial struct AnimatorTransitionInfo { public int m_Name, m_UserName; public float m_NormalizedTime; }
    [StructLayout(LayoutKind.Sequential)] public partial struct AnimationInfo { public int m_ClipInstanceID; public float m_Weight; }
    [StructLayout(LayoutKind.Sequential)] public partial struct SkeletonBone { public string name; public Vector3 position; public Quaternion rotation; public Vector3 scale; public int transformModified; }
    [StructLayout(LayoutKind.Sequential)] public partial struct HumanLimit { public Vector3 m_Min, m_Max, m_Center; public float m_AxisLength; public int m_UseDefaultValues; }
    [StructLayout(LayoutKind.Sequential)] public partial struct HumanBone { public string m_BoneName, m_HumanName; public HumanLimit limit; }
    [StructLayout(LayoutKind.Sequential)] public partial struct UIVertex { public Vector3 position; public Color32 color; public Vector2 uv0; }
    [StructLayout(LayoutKind.Sequential)] public partial struct UICharInfo { public Vector2 cursorPos; public float charWidth; }
    [StructLayout(LayoutKind.Sequential)] public partial struct UILineInfo { public int startCharIdx, height; }
    [StructLayout(LayoutKind.Sequential)] public partial struct WebCamDevice { public string m_Name; public int m_Flags; }
    [StructLayout(LayoutKind.Sequential)] public partial struct TreeInstance { public Vector3 position; public float widthScale, heightScale; public Color32 color, lightmapColor; public int prototypeIndex; public float temporaryDistance; }
    [StructLayout(LayoutKind.Sequential)] public partial struct CacheIndex { public string name; public int bytesUsed, expires; }
}
