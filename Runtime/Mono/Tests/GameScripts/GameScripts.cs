// A game's scripts, compiled against the engine assembly into
// "GameScripts.dll": the script classes whose caches the tests build, and
// the static methods the invocation tests call.
using System;
using System.Collections;
using KavioEngine;

namespace Game
{
    public class Mover : MonoBehaviour
    {
        void Update() {}
        void FixedUpdate() {}
        void LateUpdate() {}
        void OnGUI() {}
        void Awake() {}
        void OnDestroy() {}
        IEnumerator Start() { yield return null; }
        static void OnEnable() {}
    }

    // The same messages as Mover, under another name.
    public class Walker : MonoBehaviour
    {
        void Update() {}
        void FixedUpdate() {}
    }

    public class BaseScript : MonoBehaviour
    {
        public virtual void Update() {}
        void OnEnable() {}
        protected void Start() {}
    }
    public class DerivedScript : BaseScript
    {
        public override void Update() {}
        void OnDisable() {}
    }

    public class BadMessages : MonoBehaviour
    {
        IEnumerator Update() { yield return null; }
        void LateUpdate(int frame) {}
    }

    // A fixed message and a registered one, both refused.
    public class BadFixedAndRegistered : MonoBehaviour
    {
        void OnApplicationQuit(int code) {}
        void Awake(int frame) {}
    }

    public class ImageEffects : MonoBehaviour
    {
        void OnRenderImage(Texture source, RenderTexture destination) {}
        void OnAudioFilterRead(float[] data, int channels) {}
    }
    public class RootImageEffects : MonoBehaviour
    {
        void OnRenderImage(object source, object destination) {}
    }
    public class OneImageEffect : MonoBehaviour
    {
        void OnRenderImage(RenderTexture destination) {}
    }

    // Registered messages with accepted and refused parameters.
    public class Messages : MonoBehaviour
    {
        void OnLevelWasLoaded(int level) {}
        void OnCollisionEnter(Collision collision) {}
        void OnTriggerEnter(Collider other) {}
        void OnApplicationPause(int paused) {}
        void OnApplicationQuit(int code) {}
        void OnApplicationFocus(bool focused, int extra) {}
        void OnBecameInvisible() {}
    }

    public abstract class AbstractScript : MonoBehaviour {}
    public class GenericScript<T> : MonoBehaviour {}
    public class NotAScript {}
    public class Settings : ScriptableObject {}

    // Two names whose cache key texts hash alike.
    public class Twin123610 : MonoBehaviour { void Update() {} }
    public class Twin197011 : MonoBehaviour { void FixedUpdate() {} }

    public class Calls
    {
        public static string Join(bool b, int i, float f, string s, object o, Texture t)
        {
            return (b ? "True" : "False") + " " + Digits(i) + " " + Digits((int)(f * 10)) + "/10 " + s + " " +
                   (o == null ? "null" : o.GetType().Name) + " " + ((object)t == null ? "null" : t.GetType().Name);
        }
        // Without the culture tables the runtime's number formatting needs.
        static string Digits(int value)
        {
            if (value < 0)
                return "-" + Digits(-value);
            string text = "";
            do { text = (char)('0' + value % 10) + text; value /= 10; } while (value > 0);
            return text;
        }
        public static int Sum(int a, int b, int c, int d, int e, int f, int g, int h, int i, int j)
        {
            return a + b + c + d + e + f + g + h + i + j;
        }
        public static bool IsPositive(int value) { return value > 0; }
        public static int First(int value) { return value; }
        public static void Throw() { Nested(); }
        static void Nested() { throw new InvalidOperationException("thrown on purpose"); }
        public int Twice(int value) { return 2 * value; }

        public static string TextOf(TextAsset asset) { return asset.text; }
        public static string BytesOf(TextAsset asset)
        {
            byte[] bytes = asset.bytes;
            string text = Digits(bytes.Length) + ":";
            foreach (byte b in bytes)
                text += " " + Digits(b);
            return text;
        }
        // What a script sees when it uses a wrapper.
        public static string TryText(TextAsset asset)
        {
            try { return "text " + asset.text; }
            catch (NullReferenceException e) { return "NullReferenceException '" + e.Message + "'"; }
        }
    }
}

namespace KavioEditor
{
    public static class EditorOnly
    {
        public static int Answer() { return 42; }
    }
}
