// On the second level's "Greeter": says which level it woke up in.
using KavioEngine;

public class LevelGreeter : MonoBehaviour
{
    void Awake()
    {
        Debug.Log("LevelGreeter: Awake in level " + Application.loadedLevel + " (" + Application.loadedLevelName + ")");
    }

    void Start()
    {
        Debug.Log("LevelGreeter: Start at frame " + Time.frameCount);
    }
}
