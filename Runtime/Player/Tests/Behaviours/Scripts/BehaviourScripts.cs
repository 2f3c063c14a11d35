// Scripts the behaviour frame tests run. Each reports what it receives
// through Native.Trace (the test keeps the lines with the frame they came
// in); none formats numbers, which the system runtime cannot do here.
using System.Collections;
using System.Runtime.CompilerServices;
using KavioEngine;

namespace Game
{
    public static class Native
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Trace(Object self, string message);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void DestroyNow(Object target);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void DestroyScriptOf(string gameObjectName);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetEnabled(Object behaviour, bool enabled);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void AddScript(Object behaviour, string className);
        // Traces the message followed by the names of both objects ("null" for none).
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void TraceObjects(Object self, string message, Object first, Object second);
    }

    public class Lifecycle : MonoBehaviour
    {
        void Awake() { Native.Trace(this, "Awake"); }
        void OnEnable() { Native.Trace(this, "OnEnable"); }
        void Start() { Native.Trace(this, "Start"); }
        void Update() { Native.Trace(this, "Update"); }
        void FixedUpdate() { Native.Trace(this, "FixedUpdate"); }
        void LateUpdate() { Native.Trace(this, "LateUpdate"); }
        void OnDisable() { Native.Trace(this, "OnDisable"); }
        void OnDestroy() { Native.Trace(this, "OnDestroy"); }
    }

    // Update only, in three execution orders (the scripts' stored orders).
    public class Plain : MonoBehaviour { void Update() { Native.Trace(this, "Update"); } }
    public class EarlyPlain : MonoBehaviour { void Update() { Native.Trace(this, "Update"); } }
    public class LatePlain : MonoBehaviour { void Update() { Native.Trace(this, "Update"); } }

    // Destroys the script of the game object "Victim" in its first Update.
    public class Killer : MonoBehaviour
    {
        bool done;
        void Update()
        {
            Native.Trace(this, "Update");
            if (done) return;
            done = true;
            Native.DestroyScriptOf("Victim");
        }
    }

    public class SelfDestroyer : MonoBehaviour
    {
        void Update()
        {
            Native.Trace(this, "Update");
            Native.DestroyNow(this);
            Native.Trace(this, "after");
        }
        void OnDestroy() { Native.Trace(this, "OnDestroy"); }
    }

    // Destroys its own game object (and so itself) in its Update.
    public class GameObjectDestroyer : MonoBehaviour
    {
        void Update()
        {
            Native.Trace(this, "Update");
            Native.DestroyNow(gameObject);
            Native.Trace(this, "after");
        }
        void OnDestroy() { Native.Trace(this, "OnDestroy"); }
    }

    // Moves its object along x in every Update; one placed above y = 0.5
    // says so and throws instead.
    public class ThrowingMover : MonoBehaviour
    {
        void Update()
        {
            if (transform.position.y > 0.5f)
            {
                Native.Trace(this, "throws");
                throw new System.InvalidOperationException("thrown on purpose");
            }
            transform.position = transform.position + new Vector3(0.01f, 0, 0);
        }
    }

    // Adds a Plain to its game object in its first Update, and disables
    // itself in its second.
    public class Spawner : MonoBehaviour
    {
        int updates;
        void Update()
        {
            Native.Trace(this, "Update");
            ++updates;
            if (updates == 1) Native.AddScript(this, "Plain");
            if (updates == 2) Native.SetEnabled(this, false);
        }
        void LateUpdate() { Native.Trace(this, "LateUpdate"); }
    }

    public class Routines : MonoBehaviour
    {
        Coroutine inner;
        void Start()
        {
            StartCoroutine(Steps());
            StartCoroutine("Named");
            inner = StartCoroutine(Inner());
            StartCoroutine(WaitsForInner());
        }
        void Update()
        {
            Native.Trace(this, "Update");
        }
        void LateUpdate() { Native.Trace(this, "LateUpdate"); }
        IEnumerator Steps()
        {
            Native.Trace(this, "steps 0");
            yield return null;
            Native.Trace(this, "steps 1");
            yield return new WaitForSeconds(1.0f);
            Native.Trace(this, "steps 2");
            yield return new WaitForFixedUpdate();
            Native.Trace(this, "steps 3");
            yield return new WaitForEndOfFrame();
            Native.Trace(this, "steps 4");
        }
        IEnumerator Named()
        {
            while (true)
            {
                Native.Trace(this, "named");
                yield return null;
            }
        }
        IEnumerator Inner()
        {
            Native.Trace(this, "inner 0");
            yield return null;
            yield return null;
            Native.Trace(this, "inner end");
        }
        IEnumerator WaitsForInner()
        {
            yield return inner;
            Native.Trace(this, "waiter resumed");
        }
    }

    public class Invoker : MonoBehaviour
    {
        static bool cancelTick, cancelAll;
        public static void RequestCancelTick() { cancelTick = true; }
        public static void RequestCancelAll() { cancelAll = true; }
        void Start()
        {
            Invoke("Ping", 0.5f);
            InvokeRepeating("Tick", 0.25f, 0.25f);
            Invoke("Gone", 5.0f);
        }
        void Update()
        {
            if (cancelTick) { cancelTick = false; CancelInvoke("Tick"); Native.Trace(this, IsInvoking("Tick") ? "tick pending" : "tick cancelled"); }
            if (cancelAll) { cancelAll = false; CancelInvoke(); Native.Trace(this, IsInvoking() ? "pending" : "none pending"); }
        }
        void Ping() { Native.Trace(this, "Ping"); }
        void Tick() { Native.Trace(this, "Tick"); }
        void Gone() { Native.Trace(this, "Gone"); }
    }

    public class BadRate : MonoBehaviour
    {
        void Start()
        {
            try { InvokeRepeating("Start", 1.0f, -1.0f); }
            catch (KavioException e) { Native.Trace(this, e.Message); }
        }
    }

    // Messages by name, with and without an argument.
    public class Receiver : MonoBehaviour
    {
        void Hello() { Native.Trace(this, "Hello"); }
        void Take(int value) { Native.Trace(this, value == 3 ? "Take three" : "Take other"); }
        void Named(string text) { Native.Trace(this, text); }
        IEnumerator Later() { Native.Trace(this, "Later 0"); yield return null; Native.Trace(this, "Later 1"); }
    }

    // Two routines wait for the same one; a finished one is yielded later;
    // WaitForSeconds(0) behaves like yield null; a routine finishing in its
    // first step gives no Coroutine.
    public class Waits : MonoBehaviour
    {
        Coroutine longOne, shortOne;
        void Start()
        {
            longOne = StartCoroutine(Long());
            StartCoroutine(WaitOn("first"));
            StartCoroutine(WaitOn("second"));
            shortOne = StartCoroutine(Short());
            StartCoroutine(Zero());
            Native.Trace(this, StartCoroutine(Instant()) == null ? "instant gave null" : "instant gave a coroutine");
        }
        void Update() { Native.Trace(this, "Update"); }
        IEnumerator Long() { yield return null; yield return null; Native.Trace(this, "long end"); }
        IEnumerator WaitOn(string who) { yield return longOne; Native.Trace(this, who + " resumed"); }
        IEnumerator Short() { yield return null; }
        IEnumerator Zero() { yield return new WaitForSeconds(0.0f); Native.Trace(this, "zero resumed"); }
        IEnumerator Instant() { Native.Trace(this, "instant"); yield break; }
        public void YieldFinished() { StartCoroutine(AfterShort()); }
        IEnumerator AfterShort() { Native.Trace(this, "before finished"); yield return shortOne; Native.Trace(this, "after finished"); }
    }

    public class AwakeThrows : MonoBehaviour
    {
        void Awake() { Native.Trace(this, "Awake"); throw new System.InvalidOperationException("boom"); }
        void OnEnable() { Native.Trace(this, "OnEnable"); }
        void Start() { Native.Trace(this, "Start"); }
        void Update() { Native.Trace(this, "Update"); }
    }

    // The GUI, rendering and audio hooks, called by the fakes of their owners.
    public class GUIUser : MonoBehaviour
    {
        void Start() { Native.Trace(this, "Start"); }
        void OnGUI() { Native.Trace(this, "OnGUI"); }
    }
    public class GUIThrows : MonoBehaviour
    {
        void OnGUI() { Native.Trace(this, "OnGUI"); throw new System.InvalidOperationException("gui fault"); }
    }
    public class GUIExits : MonoBehaviour
    {
        void OnGUI() { Native.Trace(this, "OnGUI"); throw new ExitGUIException(); }
    }
    public class RenderHooks : MonoBehaviour
    {
        void Start() { Native.Trace(this, "Start"); }
        void Update() { Native.Trace(this, "Update"); }
        void OnRenderObject() { Native.Trace(this, "OnRenderObject"); }
        [ImageEffectOpaque]
        void OnRenderImage(Object source, Object destination) { Native.TraceObjects(this, "OnRenderImage", source, destination); }
    }
    public class LDRImageEffect : MonoBehaviour
    {
        [ImageEffectTransformsToLDR]
        void OnRenderImage(RenderTexture source, RenderTexture destination) { throw new System.InvalidOperationException("image fault"); }
    }
    public class AudioHook : MonoBehaviour
    {
        void OnAudioFilterRead(float[] data, int channels)
        {
            for (int i = 0; i < data.Length; ++i)
                data[i] = data[i] * 2.0f + channels;
        }
    }
    public class AudioThrows : MonoBehaviour
    {
        void OnAudioFilterRead(float[] data, int channels) { data[0] = 99.0f; throw new System.InvalidOperationException("audio fault"); }
    }

    // Deactivates the game object "Target" in its first Update.
    public class Deactivator : MonoBehaviour
    {
        bool done;
        void Update()
        {
            Native.Trace(this, "Update");
            if (done) return;
            done = true;
            GameObject.Find("Target").SetActive(false);
        }
    }

    // Deactivates its own game object in Start, which the walk runs just
    // before the first Update.
    public class StartDeactivator : MonoBehaviour
    {
        void Start()
        {
            Native.Trace(this, "Start");
            gameObject.SetActive(false);
        }
        void Update() { Native.Trace(this, "Update"); }
        void OnDisable() { Native.Trace(this, "OnDisable"); }
    }
}
