// Logs the written cloth's simulated vertices after a number of fixed
// steps, then quits.
using System.Globalization;
using KavioEngine;

public class ClothProbe : MonoBehaviour
{
    const int steps = 150;
    int fixedUpdates;

    static string Exact(float value)
    {
        return value.ToString("R", CultureInfo.InvariantCulture);
    }

    void FixedUpdate()
    {
        ++fixedUpdates;
        if (fixedUpdates != steps + 1)
            return;
        InteractiveCloth cloth = GameObject.Find("Flag").GetComponent<InteractiveCloth>();
        Vector3[] vertices = cloth.vertices;
        for (int i = 0; i < vertices.Length; ++i)
            Debug.Log("ClothProbe: " + i + " " + Exact(vertices[i].x) + " " + Exact(vertices[i].y) + " " + Exact(vertices[i].z));
        Application.Quit();
    }
}
