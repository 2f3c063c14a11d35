using KavioEngine;

namespace NetworkViewsGame
{
    // A value whose state its own script packs: the server's value reaches
    // the clients through OnSerializeNetworkView.
    public class Score : MonoBehaviour
    {
        public int value;
        bool flagChecked;

        void OnSerializeNetworkView(BitStream stream, NetworkMessageInfo info)
        {
            int v = value;
            stream.Serialize(ref v);
            if (stream.isReading)
                value = v;
            if (stream.isWriting)
            {
                // The bool call takes an int: 5 goes out as true and comes back 1.
                object[] flag = new object[] { 5 };
                typeof(BitStream).GetMethod("Serializeb", System.Reflection.BindingFlags.NonPublic |
                                            System.Reflection.BindingFlags.Instance).Invoke(stream, flag);
                if (!flagChecked)
                    Debug.Log("score: Serializeb of 5 left " + flag[0]);
                flagChecked = true;
            }
            else
            {
                bool flag = false;
                stream.Serialize(ref flag);
                if (!flagChecked)
                    Debug.Log("score: read the flag " + flag);
                flagChecked = true;
            }
        }
    }
}
