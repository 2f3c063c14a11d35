// The demo's conductor, on the "Game Controller" object of the first level.
// It fixes the time step (so every run takes the same frames, whatever the
// machine's speed), counts the game's runs in the player preferences, keeps
// itself across level loads, and after fixed numbers of frames asks for a
// screenshot of the first level, loads the second, asks for a screenshot of
// it and quits.
using KavioEngine;

public class GameController : MonoBehaviour
{
    const int kFramesPerSecond = 20;
    const int kFirstScreenshotFrame = 10;
    const int kLoadLevelFrame = 20;
    const int kScreenshotFrame = 30;
    const int kQuitFrame = 40;

    int m_Frames;

    void Awake()
    {
        DontDestroyOnLoad(gameObject);
        Debug.Log("GameController: Awake in level " + Application.loadedLevel);
    }

    void Start()
    {
        // Set in Start, not in Awake: the player resets its clocks once the
        // first scene has loaded, after the scene's Awake calls. The first
        // frame keeps the nominal step (0.02 s), every later one is 1/20 s.
        Time.captureFramerate = kFramesPerSecond;
        int runs = PlayerPrefs.GetInt("Runs", 0) + 1;
        PlayerPrefs.SetInt("Runs", runs);
        PlayerPrefs.Save();
        Debug.Log("GameController: Start, run " + runs);
    }

    void Update()
    {
        ++m_Frames;
        if (m_Frames == kFirstScreenshotFrame)
        {
            Debug.Log("GameController: frame " + m_Frames + ", screenshot Level0.png");
            Application.CaptureScreenshot("Level0.png");
        }
        else if (m_Frames == kLoadLevelFrame)
        {
            Debug.Log("GameController: frame " + m_Frames + ", loading level 1");
            Application.LoadLevel(1);
        }
        else if (m_Frames == kScreenshotFrame)
        {
            Debug.Log("GameController: frame " + m_Frames + ", screenshot Level1.png");
            Application.CaptureScreenshot("Level1.png");
        }
        else if (m_Frames == kQuitFrame)
        {
            Debug.Log("GameController: frame " + m_Frames + ", quitting");
            Application.Quit();
        }
    }

    void OnLevelWasLoaded(int level)
    {
        Debug.Log("GameController: level " + level + " was loaded, still here");
    }

    void OnApplicationQuit()
    {
        Debug.Log("GameController: OnApplicationQuit after " + m_Frames + " frames");
    }
}
