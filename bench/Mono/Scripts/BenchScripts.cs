// The script the behaviour walk benchmark updates: an empty Update.
using KavioEngine;

namespace Bench
{
    public class Empty : MonoBehaviour
    {
        void Update() {}
    }
}
