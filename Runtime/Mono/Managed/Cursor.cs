// The mouse cursor, the layers' names, and the development builds' capture.
using System.Runtime.CompilerServices;

namespace KavioEngine
{
    public enum CursorMode { Auto = 0, ForceSoftware = 1 }

    public sealed partial class Cursor
    {
        public static void SetCursor(Texture2D texture, Vector2 hotspot, CursorMode mode) { INTERNAL_CALL_SetCursor(texture, ref hotspot, mode); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetCursor(Texture2D texture, ref Vector2 hotspot, CursorMode mode);
    }

    public partial struct LayerMask
    {
        public int value { get { return m_Mask; } set { m_Mask = value; } }
        public static implicit operator int(LayerMask mask) { return mask.m_Mask; }
        public static implicit operator LayerMask(int intVal) { LayerMask mask; mask.m_Mask = intVal; return mask; }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string LayerToName(int layer);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int NameToLayer(string layerName);
    }
}

namespace KavioEngineInternal
{
    public sealed partial class Reproduction
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void CaptureScreenshot();
    }
}
