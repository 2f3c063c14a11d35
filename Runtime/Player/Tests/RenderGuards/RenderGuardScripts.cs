// The render-guard games' scripts: each does one thing a game may do while
// the cameras render or read back, and logs what it saw, so that the tests
// can tell that the game played on.
using KavioEngine;

// Ends the game at frame `quitFrame`, saying so.
public class GuardQuitter : MonoBehaviour
{
    public int quitFrame = 8;

    void Update()
    {
        if (Time.frameCount == quitFrame)
        {
            Debug.Log("GuardQuitter: quitting at frame " + Time.frameCount);
            Application.Quit();
        }
    }
}

// What the destroyers share: from frame `frame` on, the first callback
// destroys the target (a component, or its whole game object).
public class Destroyer : MonoBehaviour
{
    public int frame = 3;
    public bool wholeObject;
    public Component target;
    bool m_Done;

    protected void DestroyTarget(string callback)
    {
        if (m_Done || Time.frameCount < frame)
            return;
        m_Done = true;
        Component victim = target != null ? target : GetComponent<Camera>();
        Debug.Log(GetType().Name + ": " + callback + " destroys " + (wholeObject ? "the game object of " : "") +
                  victim.GetType().Name + " at frame " + Time.frameCount);
        if (wholeObject)
            DestroyImmediate(victim.gameObject);
        else
            DestroyImmediate(victim);
    }
}

// On a camera: destroys the camera, or a renderer, from its "OnPreRender".
public class PreRenderDestroyer : Destroyer
{
    void OnPreRender() { DestroyTarget("OnPreRender"); }
}

// On a camera: the same from its "OnPostRender".
public class PostRenderDestroyer : Destroyer
{
    void OnPostRender() { DestroyTarget("OnPostRender"); }
}

// On a renderer: the same from its "OnWillRenderObject" (the target is the
// camera being rendered, or another renderer).
public class WillRenderDestroyer : Destroyer
{
    void OnWillRenderObject() { DestroyTarget("OnWillRenderObject"); }
}

// Logs that its renderer was drawn in a frame ("OnRenderObject" goes to
// every script; "OnWillRenderObject" to a visible renderer's).
public class RenderWitness : MonoBehaviour
{
    void OnWillRenderObject()
    {
        Debug.Log("RenderWitness: " + name + " will render at frame " + Time.frameCount);
    }
}
