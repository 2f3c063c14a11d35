#pragma once
// The outside check of a bytecode container: vkd3d-compiler turns it into
// SPIR-V and spirv-val takes that. An empty answer means the container
// passed; otherwise the answer carries both tools' output.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

inline std::string OutsideShaderCheck(const uint8_t* bytes, size_t size)
{
    char dir[] = "/tmp/dxbc-check-XXXXXX";
    if (mkdtemp(dir) == nullptr)
        return "no temporary folder";
    const std::string in = std::string(dir) + "/program.dxbc", out = std::string(dir) + "/program.spv",
                      log = std::string(dir) + "/log.txt";
    FILE* f = std::fopen(in.c_str(), "wb");
    std::fwrite(bytes, 1, size, f);
    std::fclose(f);
    const std::string cmd = "vkd3d-compiler -x dxbc-tpf -b spirv-binary -o " + out + " " + in + " >" + log +
                            " 2>&1 && spirv-val " + out + " >>" + log + " 2>&1";
    std::string answer;
    if (std::system(cmd.c_str()) != 0)
    {
        answer = "check failed:";
        if (FILE* l = std::fopen(log.c_str(), "rb"))
        {
            char buf[512];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, l)) > 0)
                answer.append(buf, n);
            std::fclose(l);
        }
    }
    std::remove(in.c_str());
    std::remove(out.c_str());
    std::remove(log.c_str());
    rmdir(dir);
    return answer;
}

inline std::string OutsideShaderCheck(const std::vector<uint8_t>& bytes)
{
    return OutsideShaderCheck(bytes.data(), bytes.size());
}
