// The movie game's script: steps the game by whole frames of 25 a second,
// plays the movie on the screen's material, logs each frame's game time and
// asks for a screenshot of some frames, then ends the game.
using KavioEngine;

public class MovieShooter : MonoBehaviour
{
    public static readonly int[] kShots = { 2, 3, 5, 8, 13, 20 };
    const int kQuitFrame = 24;

    MovieTexture m_Movie;
    int m_Frames;

    void Start()
    {
        // After the level's load, which sets the clocks back.
        Time.captureFramerate = 25;
        GameObject screen = GameObject.Find("Screen");
        Material material = screen != null ? screen.GetComponent<MeshRenderer>().sharedMaterial : null;
        m_Movie = material != null ? material.mainTexture as MovieTexture : null;
        Debug.Log("MovieShooter: movie " + (m_Movie != null) + " duration " + (m_Movie != null ? m_Movie.duration : 0));
        if (m_Movie != null)
            m_Movie.Play();
    }

    void Update()
    {
        ++m_Frames;
        if (m_Frames == kQuitFrame)
            Application.Quit();
        if (m_Movie == null)
            return;
        Debug.Log("MovieShooter: frame " + m_Frames + " time " + Time.time.ToString("R") + " playing " + m_Movie.isPlaying);
        foreach (int shot in kShots)
            if (m_Frames == shot)
                Application.CaptureScreenshot("Movie_" + shot + ".png");
    }
}
