// The subsystems' levels of the demo game, as their scripts report them in
// the log, checked against values worked out here from the game
// description's numbers (Tools/Demo/Game.txt) and the formulas of motion,
// each within a stated tolerance:
//  - the pile (3D physics): each body at rest stacked on what it falls on,
//    and each body's OnCollisionEnter messages one per touching neighbour;
//  - the slope (2D physics): a disc sliding down a 30 degree slope against
//    the default friction speeds up at g (sin 30 - 0.4 cos 30) and turns at
//    the friction's torque over its inertia; stepped by the fixed step of
//    0.02 s (velocity first, then position) it has gone a dt^2 n (n + 1) / 2
//    after n steps;
//  - the door (legacy animation): a rotation clip of linear keys from the
//    identity to 90 degrees about y over 1 s, its components interpolated and
//    normalised, read at the level frame's animation time;
//  - the fountain (particles): a steady emitter whose drops die on a
//    collision plane holds rate x their flight time, and its collision
//    sub-emitter burst x (rate x its lifetime);
//  - the field (terrain and navigation): the shortest way round the
//    mesh's wall passes its end corners, and once a carving obstacle has
//    cut its hole a corner of the hole too; the agent walks it (a little more,
//    where it swings past the corners) to the goal; the terrain's height is
//    its linear heightmap's at the point;
//  - the character (the animator): a 1D blend's weights fall linearly
//    between its two thresholds, and a bone's position is the weighted sum
//    of what each clip's linear keys give at the state's time; a trigger
//    changes the state in the frame it is set, and the new state's clip
//    plays from its start;
//  - the hall (audio): two looping sounds of one value each, so every
//    recorded frame of the mix is each value x its volume x its pan's
//    equal-power gains (cos and sin of (pan + 1) pi / 4 for the left and
//    right), the 3D sound's pan the cosine of its direction to the
//    listener's right; a moving one's pan follows it to where it stops.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Tools/Demo/Tests/DemoGameSupport.h"

namespace
{
// The words of the first log line that starts with `prefix`, after it.
std::vector<std::string> WordsAfter(const std::vector<std::string>& log, const std::string& prefix)
{
    for (const std::string& line : log)
        if (line.rfind(prefix, 0) == 0)
        {
            std::istringstream in(line.substr(prefix.size()));
            std::vector<std::string> words;
            for (std::string word; in >> word;)
                words.push_back(word);
            return words;
        }
    return {};
}

double Number(const std::vector<std::string>& words, size_t at)
{
    return at < words.size() ? std::atof(words[at].c_str()) : NAN;
}

const double kGravity = 9.81;
const double kFixedStep = 0.02;
const double kFrame = 0.05; // Time.captureFramerate 20

// ---- the pile ----

struct Body
{
    const char* name;
    double x, z;
    double halfHeight; // a crate's half side, the ball's radius
    double halfWidth;
    bool probed;
};

// The description's bodies, bottom up: the ground's top is at y = 0.
const Body kGround = {"Ground", 0, 0, 0.5, 10, false};
const Body kPile[] = {{"CrateLeft", -0.55, 0, 0.5, 0.5, true},
                      {"CrateRight", 0.55, 0, 0.5, 0.5, true},
                      {"CrateTop", 0, 0, 0.5, 0.5, true},
                      {"Ball", 0, 0, 0.5, 0.5, true}};

bool Overlap(const Body& a, const Body& b)
{
    return std::abs(a.x - b.x) < a.halfWidth + b.halfWidth - 1e-9;
}

void CheckPile(const std::vector<std::string>& log)
{
    // Rest heights: each body falls straight down onto the highest top
    // below it that it overlaps across.
    std::map<std::string, double> rest;
    std::map<std::string, int> touching;
    std::vector<std::pair<const Body*, double>> placed = {{&kGround, -0.5}};
    for (const Body& body : kPile)
    {
        double floor = -1e9;
        for (const auto& [below, y] : placed)
            if (Overlap(body, *below))
                floor = std::max(floor, y + below->halfHeight);
        const double y = floor + body.halfHeight;
        for (const auto& [below, belowY] : placed)
            if (Overlap(body, *below) && std::abs(belowY + below->halfHeight - floor) < 1e-9)
            {
                ++touching[body.name];
                if (below->probed)
                    ++touching[below->name];
            }
        rest[body.name] = y;
        placed.emplace_back(&body, y);
    }
    int enters = 0;
    for (const Body& body : kPile)
    {
        SCOPED_TRACE(body.name);
        // "rests at X Y Z mm after N collision enters"
        const std::vector<std::string> words = WordsAfter(log, std::string("Pile: ") + body.name + " rests at ");
        ASSERT_EQ(words.size(), 8u);
        // Contacts settle within 2 cm of touching (the solver's slop).
        EXPECT_NEAR(Number(words, 0), body.x * 1000, 20);
        EXPECT_NEAR(Number(words, 1), rest[body.name] * 1000, 20);
        EXPECT_NEAR(Number(words, 2), body.z * 1000, 20);
        EXPECT_EQ(int(Number(words, 5)), touching[body.name]);
        enters += touching[body.name];
    }
    EXPECT_EQ(WordsAfter(log, "Pile: 4 bodies simulated, "),
              (std::vector<std::string> {std::to_string(enters), "collision", "enters", "in", "all"}));
}

// ---- the slope ----

void CheckSlope(const std::vector<std::string>& log)
{
    const double kAngle = 30.0 * M_PI / 180.0;
    const double kRadius = 0.5, kMass = 1.0, kFriction = 0.4;
    // A 2D body's inertia about its centre is its mass plus 0.1; rolling
    // would need a friction force of m g sin 30 x I / (I + m r^2), more than
    // the default friction's limit, so the disc slides, turned by the
    // friction force's torque.
    const double inertia = kMass + 0.1;
    ASSERT_GT(kMass * kGravity * std::sin(kAngle) * inertia / (inertia + kMass * kRadius * kRadius),
              kFriction * kMass * kGravity * std::cos(kAngle));
    const double a = kGravity * (std::sin(kAngle) - kFriction * std::cos(kAngle));
    const double alpha = kFriction * kMass * kGravity * std::cos(kAngle) * kRadius / inertia;
    auto stepped = [&](double rate, int steps) { return rate * kFixedStep * kFixedStep * steps * (steps + 1) / 2.0; };
    // The probe's 50th FixedUpdate runs before the 50th physics step.
    const std::vector<std::string> words = WordsAfter(log, "Slope: after 50 steps the ball rolled ");
    ASSERT_EQ(words.size(), 6u);
    const double distance = stepped(a, 49);
    EXPECT_NEAR(Number(words, 0), distance * 1000, distance * 1000 * 0.02);
    // The angular drag (0.05) takes up to 5% off the turn.
    const double turned = stepped(alpha, 49) * 180.0 / M_PI;
    EXPECT_NEAR(Number(words, 4), turned * 0.975, 1 + turned * 0.025);

    // The gate is entered once the ball's centre is within the two radii of
    // the gate's, 1.5 units further down the slope: found by the contact
    // update at the start of the step after the one that got there.
    int reached = 1;
    while (stepped(a, reached) < 1.5)
        ++reached;
    const std::vector<std::string> gate = WordsAfter(log, "Slope: the ball entered Gate in step ");
    ASSERT_EQ(gate.size(), 1u);
    EXPECT_NEAR(Number(gate, 0), reached + 1, 2);
}

// ---- the door ----

double DoorAngle(double t)
{
    t = std::clamp(t, 0.0, 1.0);
    const double s = std::sin(M_PI / 4) * t, c = 1.0 - (1.0 - std::cos(M_PI / 4)) * t;
    return 2.0 * std::atan2(s, c) * 180.0 / M_PI;
}

void CheckDoor(const std::vector<std::string>& log)
{
    // In the level's frame k the clip has played k - 1 frames of 0.05 s
    // (the frame that loads the level starts it at 0). The level's report
    // comes in the controller's Update in the level's 29th frame, before
    // the door's LateUpdate of that frame.
    for (int frame : {5, 28})
    {
        SCOPED_TRACE(frame);
        const std::vector<std::string> words =
            WordsAfter(log, "Door: at level frame " + std::to_string(frame) + " turned ");
        ASSERT_EQ(words.size(), 2u);
        EXPECT_NEAR(Number(words, 0), DoorAngle((frame - 1) * kFrame), 0.15);
    }
    // The event at 0.5 s: in the frame whose animation time first reaches it.
    const std::vector<std::string> creak = WordsAfter(log, "Door: creaks at level frame ");
    ASSERT_EQ(creak.size(), 1u);
    EXPECT_EQ(int(Number(creak, 0)), int(std::ceil(0.5 / kFrame - 1e-9)) + 1);
}

// ---- the fountain ----

void CheckFountain(const std::vector<std::string>& log)
{
    // Drops leave 0.5 above the collision plane at 5 units a second within
    // 10 degrees of straight up, 40 a second, and die when their centre
    // comes within their radius (0.05) of the plane: after t with
    // 0.45 + v t - g t^2 / 2 = 0. Each collision bursts 3 sparks living
    // 0.5 s.
    const double kRate = 40, kSparkLifetime = 0.5, kBurst = 3;
    auto landing = [](double v) { return (v + std::sqrt(v * v + 2 * kGravity * 0.45)) / kGravity; };
    const double earliest = landing(5 * std::cos(10 * M_PI / 180)), latest = landing(5);
    // "D drops and S sparks alive, T particles in all"
    const std::vector<std::string> words = WordsAfter(log, "Fountain: ");
    ASSERT_EQ(words.size(), 10u);
    // Collisions are found once a frame, after the particles have moved by
    // the frame's step (velocity first: up to two frames early), and
    // emissions fall within frames: one drop either way.
    EXPECT_GE(Number(words, 0), kRate * (earliest - 2 * kFrame) - 1);
    EXPECT_LE(Number(words, 0), kRate * (latest + kFrame) + 1);
    EXPECT_NEAR(Number(words, 3), kBurst * kRate * kSparkLifetime, kBurst);
    EXPECT_EQ(Number(words, 6), Number(words, 0) + Number(words, 3));
}

// ---- the field ----

// The line "Field: WHAT found True, N corners (X Y Z)..., L mm long" of a
// path through the corners, and its length.
std::string PathLine(const std::string& what, const std::vector<std::vector<double>>& corners, double& length)
{
    length = 0;
    std::string text;
    char point[64];
    for (size_t i = 0; i < corners.size(); ++i)
    {
        std::snprintf(point, sizeof point, " (%.3f %.3f %.3f)", corners[i][0], corners[i][1], corners[i][2]);
        text += point;
        if (i > 0)
            length += std::hypot(corners[i][0] - corners[i - 1][0], corners[i][2] - corners[i - 1][2]);
    }
    return "Field: " + what + " found True, " + std::to_string(corners.size()) + " corners" + text + ", " +
           std::to_string(int(std::lround(length * 1000))) + " mm long";
}

void CheckField(const std::vector<std::string>& log)
{
    // Round the wall's end: its corners (4, 0, 7) and (6, 0, 7).
    double length = 0;
    const std::string path = PathLine("path", {{1, 0, 1}, {4, 0, 7}, {6, 0, 7}, {9, 0, 1}}, length);
    EXPECT_NE(std::find(log.begin(), log.end(), path), log.end()) << path;
    // The rock at (2.5, 0, 4), radius 0.5, carves a box of that half side
    // grown by the mesh's agent radius (0.25): the way from (1, 0, 1) to
    // the wall's end now turns at the hole's corner (1.75, 0, 4.75).
    const double hole = 0.5 + 0.25;
    const std::string carved =
        PathLine("carved path", {{1, 0, 1}, {2.5 - hole, 0, 4 + hole}, {4, 0, 7}, {6, 0, 7}, {9, 0, 1}}, length);
    EXPECT_NE(std::find(log.begin(), log.end(), carved), log.end()) << carved;

    // "W mm and stands at (X Y Z), R mm from its goal": frames of 4 x 0.05
    // = 0.2 units; at each of the three corners the agent runs on for up to
    // two frames before it turns.
    const std::vector<std::string> walked = WordsAfter(log, "Field: the agent walked ");
    ASSERT_EQ(walked.size(), 13u);
    EXPECT_GE(Number(walked, 0), length * 1000 - 1);
    EXPECT_LE(Number(walked, 0), (length + 3 * 2 * 2 * 0.2) * 1000);
    EXPECT_EQ(walked[5] + " " + walked[6] + " " + walked[7], "(9.000 0.000 1.000),");
    EXPECT_EQ(Number(walked, 8), 0);

    // The terrain from (-15, -2, -15), 40 units across and 4 high, its
    // normalised height 0.25 + 0.25 u along x: heights are the terrain's own,
    // above its position. The camera stands at x 5, the goal at x 9.
    auto height = [](double x) { return 4.0 * (0.25 + 0.25 * (x + 15.0) / 40.0); };
    const std::vector<std::string> terrain = WordsAfter(log, "Field: terrain height ");
    ASSERT_EQ(terrain.size(), 10u);
    // The heightmap's 16-bit samples.
    EXPECT_NEAR(Number(terrain, 0), height(5) * 1000, 1);
    EXPECT_NEAR(Number(terrain, 5), height(9) * 1000, 1);
}

// ---- the character ----

void CheckCharacter(const std::vector<std::string>& log)
{
    // The animator starts in the level's first frame, which plays it by that
    // frame's step like every later one: in the level's frame k it has
    // played k frames of 0.05 s. Its default state blends Walk (the hip's x
    // from 0 to 1 over 1 s) and Run (0 to 3) by Speed = 0.25 at thresholds 0
    // and 1: weights 1 - 0.25 and 0.25, so x = 0.75 t + 0.25 x 3 t.
    const double speed = 0.25, walk = 1.0 - speed, run = speed;
    auto line = [&](const std::string& prefix)
    { return std::find(log.begin(), log.end(), "Character: " + prefix) != log.end(); };
    EXPECT_TRUE(line("Speed set to 0.25"));
    EXPECT_TRUE(line("in state Move from level frame 1"));
    const std::vector<std::string> blend = WordsAfter(log, "Character: at level frame 6 Move plays ");
    // "Walk 0.750 Run 0.250, the hip at (X Y Z)"
    ASSERT_EQ(blend.size(), 10u);
    EXPECT_EQ(blend[0], "Walk");
    EXPECT_NEAR(Number(blend, 1), walk, 0.0005);
    EXPECT_EQ(blend[2], "Run");
    EXPECT_NEAR(Number(blend, 3), run, 0.0005);
    const double t6 = 6 * kFrame;
    // Printed to the millimetre; the clip's time sums the frame steps in
    // single precision.
    EXPECT_NEAR(std::atof(blend[7].c_str() + 1), (walk * 1 + run * 3) * t6, 0.0015);
    EXPECT_NEAR(Number(blend, 8), 1.0, 0.0005);
    EXPECT_NEAR(Number(blend, 9), 0.0, 0.0005);

    // Walk's event at 0.425 s: in the first frame whose time passes it.
    const std::vector<std::string> step = WordsAfter(log, "Character: step at level frame ");
    ASSERT_EQ(step.size(), 1u);
    EXPECT_EQ(int(Number(step, 0)), int(std::ceil(0.425 / kFrame)));

    // The trigger set in the 12th frame's Update is taken by that frame's
    // animator update (a transition of no duration): Jump starts there,
    // at 0, and plays the frames after it, so in frame 20 it has played 8
    // of them and lifted the hip 8 x 0.05 of the way to y = 2.
    EXPECT_TRUE(line("Jump triggered at level frame 12"));
    EXPECT_TRUE(line("in state Jump from level frame 12"));
    const std::vector<std::string> jump = WordsAfter(log, "Character: at level frame 20 Jump plays ");
    // "Jump 1.000, the hip at (X Y Z)"
    ASSERT_EQ(jump.size(), 8u);
    EXPECT_EQ(jump[0], "Jump");
    EXPECT_NEAR(Number(jump, 1), 1.0, 0.0005);
    EXPECT_NEAR(std::atof(jump[5].c_str() + 1), 0.0, 0.0005);
    EXPECT_NEAR(Number(jump, 6), 1.0 + (20 - 12) * kFrame, 0.0015);
    EXPECT_NEAR(Number(jump, 7), 0.0, 0.0005);
    EXPECT_TRUE(line("visited 2 states (Move Jump)"));
}
} // namespace

namespace
{
// A 16-bit stereo PCM WAV's frames (left, right), as the recorder writes it:
// the 44-byte header, then interleaved frames. Empty when it is not one.
std::vector<std::pair<int, int>> StereoFrames(const fs::path& wav, unsigned& rate)
{
    const std::string bytes = demotest::ReadFile(wav);
    std::vector<std::pair<int, int>> frames;
    EXPECT_GE(bytes.size(), 44u) << wav;
    if (bytes.size() < 44)
        return frames;
    auto u16 = [&](size_t at) { return unsigned(uint8_t(bytes[at])) | unsigned(uint8_t(bytes[at + 1])) << 8; };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(u16(20), 1u); // PCM
    EXPECT_EQ(u16(22), 2u);
    EXPECT_EQ(u16(34), 16u);
    EXPECT_EQ(bytes.substr(36, 4), "data");
    rate = u32(24);
    const size_t count = u32(40) / 4;
    EXPECT_EQ(bytes.size(), 44 + count * 4);
    for (size_t i = 0; i < count && 44 + i * 4 + 4 <= bytes.size(); ++i)
        frames.emplace_back(int16_t(u16(44 + i * 4)), int16_t(u16(44 + i * 4 + 2)));
    return frames;
}

// A mono sound's equal-power pan gains.
double PanGain(double pan, bool right)
{
    const double t = (pan + 1.0) * M_PI / 4.0;
    return right ? std::sin(t) : std::cos(t);
}
} // namespace

void demotest::CheckMix(const fs::path& wav)
{
    unsigned rate = 0;
    const std::vector<std::pair<int, int>> frames = StereoFrames(wav, rate);
    // The recorder keeps 0.2 s of the mix.
    ASSERT_EQ(frames.size(), size_t(0.2 * rate));
    const double music = 0.5 * 0.8, musicPan = -0.5;
    const double steps = 0.25 * 0.6, stepsPan = 3.0 / std::hypot(3.0, 4.0);
    for (double t : {0.0, 0.05, 0.1, 0.15, 0.199})
    {
        SCOPED_TRACE(t);
        const auto& frame = frames[std::min(frames.size() - 1, size_t(t * rate))];
        // Written rounded from the mixer's floats.
        EXPECT_NEAR(frame.first, (music * PanGain(musicPan, false) + steps * PanGain(stepsPan, false)) * 32767, 2);
        EXPECT_NEAR(frame.second, (music * PanGain(musicPan, true) + steps * PanGain(stepsPan, true)) * 32767, 2);
    }
}

// The field's footsteps: the agent's sound (0.25 at volume 0.6, within its
// full-volume distance) heard by the camera's listener at (5, 6, -8),
// whose right is +x. It starts left of the camera (x 1 < 5: more on the
// left) and ends standing at the goal (9, 0, 1): pan 4 / |(4, -6, 9)|.
void demotest::CheckFootsteps(const fs::path& wav)
{
    unsigned rate = 0;
    const std::vector<std::pair<int, int>> frames = StereoFrames(wav, rate);
    ASSERT_GT(frames.size(), size_t(0.1 * rate));
    EXPECT_GT(frames.front().first, frames.front().second);
    const double steps = 0.25 * 0.6, pan = 4.0 / std::sqrt(4.0 * 4.0 + 6.0 * 6.0 + 9.0 * 9.0);
    EXPECT_NEAR(frames.back().first, steps * PanGain(pan, false) * 32767, 2);
    EXPECT_NEAR(frames.back().second, steps * PanGain(pan, true) * 32767, 2);
}

void demotest::CheckLevelLines(const std::vector<std::string>& log)
{
    {
        SCOPED_TRACE("the pile");
        CheckPile(log);
    }
    {
        SCOPED_TRACE("the slope");
        CheckSlope(log);
    }
    {
        SCOPED_TRACE("the door");
        CheckDoor(log);
    }
    {
        SCOPED_TRACE("the fountain");
        CheckFountain(log);
    }
    {
        SCOPED_TRACE("the field");
        CheckField(log);
    }
    {
        SCOPED_TRACE("the character");
        CheckCharacter(log);
    }
    for (const char* line : {"Audio: mixed until the report of 2 channels at 48000 Hz into Footsteps.wav",
                             "Audio: mixed 9600 frames of 2 channels at 48000 Hz into Mix.wav"})
        EXPECT_NE(std::find(log.begin(), log.end(), line), log.end()) << line;
}
