// Script filters: the engine calls OnAudioFilterRead with each block of
// samples (interleaved) on its mixer thread; these negate, throw, make a
// tone of their own, or negate while counting their calls.
using System;
using KavioEngine;

namespace AudioTests
{
    public class Negate : MonoBehaviour
    {
        void OnAudioFilterRead(float[] data, int channels)
        {
            for (int i = 0; i < data.Length; ++i)
                data[i] = -data[i];
        }
    }

    public class Thrower : MonoBehaviour
    {
        void OnAudioFilterRead(float[] data, int channels)
        {
            for (int i = 0; i < data.Length; ++i)
                data[i] = 9.0f; // never seen: the block passes through
            throw new InvalidOperationException("the filter broke");
        }
    }

    public class Generator : MonoBehaviour
    {
        void OnAudioFilterRead(float[] data, int channels)
        {
            for (int i = 0; i < data.Length; ++i)
                data[i] = 0.25f;
        }
    }

    public class Counter : MonoBehaviour
    {
        public static int calls;
        public static int largest;
        public static int channelsSeen;

        void OnAudioFilterRead(float[] data, int channels)
        {
            ++calls;
            largest = Math.Max(largest, data.Length);
            channelsSeen = channels;
            for (int i = 0; i < data.Length; ++i)
                data[i] = -data[i];
        }

        public static int Calls() { return calls; }
        public static int Largest() { return largest; }
        public static int ChannelsSeen() { return channelsSeen; }
    }
}

namespace AudioTests
{
    // Calls of the scripting API on a scene's source, by game object name.
    public static class Calls
    {
        public static void PlayWithDelay(string name, long samples)
        {
            GameObject.Find(name).GetComponent<AudioSource>().Play((ulong)samples);
        }
        public static void PlayDelayed(string name, float seconds)
        {
            GameObject.Find(name).GetComponent<AudioSource>().PlayDelayed(seconds);
        }
    }
}
