// Script behaviours the C++ tests add by name, and the checks that drive their
// delayed calls, coroutines and flags. A check group answers the labels of
// its failed checks ("" when all passed).
using System;
using System.Collections;
using KavioEngine;
using Object = KavioEngine.Object;

namespace ApplicationTests
{
    // Each instance takes the next tag; its calls are traced as name + tag.
    public class Invoker : MonoBehaviour
    {
        public static Invoker[] s_Made = new Invoker[8];
        public static int s_Count;
        public static string s_Trace = "";
        int m_Tag;

        void Awake()
        {
            m_Tag = s_Count + 1;
            s_Made[s_Count++] = this;
        }
        void Ping() { s_Trace += "Ping" + m_Tag + ";"; }
        void Tick() { s_Trace += "Tick" + m_Tag + ";"; }

        IEnumerator Endless()
        {
            for (;;)
            {
                s_Trace += "Step" + m_Tag + ";";
                yield return null;
            }
        }
        IEnumerator Quick() { s_Trace += "Quick" + m_Tag + ";"; yield break; }
        IEnumerator WaitNaN()
        {
            yield return new WaitForSeconds(float.NaN);
            s_Trace += "AfterNaN" + m_Tag + ";";
        }
        IEnumerator Named(object value) { s_Trace += "Named" + value + ";"; yield return null; }
    }

    public static class BehaviourChecks
    {
        public static void Reset()
        {
            Invoker.s_Made = new Invoker[8];
            Invoker.s_Count = 0;
            Invoker.s_Trace = "";
        }
        public static string Trace() { return Invoker.s_Trace; }

        // Two invokers: A (tag 1) and B (tag 2).
        public static string ScheduleInvokes()
        {
            TransformTests.Checks c = new TransformTests.Checks();
            Invoker a = Invoker.s_Made[0], b = Invoker.s_Made[1];
            a.Invoke("Ping", 0f);
            c.That(Invoker.s_Trace == "", "DelayZeroNotAtOnce");
            a.InvokeRepeating("Tick", 0.25f, 0f);
            a.Invoke("Later", 5f);
            b.Invoke("Later", 5f);
            c.That(a.IsInvoking("Later") && a.IsInvoking() && b.IsInvoking("Later"), "Pending");
            a.CancelInvoke("Later");
            c.That(!a.IsInvoking("Later") && b.IsInvoking("Later"), "CancelIsPerBehaviour");
            a.CancelInvoke("NeverScheduled");
            c.That(a.IsInvoking("Tick") && a.IsInvoking("Ping"), "CancelOfAnotherName");
            string expected = "KavioEngine.KavioException: Invoke repeat rate has to be larger than 0.00001F)";
            c.That(Thrown.By(() => a.InvokeRepeating("Tick", 1f, 0.00001f)) == expected, "RateAtLimit");
            c.That(Thrown.By(() => a.InvokeRepeating("Tick", 1f, -1f)) == expected, "NegativeRate");
            b.CancelInvoke();
            c.That(!b.IsInvoking(), "CancelAll");
            return c.Failures;
        }

        public static bool AnyInvoking() { return Invoker.s_Made[0].IsInvoking(); }

        // A NaN or infinite delay: such a call is due never (an infinite
        // delay's call waits for ever, and so does a NaN one's); a delay of
        // minus infinity is due at once. The other calls keep their order.
        public static void ScheduleNonFiniteDelays()
        {
            Invoker a = Invoker.s_Made[0], b = Invoker.s_Made[1];
            a.Invoke("Ping", float.NaN);
            a.Invoke("Ping", float.PositiveInfinity);
            a.InvokeRepeating("Ping", float.NaN, 1f);
            a.StartCoroutine("WaitNaN");
            Object.Destroy(b.gameObject, float.NaN);
            a.Invoke("Tick", 0.05f);
            b.Invoke("Tick", float.NegativeInfinity);
        }
        public static bool PingPending() { return Invoker.s_Made[0].IsInvoking("Ping"); }
        public static bool SecondAlive() { return Invoker.s_Made[1] != null; }

        // Two repeating calls due at the same time whose rate the due time's
        // float rounding loses (-1e7 + 0.01 == -1e7).
        public static void ScheduleLostRates()
        {
            Invoker.s_Made[0].InvokeRepeating("Tick", -1e7f, 0.01f);
            Invoker.s_Made[1].InvokeRepeating("Tick", -1e7f, 0.01f);
        }
        public static void CancelAll()
        {
            Invoker.s_Made[0].CancelInvoke();
            Invoker.s_Made[1].CancelInvoke();
            Invoker.s_Made[0].StopAllCoroutines();
        }

        // Invoker A runs Endless; B sits in an inactive game object.
        public static string Coroutines()
        {
            TransformTests.Checks c = new TransformTests.Checks();
            Invoker a = Invoker.s_Made[0], b = Invoker.s_Made[1];
            IEnumerator endless = (IEnumerator)typeof(Invoker).GetMethod("Endless", System.Reflection.BindingFlags.Instance | System.Reflection.BindingFlags.NonPublic).Invoke(a, null);
            c.That(a.StartCoroutine(endless) != null, "RunningGivesCoroutine");
            c.That(Invoker.s_Trace == "Step1;", "FirstStepAtOnce");
            c.That(a.StartCoroutine("Quick") == null, "FinishedInFirstStepGivesNull");
            c.That(a.StartCoroutine("Named", 7) != null && Invoker.s_Trace.EndsWith("Named7;"), "ByNameWithValue");
            c.That(a.StartCoroutine("Missing") == null, "MissingMethod");
            c.That(b.StartCoroutine("Quick") == null && !Invoker.s_Trace.Contains("Quick2"), "InactiveGameObject");
            a.StopCoroutine(Quick2());
            c.That(Thrown.By(() => a.StartCoroutine((IEnumerator)null)).StartsWith("System.NullReferenceException"), "NullEnumerator");
            c.That(Thrown.By(() => a.StartCoroutine((string)null, null)).StartsWith("System.NullReferenceException"), "NullName");
            c.That(Thrown.By(() => a.StopCoroutine((IEnumerator)null)).StartsWith("System.NullReferenceException"), "NullStop");
            s_Endless = endless;
            return c.Failures;
        }
        static IEnumerator s_Endless;
        static IEnumerator Quick2() { yield break; }

        public static void StopEndless() { Invoker.s_Made[0].StopCoroutine(s_Endless); }
        public static void StopAll() { Invoker.s_Made[0].StopAllCoroutines(); }
        public static void StartEndless() { Invoker.s_Made[0].StartCoroutine("Endless"); }

        public static string Flags()
        {
            TransformTests.Checks c = new TransformTests.Checks();
            Invoker a = Invoker.s_Made[0];
            c.That(a.useGUILayout, "LayoutByDefault");
            a.useGUILayout = false;
            c.That(!a.useGUILayout, "LayoutOff");
            a.useGUILayout = true;
            c.That(a.enabled, "EnabledByDefault");
            a.enabled = false;
            c.That(!a.enabled, "Disabled");
            MonoBehaviour.print("printed by a script");
            return c.Failures;
        }
        public static void Enable() { Invoker.s_Made[0].enabled = true; }
        public static string Dead() { return Thrown.By(() => { bool x = Invoker.s_Made[0].enabled; }); }
    }
}
