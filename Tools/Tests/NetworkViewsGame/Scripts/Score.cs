using KavioEngine;

namespace NetworkViewsGame
{
    // A value whose state its own script packs: the server's value reaches
    // the clients through OnSerializeNetworkView.
    public class Score : MonoBehaviour
    {
        public int value;

        void OnSerializeNetworkView(BitStream stream, NetworkMessageInfo info)
        {
            int v = value;
            stream.Serialize(ref v);
            if (stream.isReading)
                value = v;
        }
    }
}
