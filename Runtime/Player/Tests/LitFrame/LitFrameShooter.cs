// The lit-frame test's one script: it asks for a screenshot of the third
// frame and ends the game three frames later.
using KavioEngine;

public class LitFrameShooter : MonoBehaviour
{
    const int kScreenshotFrame = 3;
    const int kQuitFrame = 6;

    int m_Frames;

    void Update()
    {
        ++m_Frames;
        if (m_Frames == kScreenshotFrame)
            Application.CaptureScreenshot("LitFrame.png");
        else if (m_Frames == kQuitFrame)
            Application.Quit();
    }
}

// Puts its camera on the deferred lighting path and logs the path the
// camera takes (as a number: 2 is deferred lighting).
public class DeferredLightingCamera : MonoBehaviour
{
    void Awake()
    {
        GetComponent<Camera>().renderingPath = RenderingPath.DeferredLighting;
    }

    void Start()
    {
        Debug.Log("Actual rendering path: " + (int)GetComponent<Camera>().actualRenderingPath);
    }
}

// Asks its camera for a depth texture.
public class DepthTextureCamera : MonoBehaviour
{
    void Awake()
    {
        GetComponent<Camera>().depthTextureMode = DepthTextureMode.Depth;
    }
}

// Asks its camera for a depth-normals texture.
public class DepthNormalsTextureCamera : MonoBehaviour
{
    void Awake()
    {
        GetComponent<Camera>().depthTextureMode = DepthTextureMode.DepthNormals;
    }
}

// Puts its camera on the vertex-lit path and logs the path the camera
// takes (0 is vertex-lit).
public class VertexLitCamera : MonoBehaviour
{
    void Awake()
    {
        GetComponent<Camera>().renderingPath = RenderingPath.VertexLit;
    }

    void Start()
    {
        Debug.Log("Actual rendering path: " + (int)GetComponent<Camera>().actualRenderingPath);
    }
}

// Draws its camera with the scene's "Tests/Replace" shader by tag
// "RenderType".
public class ReplacementCamera : MonoBehaviour
{
    void Start()
    {
        GetComponent<Camera>().SetReplacementShader(Shader.Find("Tests/Replace"), "RenderType");
    }
}
