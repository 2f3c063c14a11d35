// The exception an action throws, for the checks of this family (which
// collect their failures with the binding tests' shared TransformTests.Checks).
using System;

namespace ApplicationTests
{
    public static class Thrown
    {
        // "Namespace.Type: message", or "" when nothing was thrown.
        public static string By(Action action)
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
