/*
 * Sets key, mouse and joystick state on an input manager, runs frames and checks what the queries
 * answer, then reads and writes its axis list as bytes. A frame has two halves: ProcessInput moves
 * the axes, and ClearFrameState drops presses, releases and the mouse delta. Tests that look at
 * those call the halves separately, while the others use the fixture's Frame(), which runs both.
 * The serialization tests compare the manager with bytes built by hand, so an error shared by its
 * reader and writer would still show. Small structs with fewer fields play the part of incomplete
 * stored data.
 */
#include <cmath>
#include <cstring>

#include "Runtime/Platform/Windows/Input/Tests/InputTestFixture.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"

namespace inputtest
{
namespace
{
// Letters and space are their ASCII codes. Mouse button n is 323 + n, so 325 is button 2. Right
// and D, and left and A, are the two key pairs of the default "Horizontal" axis.
constexpr int kRight = 275, kLeft = 276, kD = 100, kA = 97, kSpace = 32, kMouse0 = 323;

// Several axes can share a name, and the manager's own queries merge them; the type picks out a
// single one. The pointer leads into the manager's list, so clearing or reloading that list
// invalidates it.
const InputAxis* FindAxis(const InputManager& input, const char* name, int type)
{
    for (const InputAxis& axis : input.GetAxes())
        if (axis.m_Name == name && axis.type == type)
            return &axis;
    // Callers assert on null before they dereference, so a missing axis ends the test instead of
    // crashing it.
    return nullptr;
}

// The stored form of an InputManager, typed from its layout: the element
// count, then per axis three texts, four key names, three floats, two bytes,
// alignment and three ints. Texts are an int32 length, the bytes and zero
// bytes up to a multiple of 4.
class StoredBytes
{
public:
    // The byte order is fixed for the whole buffer, since each number is split into bytes as it is
    // appended.
    explicit StoredBytes(bool bigEndian) : m_Big(bigEndian) {}
    // Appends four bytes in the chosen order: 1 becomes 01 00 00 00 in little endian and 00 00 00
    // 01 in big endian. Like the other appenders it returns the object, so a record can be written
    // as one chain.
    StoredBytes& Int(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_Bytes.push_back(UInt8(m_Big ? v >> (24 - 8 * i) : v >> (8 * i)));
        return *this;
    }
    // Copies the bit pattern instead of converting the value, so floats follow the same byte order
    // as ints: 2.5 is 0x40200000, stored little endian as 00 00 20 40.
    StoredBytes& Float(float f)
    {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        return Int(v);
    }
    // "Custom" takes 12 bytes: the length 6, six letters and two zeros. An empty text is just its
    // zero length, four bytes.
    StoredBytes& Text(const std::string& text)
    {
        Int(uint32_t(text.size()));
        m_Bytes.insert(m_Bytes.end(), text.begin(), text.end());
        return Align();
    }
    // Adds no padding, so that two flags can lie side by side; call Align before the next number.
    StoredBytes& Byte(UInt8 b)
    {
        m_Bytes.push_back(b);
        return *this;
    }
    // Pads by the size of the whole buffer, not of the last item, and adds nothing when that is
    // already a multiple of 4.
    StoredBytes& Align()
    {
        while (m_Bytes.size() % 4)
            m_Bytes.push_back(0);
        return *this;
    }
    const std::vector<UInt8>& Bytes() const { return m_Bytes; }

private:
    bool m_Big;
    std::vector<UInt8> m_Bytes;
};

// One axis: "Custom", descriptive "Go", negative "left", positive as given,
// alt negative "joystick 2 button 5", no alt positive; gravity 2.5, dead
// 0.25, sensitivity 4, snap, not inverted; type 2, axis 3, joystick 4.
std::vector<UInt8> OneStoredAxis(bool bigEndian, const std::string& positive)
{
    StoredBytes b(bigEndian);
    b.Int(1).Text("Custom").Text("Go").Text("");
    b.Text("left").Text(positive).Text("joystick 2 button 5").Text("");
    // The two flag bytes are followed by two zero bytes, which puts the type back on a multiple of
    // 4.
    b.Float(2.5f).Float(0.25f).Float(4.0f).Byte(1).Byte(0).Align();
    b.Int(2).Int(3).Int(4);
    return b.Bytes();
}

// A stored tree holding, per axis, only a name, a positive key and a joystick.
struct StoredPartialAxis
{
    // The key is text here because the stored form holds key names, not codes. The names passed to
    // Transfer have to equal those of the real axis fields, as the tolerant read pairs fields by
    // name.
    std::string m_Name;
    std::string positiveButton;
    int joyNum = 0;
    static const char* GetTypeString() { return "InputAxis"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(positiveButton, "positiveButton");
        transfer.Transfer(joyNum, "joyNum");
    }
};
struct StoredPartialManager
{
    std::vector<StoredPartialAxis> m_Axes;
    static const char* GetTypeString() { return "InputManager"; }
    template <class T>
    void Transfer(T& transfer) { transfer.Transfer(m_Axes, "m_Axes"); }
};
// A stored tree of an input manager without axes.
struct StoredWithoutAxes
{
    int other = 7;
    static const char* GetTypeString() { return "InputManager"; }
    template <class T>
    void Transfer(T& transfer) { transfer.Transfer(other, "other"); }
};
} // namespace

// --- Keys ------------------------------------------------------------------------------

TEST_F(InputTest, KeyStateLastsOneFrameForPressAndRelease)
{
    Input().SetKeyState(kSpace, true);
    Input().SetKeyState(kSpace, true); // a repeat is no second press
    EXPECT_TRUE(Input().GetKeyDown(kSpace));
    EXPECT_TRUE(Input().GetKey(kSpace));
    EXPECT_TRUE(Input().GetAnyKeyDown());
    // Ends the frame of the press: the down state goes, the held state stays.
    Frame();
    EXPECT_FALSE(Input().GetKeyDown(kSpace));
    EXPECT_TRUE(Input().GetKey(kSpace));
    EXPECT_TRUE(Input().GetAnyKey());
    EXPECT_FALSE(Input().GetAnyKeyDown());
    Input().SetKeyState(kSpace, false);
    // The release is visible as soon as it is set, without an input step in between.
    EXPECT_TRUE(Input().GetKeyUp(kSpace));
    EXPECT_FALSE(Input().GetKey(kSpace));
    Frame();
    EXPECT_FALSE(Input().GetKeyUp(kSpace));

    // Pressed and released between two frames: pressed, released and held
    // in that one frame.
    Input().SetKeyState(kMouse0, true);
    // The key still counts as held because its press belongs to this same frame. The space bar
    // above was pressed a frame earlier, so its release ended the hold at once.
    Input().SetKeyState(kMouse0, false);
    EXPECT_TRUE(Input().GetMouseButtonDown(0));
    EXPECT_TRUE(Input().GetMouseButtonUp(0));
    EXPECT_TRUE(Input().GetMouseButton(0));
    EXPECT_TRUE(Input().GetButton("Fire1"));
    Frame();
    EXPECT_FALSE(Input().GetMouseButton(0));
}

// Valid key codes run from 0 to 569, mouse buttons from 0 to 6, joystick rows from 0 to 11 and
// joystick axes from 0 to 19. Reads outside give false or 0, and writes outside are dropped.
TEST_F(InputTest, CodesAndButtonsOutOfRangeAreFalseAndNeverWritten)
{
    for (int code : {-1, 570, 100000, INT32_MIN, INT32_MAX})
    {
        Input().SetKeyState(code, true);
        EXPECT_FALSE(Input().GetKey(code));
        EXPECT_FALSE(Input().GetKeyDown(code));
        EXPECT_FALSE(Input().GetKeyUp(code));
    }
    EXPECT_FALSE(Input().GetAnyKey());
    // The last valid code. It is pressed after the check that no key is down, which it would
    // otherwise upset.
    Input().SetKeyState(569, true);
    EXPECT_TRUE(Input().GetKey(569));
    // Button 7 would be code 323 + 7 = 330, which already belongs to the joystick buttons.
    for (int button : {-1, 7, 1000, INT32_MIN})
    {
        EXPECT_FALSE(Input().GetMouseButton(button));
        EXPECT_FALSE(Input().GetMouseButtonDown(button));
        EXPECT_FALSE(Input().GetMouseButtonUp(button));
    }
    EXPECT_EQ(Input().GetJoystickPosition(12, 0), 0.0f);
    EXPECT_EQ(Input().GetJoystickPosition(0, 20), 0.0f);
    Input().SetJoystickPosition(-1, 0, 1.0f);
    Input().SetJoystickPosition(1, 20, 1.0f);
    // Looks at the whole table, since a bad write could land in a neighbouring cell: with 20 axes
    // a row, row 1 axis 20 would be the same place as row 2 axis 0.
    for (int row = 0; row < 12; ++row)
        for (int axis = 0; axis < 20; ++axis)
            EXPECT_EQ(Input().GetJoystickPosition(row, axis), 0.0f);
}

TEST_F(InputTest, FindFirstKeyDownSkipsTheAnyJoystickButtons)
{
    int code = -1;
    EXPECT_FALSE(FindFirstKeyDown(&code));
    // Codes 330 to 349 stand for a button on any joystick. The search passes over them, so that a
    // joystick press is reported by the joystick's own code, from 350 up.
    Input().SetKeyState(331, true);
    EXPECT_FALSE(FindFirstKeyDown(&code));
    Input().SetKeyState(kA, true);
    ASSERT_TRUE(FindFirstKeyDown(&code));
    EXPECT_EQ(code, kA);
    // A stays held but its press is over. As 97 is below 350, the next search would return it if
    // held keys counted.
    Frame();
    Input().SetKeyState(569, true);
    // Pressed second but found first: the lowest code wins, not the earliest press.
    Input().SetKeyState(350, true);
    ASSERT_TRUE(FindFirstKeyDown(&code));
    EXPECT_EQ(code, 350);
}

// --- Axes with the frame's delta time of 1/60 s ------------------------------------------------

TEST_F(InputTest, KeyAxisMovesBySensitivityAndFallsBackByGravityToExactlyZero)
{
    Input().SetKeyState(kD, true);
    for (int frame = 1; frame <= 20; ++frame)
    {
        // The step is sensitivity times delta time, 3 / 60 = 0.05, so 20 frames lead from 0 to 1.
        // The frame is run in halves because the button's down state has to be read before
        // ClearFrameState.
        Input().ProcessInput();
        EXPECT_NEAR(Input().GetAxis("Horizontal"), 0.05f * float(frame), 1e-5f) << frame;
        EXPECT_EQ(Input().GetAxisRaw("Horizontal"), 1.0f);
        EXPECT_EQ(Input().GetButtonDown("Horizontal"), frame == 1);
        Input().ClearFrameState();
    }
    EXPECT_NEAR(Input().GetAxis("Horizontal"), 1.0f, 1e-5f);
    Input().ProcessInput();
    // Twenty added steps may miss 1 by a rounding error, hence the tolerance above; one more step
    // is clamped to exactly 1.
    EXPECT_EQ(Input().GetAxis("Horizontal"), 1.0f); // held longer: stays at 1
    Input().ClearFrameState();

    Input().SetKeyState(kD, false);
    float previous = Input().GetAxis("Horizontal");
    for (int frame = 1; frame <= 25; ++frame)
    {
        Input().ProcessInput();
        const float value = Input().GetAxis("Horizontal");
        EXPECT_EQ(Input().GetAxisRaw("Horizontal"), 0.0f);
        // After 19 steps about 0.05 is left. Rounding decides whether the 20th step reaches 0 or
        // leaves a tiny rest, so from there the loop checks just that the value does not pass
        // below 0.
        if (frame <= 19)
        {
            EXPECT_NEAR(value, previous - 0.05f, 1e-5f) << frame;
        }
        EXPECT_GE(value, 0.0f);
        previous = value;
        Input().ClearFrameState();
    }
    EXPECT_EQ(Input().GetAxis("Horizontal"), 0.0f);
}

TEST_F(InputTest, SnapReversesAtOnceAndBothDirectionsHoldTheValue)
{
    Input().SetKeyState(kRight, true);
    for (int frame = 0; frame < 10; ++frame)
        Frame();
    EXPECT_NEAR(Input().GetAxis("Horizontal"), 0.5f, 1e-5f);

    // The two directions cancel to a raw value of 0, but this is not a release: gravity does not
    // pull the value back.
    Input().SetKeyState(kLeft, true); // both held: unchanged, raw 0
    Frame();
    EXPECT_NEAR(Input().GetAxis("Horizontal"), 0.5f, 1e-5f);
    EXPECT_EQ(Input().GetAxisRaw("Horizontal"), 0.0f);

    // With left alone held, snap drops the 0.5 to 0 in one step. That step does not move on to the
    // other side; the next one gives -0.05.
    Input().SetKeyState(kRight, false);
    Input().ProcessInput();
    EXPECT_EQ(Input().GetAxis("Horizontal"), 0.0f);
    EXPECT_EQ(Input().GetAxisRaw("Horizontal"), -1.0f);
    Input().ClearFrameState();
    Input().ProcessInput();
    EXPECT_NEAR(Input().GetAxis("Horizontal"), -0.05f, 1e-5f);
}

TEST_F(InputTest, JoystickAxesUseTheDeadZoneAndTheFarthestJoystick)
{
    struct Case
    {
        float reading;
        // The dead zone of 0.19 is cut off and the rest stretched to the full range: (0.595 -
        // 0.19) / 0.81 = 0.5. A reading of -1.2 would give about -1.25 and is clamped to -1.
        float expected;
    } cases[] = {{0.1f, 0.0f}, {0.595f, 0.5f}, {-0.595f, -0.5f}, {-1.2f, -1.0f}, {1.0f, 1.0f}, {0.19f, 0.0f}};
    for (const Case& c : cases)
    {
        // Joystick 3 reaches the axis through row 0, which the default axes read because their
        // joyNum is 0.
        Input().SetJoystickPosition(3, 0, c.reading);
        Frame();
        const InputAxis* axis = FindAxis(Input(), "Horizontal", 2);
        ASSERT_NE(axis, nullptr);
        EXPECT_NEAR(axis->value, c.expected, 1e-5f) << c.reading;
        // The raw value skips both dead zone and clamp, so -1.2 stays -1.2.
        EXPECT_NEAR(axis->rawValue, c.reading, 1e-6f);
    }
    // Row 0 takes, per axis, the reading farthest from 0; the lower joystick wins ties.
    Input().SetJoystickPosition(3, 0, 0.0f);
    Input().SetJoystickPosition(2, 1, 0.5f);
    // Equally far from 0 as joystick 2, so the lower number decides and row 0 reads 0.5, not -0.5.
    Input().SetJoystickPosition(5, 1, -0.5f);
    Input().SetJoystickPosition(7, 1, 0.25f);
    Frame();
    EXPECT_EQ(Input().GetJoystickPosition(0, 1), 0.5f);
    // "Vertical" of the joysticks is inverted.
    const InputAxis* vertical = FindAxis(Input(), "Vertical", 2);
    ASSERT_NE(vertical, nullptr);
    // 0.31 / 0.81 is about 0.383, negated by the inversion.
    EXPECT_NEAR(vertical->value, -((0.5f - 0.19f) / (1.0f - 0.19f)), 1e-5f);
    EXPECT_NEAR(Input().GetAxis("Vertical"), vertical->value, 1e-6f);
    // Now 0.9 beats 0.5, and row 0 takes the reading with its sign.
    Input().SetJoystickPosition(5, 1, -0.9f);
    Frame();
    EXPECT_EQ(Input().GetJoystickPosition(0, 1), -0.9f);
}

TEST_F(InputTest, MouseAxesScaleTheFramesDelta)
{
    // x and y are the movement and z is the wheel. Each is multiplied by the sensitivity of 0.1
    // and not by delta time: 5 gives 0.5.
    Input().SetMouseDelta(Vector3f(5.0f, -2.0f, 1.0f));
    Input().ProcessInput();
    EXPECT_NEAR(Input().GetAxis("Mouse X"), 0.5f, 1e-6f);
    EXPECT_NEAR(Input().GetAxis("Mouse Y"), -0.2f, 1e-6f);
    EXPECT_NEAR(Input().GetAxis("Mouse ScrollWheel"), 0.1f, 1e-6f);
    EXPECT_NEAR(Input().GetAxisRaw("Mouse X"), 0.5f, 1e-6f); // the value for non-key axes
    EXPECT_FALSE(Input().GetButtonDown("Mouse X"));
    // Clears the delta as well; without this the next step would count the same movement twice.
    Input().ClearFrameState();
    Input().ProcessInput();
    EXPECT_EQ(Input().GetAxis("Mouse X"), 0.0f);
}

TEST_F(InputTest, QueriesByNameCombineAxesOfOneName)
{
    // Keys and joystick for "Horizontal": whichever is farther from 0.
    Input().SetJoystickPosition(1, 0, -0.9f);
    Input().SetKeyState(kD, true);
    Input().ProcessInput();
    // The joystick gives -(0.71 / 0.81), about -0.88, against 0.05 from the key after one step.
    EXPECT_LT(Input().GetAxis("Horizontal"), -0.8f);
    // Raw values are compared on their own: the key's 1 is farther from 0 than the stick's -0.9.
    // The two queries can thus differ in sign within one frame.
    EXPECT_EQ(Input().GetAxisRaw("Horizontal"), 1.0f);
    EXPECT_TRUE(Input().GetButtonDown("Horizontal"));
    // Axis names are case sensitive, and an unknown name reads as 0 or false, not as an error.
    EXPECT_EQ(Input().GetAxis("horizontal"), 0.0f);
    EXPECT_EQ(Input().GetAxis("Nothing"), 0.0f);
    EXPECT_FALSE(Input().GetButton("Nothing"));
    EXPECT_FALSE(Input().GetButtonUp("Horizontal"));
    Input().ClearFrameState();
    Input().SetKeyState(kD, false);
    EXPECT_TRUE(Input().GetButtonUp("Horizontal"));
    // The joystick buttons of "Jump".
    Input().SetKeyState(KeyNameToKeyCode("joystick button 3"), true);
    // The name stands for code 330 + 3 = 333, button 3 of any joystick, which the second "Jump"
    // axis has as its positive key.
    EXPECT_TRUE(Input().GetButtonDown("Jump"));
}

TEST_F(InputTest, ResetClearsAxesAndKeysButKeepsTextPositionAndFlags)
{
    Input().SetKeyState(kD, true);
    Input().ProcessInput();
    Input().GetInputStringInternal() = "ab";
    Input().SetMousePosition(Vector2f(3.0f, 4.0f));
    Input().SetMouseDelta(Vector3f(1.0f, 1.0f, 1.0f));
    Input().SetJoystickPosition(2, 2, 0.5f);
    Input().SetTextFieldInput(true);
    Input().ResetInputAxes();
    EXPECT_EQ(Input().GetAxis("Horizontal"), 0.0f);
    EXPECT_FALSE(Input().GetKey(kD));
    EXPECT_EQ(Input().GetJoystickPosition(2, 2), 0.0f);
    EXPECT_EQ(Input().GetMouseDelta().x, 0.0f);
    EXPECT_EQ(Input().GetInputString(), "ab");
    EXPECT_EQ(Input().GetMousePosition().y, 4.0f);
    EXPECT_TRUE(Input().GetTextFieldInput());
    // Typed text survives the reset and goes at the end of the frame.
    Input().ClearFrameState();
    EXPECT_EQ(Input().GetInputString(), "");
}

TEST_F(InputTest, FlagsImeAndDisplayNames)
{
    EXPECT_FALSE(Input().GetQuitRequested());
    EXPECT_TRUE(Input().GetSimulateMouseWithTouches());
    EXPECT_TRUE(Input().GetEatKeyPressOnTextFieldFocus());
    Input().SetEatKeyPressOnTextFieldFocus(false);
    EXPECT_FALSE(Input().GetEatKeyPressOnTextFieldFocus());
    // An open modal window forces the answer to true, over the false just set.
    m_GUI.modal = true;
    EXPECT_TRUE(Input().GetEatKeyPressOnTextFieldFocus());

    EXPECT_FALSE(Input().IsIMEEnabled());
    // Until a mode is set, the IME follows the text field; the modes Off and On override it in
    // either direction.
    Input().SetTextFieldInput(true);
    EXPECT_TRUE(Input().IsIMEEnabled());
    Input().SetIMECompositionMode(kIMECompositionModeOff);
    EXPECT_FALSE(Input().IsIMEEnabled());
    Input().SetIMECompositionMode(kIMECompositionModeOn);
    Input().SetTextFieldInput(false);
    EXPECT_TRUE(Input().IsIMEEnabled());

    // The descriptive name replaces the axis name if it is not empty. The positive side gets "(+)"
    // when there is a negative key but no descriptive negative name; the negative side uses that
    // name or else adds "(-)".
    struct Case
    {
        const char* name;
        const char* descriptive;
        const char* descriptiveNegative;
        int negativeKey;
        const char* positive;
        const char* negative;
    } cases[] = {
        {"Horizontal", "", "", kLeft, "Horizontal (+)", "Horizontal (-)"},
        {"Jump", "", "", 0, "Jump", "Jump (-)"},
        {"Horizontal", "Steer", "", kLeft, "Steer (+)", "Steer (-)"},
        {"Horizontal", "Right", "Left", kLeft, "Right", "Left"},
        {"Jump", "Leap", "", 0, "Leap", "Leap (-)"},
    };
    for (const Case& c : cases)
    {
        InputAxis axis(c.name);
        axis.descriptiveName = c.descriptive;
        axis.descriptiveNegativeName = c.descriptiveNegative;
        axis.negativeButton = c.negativeKey;
        EXPECT_EQ(axis.GetDisplayName(false), c.positive);
        EXPECT_EQ(axis.GetDisplayName(true), c.negative);
    }
    EXPECT_EQ(InputManager::GetAttitude().w, 1.0f);
    EXPECT_EQ(InputManager::GetCompass().timestamp, 0.0);
}

// --- The stored layout -----------------------------------------------------------------------------

TEST_F(InputTest, DefaultAxesAsTheTableGivesThem)
{
    const std::vector<InputAxis>& axes = Input().GetAxes();
    // Stops the test on another count, as the loop below indexes all 15 entries.
    ASSERT_EQ(axes.size(), 15u);
    const char* names[] = {"Horizontal", "Vertical", "Fire1",      "Fire2",    "Fire3", "Jump",  "Mouse X", "Mouse Y",
                           "Mouse ScrollWheel", "Horizontal", "Vertical", "Fire1", "Fire2", "Fire3", "Jump"};
    // Type 0 is keys and buttons, 1 the mouse and 2 a joystick axis. Joystick buttons are key
    // codes, so the second "Fire1" to "Jump" are type 0 too.
    const int types[] = {0, 0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 0, 0, 0, 0};
    for (size_t i = 0; i < 15; ++i)
    {
        EXPECT_EQ(axes[i].m_Name, names[i]) << i;
        EXPECT_EQ(axes[i].type, types[i]) << i;
        EXPECT_EQ(axes[i].joyNum, 0);
        EXPECT_TRUE(axes[i].descriptiveName.empty());
    }
    // Vertical: up, down, w, s; gravity, sensitivity 3, snap.
    EXPECT_EQ(axes[1].positiveButton, 273);
    EXPECT_EQ(axes[1].negativeButton, 274);
    EXPECT_EQ(axes[1].altPositiveButton, 119);
    EXPECT_EQ(axes[1].altNegativeButton, 115);
    EXPECT_TRUE(axes[1].snap);
    EXPECT_EQ(axes[1].gravity, 3.0f);
    // Fire3: left cmd and mouse 2.
    EXPECT_EQ(axes[4].positiveButton, 310);
    EXPECT_EQ(axes[4].altPositiveButton, 325);
    // At 1/60 s this moves the value by about 16.7 a frame, so after the clamp a button is fully
    // on in one step.
    EXPECT_EQ(axes[4].sensitivity, 1000.0f);
    // Mouse ScrollWheel: axis 2, dead 0, sensitivity 0.1.
    EXPECT_EQ(axes[8].axis, 2);
    EXPECT_EQ(axes[8].dead, 0.0f);
    EXPECT_EQ(axes[8].sensitivity, 0.1f);
    // Joystick Vertical: axis 1, dead 0.19, inverted.
    EXPECT_EQ(axes[10].axis, 1);
    EXPECT_EQ(axes[10].dead, 0.19f);
    EXPECT_TRUE(axes[10].invert);
    EXPECT_EQ(axes[14].positiveButton, 333);

    // Reset gives the same list again, with the composition text emptied.
    Input().GetAxes().clear();
    Input().SetCompositionString("ka");
    Input().Reset();
    EXPECT_EQ(Input().GetAxes().size(), 15u);
    EXPECT_EQ(Input().GetCompositionString(), "");
    // A default-constructed axis.
    InputAxis plain;
    EXPECT_EQ(plain.dead, 0.001f);
    EXPECT_EQ(plain.sensitivity, 0.1f);
    EXPECT_EQ(plain.gravity, 0.0f);
}

TEST_F(InputTest, StoredAxesReadInBothByteOrders)
{
    for (bool bigEndian : {false, true})
    {
        // Goes back to 15 axes, so that a size of 1 shows the read replaced the list in this round
        // too.
        Input().Reset();
        const std::vector<UInt8> bytes = OneStoredAxis(bigEndian, "Space");
        const size_t end = bigEndian ? ReadFromBytes<true>(bytes, Input()) : ReadFromBytes<false>(bytes, Input());
        // Ending exactly at the last byte shows that the padding was read as well as the fields.
        EXPECT_EQ(end, bytes.size());
        ASSERT_EQ(Input().GetAxes().size(), 1u) << bigEndian;
        const InputAxis& axis = Input().GetAxes()[0];
        EXPECT_EQ(axis.m_Name, "Custom");
        EXPECT_EQ(axis.descriptiveName, "Go");
        EXPECT_EQ(axis.descriptiveNegativeName, "");
        EXPECT_EQ(axis.negativeButton, kLeft);
        EXPECT_EQ(axis.positiveButton, 0); // "Space" is no key name
        // Joystick n's buttons start at 330 + 20 * n, so joystick 2 button 5 is 375.
        EXPECT_EQ(axis.altNegativeButton, 330 + 40 + 5);
        EXPECT_EQ(axis.altPositiveButton, 0);
        EXPECT_EQ(axis.gravity, 2.5f);
        EXPECT_EQ(axis.dead, 0.25f);
        EXPECT_EQ(axis.sensitivity, 4.0f);
        EXPECT_TRUE(axis.snap);
        EXPECT_FALSE(axis.invert);
        EXPECT_EQ(axis.type, 2);
        EXPECT_EQ(axis.axis, 3);
        EXPECT_EQ(axis.joyNum, 4);
    }
}

TEST_F(InputTest, WritingStoresKeysByName)
{
    Input().Reset();
    ReadFromBytes<false>(OneStoredAxis(false, "space"), Input());
    ASSERT_EQ(Input().GetAxes().size(), 1u);
    EXPECT_EQ(Input().GetAxes()[0].positiveButton, kSpace);
    EXPECT_EQ(WriteToBytes(Input()), OneStoredAxis(false, "space"));
    // A code without a name is written as the empty name.
    Input().GetAxes()[0].positiveButton = 37;
    // The empty name reads back as 0, so a code without a name does not survive being stored.
    EXPECT_EQ(WriteToBytes(Input()), OneStoredAxis(false, ""));
}

TEST_F(InputTest, HugeStoredAxisCountIsBoundedByTheBytesPresent)
{
    // Just 20 bytes follow whatever the count says, while a single axis needs at least 56. Even a
    // count of 3 is too high, and the check sets an upper limit without fixing how many axes
    // remain.
    for (uint32_t count : {0x7FFFFFFFu, 0x10000000u, 3u})
    {
        Input().Reset();
        StoredBytes b(false);
        b.Int(count).Text("Only").Text("").Text("");
        ReadFromBytes<false>(b.Bytes(), Input());
        EXPECT_LE(Input().GetAxes().size(), 3u) << count;
    }
}

TEST_F(InputTest, TolerantReadKeepsWhatTheStoredTreeLacks)
{
    StoredPartialManager stored;
    StoredPartialAxis only;
    only.m_Name = "Only";
    only.positiveButton = "space";
    only.joyNum = 2;
    stored.m_Axes = {only};
    TypeTree tree;
    // The tree describes the bytes as the partial struct lays them out, so it has to be built from
    // the same type that is written.
    BuildTypeTree(stored, tree);
    const std::vector<UInt8> bytes = WriteToBytes(stored);
    // Relies on the manager still holding its default axes: the list shrinks from 15 to 1, and the
    // axis that stays supplies the values the stored tree lacks.
    SafeReadFromBytes(bytes, tree, Input());
    ASSERT_EQ(Input().GetAxes().size(), 1u);
    const InputAxis& axis = Input().GetAxes()[0];
    EXPECT_EQ(axis.m_Name, "Only");
    EXPECT_EQ(axis.positiveButton, kSpace);
    EXPECT_EQ(axis.joyNum, 2);
    // The first default axis ("Horizontal") was overwritten only where stored.
    EXPECT_EQ(axis.negativeButton, kLeft);
    EXPECT_EQ(axis.altPositiveButton, kD);
    EXPECT_EQ(axis.gravity, 3.0f);
    EXPECT_TRUE(axis.snap);

    // With no axes stored at all, the default axes stay.
    StoredWithoutAxes none;
    TypeTree noneTree;
    BuildTypeTree(none, noneTree);
    // The read above left one axis; without this the final count of 15 could not hold.
    Input().Reset();
    SafeReadFromBytes(WriteToBytes(none), noneTree, Input());
    EXPECT_EQ(Input().GetAxes().size(), 15u);
}
} // namespace inputtest
