// The procedural frame test's script: a screenshot of the first frame and
// one of the fourth, then the end of the game two frames later.
using KavioEngine;

public class ProceduralFrameShooter : MonoBehaviour
{
    const int kLaterFrame = 4;
    const int kQuitFrame = 6;

    int m_Frames;

    void Update()
    {
        ++m_Frames;
        if (m_Frames == 1)
            Application.CaptureScreenshot("ProceduralFirst.png");
        else if (m_Frames == kLaterFrame)
            Application.CaptureScreenshot("ProceduralLater.png");
        else if (m_Frames == kQuitFrame)
            Application.Quit();
    }
}
