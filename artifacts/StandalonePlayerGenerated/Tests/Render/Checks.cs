// The failures of one group of checks, as the labels of the checks that
// failed ("" when all passed): values are compared here, in C#, and only
// labels travel back.
using System;
using KavioEngine;

namespace RenderTests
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

        public void Near(float a, float b, float tolerance, string label) { That(Math.Abs(a - b) <= tolerance, label + "(" + a + ")"); }

        public void Near(Color a, Color b, float tolerance, string label)
        {
            That(Math.Abs(a.r - b.r) <= tolerance && Math.Abs(a.g - b.g) <= tolerance && Math.Abs(a.b - b.b) <= tolerance &&
                 Math.Abs(a.a - b.a) <= tolerance, label + "(" + a + ")");
        }

        // The exception the action raised: "Type: message", or "none".
        public static string Raised(Action action)
        {
            try
            {
                action();
            }
            catch (Exception exception)
            {
                return exception.GetType().FullName + ": " + exception.Message;
            }
            return "none";
        }

        public void Raises(Action action, string expected, string label)
        {
            string raised = Raised(action);
            That(raised == expected, label + "[" + raised + "]");
        }
    }
}
