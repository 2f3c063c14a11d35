// Opening asset bundles: from an uncompressed bundle file on disk and from a
// decoded web stream; registering their files with the persistent manager
// and finding or creating the bundle object.

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Serialize/Bundles/AssetBundle.h"
#include "Runtime/Serialize/Bundles/AssetBundleFileData.h"
#include "Runtime/Serialize/Bundles/WebStream.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"

namespace
{
const char kNotValidBundle[] = "The kavio3d file is not a valid asset bundle.";

bool StartsWith(const std::string& text, const char* prefix)
{
    // compare clamps the count to the text's length, so a shorter or empty text is simply unequal:
    // "CA" does not start with "CAB".
    return text.compare(0, strlen(prefix), prefix) == 0;
}

// Reads up to size bytes at offset; the count read.
size_t ReadAt(FILE* file, size_t offset, UInt8* out, size_t size)
{
    if (fseek(file, long(offset), SEEK_SET) != 0)
        return 0;
    return fread(out, 1, size, file);
}

// Unregisters what a failed open registered, so that a failed open leaves no
// file of the bundle behind (a later, corrected open would otherwise be
// refused as a duplicate).
void UnregisterFiles(PersistentObjectManager& manager, const std::vector<std::string>& names)
{
    for (const std::string& name : names)
    {
        // The manager lets go of the file before its memory copy is freed, since a stream file is
        // read straight from that copy. A file registered from disk has no copy, and the release
        // then does nothing.
        manager.UnloadStream(name);
        ReleaseAssetBundleFileData(name);
    }
}
} // namespace

bool IsValidAssetBundleFileList(const std::vector<std::string>& names)
{
    if (names.empty())
        return false;
    // The first name may carry any of the three prefixes, the second only "BuildPlayer-". So
    // "level0" followed by "BuildPlayer-x" passes, while "level0" followed by "CAB-1" does not.
    if (StartsWith(names[0], "CustomAssetBundle") || StartsWith(names[0], "CAB") || StartsWith(names[0], "BuildPlayer-"))
        return true;
    return names.size() > 1 && StartsWith(names[1], "BuildPlayer-");
}

// Walks the bytes with one cursor that the read helpers advance, each bounded by end. A false
// answer leaves entries empty. A count of 0 is a success with no entries, so the caller has to
// test for an empty list itself.
bool ParseAssetBundleDirectory(const UInt8* data, size_t size, size_t headerSize, AssetBundleFileEntries& entries)
{
    entries.clear();
    const UInt8* cursor = data;
    const UInt8* end = data + size;
    uint32_t count = 0;
    if (size < 4 || !ReadBigEndianU32(cursor, end, count))
        return false;
    // No room is reserved from count: a count larger than the data holds ends at the first entry
    // that cannot be read.
    for (uint32_t i = 0; i < count; i++)
    {
        AssetBundleFileEntry entry;
        uint32_t offset = 0, entrySize = 0;
        if (!ReadNulTerminatedString(cursor, end, entry.name) || !ReadBigEndianU32(cursor, end, offset) ||
            !ReadBigEndianU32(cursor, end, entrySize))
        {
            entries.clear();
            return false;
        }
        // Stored offsets start behind the header: with a header of 64 bytes, a stored offset of
        // 100 becomes 164 in the bundle file.
        entry.offset = headerSize + size_t(offset);
        entry.size = entrySize;
        entries.push_back(entry);
    }
    return true;
}

AssetBundle* CreateAssetBundleFromFile(const std::string& path)
{
    // The fixed fields in front of the level table take 43 bytes when the two
    // version strings hold 12 characters together; longer strings are read
    // too, from the whole header.
    enum { kMinimumPrefix = 43, kSignatureSize = 8 };
    FILE* file = fopen(path.c_str(), "rb");
    if (!file)
    {
        ErrorString("Error while reading asset bundle header!");
        return nullptr;
    }
    // Closes the file on each early return below.
    std::unique_ptr<FILE, int (*)(FILE*)> closer(file, fclose);
    fseek(file, 0, SEEK_END);
    const long fileLength = ftell(file);
    std::vector<UInt8> prefix(kMinimumPrefix);
    // A failed ftell gives -1, which is below the minimum and is refused here too.
    if (fileLength < kMinimumPrefix || ReadAt(file, 0, prefix.data(), prefix.size()) != prefix.size())
    {
        ErrorString("Error while reading asset bundle header!");
        return nullptr;
    }
    // The string below is built up to the first zero byte, so one must exist within the prefix;
    // otherwise the construction would read past the buffer.
    const UInt8* signatureEnd = static_cast<const UInt8*>(memchr(prefix.data(), 0, prefix.size()));
    if (!signatureEnd)
        return nullptr;
    const std::string signature(reinterpret_cast<const char*>(prefix.data()));
    if (signature != kWebStreamSignatureRaw)
    {
        ErrorString(Format("This asset bundle was not created with UncompressedAssetBundle flag, expected id "
                           "'KavioRaw', got '%s'",
                           signature.c_str()));
        return nullptr;
    }
    // The header size sits behind the version strings; read enough of the
    // file to find it whatever their length (bounded by the file itself).
    std::vector<UInt8> header(size_t(fileLength) < 65536 ? size_t(fileLength) : 65536);
    // This first pass reads at most 65536 bytes, just to reach the fixed fields. The header is
    // read again below once its real size is known.
    if (ReadAt(file, 0, header.data(), header.size()) != header.size())
        return nullptr;
    // Starts at byte 9, behind the eight signature characters and their terminator. The minimum
    // follows from there: 9, plus 4 for the stream version, 14 for two strings of 12 characters
    // together with their terminators, and 16 for four more numbers make 43.
    const UInt8* cursor = header.data() + kSignatureSize + 1;
    const UInt8* end = header.data() + header.size();
    uint32_t streamVersion = 0, streamSize = 0, headerSize = 0, required = 0, levelCount = 0;
    std::string playerVersion, engineVersion;
    if (!ReadBigEndianU32(cursor, end, streamVersion) || !ReadNulTerminatedString(cursor, end, playerVersion) ||
        !ReadNulTerminatedString(cursor, end, engineVersion) || !ReadBigEndianU32(cursor, end, streamSize) ||
        !ReadBigEndianU32(cursor, end, headerSize) || !ReadBigEndianU32(cursor, end, required) ||
        !ReadBigEndianU32(cursor, end, levelCount))
        return nullptr;
    const size_t fixedEnd = size_t(cursor - header.data());
    // The header must cover the fields just read, or fixedEnd would lie outside the resized buffer
    // below, and it cannot be longer than the file.
    if (headerSize < fixedEnd || headerSize > uint64_t(fileLength))
        return nullptr;
    header.resize(headerSize);
    if (ReadAt(file, 0, header.data(), header.size()) != header.size())
        return nullptr;
    // The resize may have moved the buffer, so both pointers are rebuilt from the saved offset
    // instead of being carried over.
    cursor = header.data() + fixedEnd;
    end = header.data() + header.size();
    uint32_t completeFileSize = 0, directorySize = 0;
    // Each level is two u32s; a count the header cannot hold fails here.
    if (uint64_t(levelCount) * 8 > uint64_t(end - cursor))
        return nullptr;
    // The check above multiplies in 64 bits: in 32 bits, 536870912 levels times 8 would wrap to 0
    // and pass. The level table is only stepped over; its values are not used here.
    cursor += size_t(levelCount) * 8;
    if (!ReadBigEndianU32(cursor, end, completeFileSize) || !ReadBigEndianU32(cursor, end, directorySize))
        return nullptr;

    std::vector<UInt8> directory;
    // A directory that reaches past the end of the file, or cannot be read in full, is left empty.
    // The parser then refuses it for lack of a count, so these cases share one error message. The
    // sum is taken in 64 bits so that it cannot wrap.
    if (uint64_t(headerSize) + directorySize <= uint64_t(fileLength))
    {
        directory.resize(directorySize);
        if (ReadAt(file, headerSize, directory.data(), directory.size()) != directory.size())
            directory.clear();
    }
    closer.reset();

    std::unique_ptr<AssetBundleFileEntries> entries(new AssetBundleFileEntries());
    if (!ParseAssetBundleDirectory(directory.data(), directory.size(), headerSize, *entries))
    {
        ErrorString("Failed to parsed asset bundle header");
        return nullptr;
    }
    // Narrower than IsValidAssetBundleFileList: only the first name counts here, and a
    // "BuildPlayer-" second name does not help.
    if (entries->empty() || !(StartsWith((*entries)[0].name, "BuildPlayer-") ||
                              StartsWith((*entries)[0].name, "CustomAssetBundle") || StartsWith((*entries)[0].name, "CAB")))
    {
        ErrorString(kNotValidBundle);
        return nullptr;
    }
    PersistentObjectManager* manager = GetPersistentObjectManager();
    if (!manager)
        return nullptr;
    std::vector<std::string> registered;
    // The lock is held from the duplicate test to the last registration, so that both see the same
    // set of loaded files. Errors are reported after it is released.
    manager->Lock();
    bool conflict = false;
    // Every name is tested before the first is registered, so a conflict leaves nothing to undo.
    for (const AssetBundleFileEntry& entry : *entries)
        conflict = conflict || manager->IsStreamLoaded(entry.name);
    bool failed = false;
    if (!conflict)
    {
        // The size is compared with what is left behind the offset rather than added to it, which
        // could overflow. In a file of 1000 bytes, an entry at 900 with size 200 fails, as only
        // 100 bytes remain.
        for (const AssetBundleFileEntry& entry : *entries)
        {
            // A file must lie inside the bundle file.
            if (entry.offset > size_t(fileLength) || entry.size > size_t(fileLength) - entry.offset ||
                !manager->LoadFileStreamAtOffset(entry.name, path, 0, entry.offset))
            {
                failed = true;
                break;
            }
            registered.push_back(entry.name);
        }
        if (failed)
            UnregisterFiles(*manager, registered);
    }
    manager->Unlock();
    if (conflict)
    {
        ErrorString(Format("The asset bundle '%s' can't be loaded because another asset bundle with the same files are "
                           "already loaded.",
                           path.c_str()));
        return nullptr;
    }
    if (failed)
    {
        ErrorString(Format("The asset bundle '%s' can't be loaded because it was not built with the right version or "
                           "build target.",
                           path.c_str()));
        return nullptr;
    }
    // The name is copied first because release() empties the pointer, and the order in which call
    // arguments are evaluated is not fixed. CreateOrFindAssetBundle owns the entries from here on,
    // also when it fails.
    const std::string first = (*entries)[0].name;
    return CreateOrFindAssetBundle(path, first, entries.release(), nullptr, true);
}

// Takes a snapshot of the stream's file list, registers a memory copy of each file with the
// manager, then finds or creates the bundle. Calling it again for a stream whose bundle still
// exists returns that bundle.
AssetBundle* ExtractAssetBundle(WebStream* stream, const char* name, bool checkCompatibility)
{
    if (!stream || !stream->GetSink())
        return nullptr;
    // A stream that failed (a CRC mismatch among others) yields no bundle:
    // its data cannot be trusted.
    if (stream->HasError())
    {
        ErrorString(stream->GetErrorText());
        return nullptr;
    }
    WebStreamSink* sink = stream->GetSink();
    std::vector<WebStreamFileEntry> files;
    {
        // The list is copied under the sink's lock, and the copy is used after the lock is
        // released.
        Mutex::AutoLock lock(sink->GetLock());
        files = sink->GetFileList();
    }
    // The ID was put on the stream by CreateOrFindAssetBundle. Without this look-up a second
    // extraction would find its own files loaded and report them as a conflict.
    if (!files.empty())
        if (AssetBundle* existing = GetAssetBundleFromInstanceID(stream->GetAssetBundleInstanceID()))
            return existing;
    std::vector<std::string> names;
    for (const WebStreamFileEntry& entry : files)
        names.push_back(entry.name);
    if (!IsValidAssetBundleFileList(names))
    {
        ErrorString(kNotValidBundle);
        return nullptr;
    }
    PersistentObjectManager* manager = GetPersistentObjectManager();
    if (!manager)
        return nullptr;
    manager->Lock();
    bool conflict = false;
    for (const std::string& file : names)
        conflict = conflict || manager->IsStreamLoaded(file);
    bool failed = false;
    std::vector<std::string> registered;
    if (!conflict)
    {
        for (const WebStreamFileEntry& entry : files)
        {
            // The manager reads contiguous memory: the file's bytes are copied
            // out of the stream's blocks and kept until the file is unloaded.
            const std::vector<uint8_t>* data = nullptr;
            // Only bytes already decoded are read: an entry reaching beyond
            // them (a stream still decoding) fails like a bad file.
            if (entry.blockTable && entry.end >= entry.begin && entry.end <= sink->GetProcessedSize())
                data = &StoreAssetBundleFileData(entry.name, ReadWebStreamFileData(entry));
            // The manager gets a pointer into the kept copy, not into a local, so it stays valid
            // after this loop. A null data means that the entry failed the range test above.
            if (!data || !manager->LoadMemoryStream(entry.name, data->data(), 0, data->size()))
            {
                // The failing entry is not in registered yet, so UnregisterFiles would miss its
                // copy; it is freed here.
                ReleaseAssetBundleFileData(entry.name);
                failed = true;
                break;
            }
            registered.push_back(entry.name);
        }
        if (failed)
            UnregisterFiles(*manager, registered);
    }
    manager->Unlock();
    if (conflict)
    {
        ErrorString(Format("The asset bundle '%s' can't be loaded because another asset bundle with the same files are "
                           "already loaded",
                           name));
        return nullptr;
    }
    if (failed)
    {
        ErrorString(Format("The asset bundle '%s' can't be loaded because it was not built with the right version or "
                           "build target.",
                           name));
        return nullptr;
    }
    // The accepted list is never empty, so names[0] exists. There is no bundle file on disk, hence
    // no entries.
    return CreateOrFindAssetBundle(name, names[0], nullptr, stream, checkCompatibility);
}

// Expects the files to be registered already, since it looks for a stored bundle in the first one
// and makes an empty bundle when there is none. Takes ownership of entries; either entries or
// stream may be null.
AssetBundle* CreateOrFindAssetBundle(const std::string& name, const std::string& firstFileName,
                                     AssetBundleFileEntries* entries, WebStream* stream, bool checkCompatibility)
{
    AssetBundle* bundle = FindAssetBundleInFile(firstFileName);
    if (!bundle)
    {
        Object* made = Object::Produce(AssetBundle::kClassID, 0, kMemFile, kCreateObjectDefault);
        if (!made)
        {
            delete entries;
            return nullptr;
        }
        bundle = static_cast<AssetBundle*>(made);
        bundle->Reset();
        bundle->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
        bundle->m_RuntimeCompatibility = 0;
    }
    // From here the bundle owns the entries, so the failure path below does not delete them
    // itself.
    if (entries)
        bundle->SetFileEntries(entries);
    if (stream)
    {
        bundle->SetStream(stream);
        // Lets a later ExtractAssetBundle on the same stream find this bundle.
        stream->SetAssetBundleInstanceID(bundle->GetInstanceID());
    }
    if (checkCompatibility)
    {
        // Checked last, when entries and stream are attached, so that the unload acts on a
        // complete bundle and takes its loaded objects with it.
        std::string error;
        if (!CheckAssetBundleCompatibility(*bundle, name, error))
        {
            ErrorString(error);
            UnloadAssetBundle(bundle, true);
            return nullptr;
        }
    }
    return bundle;
}
