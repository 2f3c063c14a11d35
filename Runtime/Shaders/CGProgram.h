#pragma once

// CGProgram (class 109, base TextAsset): an old program-source object. It
// carries two texts that are never stored and does nothing; it exists so
// that data files holding such objects load. Stored form: TextAsset's.

#include <string>

#include "Runtime/Mono/TextAsset.h"

class CGProgram : public TextAsset
{
public:
    static constexpr ClassID kClassID = ClassID::CGProgram;
    static const char* GetClassStringStatic() { return "CGProgram"; }
    static const char* GetTypeString() { return "CGProgram"; }

    CGProgram(MemoryLabel label, ObjectCreationMode creationMode) : TextAsset(label, creationMode) {}

    int GetClassID() const override { return kClassID; }

private:
    std::string m_CGProgram;
    std::string m_CGProgramSource;
};

