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

// A colour as its bytes, "R G B A".
public static class GuardBytes
{
    public static string Of(Color c)
    {
        return Mathf.RoundToInt(c.r * 255) + " " + Mathf.RoundToInt(c.g * 255) + " " + Mathf.RoundToInt(c.b * 255) +
               " " + Mathf.RoundToInt(c.a * 255);
    }
}

// On a camera: at frame `frame`, from its "OnPostRender" (the frame's
// target is bound), reads rectangles that clipping leaves empty, or whose
// numbers no int holds, into fresh textures (their texels are 205 bytes),
// and logs the first texel of each.
public class ReadBackGuard : MonoBehaviour
{
    public int frame = 3;

    void OnPostRender()
    {
        if (Time.frameCount != frame)
            return;
        Read("left of the target", new Rect(-100, 0, 50, 50));
        Read("below the target", new Rect(0, -100, 50, 50));
        Read("a NaN corner", new Rect(float.NaN, 0, 8, 8));
        Read("far right and up", new Rect(1e10f, 1e10f, 8, 8));
        Read("far left", new Rect(-1e10f, 0, 8, 8));
        Read("a huge width and a NaN height", new Rect(0, 0, 1e10f, float.NaN));
        Read("an empty size", new Rect(0, 0, 0, 8));
        Debug.Log("ReadBackGuard: done");
    }

    void Read(string what, Rect rect)
    {
        Texture2D texture = new Texture2D(16, 16, TextureFormat.ARGB32, false);
        texture.ReadPixels(rect, 0, 0);
        Debug.Log("ReadBackGuard: " + what + ": " + GuardBytes.Of(texture.GetPixel(0, 0)));
        DestroyImmediate(texture);
    }
}

// On a camera: draws into a 64 x 64 render texture of `samples` samples and
// at frame `frame` reads it back whole, logging its centre and corner texels.
public class MultisampleReader : MonoBehaviour
{
    public int samples = 4;
    public int frame = 3;
    RenderTexture m_Target;

    void Start()
    {
        m_Target = new RenderTexture(64, 64, 24);
        m_Target.antiAliasing = samples;
        GetComponent<Camera>().targetTexture = m_Target;
    }

    void Update()
    {
        if (Time.frameCount != frame)
            return;
        RenderTexture.active = m_Target;
        Texture2D texture = new Texture2D(64, 64, TextureFormat.ARGB32, false);
        texture.ReadPixels(new Rect(0, 0, 64, 64), 0, 0);
        RenderTexture.active = null;
        Debug.Log("MultisampleReader: " + m_Target.antiAliasing + " samples: centre " +
                  GuardBytes.Of(texture.GetPixel(32, 32)) + ", corner " + GuardBytes.Of(texture.GetPixel(1, 1)));
    }
}

// Sets the global colour "tint" at the start.
public class GlobalTinter : MonoBehaviour
{
    public float r, g, b;

    void Start() { Shader.SetGlobalColor("tint", new Color(r, g, b, 1)); }
}

// Asks for the screenshot "Guard.png" of frame 3.
public class GuardShooter : MonoBehaviour
{
    void Update()
    {
        if (Time.frameCount == 3)
            Application.CaptureScreenshot("Guard.png");
    }
}

// Keeps a render texture of its own, created at the start, to the game's end.
public class RenderTextureKeeper : MonoBehaviour
{
    RenderTexture m_Kept;

    void Start()
    {
        m_Kept = new RenderTexture(64, 64, 16);
        Debug.Log("RenderTextureKeeper: created " + m_Kept.Create());
    }
}

// An image effect that copies the camera's image through the pool's
// temporaries.
public class CopyingImageEffect : MonoBehaviour
{
    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        RenderTexture middle = RenderTexture.GetTemporary(source.width, source.height);
        Graphics.Blit(source, middle);
        Graphics.Blit(middle, destination);
        RenderTexture.ReleaseTemporary(middle);
    }
}

// At frame 2, at the quality levels 0 and 3, sets each of its material's
// two passes and logs the answers with the level's name and its soft
// vegetation.
public class PassOptionsProbe : MonoBehaviour
{
    public Material material;

    void Update()
    {
        if (Time.frameCount != 2)
            return;
        foreach (int level in new int[] {0, 3, 0})
        {
            QualitySettings.SetQualityLevel(level, true);
            Debug.Log("PassOptionsProbe: level " + QualitySettings.names[level] + ", soft vegetation " +
                      QualitySettings.softVegetation + ": pass 0 " + material.SetPass(0) + ", pass 1 " +
                      material.SetPass(1));
        }
    }
}

// Warms every loaded shader up at frame 2 (the totals go to the log).
public class ShaderWarmer : MonoBehaviour
{
    void Update()
    {
        if (Time.frameCount == 2)
            Shader.WarmupAllShaders();
    }
}
