// movie_writer OUT [frames N] [size W H] [fps F] [audio] [comment TAG=VALUE]
// Writes an Ogg movie of N numbered flat colours (and a tone with "audio").

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Tools/MovieWriter/MovieWriter.h"

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: movie_writer OUT [frames N] [size W H] [fps F] [audio] [comment TAG=VALUE]\n");
        return 2;
    }
    moviewriter::MovieSpec spec;
    for (int i = 2; i < argc; ++i)
    {
        const std::string word = argv[i];
        if (word == "frames" && i + 1 < argc)
            spec.frameCount = std::atoi(argv[++i]);
        else if (word == "size" && i + 2 < argc)
        {
            spec.width = std::atoi(argv[++i]);
            spec.height = std::atoi(argv[++i]);
        }
        else if (word == "fps" && i + 1 < argc)
            spec.fps = std::atoi(argv[++i]);
        else if (word == "audio")
            spec.audio = true;
        else if (word == "comment" && i + 1 < argc)
        {
            spec.theoraComments.push_back(argv[++i]);
            spec.vorbisComments.push_back(spec.theoraComments.back());
        }
        else
        {
            std::fprintf(stderr, "movie_writer: unknown option '%s'\n", word.c_str());
            return 2;
        }
    }
    if (spec.frameCount < 1 || spec.width < 1 || spec.height < 1 || spec.fps < 1)
    {
        std::fprintf(stderr, "movie_writer: frames, size and fps must be positive\n");
        return 2;
    }
    for (int n = 0; n < spec.frameCount; ++n)
        spec.frameColors.push_back({uint8_t(40 + (7 * n) % 180), uint8_t(90 + (3 * n) % 60), uint8_t(170 - (3 * n) % 60)});
    if (!moviewriter::WriteMovieFile(spec, argv[1]))
    {
        std::fprintf(stderr, "movie_writer: cannot write '%s'\n", argv[1]);
        return 1;
    }
    return 0;
}
