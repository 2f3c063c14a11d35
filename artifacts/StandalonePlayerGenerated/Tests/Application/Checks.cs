// The failures of one group of checks, as the labels of the checks that
// failed ("" when all passed), and the exception an action throws.
using System;

namespace ApplicationTests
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

        // "Namespace.Type: message", or "" when nothing was thrown.
        public static string Thrown(Action action)
        {
            try
            {
                action();
            }
            catch (Exception e)
            {
                return e.GetType().FullName + ": " + e.Message;
            }
            return "";
        }
    }
}
