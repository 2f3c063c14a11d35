// The receiver of the animation event benchmark: one method taking an int.
using KavioEngine;

namespace AnimationEventBench
{
    public class Receiver : MonoBehaviour
    {
        public static long total;
        void Hit(int amount) { total += amount; }
    }

    public static class Totals
    {
        public static long Total() { return Receiver.total; }
    }
}
