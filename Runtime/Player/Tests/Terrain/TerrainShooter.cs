// The terrain game's script: reports the scene's active terrain as the
// scripting API sees it, asks for a screenshot of the third frame and ends
// the game three frames later.
using KavioEngine;

public class TerrainShooter : MonoBehaviour
{
    int m_Frames;

    void Start()
    {
        Terrain terrain = Terrain.activeTerrain;
        Debug.Log("TerrainShooter: active " + (terrain != null) + " terrains " + Terrain.activeTerrains.Length);
        if (terrain == null)
            return;
        Debug.Log("TerrainShooter: data " + terrain.terrainData.name + " height at 24 " +
                  terrain.SampleHeight(new Vector3(24.0f, 0.0f, 5.0f)).ToString("R") +
                  " pixel error " + terrain.heightmapPixelError + " lightmap size " + terrain.lightmapSize);
        terrain.lightmapSize = 7;
        Debug.Log("TerrainShooter: lightmap size after setting " + terrain.lightmapSize);
    }

    void Update()
    {
        ++m_Frames;
        if (m_Frames == 3)
            Application.CaptureScreenshot("Terrain.png");
        else if (m_Frames == 6)
            Application.Quit();
    }
}
