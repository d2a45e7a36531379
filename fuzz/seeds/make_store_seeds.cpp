// Writes the store seeds of the fuzz corpus: real store files that the library itself saves
// (empty, one text value, binary and empty values, many keys, one cut short), so that fuzzing
// starts from images whose header and records are already right. Usage: make_store_seeds FOLDER
#include <cstdio>
#include <string>
#include <vector>

#include <nativesvc/regdb.h>

namespace {

struct Value {
    HKEY root;
    const char* key;
    const char* name;
    DWORD type;
    std::string data;
};

/// Saves a store holding \p values at \p path through the facade, as a caller would.
void SaveStore(const std::string& path, const std::vector<Value>& values) {
    std::remove(path.c_str());
    CQMTRegDB store(path.c_str(), 1, 0);
    store.Save(1);
    for (const Value& v : values) {
        HKEY key = nullptr;
        DWORD disposition = 0;
        store.CreateKey(v.root, v.key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition);
        const DWORD length = static_cast<DWORD>(v.data.size() + (v.type == REG_SZ ? 1 : 0));
        store.SetValue(key, v.name, 0, v.type, reinterpret_cast<const BYTE*>(v.data.c_str()),
                       length);
    }
}

std::vector<std::pair<const char*, std::vector<Value>>> Stores() {
    std::vector<Value> many;
    for (int i = 0; i < 12; ++i)
        many.push_back({i % 2 ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE, nullptr, "Item", REG_SZ,
                        "value " + std::to_string(i)});
    static std::vector<std::string> keys;
    for (int i = 0; i < 12; ++i) keys.push_back("Software\\QMT\\Many\\Key" + std::to_string(i));
    for (int i = 0; i < 12; ++i)
        many[static_cast<size_t>(i)].key = keys[static_cast<size_t>(i)].c_str();
    return {
        {"empty", {}},
        {"one_text", {{HKEY_CURRENT_USER, "Software\\QMT\\Tool", "Path", REG_SZ, "C:/Tools/bin"}}},
        {"binary",
         {{HKEY_LOCAL_MACHINE, "Software\\QMT\\RDB", "Blob", REG_BINARY,
           std::string("\x01\x00\xff\x7f\x80 bytes", 11)}}},
        {"empty_values",
         {{HKEY_CURRENT_USER, "Software\\QMT\\Empty", "", REG_SZ, ""},
          {HKEY_CURRENT_USER, "Software\\QMT\\Empty\\Bin", "Zero", REG_BINARY, ""}}},
        {"mixed",
         {{HKEY_CURRENT_USER, "Software\\QMT\\A", "Name", REG_SZ, "Alpha"},
          {HKEY_LOCAL_MACHINE, "Software\\QMT\\A\\B", "Data", REG_BINARY, "\x10\x20\x30"},
          {HKEY_CURRENT_USER, "Software\\QMT\\A\\B\\C", "Long", REG_SZ, std::string(300, 'x')}}},
        {"many_keys", many},
    };
}

/// The saved file's bytes.
std::string ReadAll(const std::string& path) {
    std::string bytes;
    if (std::FILE* in = std::fopen(path.c_str(), "rb")) {
        char block[4096];
        for (size_t n; (n = std::fread(block, 1, sizeof block, in)) > 0;) bytes.append(block, n);
        std::fclose(in);
    }
    return bytes;
}

void WriteAll(const std::string& path, const std::string& bytes) {
    if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
    std::printf("%s\n", path.c_str());
}

} // namespace

/// Each store in the fuzz target's two layouts: the whole file, its first byte made odd (a filler
/// byte, so the file stays a good store) so that the target takes it as it is; and the records
/// alone behind an even byte and their count, for which the target puts a good header in front.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_store_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1], scratch = folder + "/.scratch.dat";
    for (const auto& [name, values] : Stores()) {
        SaveStore(scratch, values);
        std::string file = ReadAll(scratch);
        if (file.size() < static_cast<size_t>(storeformat::kHeaderBytes)) return 1;
        file[0] = static_cast<char>(file[0] | 1);
        WriteAll(folder + "/" + name + ".dat", file);
        std::string records(1, '\0');
        records += static_cast<char>(values.size());
        WriteAll(folder + "/" + name + ".records",
                 records + file.substr(storeformat::kHeaderBytes));
        if (std::string(name) == "mixed") // one damaged file: the last record runs past the end
            WriteAll(folder + "/mixed_cut.dat", file.substr(0, file.size() - 10));
    }
    std::remove(scratch.c_str());
    return 0;
}
