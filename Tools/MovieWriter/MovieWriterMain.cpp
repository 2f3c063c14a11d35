// movie_writer OUT [frames N] [size W H] [fps F] [audio] [comment TAG=VALUE]
// Writes an Ogg movie of N numbered flat colours (and a tone with "audio").

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Tools/MovieWriter/MovieWriter.h"

// Exits with 2 for bad arguments, 1 when the movie cannot be written and 0 on success.
int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: movie_writer OUT [frames N] [size W H] [fps F] [audio] [comment TAG=VALUE]\n");
        return 2;
    }
    moviewriter::MoviePlan plan;
    for (int i = 2; i < argc; ++i)
    {
        const std::string word = argv[i];
        // An option that lacks its values fails the count check and ends up in the unknown option
        // branch.
        if (word == "frames" && i + 1 < argc)
            plan.frameCount = std::atoi(argv[++i]);
        else if (word == "size" && i + 2 < argc)
        {
            plan.width = std::atoi(argv[++i]);
            plan.height = std::atoi(argv[++i]);
        }
        else if (word == "fps" && i + 1 < argc)
            plan.fps = std::atoi(argv[++i]);
        else if (word == "audio")
            plan.audio = true;
        else if (word == "comment" && i + 1 < argc)
        {
            plan.theoraComments.push_back(argv[++i]);
            // The index has already moved past the value, so the entry is read back from the first
            // list.
            plan.vorbisComments.push_back(plan.theoraComments.back());
        }
        else
        {
            std::fprintf(stderr, "movie_writer: unknown option '%s'\n", word.c_str());
            return 2;
        }
    }
    // atoi gives 0 for text that is not a number, so such input is caught here too.
    if (plan.frameCount < 1 || plan.width < 1 || plan.height < 1 || plan.fps < 1)
    {
        std::fprintf(stderr, "movie_writer: frames, size and fps must be positive\n");
        return 2;
    }
    // Filled after parsing, once the frame count is final. Y stays within 40 to 219, U within 90
    // to 149 and V within 111 to 170; frame 20 gets 180, 90, 170.
    for (int n = 0; n < plan.frameCount; ++n)
        plan.frameColors.push_back({uint8_t(40 + (7 * n) % 180), uint8_t(90 + (3 * n) % 60), uint8_t(170 - (3 * n) % 60)});
    if (!moviewriter::WriteMovieFile(plan, argv[1]))
    {
        std::fprintf(stderr, "movie_writer: cannot write '%s'\n", argv[1]);
        return 1;
    }
    return 0;
}
