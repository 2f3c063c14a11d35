// A text writer onto the engine's log: what scripts write to the console goes
// to the log as it is.
using System.IO;
using System.Runtime.CompilerServices;
using System.Text;

namespace KavioEngine
{
    internal sealed partial class KavioLogWriter : TextWriter
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void WriteStringToKavioLog(string s);

        public override Encoding Encoding { get { return Encoding.UTF8; } }
        public override void Write(char value) { WriteStringToKavioLog(value.ToString()); }
        public override void Write(string s) { WriteStringToKavioLog(s); }
    }
}
