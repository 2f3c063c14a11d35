// What the demo's scripts share: numbers written the same way in every
// run and on every machine.
using KavioEngine;

public static class Demo
{
    public static int Millimetres(float metres)
    {
        return (int)System.Math.Round(metres * 1000.0);
    }

    public static string Fixed(float value, int decimals)
    {
        return value.ToString("F" + decimals, System.Globalization.CultureInfo.InvariantCulture);
    }
}
