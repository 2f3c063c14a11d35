// Scripts whose serialized fields name other objects of their scene and an
// asset of its shared file, for the written-script-fields test.
using System.Threading;
using KavioEngine;

namespace Written
{
    public class Linker : MonoBehaviour
    {
        public int count = 1;
        public float speed;
        public string label = "unset";
        public bool armed;
        public GameObject other;
        public Transform otherTransform;
        public Linker partner;
        public TextAsset notes;

        // The managed thread that made this instance.
        [System.NonSerialized] public int constructorThread;

        public Linker()
        {
            constructorThread = Thread.CurrentThread.ManagedThreadId;
        }

        public static int CurrentThread()
        {
            return Thread.CurrentThread.ManagedThreadId;
        }
    }
}
