#pragma once

// The memory copies of stream files registered with the persistent manager.
// The manager reads a file from contiguous memory that must outlive the
// file's stream; a web stream keeps its decoded data in blocks, so each
// bundle file's bytes are copied once and kept here, by file name, until
// the file is unloaded. Main thread (and under the persistent manager's
// lock where the files are registered).

#include <cstdint>
#include <string>
#include <vector>

// Stores (replacing any earlier copy of the name) and answers the kept copy.
const std::vector<uint8_t>& StoreAssetBundleFileData(const std::string& name, std::vector<uint8_t> data);
// Frees the copy of the name; nothing when there is none.
void ReleaseAssetBundleFileData(const std::string& name);
size_t GetAssetBundleFileDataCount();
