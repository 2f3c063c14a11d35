// Logs the written bodies' positions after a number of fixed steps, reads a
// ConstantForce back and makes a PhysicMaterial, then quits.
using System.Globalization;
using KavioEngine;

public class PhysicsProbe : MonoBehaviour
{
    const int steps = 50;
    int fixedUpdates;

    static string Exact(float value)
    {
        return value.ToString("R", CultureInfo.InvariantCulture);
    }

    void FixedUpdate()
    {
        // Each FixedUpdate comes before the physics step of its fixed
        // iteration: the one after `steps` steps is call steps + 1.
        ++fixedUpdates;
        if (fixedUpdates != steps + 1)
            return;
        foreach (string name in new string[] { "Faller", "Pushed", "Still" })
        {
            GameObject go = GameObject.Find(name);
            Debug.Log("PhysicsProbe: " + name + " " + Exact(go.transform.position.x) + " " + Exact(go.transform.position.y) + " " +
                      Exact(go.transform.position.z));
        }
        ConstantForce force = GameObject.Find("Pushed").GetComponent<ConstantForce>();
        Debug.Log("PhysicsProbe: force " + Exact(force.force.y));
        PhysicMaterial material = new PhysicMaterial("Springy");
        material.frictionCombine = PhysicMaterialCombine.Multiply;
        material.bounciness = 1.5f;
        Debug.Log("PhysicsProbe: material " + material.name + " " + Exact(material.bounciness) + " " + material.frictionCombine);
        Application.Quit();
    }
}
