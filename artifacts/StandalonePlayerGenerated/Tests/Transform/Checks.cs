// The failures of one group of checks, as the labels of the checks that
// failed ("" when all passed): numbers are compared here, in C#, and only
// labels travel back.
using KavioEngine;

namespace TransformTests
{
    public sealed class Checks
    {
        string m_Failures = "";

        public string Failures { get { return m_Failures; } }

        public void That(bool ok, string label)
        {
            if (!ok)
                m_Failures += label + ";";
        }

        // |a - b| <= tolerance.
        public void Near(float a, float b, float tolerance, string label) { That(System.Math.Abs(a - b) <= tolerance, label); }

        public void Near(Vector3 a, Vector3 b, float tolerance, string label)
        {
            That(System.Math.Abs(a.x - b.x) <= tolerance && System.Math.Abs(a.y - b.y) <= tolerance &&
                 System.Math.Abs(a.z - b.z) <= tolerance, label);
        }

        public void Near(Quaternion a, Quaternion b, float tolerance, string label)
        {
            That(System.Math.Abs(a.x - b.x) <= tolerance && System.Math.Abs(a.y - b.y) <= tolerance &&
                 System.Math.Abs(a.z - b.z) <= tolerance && System.Math.Abs(a.w - b.w) <= tolerance, label);
        }

        // The same rotation: q and -q both count.
        public void SameRotation(Quaternion a, Quaternion b, float tolerance, string label)
        {
            That(System.Math.Abs(Quaternion.Dot(a, b)) >= 1f - tolerance, label);
        }

        public void Exactly(Quaternion a, Quaternion b, string label)
        {
            That(a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w, label);
        }
    }
}
