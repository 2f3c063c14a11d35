#pragma once

// The movie writer: Ogg movies from known pictures and tones, encoded with
// libtheora and libvorbis, for tests, benchmarks and game data. Each frame
// is one flat YUV colour (or a caller's planes); the sound is a sine tone.
// Options add the streams and damage that readers must cope with: comments
// on either stream, a second Theora stream, a first page of another codec,
// a broken Theora comment header.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace moviewriter
{
struct MoviePlan
{
    int width = 64;
    int height = 48;
    int fps = 25;
    int frameCount = 25;
    // The flat Y, U, V of frame n (frame n uses entry n modulo the count);
    // empty: mid grey.
    std::vector<std::array<uint8_t, 3>> frameColors;
    // Fills frame n's planes instead (Y of frame width x frame height, then
    // U and V of half that), when set.
    std::function<void(int frame, uint8_t* y, uint8_t* u, uint8_t* v, int frameWidth, int frameHeight)> fillFrame;
    bool video = true;
    bool audio = false;
    int audioRate = 44100;
    int audioChannels = 1;
    double toneHz = 441.0;
    double toneAmplitude = 0.5;
    // Seconds of sound; negative: as long as the video.
    double audioSeconds = -1.0;
    // "TAG=value" entries.
    std::vector<std::string> theoraComments;
    std::vector<std::string> vorbisComments;
    bool secondTheoraStream = false;
    bool unknownFirstStream = false;
    bool damageTheoraComment = false;
    int quality = 63;
};

// The whole Ogg file.
std::vector<uint8_t> WriteMovie(const MoviePlan& plan);
// Writes it to a file; false when the file cannot be written.
bool WriteMovieFile(const MoviePlan& plan, const std::string& path);

// The byte offsets at which the file's pages end, in order (tests cut files
// at page boundaries with it).
std::vector<size_t> PageEnds(const std::vector<uint8_t>& file);
} // namespace moviewriter
