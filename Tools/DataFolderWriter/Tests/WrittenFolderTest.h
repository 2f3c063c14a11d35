// A test over a data folder the writer makes in a temporary folder: the
// engine state is reset around each test and the folder removed after it.
// Write() stores a game description there (without the built-in resources),
// StartLoading() opens the folder for loading; Loaded<T>() gives the
// objects of one class stored in one file of the folder, loaded, in file
// order.

#pragma once

#include <cstdlib>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Tools/DataFolderWriter/DataFolderWriter.h"
#include "Tools/DataFolderWriter/GameDescription.h"

// The objects of class T stored in the file of the folder, loaded through
// the persistent manager (its base folder the folder), in file order.
template <class T>
std::vector<T*> LoadedObjectsOf(const std::string& folder, const char* fileName)
{
    std::ifstream in(folder + "/" + fileName, std::ios::binary);
    std::vector<UInt8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SerializedFile file;
    EXPECT_TRUE(file.OpenFromContiguousMemory(bytes.data(), bytes.size(), 0, 0));
    std::vector<T*> objects;
    for (const SerializedObjectInfo& info : file.GetObjects())
    {
        if (file.StoredClassID(info.pathID) != int(T::kClassID))
            continue;
        PPtr<T> object(GetPersistentObjectManager()->GetInstanceIDFromPathAndLocalID(fileName, info.pathID));
        if (T* loaded = object.Resolve())
            objects.push_back(loaded);
    }
    return objects;
}

class WrittenFolderTest : public ::testing::Test
{
protected:
    // The folder's name starts with the prefix (a name per test file).
    explicit WrittenFolderTest(const char* prefix) : m_Prefix(prefix) {}

    void SetUp() override
    {
        ResetEngineStateForTests();
        const char* tmp = getenv("TMPDIR");
        m_Folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + m_Prefix + "_XXXXXX";
        ASSERT_NE(mkdtemp(&m_Folder[0]), nullptr);
    }
    void TearDown() override
    {
        ResetEngineStateForTests();
        std::string command = "rm -rf '" + m_Folder + "'";
        EXPECT_EQ(system(command.c_str()), 0);
    }

    // Reads the description (`adjust` may change it) and writes the folder,
    // with no classes running; a description or write that fails is fatal.
    void Write(const std::string& text, const std::function<void(DataFolderDescription&)>& adjust = nullptr)
    {
        DataFolderDescription description;
        std::string error;
        ASSERT_TRUE(ReadGameDescription(text, m_Folder, description, error)) << error;
        description.builtinResources = false;
        if (adjust)
            adjust(description);
        ASSERT_TRUE(WriteDataFolder(m_Folder, description));
    }
    // The persistent manager over the folder (after the classes started).
    void StartLoading()
    {
        CreatePersistentObjectManager();
        GetPersistentObjectManager()->SetBaseFolder(m_Folder);
    }

    template <class T>
    std::vector<T*> Loaded(const char* fileName = "mainData")
    {
        return LoadedObjectsOf<T>(m_Folder, fileName);
    }

    std::string m_Folder;

private:
    std::string m_Prefix;
};
