// Games of one script each for the player's safety faults: script names that
// become paths, counts that no memory holds, preference names the registry
// file treats specially, a script that holds the main thread, and the layer
// names. Each reports through Debug.Log ("... probe: ..." lines).
using System;
using System.IO;
using KavioEngine;

namespace KavioTests
{
    // Asks the cache to delete folders by names that are no cache's: each
    // must answer false and leave its folder. "victim_path.txt" in the
    // working folder holds an absolute path the test made.
    public class CacheNamesProbe : MonoBehaviour
    {
        static void Report(string name, bool result)
        {
            Debug.Log("cache probe: " + (name == null ? "null" : "'" + name + "'") + " " + (result ? "true" : "false"));
        }

        void Start()
        {
            string absolute = File.ReadAllText("victim_path.txt").Trim();
            string[] names = {"../../../victim", "../../../../../victim", "..", ".", "", null, absolute,
                              "Doomed/../../../../victim", "..\\..\\..\\victim", "Doomed/"};
            foreach (string name in names)
                Report(name, Caching.CleanNamedCache(name));
            // A plain name still deletes that cache.
            Report("Doomed", Caching.CleanNamedCache("Doomed"));
            Application.Quit();
        }
    }

    // Counts a script may ask for that no memory holds: each call is refused
    // and the game goes on.
    public class AllocationProbe : MonoBehaviour
    {
        static void Report(string text) { Debug.Log("alloc probe: " + text); }

        void Start()
        {
            GameObject holder = new GameObject("Line");
            LineRenderer line = holder.AddComponent<LineRenderer>();
            line.SetVertexCount(3);
            try
            {
                line.SetVertexCount(int.MaxValue);
                Report("SetVertexCount taken");
            }
            catch (ArgumentException e)
            {
                Report("SetVertexCount refused: " + e.Message);
            }
            line.SetPosition(2, new Vector3(1, 2, 3));

            Mesh mesh = new Mesh();
            mesh.subMeshCount = 2;
            try
            {
                mesh.subMeshCount = int.MaxValue;
                Report("subMeshCount taken");
            }
            catch (ArgumentException e)
            {
                Report("subMeshCount refused: " + e.Message);
            }
            Report("subMeshCount still " + mesh.subMeshCount);

            line.SetSubsetIndex(1, 0);
            int materials = line.sharedMaterials.Length;
            try
            {
                line.SetSubsetIndex(int.MaxValue - 1, 0);
                Report("SetSubsetIndex taken");
            }
            catch (ArgumentException e)
            {
                Report("SetSubsetIndex refused: " + e.Message);
            }
            Report("materials " + materials + " then " + line.sharedMaterials.Length);
        }

        int m_Frames;

        void Update()
        {
            if (++m_Frames == 3)
            {
                Report("frames go on");
                Application.Quit();
            }
        }
    }

    // Preference keys whose first bytes the registry file reads as its own
    // marks, and bytes it escapes; the writer stores them and is killed, the
    // reader of the next run reads them.
    public static class PrefNames
    {
        public static readonly string[] Keys = {"#note", "+bonus", "-penalty", "%41", "a=b", "[x]", "@", "=", "tab\tname",
                                                "line\nbreak", "\u00fcn\u00efcode", " spaced ", "#", "+", "-"};
    }

    public class PrefNamesWriter : MonoBehaviour
    {
        bool m_Reported;

        void Start()
        {
            // Half stored and saved (in the file's body), half only set
            // (appended to it), before the kill.
            for (int i = 0; i < PrefNames.Keys.Length; i += 2)
                PlayerPrefs.SetInt(PrefNames.Keys[i], 100 + i);
            PlayerPrefs.Save();
            for (int i = 1; i < PrefNames.Keys.Length; i += 2)
                PlayerPrefs.SetInt(PrefNames.Keys[i], 100 + i);
        }

        void Update()
        {
            if (m_Reported)
                return;
            m_Reported = true;
            Debug.Log("prefs names probe: stored");
        }
    }

    public class PrefNamesReader : MonoBehaviour
    {
        void Start()
        {
            int kept = 0;
            for (int i = 0; i < PrefNames.Keys.Length; ++i)
            {
                int value = PlayerPrefs.GetInt(PrefNames.Keys[i], -1);
                if (value == 100 + i)
                    ++kept;
                else
                    Debug.Log("prefs names probe: lost '" + PrefNames.Keys[i] + "' (" + value + ")");
            }
            Debug.Log("prefs names probe: kept " + kept + " of " + PrefNames.Keys.Length);
            // The reader's own run folds the appended lines into the body.
            PlayerPrefs.Save();
            Application.Quit();
        }
    }

    // Holds the main thread inside one Update for a minute (a script that
    // does minutes of work in one frame), then quits.
    public class StuckProbe : MonoBehaviour
    {
        void Update()
        {
            Debug.Log("stuck probe: holding the frame");
            System.Diagnostics.Stopwatch watch = System.Diagnostics.Stopwatch.StartNew();
            while (watch.Elapsed.TotalSeconds < 60)
            {
            }
            Debug.Log("stuck probe: frame ended");
            Application.Quit();
        }
    }

    // Runs frames until the test ends the player (a crash from outside).
    public class IdleProbe : MonoBehaviour
    {
        bool m_Reported;

        void Update()
        {
            if (m_Reported)
                return;
            m_Reported = true;
            Debug.Log("idle probe: running");
        }
    }

    public class LayerNamesProbe : MonoBehaviour
    {
        void Start()
        {
            Debug.Log("layer probe: '' " + LayerMask.NameToLayer("") + ", null " + LayerMask.NameToLayer(null) +
                      ", Default " + LayerMask.NameToLayer("Default") + ", nothing " + LayerMask.NameToLayer("nothing"));
            Application.Quit();
        }
    }
}
