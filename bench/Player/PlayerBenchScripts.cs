// Scripts of the player's frame-rate benchmark (Tools/bench-player.sh).
using KavioEngine;

// Measures the frames between its 10th Update and the frame count given by
// the benchmark, in real time, and quits.
public class BenchClock : MonoBehaviour
{
    const int kFirstFrame = 10;
    public static int lastFrame = 1010;
    int m_Frames;
    int m_StartMilliseconds;

    void Update()
    {
        ++m_Frames;
        int now = (int)(Time.realtimeSinceStartup * 1000.0f);
        if (m_Frames == kFirstFrame)
            m_StartMilliseconds = now;
        else if (m_Frames == lastFrame)
        {
            Debug.Log("BenchClock: " + (lastFrame - kFirstFrame) + " frames in " + (now - m_StartMilliseconds) + " ms");
            Application.Quit();
        }
    }
}

// One moved object: a step along x every frame through transform.position.
public class BenchMover : MonoBehaviour
{
    void Update()
    {
        transform.position = transform.position + new Vector3(0.01f, 0.0f, 0.0f);
    }
}
