// The GUI game's one script: a laid-out window with a label and a button
// that counts its clicks into a text mesh, and a line across the view. It
// reports where the button is (in GUI pixels) once it has been painted, asks
// for a screenshot a few frames after the second click and then ends the
// game, reporting what the text mesh shows.
using KavioEngine;

public class ClickCounter : MonoBehaviour
{
    public TextMesh counter;
    public LineRenderer line;

    Rect m_Window = new Rect(40, 40, 160, 60);
    Rect m_Button;
    bool m_Painted, m_Reported;
    int m_Clicks, m_Frames, m_QuitFrame = -1;

    void Start()
    {
        counter.text = "0";
        line.SetVertexCount(2);
        line.SetPosition(0, new Vector3(-3, -2, 8));
        line.SetPosition(1, new Vector3(3, -2, 8));
        line.SetWidth(0.2f, 0.2f);
    }

    void OnGUI() { m_Window = GUILayout.Window(1, m_Window, DoWindow, "Counter"); }

    void DoWindow(int id)
    {
        GUILayout.Label("Clicks");
        if (GUILayout.Button("Add", GUILayout.Width(120), GUILayout.Height(40)))
        {
            ++m_Clicks;
            counter.text = m_Clicks.ToString();
            Debug.Log("CLICKED " + m_Clicks);
        }
        if (Event.current.type == EventType.Repaint)
        {
            m_Button = GUILayoutUtility.GetLastRect();
            m_Painted = true;
        }
    }

    void Update()
    {
        ++m_Frames;
        if (m_Painted && !m_Reported && m_Frames > 5)
        {
            m_Reported = true;
            Debug.Log("BUTTON " + (m_Window.x + m_Button.x) + " " + (m_Window.y + m_Button.y) + " " + m_Button.width + " " + m_Button.height);
        }
        // The test moves the mouse away after the second click: a few frames
        // later the button is painted in its normal state.
        if (m_Clicks >= 2 && m_QuitFrame < 0)
            m_QuitFrame = m_Frames + 20;
        if (m_Frames == m_QuitFrame - 3)
            Application.CaptureScreenshot("Counter.png");
        if (m_Frames == m_QuitFrame || Time.realtimeSinceStartup > 120)
        {
            Debug.Log("TEXT " + counter.text + " CLICKS " + m_Clicks);
            Application.Quit();
        }
    }
}
