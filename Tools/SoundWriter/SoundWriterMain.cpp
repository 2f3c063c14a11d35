// sound_writer: a sound file from a sine.
//   sound_writer OUT.(wav|ogg|mp3|mod) [--frequency HZ] [--seconds S]
//       [--rate HZ] [--channels N] [--bits 8|16|24|32|float] [--amplitude A]
//   A .mod file is the tracker module of SoundWriter.h: --period P
//       [--cycle SAMPLES] (the frequency then follows from those).

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Tools/SoundWriter/SoundWriter.h"

// Exit codes tell the failures apart: 2 for a wrong command line, 1 when the output cannot be
// written, 0 when it is done.
int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: sound_writer OUT.(wav|ogg|mp3|mod) [options]\n");
        return 2;
    }
    const std::string path = argv[1];
    double frequency = 440.0, seconds = 1.0, amplitude = 0.5;
    int rate = 48000, channels = 1, period = 428, cycle = 32;
    std::string bits = "16";
    // Options come in pairs of name and value after the output path, hence the step of 2. A
    // repeated option keeps its last value.
    for (int i = 2; i + 1 < argc; i += 2)
    {
        const std::string option = argv[i];
        const char* value = argv[i + 1];
        if (option == "--frequency")
            frequency = std::atof(value);
        else if (option == "--seconds")
            seconds = std::atof(value);
        else if (option == "--amplitude")
            amplitude = std::atof(value);
        else if (option == "--rate")
            rate = std::atoi(value);
        else if (option == "--channels")
            channels = std::atoi(value);
        else if (option == "--bits")
            bits = value;
        else if (option == "--period")
            period = std::atoi(value);
        else if (option == "--cycle")
            cycle = std::atoi(value);
        else
        {
            std::fprintf(stderr, "sound_writer: unknown option %s\n", option.c_str());
            return 2;
        }
    }
    // The last four characters choose the format, case-sensitively; a path of four characters or
    // fewer counts as having no extension. The module branch returns early, so it uses just the
    // period and cycle.
    const std::string extension = path.size() > 4 ? path.substr(path.size() - 4) : "";
    if (extension == ".mod")
    {
        const std::vector<uint8_t> module = SoundWriter::MakeTrackerModule(period, cycle);
        FILE* file = std::fopen(path.c_str(), "wb");
        // The test for a failed open comes first, so fwrite never gets a null file; a short write
        // counts as a failure too.
        if (!file || std::fwrite(module.data(), 1, module.size(), file) != module.size())
        {
            std::fprintf(stderr, "sound_writer: cannot write %s\n", path.c_str());
            return 1;
        }
        std::fclose(file);
        return 0;
    }
    // PCM16 stands unless a branch below replaces it, so it serves "16" and unlisted values. The
    // extension is tested before the bits, so --bits has no effect on .ogg or .mp3.
    SoundWriter::Encoding encoding = SoundWriter::Encoding::PCM16;
    if (extension == ".ogg")
        encoding = SoundWriter::Encoding::Vorbis;
    else if (extension == ".mp3")
        encoding = SoundWriter::Encoding::MP3;
    else if (bits == "8")
        encoding = SoundWriter::Encoding::PCM8;
    else if (bits == "24")
        encoding = SoundWriter::Encoding::PCM24;
    else if (bits == "32")
        encoding = SoundWriter::Encoding::PCM32;
    else if (bits == "float")
        encoding = SoundWriter::Encoding::Float;
    std::string error;
    // The conversion drops a part frame: 0.5 seconds at 48000 is 24000 frames, 0.00001 seconds is
    // 0.48 and becomes 0.
    const int frames = int(seconds * rate);
    if (!SoundWriter::WriteSound(path, encoding, channels, rate,
                                 SoundWriter::Sine(frequency, amplitude, rate, frames, channels), &error))
    {
        std::fprintf(stderr, "sound_writer: %s: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    return 0;
}
