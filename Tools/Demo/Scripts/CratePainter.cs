// On the second level's crate: at the level's fifth frame it paints the
// crate orange through its renderer's own material (a copy of the shared one,
// made by the first `renderer.material`), which every later frame shows.
using KavioEngine;

public class CratePainter : MonoBehaviour
{
    const int kPaintFrame = 5;

    int m_Frames;

    void Update()
    {
        if (++m_Frames != kPaintFrame)
            return;
        renderer.material.color = new Color(0.9f, 0.4f, 0.15f, 1.0f);
        Debug.Log("CratePainter: painted at frame " + Time.frameCount);
    }
}
