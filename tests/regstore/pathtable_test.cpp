// The store's path hash and table: case folded as lookups compare, and a layout of paths that
// share their length and their end (one number deep inside) spread over the table as random
// paths are, counted in the table's probes rather than timed.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "regstore/pathtable.h"
#include "support/store_fixture.h"
#include <nativesvc/ctxt.h>
#include <nativesvc/fields.h>

namespace {

constexpr int kRecords = 64000;

/// Paths of one length and one end, told apart by six digits in their middle.
std::vector<std::string> AdversarialPaths() {
    std::vector<std::string> paths;
    char path[96];
    for (int i = 0; i < kRecords; ++i) {
        std::snprintf(path, sizeof path, "Software\\Vendor\\Users\\U%06d\\Settings\\Display", i);
        paths.emplace_back(path);
    }
    return paths;
}

/// Paths of random letters and lengths, as far from a pattern as the table could wish.
std::vector<std::string> RandomPaths() {
    std::mt19937 generator(12345);
    std::uniform_int_distribution<int> length(8, 60), letter('a', 'z');
    std::set<std::string> unique;
    while (unique.size() < static_cast<size_t>(kRecords)) {
        std::string path = "Software\\";
        for (int n = length(generator); n > 0; --n) path += static_cast<char>(letter(generator));
        unique.insert(path);
    }
    return {unique.begin(), unique.end()};
}

struct Spread {
    double probesPerLookup;
    size_t sharedHashes; ///< paths whose hash an earlier path has
};

/// Puts every path into a table as the store does and looks each one up.
Spread Measure(const std::vector<std::string>& paths) {
    StorePathTable table;
    table.Reset(paths.size());
    std::set<uint32_t> hashes;
    for (size_t i = 0; i < paths.size(); ++i) {
        uint32_t hash = StorePathHash(paths[i].c_str());
        hashes.insert(hash);
        table.Add(hash, static_cast<int32_t>(i));
    }
    for (size_t i = 0; i < paths.size(); ++i) {
        int32_t found = table.Find(StorePathHash(paths[i].c_str()), [&](int32_t index) {
            return CompareText(paths[static_cast<size_t>(index)].c_str(), paths[i].c_str(), 1) == 0;
        });
        EXPECT_EQ(found, static_cast<int32_t>(i));
    }
    return {static_cast<double>(table.Probes()) / static_cast<double>(table.Lookups()),
            paths.size() - hashes.size()};
}

TEST(StorePathTable, PathsAlikeButForTheirMiddleSpreadAsRandomOnesDo) {
    Spread random = Measure(RandomPaths());
    Spread adversarial = Measure(AdversarialPaths());
    // 64,000 hashes of 32 bits share one by chance about half the time.
    EXPECT_LE(random.sharedHashes, 4u);
    EXPECT_LE(adversarial.sharedHashes, 4u);
    EXPECT_LE(adversarial.probesPerLookup, 1.5 * random.probesPerLookup)
        << "random " << random.probesPerLookup << ", adversarial " << adversarial.probesPerLookup;
}

TEST(StorePathTable, TheHashFoldsCaseAsLookupsCompare) {
    struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"Software\\Tool\\Settings", "SOFTWARE\\tool\\settings", true},
        {"abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", true},
        {"a", "A", true},
        {"", "", true},
        {"Software\\Tool", "Software\\Too", false},
        {"Software\\[x]", "Software\\{x}", false}, // not letters: not folded
        {"Software\\@`", "Software\\`@", false},   // around the letters
        {"Path\xE9", "Path\xC9", false},           // not ASCII: compared as they are
        {"Software\\Tool\\A1", "Software\\Tool\\A2", false},
        {"0123456789abcdef-x", "0123456789abcdef-y", false}, // after two whole words
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(CompareText(c.a, c.b, 1) == 0, c.same);
        EXPECT_EQ(StorePathHash(c.a) == StorePathHash(c.b), c.same);
    }
    EXPECT_EQ(StorePathHash(nullptr), 0u);
}

TEST(StorePathTable, TheHashOfAScrambledPathIsThatOfThePath) {
    // Texts of every byte value (zeros and the bytes the scramble leaves alone included), of
    // lengths around the word and the 95-character cycle, under keys around the cycle too.
    std::mt19937 generator(7);
    std::uniform_int_distribution<int> byte(0, 255), length(0, 200);
    std::string scratch;
    for (int key : {-5, 0, 1, 23, 94, 95, 96, 1000003}) {
        ScrambledPathHash hasher(key);
        for (int n = 0; n < 300; ++n) {
            std::string text(static_cast<size_t>(length(generator)), 'x');
            for (char& c : text) {
                int b = byte(generator);
                c = static_cast<char>(n % 3 == 0 || b < 8 ? b : 'A' + b % 58); // letters mostly
            }
            std::string scrambled = text;
            ScrambleChars(scrambled.data(), static_cast<int>(scrambled.size()), 1, key);
            SCOPED_TRACE("key " + std::to_string(key) + ", text " + std::to_string(n));
            ASSERT_EQ(hasher.Of(reinterpret_cast<const unsigned char*>(scrambled.data()),
                                scrambled.size(), scratch),
                      StorePathHash(text.c_str()));
        }
    }
}

class AdversarialStore : public nsvc::test::StoreTest {};

TEST_F(AdversarialStore, LoadsAndFindsEveryRecord) {
    std::vector<std::string> paths = AdversarialPaths();
    paths.resize(3000);
    m_store->Lock(); // one save for them all
    for (const std::string& path : paths) Put(*m_store, path.c_str(), "v", path.c_str());
    ASSERT_EQ(m_store->Unlock(), 0);
    auto other = Reopen();
    ASSERT_GT(other->Load(), 0);
    ASSERT_EQ(other->GetRecordCount(), static_cast<int>(paths.size()));
    for (size_t i = 0; i < paths.size(); i += 7) {
        std::string upper = paths[i];
        for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        const CQMTRegDBVal* record = other->FindKey(HKEY_LOCAL_MACHINE, upper.c_str());
        ASSERT_NE(record, nullptr) << upper;
        EXPECT_EQ(record, other->GetRecord(static_cast<int>(i)));
    }
}

} // namespace
