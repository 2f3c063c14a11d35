// The handle of an asynchronous operation: it owns one reference to the native
// operation, released when the handle is finalized.
using System.Runtime.CompilerServices;

namespace KavioEngine
{
    public partial class AsyncOperation
    {
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InternalDestroy();
        ~AsyncOperation() { InternalDestroy(); }

        public extern bool isDone { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float progress { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int priority { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool allowSceneActivation { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }
}
