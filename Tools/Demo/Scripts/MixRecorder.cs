// On the hall's listener: a script filter that records what the listener
// hears (the mix of every source, interleaved, as the mixer hands it over
// on its own thread). The first tenth of a second is left out (the
// sources' volumes ramp up as they start); the next 0.2 s are kept and, in
// the level's report, written to "Mix.wav" in the working folder as 16-bit
// PCM.
using KavioEngine;

public class MixRecorder : MonoBehaviour
{
    const float kSkipSeconds = 0.1f;
    const float kKeepSeconds = 0.2f;
    const string kFile = "Mix.wav";

    readonly object m_Lock = new object();
    float[] m_Kept;
    int m_Filled;
    int m_Skipped;
    int m_Channels;
    int m_Rate;

    void Awake()
    {
        m_Rate = AudioSettings.outputSampleRate;
    }

    void Start()
    {
        GameController.LevelEnds += Report;
    }

    void OnDestroy()
    {
        GameController.LevelEnds -= Report;
    }

    void OnAudioFilterRead(float[] data, int channels)
    {
        lock (m_Lock)
        {
            if (m_Kept == null)
            {
                m_Channels = channels;
                m_Kept = new float[(int)(kKeepSeconds * m_Rate) * channels];
            }
            int from = 0;
            int skip = (int)(kSkipSeconds * m_Rate) * channels - m_Skipped;
            if (skip > 0)
            {
                from = System.Math.Min(skip, data.Length);
                m_Skipped += from;
            }
            int count = System.Math.Min(data.Length - from, m_Kept.Length - m_Filled);
            if (count > 0)
            {
                System.Array.Copy(data, from, m_Kept, m_Filled, count);
                m_Filled += count;
            }
        }
    }

    void Report()
    {
        lock (m_Lock)
        {
            int frames = m_Channels > 0 ? m_Filled / m_Channels : 0;
            WriteWav(frames);
            Debug.Log("Audio: mixed " + frames + " frames of " + m_Channels + " channels at " + m_Rate + " Hz into " +
                      kFile + (m_Filled == (m_Kept == null ? -1 : m_Kept.Length) ? "" : " (cut short)"));
        }
    }

    void WriteWav(int frames)
    {
        int bytes = frames * m_Channels * 2;
        using (var file = new System.IO.BinaryWriter(System.IO.File.Create(kFile)))
        {
            file.Write(System.Text.Encoding.ASCII.GetBytes("RIFF"));
            file.Write(36 + bytes);
            file.Write(System.Text.Encoding.ASCII.GetBytes("WAVEfmt "));
            file.Write(16);
            file.Write((short)1);
            file.Write((short)m_Channels);
            file.Write(m_Rate);
            file.Write(m_Rate * m_Channels * 2);
            file.Write((short)(m_Channels * 2));
            file.Write((short)16);
            file.Write(System.Text.Encoding.ASCII.GetBytes("data"));
            file.Write(bytes);
            for (int i = 0; i < frames * m_Channels; ++i)
                file.Write((short)System.Math.Round(Mathf.Clamp(m_Kept[i], -1.0f, 1.0f) * 32767.0f));
        }
    }
}
