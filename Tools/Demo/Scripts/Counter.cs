// A repeating delayed call: Count runs every quarter of a second of game
// time until the object goes with its level.
using KavioEngine;

public class Counter : MonoBehaviour
{
    int m_Count;

    void Start()
    {
        InvokeRepeating("Count", 0.25f, 0.25f);
    }

    void Count()
    {
        ++m_Count;
        Debug.Log("Counter: " + m_Count);
    }

    void OnDestroy()
    {
        Debug.Log("Counter: destroyed after " + m_Count + " counts");
    }
}
