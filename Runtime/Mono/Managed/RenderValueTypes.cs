// Value types and enumerations of the rendering API: constructors of the
// colour, vector and rectangle records, the records that cross to the engine
// only through rendering calls, and the enumerations those calls take as
// 32-bit integers.
using System;
using System.Runtime.InteropServices;

namespace KavioEngine
{
    public partial struct Color
    {
        public Color(float r, float g, float b, float a) { this.r = r; this.g = g; this.b = b; this.a = a; }
        public Color(float r, float g, float b) : this(r, g, b, 1.0f) {}
        public static Color white { get { return new Color(1, 1, 1, 1); } }
        public static Color black { get { return new Color(0, 0, 0, 1); } }
        public static Color red { get { return new Color(1, 0, 0, 1); } }
        public static Color green { get { return new Color(0, 1, 0, 1); } }
        public static Color blue { get { return new Color(0, 0, 1, 1); } }
        public static Color clear { get { return new Color(0, 0, 0, 0); } }
        public static implicit operator Vector4(Color c) { return new Vector4(c.r, c.g, c.b, c.a); }
    }

    public partial struct Color32
    {
        public Color32(byte r, byte g, byte b, byte a) { this.r = r; this.g = g; this.b = b; this.a = a; }
    }

    public partial struct Vector4
    {
        public Vector4(float x, float y, float z, float w) { this.x = x; this.y = y; this.z = z; this.w = w; }
    }

    public partial struct Rect
    {
        public Rect(float left, float top, float width, float height) { m_XMin = left; m_YMin = top; m_Width = width; m_Height = height; }
        public float x { get { return m_XMin; } set { m_XMin = value; } }
        public float y { get { return m_YMin; } set { m_YMin = value; } }
        public float width { get { return m_Width; } set { m_Width = value; } }
        public float height { get { return m_Height; } set { m_Height = value; } }
    }

    public partial struct Resolution
    {
        public int width { get { return m_Width; } set { m_Width = value; } }
        public int height { get { return m_Height; } set { m_Height = value; } }
        public int refreshRate { get { return m_RefreshRate; } set { m_RefreshRate = value; } }
    }

    // A plane as its unit normal and its distance from the origin along it.
    [StructLayout(LayoutKind.Sequential)]
    public partial struct Plane
    {
        Vector3 m_Normal;
        float m_Distance;
        public Plane(Vector3 normal, float distance) { m_Normal = normal; m_Distance = distance; }
        public Vector3 normal { get { return m_Normal; } set { m_Normal = value; } }
        public float distance { get { return m_Distance; } set { m_Distance = value; } }
    }

    // A colour or depth surface of a render texture (instance id 0: the screen).
    [StructLayout(LayoutKind.Sequential)]
    public partial struct RenderBuffer
    {
        internal int m_RenderTextureInstanceID;
        internal IntPtr m_BufferPtr;
    }

    public enum RenderingPath { UsePlayerSettings = -1, VertexLit = 0, Forward = 1, DeferredLighting = 2 }
    public enum CameraClearFlags { Skybox = 1, Color = 2, SolidColor = 2, Depth = 3, Nothing = 4 }
    public enum DepthTextureMode { None = 0, Depth = 1, DepthNormals = 2 }
    public enum TransparencySortMode { Default = 0, Perspective = 1, Orthographic = 2 }
    public enum LightType { Spot = 0, Directional = 1, Point = 2, Area = 3 }
    public enum LightRenderMode { Auto = 0, ForcePixel = 1, ForceVertex = 2 }
    public enum LightShadows { None = 0, Hard = 1, Soft = 2 }
    public enum FogMode { Linear = 1, Exponential = 2, ExponentialSquared = 3 }
    public enum ShadowProjection { CloseFit = 0, StableFit = 1 }
    public enum BlendWeights { OneBone = 1, TwoBones = 2, FourBones = 4 }
    public enum ColorSpace { Uninitialized = -1, Gamma = 0, Linear = 1 }
    public enum LightmapsMode { Single = 0, Dual = 1, Directional = 2, RNM = 3 }
    public enum ScreenOrientation { Unknown = 0, Portrait = 1, PortraitUpsideDown = 2, LandscapeLeft = 3, LandscapeRight = 4, AutoRotation = 5 }
    public enum MeshTopology { Triangles = 0, Quads = 2, Lines = 3, LineStrip = 4, Points = 5 }
    public enum FilterMode { Point = 0, Bilinear = 1, Trilinear = 2 }
    public enum TextureWrapMode { Repeat = 0, Clamp = 1 }
    public enum AnisotropicFiltering { Disable = 0, Enable = 1, ForceEnable = 2 }
    public enum NPOTSupport { None = 0, Restricted = 1, Full = 2 }
    public enum CubemapFace { PositiveX = 0, NegativeX = 1, PositiveY = 2, NegativeY = 3, PositiveZ = 4, NegativeZ = 5 }
    public enum RenderTextureReadWrite { Default = 0, Linear = 1, sRGB = 2 }
    public enum ComputeBufferType { Default = 0, Raw = 1, Append = 2, Counter = 4, DrawIndirect = 256 }
    public enum DeviceType { Unknown = 0, Handheld = 1, Console = 2, Desktop = 3 }
    public enum TextureFormat
    {
        Alpha8 = 1, ARGB4444 = 2, RGB24 = 3, RGBA32 = 4, ARGB32 = 5, RGB565 = 7, DXT1 = 10, DXT5 = 12,
        RGBA4444 = 13, BGRA32 = 14
    }
    public enum RenderTextureFormat
    {
        ARGB32 = 0, Depth = 1, ARGBHalf = 2, Shadowmap = 3, RGB565 = 4, ARGB4444 = 5, ARGB1555 = 6, Default = 7,
        ARGB2101010 = 8, DefaultHDR = 9, ARGBFloat = 11, RGFloat = 12, RGHalf = 13, RFloat = 14, RHalf = 15, R8 = 16,
        ARGBInt = 17, RGInt = 18, RInt = 19, BGRA32 = 20
    }
}
