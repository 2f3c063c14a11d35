// The scripts the behaviour walk benchmark updates: an empty Update, and one
// that moves its object a step along x through transform.position.
using KavioEngine;

namespace Bench
{
    public class Empty : MonoBehaviour
    {
        void Update() {}
    }

    public class Mover : MonoBehaviour
    {
        void Update()
        {
            transform.position = transform.position + new Vector3(0.01f, 0.0f, 0.0f);
        }
    }
}
