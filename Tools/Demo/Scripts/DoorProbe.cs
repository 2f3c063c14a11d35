// On the legacy-animated door: its "Open" clip turns it 90 degrees about y
// in its first second; logs the clip's event and the door's angle at the
// level's fifth and last frames.
using KavioEngine;

public class DoorProbe : MonoBehaviour
{
    int m_Frames;

    void Start()
    {
        GameController.LevelEnds += Report;
    }

    void OnDestroy()
    {
        GameController.LevelEnds -= Report;
    }

    void LateUpdate()
    {
        if (++m_Frames == 5)
            Report();
    }

    void Creak()
    {
        Debug.Log("Door: creaks at level frame " + (m_Frames + 1));
    }

    void Report()
    {
        Debug.Log("Door: at level frame " + m_Frames + " turned " + Demo.Fixed(transform.eulerAngles.y, 1) +
                  " degrees");
    }
}
