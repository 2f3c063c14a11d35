// A script filter that negates its block.
using KavioEngine;

namespace AudioBench
{
    public class Negate : MonoBehaviour
    {
        void OnAudioFilterRead(float[] data, int channels)
        {
            for (int i = 0; i < data.Length; ++i)
                data[i] = -data[i];
        }
    }
}
