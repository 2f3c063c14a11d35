/*
 * Compiles each distinct GLSL program of a parsed shader text with an external compiler, once per
 * stage, and turns the first error into one message that points into the shader text.
 * CheckGLSLPrograms walks the passes and hands each new program to CheckProgram, which pipes it to
 * the compiler and lets FirstError pick the message out of the output. The walk stops at the first
 * problem, so one call reports one error. The two functions at the end scan the raw text alone,
 * for a text that gave no parse tree.
 */
#include "Tools/DataFolderWriter/WrittenProgramChecks.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

#include "PlatformLayers/Linux/ChildProcess.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Shaders/Language/ShaderParseTree.h"

namespace
{
const char kGLSLPrefix[] = "!!GLSL";
const char kCompiler[] = "glslangValidator";

// True for an empty text as well, so the caller makes sure that there are characters between the
// colons.
bool AllDigits(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// The first error of the compiler's output: its line (0: none given) and
// its message without the compiler's decoration. glslangValidator writes
// "ERROR: 0:LINE: 'TOKEN' : MESSAGE", the token empty for a syntax error.
bool FirstError(const std::string& output, int& line, std::string& message)
{
    // When no line starts with "ERROR: ", `line` and `message` stay as the caller set them.
    size_t at = 0;
    while (at < output.size())
    {
        size_t end = output.find('\n', at);
        if (end == std::string::npos)
            end = output.size();
        std::string text = output.substr(at, end - at);
        at = end + 1;
        if (text.rfind("ERROR: ", 0) != 0)
            continue;
        text = text.substr(7);
        line = 0;
        // "0:LINE: " (the string number, then the line).
        const size_t colon = text.find(':');
        const size_t second = colon == std::string::npos ? colon : text.find(':', colon + 1);
        if (second != std::string::npos && colon > 0 && second > colon + 1 && AllDigits(text.substr(0, colon)) &&
            AllDigits(text.substr(colon + 1, second - colon - 1)))
        {
            line = std::atoi(text.substr(colon + 1, second - colon - 1).c_str());
            text = text.substr(second + 1);
        }
        if (text.rfind(" '' : ", 0) == 0)
            text = text.substr(6);
        while (!text.empty() && (text.front() == ' '))
            text.erase(text.begin());
        while (!text.empty() && (text.back() == ' ' || text.back() == '\r'))
            text.pop_back();
        message = text;
        return true;
    }
    return false;
}

int LineAt(const std::string& text, size_t position)
{
    return 1 + int(std::count(text.begin(), text.begin() + ptrdiff_t(std::min(position, text.size())), '\n'));
}

// One program's two stages; empty when both compile.
std::string CheckProgram(const std::string& source, const std::string& text)
{
    // sizeof counts the terminating zero too, hence the 1 taken off. The caller has already
    // checked that the source starts with the prefix.
    const std::string program = source.substr(sizeof(kGLSLPrefix) - 1);
    // The program's first line in the shader text: where its string starts
    // (strings are the text's own characters, between quotes).
    const size_t found = text.find(source);
    const int firstLine = found == std::string::npos ? 0 : LineAt(text, found);
    for (const char* stage : {"vertex", "fragment"})
    {
        const bool vertex = stage[0] == 'v';
        const std::string input = std::string(vertex ? "#define VERTEX\n" : "#define FRAGMENT\n") + program;
        std::string output;
        int exitCode = 0;
        // Input from stdin has no file extension to tell the stage, so -S names it. When the run
        // itself fails, `output` is reported as the reason.
        if (!RunProgramToEnd(kCompiler, {"-d", "--stdin", "-S", vertex ? "vert" : "frag"}, input, output, exitCode))
            return Format("its GLSL programs are compiled with %s, which cannot be run (bash Tools/install-deps.sh "
                          "installs it): %s",
                          kCompiler, output.c_str());
        // Only the exit code decides, so warnings of a program that compiles are dropped.
        if (exitCode == 0)
            continue;
        int line = 0;
        std::string message;
        if (!FirstError(output, line, message))
            message = Format("the compiler ended with exit code %d", exitCode);
        // The compiler's line 1 is the define; its line 2 the program's first.
        if (line > 1 && firstLine > 0)
            return Format("GLSL %s stage, line %d of the shader text: %s", stage, firstLine + line - 2,
                          message.c_str());
        return Format("GLSL %s stage: %s", stage, message.c_str());
    }
    return std::string();
}
} // namespace

std::string CheckGLSLPrograms(const ShaderParseResult& tree, const std::string& text)
{
    // Keyed by the whole source, so a program shared by several passes is compiled once.
    std::set<std::string> checked;
    for (const std::unique_ptr<ShaderParseSubShader>& subShader : tree.subShaders)
        for (const std::unique_ptr<ShaderParsePassBase>& base : subShader->passes)
        {
            // The kind has to be tested before the static_cast below, which checks nothing itself.
            if (base->kind != ShaderParsePassBase::kPass)
                continue;
            const ShaderParsePass& pass = static_cast<const ShaderParsePass&>(*base);
            for (const std::unique_ptr<ShaderParseSubProgramList>& programs : pass.programs)
                if (programs)
                    for (const ShaderParseSubProgram& program : *programs)
                    {
                        if (program.source.rfind(kGLSLPrefix, 0) != 0 || !checked.insert(program.source).second)
                            continue;
                        if (std::string problem = CheckProgram(program.source, text); !problem.empty())
                            return problem;
                    }
        }
    return std::string();
}

int LastShaderTextLine(const std::string& text)
{
    if (text.empty())
        return 1;
    // "a\nb\n" counts 3 lines and ends in a break, so the answer is 2; "a\nb" gives 2 directly.
    const int lines = LineAt(text, text.size());
    return text.back() == '\n' ? lines - 1 : lines;
}

int UnclosedShaderStringLine(const std::string& text)
{
    size_t i = 0;
    while (i < text.size())
    {
        if (text.compare(i, 2, "//") == 0)
        {
            // Stops on the line break itself, which the next round steps over. A comment that runs
            // to the end of the text leaves no string to find.
            i = text.find_first_of("\r\n", i);
            if (i == std::string::npos)
                return 0;
        }
        else if (text.compare(i, 2, "/*") == 0)
        {
            int depth = 1;
            for (i += 2; i < text.size() && depth > 0;)
            {
                if (text.compare(i, 2, "/*") == 0)
                    ++depth, i += 2;
                else if (text.compare(i, 2, "*/") == 0)
                    --depth, i += 2;
                else
                    ++i;
            }
        }
        else if (text[i] == '"')
        {
            // A string ends at the next quote, whatever comes before that quote, and may span
            // lines. The line returned is that of the opening quote.
            const size_t close = text.find('"', i + 1);
            if (close == std::string::npos)
                return LineAt(text, i);
            i = close + 1;
        }
        else
            ++i;
    }
    return 0;
}
