// Scripts of the player's frame-rate benchmark (Tools/bench-player.sh).
using KavioEngine;

// Measures the frames between its 10th Update and the frame count given by
// the benchmark's description (its field lastFrame), in real time, and
// quits. It is the first behaviour of the walk (its execution order is
// -100), so the time from its Update to its LateUpdate is the rest of the
// Update walk (the movers), which the frame cap cannot hide.
public class BenchClock : MonoBehaviour
{
    const int kFirstFrame = 10;
    public int lastFrame = 1010;
    int m_Frames;
    int m_StartMilliseconds;
    float m_UpdateTime;
    double m_WalkSeconds;
    // The process's processor time (every thread: the render thread and the
    // rasteriser's among them), which the frame cap does not hide either.
    double m_StartProcessorMilliseconds;

    void Update()
    {
        ++m_Frames;
        m_UpdateTime = Time.realtimeSinceStartup;
        int now = (int)(m_UpdateTime * 1000.0f);
        if (m_Frames == kFirstFrame)
        {
            m_StartMilliseconds = now;
            m_WalkSeconds = 0.0;
            m_StartProcessorMilliseconds = ProcessorMilliseconds();
        }
        else if (m_Frames == lastFrame)
        {
            Debug.Log("BenchClock: " + (lastFrame - kFirstFrame) + " frames in " + (now - m_StartMilliseconds) +
                      " ms, update walk " + (int)(m_WalkSeconds * 1000000.0) + " us, processor " +
                      (int)(ProcessorMilliseconds() - m_StartProcessorMilliseconds) + " ms");
            Application.Quit();
        }
    }

    static double ProcessorMilliseconds()
    {
        return System.Diagnostics.Process.GetCurrentProcess().TotalProcessorTime.TotalMilliseconds;
    }

    void LateUpdate()
    {
        if (m_Frames >= kFirstFrame)
            m_WalkSeconds += Time.realtimeSinceStartup - m_UpdateTime;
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

// One turned object: a degree about its own y axis every frame.
public class BenchTurner : MonoBehaviour
{
    void Update()
    {
        transform.Rotate(0.0f, 1.0f, 0.0f);
    }
}

// The physics benchmark's clock: one fixed step a frame (frames of 1/50 s
// of game time, the fixed step's length), so that the frames between its
// 10th Update and lastFrame each simulate the bodies once; logs their real
// time as BenchClock does and quits.
public class BenchPhysicsClock : MonoBehaviour
{
    const int kFirstFrame = 10;
    public int lastFrame = 1010;
    int m_Frames;
    int m_StartMilliseconds;

    void Start()
    {
        Time.captureFramerate = 50;
    }

    void Update()
    {
        ++m_Frames;
        int now = (int)(Time.realtimeSinceStartup * 1000.0f);
        if (m_Frames == kFirstFrame)
            m_StartMilliseconds = now;
        else if (m_Frames == lastFrame)
        {
            Debug.Log("BenchPhysicsClock: " + (lastFrame - kFirstFrame) + " steps in " + (now - m_StartMilliseconds) + " ms");
            Application.Quit();
        }
    }
}
