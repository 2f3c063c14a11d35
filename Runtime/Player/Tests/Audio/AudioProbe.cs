// Goes through the scripting API of audio on the written scene (a listener
// with a low-pass and an echo, a looping source, a reverb zone) and logs
// what it reads back, then quits.
using System;
using System.Globalization;
using KavioEngine;

public class AudioProbe : MonoBehaviour
{
    int frames;

    static string Exact(float value)
    {
        return value.ToString("R", CultureInfo.InvariantCulture);
    }

    static void Log(string text)
    {
        Debug.Log("AudioProbe: " + text);
    }

    void Start()
    {
        // The ring buffer's length is held to 64-4096 samples.
        AudioSettings.SetDSPBufferSize(16, 4);
        int length, count;
        AudioSettings.GetDSPBufferSize(out length, out count);
        Log("dspbuffer " + length + " " + count);
        Log("rate " + AudioSettings.outputSampleRate + " mode " + AudioSettings.speakerMode);

        AudioSource source = GameObject.Find("Speaker").GetComponent<AudioSource>();
        source.pitch = 1.25f;
        source.pitch = float.NaN;
        source.pitch = float.PositiveInfinity;
        Log("pitch " + Exact(source.pitch));
        Log("clip " + source.clip.name + " " + source.clip.channels + " " + source.clip.frequency + " loop " + source.loop);
        float old = source.minVolume;
        source.minVolume = 0.5f;
        Log("minVolume " + Exact(old));
        source.PlayOneShot(null);
        source.Play(44100);
        Log("delayed " + source.isPlaying);

        // Samples of a script-made clip: offsets and whole frames.
        AudioClip stereo = AudioClip.Create("stereo", 10, 2, 44100, false, false);
        try
        {
            stereo.SetData(new float[2], stereo.samples);
        }
        catch (ArgumentException e)
        {
            Log("setdata " + e.Message);
        }
        stereo.SetData(new float[] { 0.125f, 0.25f, 0.375f, 0.5f, 0.625f }, 0);
        float[] back = new float[6];
        stereo.GetData(back, 0);
        Log("written " + Exact(back[0]) + " " + Exact(back[3]) + " " + Exact(back[4]));
        AudioClip none = AudioClip.Create("none", 10, 0, 44100, false, false);
        float[] kept = { 7.0f, 7.0f };
        none.GetData(kept, 0);
        Log("no channels " + none.channels + " " + Exact(kept[0]));
        AudioClip made = AudioClip.Create("made", 1000, 1, 44100, false, false, Fill);
        float[] madeSamples = new float[1000];
        made.GetData(madeSamples, 0);
        Log("made " + Exact(madeSamples[0]) + " " + Exact(madeSamples[999]));

        AudioReverbZone zone = GameObject.Find("Hall").GetComponent<AudioReverbZone>();
        zone.reflectionsDelay = 0.75f;
        zone.reverbDelay = 0.075f;
        zone.minDistance = 30.0f;
        Log("zone " + Exact(zone.reflectionsDelay) + " " + Exact(zone.reverbDelay) + " " + Exact(zone.maxDistance) + " " + zone.reverbPreset);

        GameObject ear = GameObject.Find("Ear");
        AudioLowPassFilter lowPass = ear.GetComponent<AudioLowPassFilter>();
        lowPass.lowpassResonaceQ = 3.0f;
        AudioEchoFilter echo = ear.GetComponent<AudioEchoFilter>();
        echo.delay = 12.9f;
        Log("filters " + Exact(lowPass.cutoffFrequency) + " " + Exact(lowPass.lowpassResonaceQ) + " " + Exact(echo.delay));
        Log("listener " + Exact(AudioListener.volume) + " " + ear.GetComponent<AudioListener>().velocityUpdateMode);
        Log("devices " + Microphone.devices.Length);
    }

    void Fill(float[] data)
    {
        for (int i = 0; i < data.Length; ++i)
            data[i] = 0.5f;
    }

    void Update()
    {
        if (++frames == 5)
        {
            AudioSource source = GameObject.Find("Speaker").GetComponent<AudioSource>();
            Log("still " + source.isPlaying);
            Application.Quit();
        }
    }
}
