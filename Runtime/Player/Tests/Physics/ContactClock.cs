// Counts the fixed steps for the contact probes, reports whether the
// victim's collider is gone after its delayed destruction, and quits.
using KavioEngine;

public class ContactClock : MonoBehaviour
{
    void FixedUpdate()
    {
        ++ContactProbe.fixedSteps;
        if (ContactProbe.fixedSteps == 10)
        {
            Debug.Log("ContactProbe: victim collider after Destroy " + (GameObject.Find("Victim").GetComponent<Collider>() != null));
            Application.Quit();
        }
    }
}
