// Compute shaders and the device buffers scripts hand them. A ComputeBuffer
// owns its native buffer until Release (or its finalizer) frees it.
using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace KavioEngine
{
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class ComputeBuffer
    {
        internal IntPtr m_Ptr;
    }
}
