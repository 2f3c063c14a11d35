// A coroutine: Start runs until its first yield, and the rest resumes at the
// first frame once 530 ms of game time have passed (at 20 frames a second:
// the 12th frame, whose game time is 0.55 s).
using System.Collections;
using KavioEngine;

public class Waiter : MonoBehaviour
{
    IEnumerator Start()
    {
        Debug.Log("Waiter: waiting 530 ms at frame " + Time.frameCount);
        yield return new WaitForSeconds(0.53f);
        Debug.Log("Waiter: done waiting at frame " + Time.frameCount);
    }
}
