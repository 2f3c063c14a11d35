// Time, PlayerPrefs and Input as scripts use them; every check answers a
// number (0 when all passed, else the first failed check) or a plain value,
// never a formatted float.
using System;
using KavioEngine;

namespace InputTests
{
    public static class PrefsScripts
    {
        public static int SetGetHasDelete()
        {
            PlayerPrefs.DeleteAll();
            PlayerPrefs.SetInt("score", 42);
            PlayerPrefs.SetFloat("speed", 2.5f);
            PlayerPrefs.SetString("name", "Zo\u00eb");
            if (PlayerPrefs.GetInt("score", 0) != 42) return 1;
            if (PlayerPrefs.GetInt("missing", 7) != 7) return 2;
            if (PlayerPrefs.GetInt("missing") != 0) return 3;
            if (PlayerPrefs.GetFloat("speed", 0f) != 2.5f) return 4;
            // An int is 4 bytes, a float 8: the int is not read as a float.
            if (PlayerPrefs.GetFloat("score", -1f) != -1f) return 5;
            if (PlayerPrefs.GetString("name", "") != "Zo\u00eb") return 6;
            if (PlayerPrefs.GetString("missing", "default") != "default") return 7;
            if (PlayerPrefs.GetString("missing") != "") return 8;
            if (!PlayerPrefs.HasKey("score") || PlayerPrefs.HasKey("missing")) return 9;
            PlayerPrefs.DeleteKey("score");
            if (PlayerPrefs.HasKey("score") || PlayerPrefs.GetInt("score", 3) != 3) return 10;
            PlayerPrefs.DeleteAll();
            if (PlayerPrefs.HasKey("speed") || PlayerPrefs.HasKey("name")) return 11;
            return 0;
        }

        public static void Store(string key, int value, string text)
        {
            PlayerPrefs.SetInt(key, value);
            PlayerPrefs.SetString(key + ".text", text);
        }

        public static void Save() { PlayerPrefs.Save(); }
        public static void Clear() { PlayerPrefs.DeleteAll(); PlayerPrefs.Save(); }
        public static int ReadInt(string key, int defaultValue) { return PlayerPrefs.GetInt(key, defaultValue); }
        public static string ReadString(string key) { return PlayerPrefs.GetString(key, "<none>"); }
        public static bool Has(string key) { return PlayerPrefs.HasKey(key); }
    }

    public static class InputScripts
    {
        public static bool KeyByCode(int code) { return Input.GetKey((KeyCode)code); }
        public static bool KeyDownByCode(int code) { return Input.GetKeyDown((KeyCode)code); }
        public static bool KeyUpByCode(int code) { return Input.GetKeyUp((KeyCode)code); }
        public static bool KeyByName(string name) { return Input.GetKey(name); }
        public static bool KeyDownByName(string name) { return Input.GetKeyDown(name); }
        public static bool KeyUpByName(string name) { return Input.GetKeyUp(name); }
        public static bool Space() { return Input.GetKey(KeyCode.Space) && Input.GetKeyDown(KeyCode.Space); }
        public static bool Mouse(int button) { return Input.GetMouseButton(button); }
        public static bool MouseDown(int button) { return Input.GetMouseButtonDown(button); }
        public static bool MouseUp(int button) { return Input.GetMouseButtonUp(button); }
        public static float Axis(string name) { return Input.GetAxis(name); }
        public static float AxisRaw(string name) { return Input.GetAxisRaw(name); }
        public static bool Button(string name) { return Input.GetButton(name); }
        public static bool ButtonDown(string name) { return Input.GetButtonDown(name); }
        public static bool ButtonUp(string name) { return Input.GetButtonUp(name); }
        public static float MouseX() { return Input.mousePosition.x; }
        public static float MouseY() { return Input.mousePosition.y; }
        public static float MouseZ() { return Input.mousePosition.z; }
        public static string Typed() { return Input.inputString; }
        public static bool AnyKey() { return Input.anyKey; }
        public static bool AnyKeyDown() { return Input.anyKeyDown; }
        public static int JoystickCount() { return Input.GetJoystickNames().Length; }

        public static int TextInputState()
        {
            Input.imeCompositionMode = IMECompositionMode.On;
            if (Input.imeCompositionMode != IMECompositionMode.On) return 1;
            Input.compositionCursorPos = new Vector2(3f, 4f);
            Vector2 cursor = Input.compositionCursorPos;
            if (cursor.x != 3f || cursor.y != 4f) return 2;
            Input.eatKeyPressOnTextFieldFocus = false;
            if (Input.eatKeyPressOnTextFieldFocus) return 3;
            Input.eatKeyPressOnTextFieldFocus = true;
            Input.simulateMouseWithTouches = false;
            if (Input.simulateMouseWithTouches) return 4;
            Input.simulateMouseWithTouches = true;
            if (Input.compositionString != "" || Input.imeIsSelected) return 5;
            Input.imeCompositionMode = IMECompositionMode.Auto;
            return 0;
        }

        public static int SensorsAreNeutral()
        {
            if (!Input.mousePresent || Input.touchCount != 0 || Input.accelerationEventCount != 0) return 1;
            Vector3 a = Input.acceleration;
            if (a.x != 0f || a.y != 0f || a.z != 0f) return 2;
            if (Input.multiTouchEnabled || Input.compensateSensors || Input.isGyroAvailable) return 3;
            Input.multiTouchEnabled = true;
            if (Input.multiTouchEnabled || Input.deviceOrientation != DeviceOrientation.Unknown) return 4;
            Gyroscope gyro = Input.gyro;
            Quaternion q = gyro.attitude;
            if (q.x != 0f || q.y != 0f || q.z != 0f || q.w != 1f) return 5;
            Vector3 rate = gyro.rotationRate;
            Vector3 gravity = gyro.gravity;
            if (rate.x != 0f || rate.z != 0f || gravity.y != 0f || gyro.userAcceleration.x != 0f || gyro.rotationRateUnbiased.z != 0f) return 6;
            gyro.enabled = true;
            gyro.updateInterval = 0.5f;
            if (gyro.enabled || gyro.updateInterval != 0f) return 7;
            Compass compass = Input.compass;
            compass.enabled = true;
            if (compass.enabled || compass.magneticHeading != 0f || compass.trueHeading != 0f ||
                compass.headingAccuracy != 0f || compass.timestamp != 0.0 || compass.rawVector.y != 0f) return 8;
            LocationService location = Input.location;
            if (!location.isEnabledByUser || location.status != LocationServiceStatus.Stopped) return 9;
            location.Start();
            location.Stop();
            LocationInfo last = location.lastData;
            if (last.timestamp != 0.0 || last.latitude != 0f || last.longitude != 0f || last.altitude != 0f ||
                last.horizontalAccuracy != 0f || last.verticalAccuracy != 0f) return 10;
            if (Input.accelerationEvents.Length != 0 || Input.touches.Length != 0) return 11;
            return 0;
        }

        public static void Touch(int index) { Input.GetTouch(index); }
        public static void AccelerationEvent(int index) { Input.GetAccelerationEvent(index); }
        public static void Reset() { Input.ResetInputAxes(); }
    }

    public static class TimeScripts
    {
        public static void SetFixedDeltaTime(float value) { Time.fixedDeltaTime = value; }
        public static void SetMaximumDeltaTime(float value) { Time.maximumDeltaTime = value; }
        public static void SetTimeScale(float value) { Time.timeScale = value; }
        public static void SetCaptureFramerate(int value) { Time.captureFramerate = value; }
    }
}
