// Scripts whose fields the binding tests animate: a base class with a float,
// a bool and a private serialized float, and a class deriving from it.
using KavioEngine;

namespace Game
{
    public class AnimatedBase : MonoBehaviour
    {
        public float speed = 1;
        public bool running;
        [SerializeField] float hidden = 3;
        public float Hidden() { return hidden; }
    }

    public class AnimatedDerived : AnimatedBase
    {
        public float extra = 2;
    }
}
