using KavioEngine;

namespace NetworkViewsGame
{
    // A second script with the ship's Count: only the first script in
    // component order runs a call.
    public class Echo : MonoBehaviour
    {
        [RPC]
        void Count(int i, NetworkMessageInfo info) { Debug.Log("echo: Count " + i); }
    }
}
