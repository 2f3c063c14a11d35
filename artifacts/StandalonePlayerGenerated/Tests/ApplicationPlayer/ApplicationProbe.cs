// Rides along with the player from the first scene to level 2 and back to the
// desktop, reporting through Debug.Log ("probe: ..." lines in the log) what
// the Application, AsyncOperation and Debug calls answered. Numbers are
// compared here and reported as words: the log shows no formatted floats.
using System;
using System.Reflection;
using KavioEngine;

namespace KavioTests
{
    public class ApplicationProbe : MonoBehaviour
    {
        static string s_Condition = "";
        static int s_Type = -1;
        int m_Step;
        int m_Wait;
        AsyncOperation m_Load;

        static void Report(string text) { Debug.Log("probe: " + text); }
        static string Yes(bool value) { return value ? "yes" : "no"; }

        static void OnLog(string condition, string stackTrace, int type)
        {
            if (condition.StartsWith("callback "))
            {
                s_Condition = condition;
                s_Type = type;
            }
        }

        void Awake()
        {
            Application.DontDestroyOnLoad(this);
            Application.RegisterLogCallback(OnLog);
        }

        void Start()
        {
            Report("start in level " + Application.loadedLevel + " of " + Application.levelCount);
            Report("dataPath=" + Application.dataPath);
            Report("persistentDataPath=" + Application.persistentDataPath);
            Report("targetFrameRate " + Application.targetFrameRate);
            Application.targetFrameRate = 30;
            Report("targetFrameRate now " + Application.targetFrameRate);
            Report("runInBackground " + Yes(Application.runInBackground));
            Application.runInBackground = true;
            Report("runInBackground now " + Yes(Application.runInBackground));
            Report("platform " + (int)Application.platform + ", web player " + Yes(Application.isWebPlayer) +
                   ", playing " + Yes(Application.isPlaying));
            // Even reached through reflection, the player does not end abnormally.
            typeof(Application).GetMethod("CommitSuicide", BindingFlags.Static | BindingFlags.NonPublic)
                .Invoke(null, new object[] { 0 });
            Report("alive after CommitSuicide");
            Debug.Log("callback probe");
            try
            {
                throw new InvalidOperationException("probe failure");
            }
            catch (Exception e)
            {
                Debug.LogException(e);
            }
            Debug.LogWarning("probe warning");
            Debug.LogError("probe error");
            Report("a missing level gives " + (Application.LoadLevelAsync("NoSuchLevel") == null ? "null" : "an operation"));
            Application.Quit();
            Application.CancelQuit();
        }

        void Update()
        {
            switch (m_Step)
            {
            case 0:
                Report("running after CancelQuit; the callback got '" + s_Condition + "' as type " + s_Type);
                m_Load = Application.LoadLevelAsync(1);
                m_Load.allowSceneActivation = false;
                m_Load.priority = -5;
                Report("priority " + m_Load.priority);
                m_Step = 1;
                break;
            case 1:
                // Held before activation: the load stops at 0.9 and the level stays.
                if (m_Load.progress < 0.89f && ++m_Wait < 1000)
                    break;
                Report("held at 0.9 " + Yes(m_Load.progress > 0.89f && m_Load.progress < 0.91f) + ", done " +
                       Yes(m_Load.isDone) + ", in level " + Application.loadedLevel);
                m_Load.allowSceneActivation = true;
                m_Step = 2;
                m_Wait = 0;
                break;
            case 2:
                if (!m_Load.isDone && ++m_Wait < 1000)
                    break;
                Report("activated: done " + Yes(m_Load.isDone) + ", at 1 " + Yes(m_Load.progress == 1.0f) +
                       ", in level " + Application.loadedLevel);
                Application.LoadLevel(2);
                m_Step = 3;
                m_Wait = 0;
                break;
            case 3:
                if (Application.loadedLevel != 2 && ++m_Wait < 1000)
                    break;
                Report("in level " + Application.loadedLevel + " '" + Application.loadedLevelName + "'");
                Application.Quit();
                m_Step = 4;
                break;
            }
        }

        void OnApplicationQuit() { Report("OnApplicationQuit in step " + m_Step); }
    }
}
