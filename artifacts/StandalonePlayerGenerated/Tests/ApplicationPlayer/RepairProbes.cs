// Games of one script each, for faults that only a whole player run shows:
// the test writes a data folder with one of these on a game object of the
// first scene, plays it, and reads what it reported ("... probe: ..." lines
// of the log) and how the player ended.
using KavioEngine;

namespace KavioTests
{
    // Sets the clocks' values to NaN and infinities, then keeps running
    // frames (reported every frame) until the player is told to end.
    public class TimeProbe : MonoBehaviour
    {
        int m_Updates;
        int m_FixedUpdates;

        static void Report(string text) { Debug.Log("time probe: " + text); }

        void Start()
        {
            Time.fixedDeltaTime = float.PositiveInfinity;
            Report("infinite step clamped " + (Time.fixedDeltaTime == 10.0f ? "yes" : "no"));
            Time.fixedDeltaTime = 0.02f;
            Time.maximumDeltaTime = 0.25f;
            // Left as they are set: stored, NaN would hold the player in its
            // fixed-step loop from the next frame on.
            Time.fixedDeltaTime = float.NaN;
            Time.maximumDeltaTime = float.NaN;
            Time.maximumDeltaTime = float.PositiveInfinity;
            Time.timeScale = float.NaN;
            Time.timeScale = float.PositiveInfinity;
            bool kept = Time.fixedDeltaTime == 0.02f && Time.maximumDeltaTime == 0.25f && Time.timeScale == 1.0f;
            Report("values kept " + (kept ? "yes" : "no"));
        }

        void FixedUpdate() { ++m_FixedUpdates; }

        void Update()
        {
            ++m_Updates;
            Report("update " + m_Updates + (m_FixedUpdates > 0 ? " after fixed steps" : ""));
        }
    }

    // Stores preferences and says so, then runs until it is killed.
    public class PrefsWriter : MonoBehaviour
    {
        bool m_Reported;

        void Start()
        {
            PlayerPrefs.SetInt("kept int", 1234);
            PlayerPrefs.SetFloat("kept float", 0.25f);
            PlayerPrefs.SetString("kept text", "still here");
        }

        void Update()
        {
            if (m_Reported)
                return;
            m_Reported = true;
            Debug.Log("prefs probe: stored");
        }
    }

    // Reads what the writer stored, then quits.
    public class PrefsReader : MonoBehaviour
    {
        void Start()
        {
            Debug.Log("prefs probe: read " + PlayerPrefs.GetInt("kept int", -1) + ", " +
                      (PlayerPrefs.GetFloat("kept float", -1.0f) == 0.25f ? "a quarter" : "no float") + ", '" +
                      PlayerPrefs.GetString("kept text", "nothing") + "'");
            Application.Quit();
        }
    }
}
