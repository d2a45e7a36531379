// Writes the store file seeds of the fuzz corpus: real store files that the library itself
// saves (empty, one text value, binary and empty values, many keys, one cut short), so that fuzzing starts from
// images whose header and records are already right. Usage: make_store_seeds FOLDER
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
        store.SetValue(key, v.name, 0, v.type, reinterpret_cast<const BYTE*>(v.data.c_str()), length);
    }
}

std::vector<std::pair<const char*, std::vector<Value>>> Stores() {
    std::vector<Value> many;
    for (int i = 0; i < 12; ++i)
        many.push_back({i % 2 ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE,
                        nullptr, "Item", REG_SZ, "value " + std::to_string(i)});
    static std::vector<std::string> keys;
    for (int i = 0; i < 12; ++i) keys.push_back("Software\\QMT\\Many\\Key" + std::to_string(i));
    for (int i = 0; i < 12; ++i) many[static_cast<size_t>(i)].key = keys[static_cast<size_t>(i)].c_str();
    return {
        {"empty", {}},
        {"one_text", {{HKEY_CURRENT_USER, "Software\\QMT\\Tool", "Path", REG_SZ, "C:/Tools/bin"}}},
        {"binary", {{HKEY_LOCAL_MACHINE, "Software\\QMT\\RDB", "Blob", REG_BINARY,
                     std::string("\x01\x00\xff\x7f\x80 bytes", 11)}}},
        {"empty_values", {{HKEY_CURRENT_USER, "Software\\QMT\\Empty", "", REG_SZ, ""},
                          {HKEY_CURRENT_USER, "Software\\QMT\\Empty\\Bin", "Zero", REG_BINARY, ""}}},
        {"mixed", {{HKEY_CURRENT_USER, "Software\\QMT\\A", "Name", REG_SZ, "Alpha"},
                   {HKEY_LOCAL_MACHINE, "Software\\QMT\\A\\B", "Data", REG_BINARY, "\x10\x20\x30"},
                   {HKEY_CURRENT_USER, "Software\\QMT\\A\\B\\C", "Long",
                    REG_SZ, std::string(300, 'x')}}},
        {"many_keys", many},
    };
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_store_seeds FOLDER\n");
        return 2;
    }
    for (const auto& [name, values] : Stores()) {
        SaveStore(std::string(argv[1]) + "/" + name + ".dat", values);
        std::printf("%s/%s.dat\n", argv[1], name);
    }
    // One damaged image: the last record runs past the end of the file.
    const std::string whole = std::string(argv[1]) + "/mixed.dat", cut = std::string(argv[1]) + "/mixed_cut.dat";
    if (std::FILE* in = std::fopen(whole.c_str(), "rb")) {
        std::vector<char> bytes(1 << 16);
        size_t size = std::fread(bytes.data(), 1, bytes.size(), in);
        std::fclose(in);
        if (std::FILE* out = std::fopen(cut.c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, size - 10, out);
            std::fclose(out);
        }
    }
    return 0;
}
