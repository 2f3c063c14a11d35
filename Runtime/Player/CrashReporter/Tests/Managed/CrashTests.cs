// Managed side of the crash tests: a script method whose native call
// crashes, and a null dereference that nothing catches.
using System.Runtime.CompilerServices;

namespace KavioCrashTests
{
    public static class Crasher
    {
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void NativeCrash(int value);

        [MethodImpl(MethodImplOptions.NoInlining)]
        public static void CallNative() { NativeCrash(7); }

        [MethodImpl(MethodImplOptions.NoInlining)]
        public static string ThrowNull() { object nothing = null; return nothing.ToString(); }
    }
}
