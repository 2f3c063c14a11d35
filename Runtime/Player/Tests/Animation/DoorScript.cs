// Drives the door of the legacy animation game: frames of 0.1 s (capture
// frame rate 10), "Open" played in the first frame, a cross-fade to "Swing"
// over 0.5 s once "Open" has played 1 s, then five seconds of play. Logs
// every frame's pose after the animation wrote it, the clips' events as
// they arrive and the lift's final position.
using System.Globalization;
using KavioEngine;

public class DoorScript : MonoBehaviour
{
    float playedAt = -1.0f;
    bool crossFaded;

    static string Exact(float value)
    {
        return value.ToString("R", CultureInfo.InvariantCulture);
    }

    // Not in Awake: loading the level resets the clocks after it.
    void Start()
    {
        Time.captureFramerate = 10;
    }

    void Update()
    {
        if (playedAt >= 0.0f)
            return;
        playedAt = Time.time;
        GetComponent<Animation>().Play("Open");
        Debug.Log("Door: play " + Exact(playedAt));
    }

    void LateUpdate()
    {
        float now = Time.time;
        Vector3 p = transform.localPosition;
        Quaternion q = transform.localRotation;
        Debug.Log("Door: pose " + Exact(now) + " " + Exact(p.x) + " " + Exact(p.y) + " " + Exact(p.z) + " " +
                  Exact(q.x) + " " + Exact(q.y) + " " + Exact(q.z) + " " + Exact(q.w));
        if (!crossFaded && now - playedAt >= 0.99f)
        {
            crossFaded = true;
            GetComponent<Animation>().CrossFade("Swing", 0.5f);
            Debug.Log("Door: crossfade " + Exact(now));
        }
        if (now - playedAt >= 4.99f)
        {
            Vector3 lift = GameObject.Find("Lift").transform.localPosition;
            Debug.Log("Door: lift " + Exact(lift.x) + " " + Exact(lift.y) + " " + Exact(lift.z));
            Application.Quit();
        }
    }

    void Said(string what)
    {
        Debug.Log("Door: event " + what + " " + Exact(Time.time));
    }
}
