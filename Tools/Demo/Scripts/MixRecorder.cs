// On a level's listener: a script filter that records what the listener
// hears (the mix of every source, interleaved, as the mixer hands it over
// on its own thread). The first tenth of a second is left out (the
// sources' volumes ramp up as they start); the next `seconds` are kept (or
// as much as comes before the level's report) and, in the report, written
// to the working folder's `file` as 16-bit PCM.
using KavioEngine;

public class MixRecorder : MonoBehaviour
{
    const float kSkipSeconds = 0.1f;
    public float seconds = 0.2f;
    public string file = "Mix.wav";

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
                m_Kept = new float[(int)(seconds * m_Rate) * channels];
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
            bool whole = m_Kept != null && m_Filled == m_Kept.Length;
            // A recording of the level's whole report time varies in length.
            Debug.Log("Audio: mixed " + (whole ? frames + " frames" : "until the report") + " of " + m_Channels +
                      " channels at " + m_Rate + " Hz into " + file);
        }
    }

    void WriteWav(int frames)
    {
        int bytes = frames * m_Channels * 2;
        using (var wav = new System.IO.BinaryWriter(System.IO.File.Create(file)))
        {
            wav.Write(System.Text.Encoding.ASCII.GetBytes("RIFF"));
            wav.Write(36 + bytes);
            wav.Write(System.Text.Encoding.ASCII.GetBytes("WAVEfmt "));
            wav.Write(16);
            wav.Write((short)1);
            wav.Write((short)m_Channels);
            wav.Write(m_Rate);
            wav.Write(m_Rate * m_Channels * 2);
            wav.Write((short)(m_Channels * 2));
            wav.Write((short)16);
            wav.Write(System.Text.Encoding.ASCII.GetBytes("data"));
            wav.Write(bytes);
            for (int i = 0; i < frames * m_Channels; ++i)
                wav.Write((short)System.Math.Round(Mathf.Clamp(m_Kept[i], -1.0f, 1.0f) * 32767.0f));
        }
    }
}
