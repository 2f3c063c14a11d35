// Logs the collision and trigger messages its game object gets, with the
// fixed step they came in: the collision's relative velocity, whether every
// contact's own collider is the receiver's, and the other collider. On the
// first "OnTriggerStay" of the object named "Block" it tries to destroy the
// "Victim" object's collider at once (refused), then with Destroy.
using System.Globalization;
using KavioEngine;

public class ContactProbe : MonoBehaviour
{
    public static int fixedSteps;
    static bool s_TriedDestroy;

    static string Exact(float value)
    {
        return value.ToString("R", CultureInfo.InvariantCulture);
    }

    void LogCollision(string message, Collision collision)
    {
        bool own = collision.contacts.Length > 0;
        Collider mine = GetComponent<Collider>();
        foreach (ContactPoint contact in collision.contacts)
            own = own && contact.thisCollider == mine && contact.otherCollider == collision.collider;
        Debug.Log("ContactProbe: " + message + " " + name + " step " + fixedSteps + " other " + collision.collider.name +
                  " body " + (collision.rigidbody != null ? collision.rigidbody.name : "none") + " rel " +
                  Exact(collision.relativeVelocity.x) + " " + Exact(collision.relativeVelocity.y) + " " +
                  Exact(collision.relativeVelocity.z) + " own " + own);
    }

    void OnCollisionEnter(Collision collision) { LogCollision("OnCollisionEnter", collision); }
    void OnCollisionExit(Collision collision) { LogCollision("OnCollisionExit", collision); }

    void OnTriggerEnter(Collider other)
    {
        Debug.Log("ContactProbe: OnTriggerEnter " + name + " step " + fixedSteps + " other " + other.name);
    }

    void OnTriggerStay(Collider other)
    {
        if (name != "Block" || s_TriedDestroy)
            return;
        s_TriedDestroy = true;
        Collider victim = GameObject.Find("Victim").GetComponent<Collider>();
        DestroyImmediate(victim);
        Debug.Log("ContactProbe: immediate destroy left " + (GameObject.Find("Victim").GetComponent<Collider>() != null));
        Destroy(victim);
    }
}
