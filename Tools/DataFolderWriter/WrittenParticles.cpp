#include "Tools/DataFolderWriter/WrittenParticles.h"

#include "Runtime/Particles/ParticleSystem.h"
#include "Tools/DataFolderWriter/DataFolderWriter.h"
#include "Tools/DataFolderWriter/GameDescription.h"

namespace
{
std::string ParticleSystemStatement(const std::vector<std::string>& w, GameObjectDescription& object)
{
    WrittenParticleSettings& ps = object.particles;
    for (size_t i = 1; i < w.size();)
    {
        const std::string& option = w[i];
        const bool hasValue = i + 1 < w.size();
        if ((option == "rate" || option == "lifetime") && hasValue)
        {
            float& field = option == "rate" ? ps.rate : ps.lifetime;
            if (!ParseFloat(w[i + 1], field) || field < 0.0f)
                return "a particle system's " + option + " is a number not below 0";
            i += 2;
        }
        else if (option == "burst" && i + 2 < w.size())
        {
            if (ps.burstCount == 4)
                return "a particle system has at most four bursts";
            float time = 0.0f;
            int count = 0;
            if (!ParseFloat(w[i + 1], time) || time < 0.0f || !ParseInt(w[i + 2], 0, 65535, count))
                return "a burst is 'burst TIME COUNT': a time not below 0 and a count from 0 to 65535";
            ps.burstTime[ps.burstCount] = time;
            ps.burstParticles[ps.burstCount] = count;
            ++ps.burstCount;
            i += 3;
        }
        else if (option == "seed" && hasValue)
        {
            int seed = 0;
            if (!ParseInt(w[i + 1], 0, 2147483647, seed))
                return "a particle system's seed is a whole number from 0 to 2147483647";
            ps.seed = uint32_t(seed);
            i += 2;
        }
        else
            return "a particle system's options are 'rate', 'lifetime', 'seed' with a number and 'burst' with a "
                   "time and a count";
    }
    object.components.push_back(int(ClassID::ParticleSystem));
    return std::string();
}
} // namespace

bool IsParticleStatement(const std::string& keyword)
{
    return keyword == "particlesystem";
}

std::string ReadParticleStatement(const std::vector<std::string>& w, GameObjectDescription* object)
{
    if (!object)
        return "'" + w[0] + "' belongs to a game object";
    return ParticleSystemStatement(w, *object);
}

void FillWrittenParticles(Object& component, const WrittenParticleSettings& settings)
{
    ParticleSystem* system = dynamic_cast<ParticleSystem*>(&component);
    if (!system)
        return;
    system->SetEmissionRate(settings.rate);
    system->SetStartLifetime(settings.lifetime);
    system->SetRandomSeed(settings.seed);
    EmissionData& emission = system->GetEmissionModule().GetData();
    emission.burstCount = UInt8(settings.burstCount);
    for (int i = 0; i < settings.burstCount; ++i)
    {
        emission.burstTime[i] = settings.burstTime[i];
        emission.burstParticleCount[i] = UInt16(settings.burstParticles[i]);
    }
}
