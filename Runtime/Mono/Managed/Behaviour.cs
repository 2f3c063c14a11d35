// Enabled behaviours are updated; disabled ones are not.
using System.Runtime.CompilerServices;

namespace KavioEngine
{
    public partial class Behaviour
    {
        public extern bool enabled { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }
}
