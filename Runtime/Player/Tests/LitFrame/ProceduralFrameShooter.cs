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

// Sets an input of the generated quad's material without asking for a
// rebuild, reads it back in the same frame and two frames later, then ends
// the game.
public class ProceduralInputProbe : MonoBehaviour
{
    int m_Frames;
    ProceduralMaterial m_Material;

    static string Text(Vector4 v) { return v.x.ToString("0.00") + " " + v.y.ToString("0.00") + " " + v.z.ToString("0.00") + " " + v.w.ToString("0.00"); }

    void Update()
    {
        ++m_Frames;
        if (m_Frames == 1)
        {
            m_Material = GameObject.Find("Generated").renderer.sharedMaterial as ProceduralMaterial;
            m_Material.SetProceduralVector("tint", new Vector4(0.9f, 0.1f, 0.3f, 0.7f));
            Debug.Log("procedural probe: same frame " + Text(m_Material.GetProceduralVector("tint")));
        }
        else if (m_Frames == 3)
        {
            Debug.Log("procedural probe: two frames later " + Text(m_Material.GetProceduralVector("tint")));
            Application.Quit();
        }
    }
}
