// The occlusion frame's script: a screenshot while the door's portal is
// open (its game object, a child named "Door", inactive), then the door is
// activated, which closes its portal, and a second screenshot; the game
// ends two frames later.
using KavioEngine;

public class OcclusionFrameShooter : MonoBehaviour
{
    int m_Frames;

    void Update()
    {
        ++m_Frames;
        if (m_Frames == 3)
            Application.CaptureScreenshot("Open.png");
        else if (m_Frames == 4)
            transform.Find("Door").gameObject.SetActive(true);
        else if (m_Frames == 6)
            Application.CaptureScreenshot("Closed.png");
        else if (m_Frames == 8)
            Application.Quit();
    }
}
