// A coroutine: Start runs until its first yield, and the rest resumes once
// half a second of game time has passed.
using System.Collections;
using KavioEngine;

public class Waiter : MonoBehaviour
{
    IEnumerator Start()
    {
        Debug.Log("Waiter: waiting half a second at frame " + Time.frameCount);
        yield return new WaitForSeconds(0.5f);
        Debug.Log("Waiter: done waiting at frame " + Time.frameCount);
    }
}
