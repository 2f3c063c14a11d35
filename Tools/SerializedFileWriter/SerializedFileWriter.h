#pragma once

// Makes serialized files for tests, tools and the demo game with the
// engine's own streamed writer and type-tree generator.
//
//   SerializedFileWriter writer(settings);          // format, byte order, target, version
//   writer.AddExternal("sharedassets0.assets");     // file id 1
//   writer.MapReference(someInstanceID, 1, 7);      // how an in-memory id is written
//   writer.AddObject(5, object);                    // path id 5, class id T::kClassID
//   writer.WriteToFile(path);
//
// T needs `template <class F> void Transfer(F&)`, a class id (T::kClassID or
// given) and a class name (the registered name of the id, else
// T::GetClassStringStatic()). Objects are written with transfer flag 0x1:
// every reference goes through the MapReference table, and an id without an
// entry is written as (0, 0). Object data starts at multiples of 8 from the
// file's start, so the streamed alignment (counted from the file's start)
// matches the writer's (counted from the object's start).
//
// Not thread-safe: while an object is written the writer's reference table is
// the process's file-reference owner.

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Core/Objects/BaseObject.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/ProxyTransfer.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTree.h"

struct SerializedFileWriterSettings
{
    int format = 9;                          // 2 to 9
    bool bigEndian = false;                  // formats 2-9 all carry the byte-order byte
    int buildTarget = 5;                     // formats 8 and 9
    std::string engineVersion = "4.5.1f3";   // formats 7 and above
    bool typeTrees = true;                   // false: an empty type table
    bool longIDs = false;                    // formats 7 and above: 64-bit path ids
};

class SerializedFileWriter
{
public:
    explicit SerializedFileWriter(const SerializedFileWriterSettings& settings = SerializedFileWriterSettings());

    const SerializedFileWriterSettings& GetSettings() const { return m_Settings; }

    // External reference n (counting from 1) is the n-th added.
    int AddExternal(const std::string& pathName, int type = 0, const UInt32* guid = nullptr);
    void MapReference(SInt32 instanceID, SInt32 fileID, SInt32 pathID) { m_References[instanceID] = {fileID, pathID}; }

    template <class T>
    void AddObject(SInt32 pathID, T& object, int classID = T::kClassID)
    {
        const std::string className = ClassNameOf(classID, T::GetClassStringStatic());
        TypeTree tree;
        ProxyTransfer proxy(tree, kTransferFromSerializedFile, &object, sizeof(T));
        proxy.OpenNode("Base", className.c_str(), &object, 0);
        object.Transfer(proxy);
        proxy.CloseNode();

        std::vector<UInt8> data;
        BeginObjectWrite();
        {
            MemoryStreamWriter provider(data);
            if (m_Settings.bigEndian)
            {
                StreamedBinaryWrite<true> writer(kTransferFromSerializedFile);
                writer.Init(provider);
                object.Transfer(writer);
                writer.FinishWriting();
            }
            else
            {
                StreamedBinaryWrite<false> writer(kTransferFromSerializedFile);
                writer.Init(provider);
                object.Transfer(writer);
                writer.FinishWriting();
            }
        }
        EndObjectWrite();
        AddObjectData(pathID, classID, data, &tree);
    }

    // Raw object bytes; `tree` (may be null) is stored for the type id
    // `typeID`. Without one the writer chooses it: the class id for the
    // class's first layout, and for each further layout of the class (script
    // behaviours of different scripts) a negative id of its own, counted down
    // from -1, so that every object is read back by its own layout.
    void AddObjectData(SInt32 pathID, int classID, const std::vector<UInt8>& data, const TypeTree* tree,
                       std::optional<int> typeID = std::nullopt);

    std::vector<UInt8> WriteToBytes() const;
    bool WriteToFile(const std::string& path) const;

private:
    struct PendingObject
    {
        SInt64 pathID;
        int classID;
        int typeID;
        std::vector<UInt8> data;
    };
    static std::string ClassNameOf(int classID, const char* fallback);
    int ChooseTypeID(int classID, const TypeTree* tree);
    void BeginObjectWrite();
    void EndObjectWrite();
    std::vector<UInt8> WriteMetadata(size_t dataOffset, const std::vector<size_t>& starts) const;

    SerializedFileWriterSettings m_Settings;
    std::vector<FileIdentifier> m_Externals;
    std::map<SInt32, std::pair<SInt32, SInt32>> m_References;
    std::map<int, TypeTree> m_Types;
    std::map<int, int> m_ClassOfOwnTypeID; // negative type id -> its class id
    std::vector<PendingObject> m_Objects;
    FileReferenceInterface* m_SavedReferences = nullptr;
};

// Writes the stored form of one type tree node (and its children) for the
// given format and byte order.
void WriteTypeTreeForFormat(const TypeTree& tree, std::vector<UInt8>& out, int format, bool bigEndian);
