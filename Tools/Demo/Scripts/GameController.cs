// The demo's conductor, on the "Game Controller" object of the first level.
// It fixes the time step (so every run takes the same frames, whatever the
// machine's speed), counts the game's runs in the player preferences, keeps
// itself across level loads, and plays the levels one after another: each
// for its number of frames, ending with the level's report (every script
// that joined `LevelEnds` logs what happened) and a screenshot in the frame
// before the next level loads. The last level, the lobby, is played for as
// long as its network exchange takes (Scripts/Lobby.cs), and quits the game;
// a second player started as its client ("-lobby-client PORT") goes there
// at once.
using KavioEngine;

public class GameController : MonoBehaviour
{
    const int kFramesPerSecond = 20;

    // Each level's screenshot and its length in frames, in build order.
    static readonly string[] kShots = { "Level0.png", "Level1.png", "Pile.png", "Slope.png",
                                        "Door.png", "Fountain.png", "Field.png", "Hall.png",
                                        "Character.png" };
    static readonly int[] kFrames = { 20, 20, 60, 40, 30, 40, 90, 60, 30 };
    static readonly int kLobby = kFrames.Length;

    // The prefab the lobby's client instantiates over the network.
    public GameObject visitor;
    public static GameObject Visitor;

    // The reports of the level being played; its scripts join in Start and
    // leave when they go.
    public static System.Action LevelEnds;

    int m_Frames;
    int m_LevelStart;
    int m_Level;
    float m_LevelStartTime;

    // Real time in milliseconds, for the run's "Timing:" lines (which the
    // main job's summary shows; they differ from run to run).
    static string Milliseconds(float seconds)
    {
        return Demo.Fixed(seconds * 1000.0f, 3) + " ms";
    }

    void TimeLevel()
    {
        float now = Time.realtimeSinceStartup;
        int frames = m_Frames - m_LevelStart;
        Debug.Log("Timing: level " + m_Level + " played " + frames + " frames in " +
                  Milliseconds(now - m_LevelStartTime) + ", " + Milliseconds((now - m_LevelStartTime) / frames) +
                  " a frame");
        m_LevelStartTime = now;
    }

    void Awake()
    {
        DontDestroyOnLoad(gameObject);
        Visitor = visitor;
        Debug.Log("GameController: Awake in level " + Application.loadedLevel);
    }

    void Start()
    {
        // Set in Start, not in Awake: the player resets its clocks once the
        // first scene has loaded, after the scene's Awake calls. The first
        // frame keeps the nominal step (0.02 s), every later one is 1/20 s.
        Time.captureFramerate = kFramesPerSecond;
        if (Lobby.IsClient())
        {
            m_Level = kLobby;
            Debug.Log("GameController: Start, the lobby's client, loading level " + m_Level);
            Application.LoadLevel(m_Level);
            return;
        }
        int runs = PlayerPrefs.GetInt("Runs", 0) + 1;
        PlayerPrefs.SetInt("Runs", runs);
        PlayerPrefs.Save();
        Debug.Log("GameController: Start, run " + runs);
    }

    void Update()
    {
        if (m_Level == kLobby)
            return;
        if (++m_Frames == 1)
        {
            m_LevelStartTime = Time.realtimeSinceStartup;
            Debug.Log("Timing: the first frame began " + Milliseconds(m_LevelStartTime) + " after start-up");
        }
        int frame = m_Frames - m_LevelStart;
        // The first two levels' screenshots come halfway, the others' with
        // the report in their last frame.
        int shotFrame = m_Level < 2 ? 10 : kFrames[m_Level] - 1;
        if (frame == shotFrame)
        {
            if (LevelEnds != null && m_Level >= 2)
                LevelEnds();
            Debug.Log("GameController: frame " + m_Frames + ", screenshot " + kShots[m_Level]);
            Application.CaptureScreenshot(kShots[m_Level]);
        }
        else if (frame == kFrames[m_Level])
        {
            TimeLevel();
            ++m_Level;
            m_LevelStart = m_Frames;
            Debug.Log("GameController: frame " + m_Frames + ", loading level " + m_Level);
            Application.LoadLevel(m_Level);
        }
    }

    void OnLevelWasLoaded(int level)
    {
        Debug.Log("GameController: level " + level + " was loaded, still here");
    }

    void OnApplicationQuit()
    {
        // The lobby's frames depend on the network's timing: not counted.
        Debug.Log("GameController: OnApplicationQuit after " + m_Frames + " frames and the lobby");
    }
}
