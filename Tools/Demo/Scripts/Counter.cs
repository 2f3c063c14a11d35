// A repeating delayed call: Count runs 0.22 s after Start and then every
// 0.27 s of game time, until the object goes with its level. (The times lie
// between frames, so each call has one frame it is due in.)
using KavioEngine;

public class Counter : MonoBehaviour
{
    int m_Count;

    void Start()
    {
        InvokeRepeating("Count", 0.22f, 0.27f);
    }

    void Count()
    {
        ++m_Count;
        Debug.Log("Counter: " + m_Count + " at frame " + Time.frameCount);
    }

    void OnDestroy()
    {
        Debug.Log("Counter: destroyed after " + m_Count + " counts");
    }
}
