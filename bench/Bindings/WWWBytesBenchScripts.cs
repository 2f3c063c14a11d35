// C# side of the WWW.bytes benchmark: one finished "file://" download kept in
// a static field, and the managed runtime's own file read as the peer.
using System.IO;
using KavioEngine;

namespace WWWBench
{
    public static class Loops
    {
        static WWW s_Request;
        static string s_Path;

        // Starts the download and waits for it to finish; the size it read.
        public static int Prepare(string path)
        {
            s_Path = path;
            s_Request = new WWW("file://" + path);
            byte[] bytes = s_Request.bytes;
            return s_Request.isDone && bytes != null ? bytes.Length : -1;
        }

        public static int WWWBytes() { return s_Request.bytes.Length; }
        public static int ReadAllBytes() { return File.ReadAllBytes(s_Path).Length; }
    }
}
