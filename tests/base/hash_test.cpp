#include "base/hash.h"

#include <gtest/gtest.h>

#include <random>

#include "base/sjis.h"

namespace kiso {
namespace {

THashCollectionItem& AddNamed(THashCollection& c, const std::string& name) {
    auto& item = c.Add(std::make_unique<THashCollectionItem>());
    item.SetName(name);
    return item;
}

TEST(NameHash, MatchesTheFormula) {
    const struct {
        const char* name;
        int bucket;
    } cases[] = {
        {"", 0},
        {"a", 16},
        {"ab", 226},  // 2*16 + 'a' + 'a': the second character never counts in a two-byte name
        {"ax", 226},
        {"AB", 226},
        {"flag_0001", (9 * 16 + '0' + 'f') % 256},
        {"\x95\x5C", (32 + 0x95 + 0x95) % 256},  // 表
        {"\x83\x5C"
         "A",
         (48 + 0x5C + 0x83) % 256},  // ソA: s[n-2] is a trail byte
        {"\x83\x41"
         "b",
         (48 + 0x41 + 0x83) % 256},  // アb: trail byte 0x41 is not folded
    };
    for (const auto& c : cases)
        EXPECT_EQ(NameHash(c.name), c.bucket) << c.name;
}

TEST(HashCollection, FindsNamesIgnoringCaseNewestFirst) {
    THashCollection c;
    AddNamed(c, "Alpha");
    AddNamed(c, "beta");
    EXPECT_EQ(c.IndexOf("ALPHA"), 0);
    EXPECT_EQ(c.IndexOf("alpha"), 0);
    EXPECT_EQ(c.IndexOf("Beta"), 1);
    EXPECT_EQ(c.IndexOf("gamma"), -1);
    EXPECT_EQ(c.Item(1).Bucket(), NameHash("beta"));

    // A second item given the same name is found first; deleting it brings back the first one.
    AddNamed(c, "ALPHA");
    EXPECT_EQ(c.IndexOf("alpha"), 2);
    c.Delete(2);
    EXPECT_EQ(c.IndexOf("alpha"), 0);

    // Renaming to a case variant of its own name makes an item the newest again.
    AddNamed(c, "alpha");
    EXPECT_EQ(c.IndexOf("Alpha"), 2);
    c.Item(0).SetName("ALPHA");
    EXPECT_EQ(c.IndexOf("Alpha"), 0);

    // Double-byte names: ア and ャ differ only in a trail byte that looks like a letter.
    AddNamed(c, "\x83\x41");
    EXPECT_EQ(c.IndexOf("\x83\x61"), -1);
    EXPECT_EQ(c.IndexOf("\x83\x41"), 3);
}

TEST(HashCollection, FindsLongAndDoubleByteNamesInAnyCase) {
    // Spellings cross the eight-byte steps of the lookup hash at different places.
    const struct {
        std::string stored, query;
        bool found;
    } cases[] = {
        {"ABCDEFGHIJ", "abcdefghij", true},
        {"\x83\x41"
         "BCDEFGHIJK",
         "\x83\x41"
         "bcdefghijk",
         true},
        {"abcdefg\x83\x41", "ABCDEFG\x83\x41", true},
        {"abcdefg\x83\x41", "abcdefg\x83\x61", false},  // 0x41 here is a trail byte, not 'A'
        {std::string(70, 'Q') + "\x95\x5C", std::string(70, 'q') + "\x95\x5C", true},
    };
    for (const auto& c : cases) {
        THashCollection collection;
        AddNamed(collection, "other");
        AddNamed(collection, c.stored);
        EXPECT_EQ(collection.IndexOf(c.query), c.found ? 1 : -1) << c.stored;
    }
}

TEST(HashCollection, NewItemsStandUnderTheEmptyName) {
    THashCollection c;
    c.Add(std::make_unique<THashCollectionItem>());
    EXPECT_EQ(c.Item(0).Bucket(), 0);
    EXPECT_EQ(c.IndexOf(""), 0);
    c.Add(std::make_unique<THashCollectionItem>());
    EXPECT_EQ(c.IndexOf(""), 1);
    c.Item(1).SetName("x");
    EXPECT_EQ(c.IndexOf(""), 0);
}

TEST(HashCollection, DeletingAndMovingKeepIndexesExact) {
    THashCollection c;
    auto expect_exact = [&c] {
        for (int i = 0; i < c.Count(); ++i)
            EXPECT_EQ(c.Item(i).Index(), i);
    };
    for (const char* n : {"a", "b", "c", "d", "e"})
        AddNamed(c, n);
    c.Delete(1);  // a c d e
    expect_exact();
    EXPECT_EQ(c.IndexOf("e"), 3);

    c.DeleteWhere(
        [](const THashCollectionItem& item) { return item.Name() != "a" && item.Name() != "d"; });
    expect_exact();  // a d
    EXPECT_EQ(c.IndexOf("d"), 1);
    EXPECT_EQ(c.IndexOf("c"), -1);
    EXPECT_EQ(c.IndexOf("e"), -1);

    for (const char* n : {"b", "c", "e"})
        AddNamed(c, n);     // a d b c e
    c.Item(4).SetIndex(0);  // e a d b c
    c.Item(1).SetIndex(3);  // e d b a c
    expect_exact();
    EXPECT_EQ(c.IndexOf("e"), 0);
    EXPECT_EQ(c.IndexOf("d"), 1);
    EXPECT_EQ(c.IndexOf("a"), 3);
    EXPECT_EQ(c.IndexOf("c"), 4);
}

TEST(HashCollection, UnlinkingAChainHeadLeavesNoStaleLinks) {
    // The older item of a deleted head must not keep a link to it: renaming or deleting it
    // afterwards would follow freed memory.
    THashCollection c;
    AddNamed(c, "n");
    AddNamed(c, "n");
    AddNamed(c, "n");
    c.Delete(2);
    c.Item(1).SetName("m");
    EXPECT_EQ(c.IndexOf("n"), 0);
    EXPECT_EQ(c.Item(0).OlderSameName(), nullptr);
    c.Delete(0);
    EXPECT_EQ(c.IndexOf("n"), -1);
    EXPECT_EQ(c.IndexOf("m"), 0);
}

// Random operations against a plain model: the item found for a name is the one that received
// it last, its index is its position.
TEST(HashCollection, AgreesWithAPlainModelUnderRandomOperations) {
    struct ModelItem {
        std::string name;
        uint64_t named_at;
        THashCollectionItem* item;
    };
    std::vector<ModelItem> model;
    uint64_t clock = 0;
    THashCollection c;
    std::mt19937 rng(7);
    std::vector<std::string> names = {"a", "A", "b", "ab", "aB", "ax", "\x83\x41", "\x83\x61", ""};
    for (int i = 0; i < 24; ++i) {
        names.push_back("Variable_" + std::to_string(i));
        names.push_back("VARIABLE_" + std::to_string(i));
    }
    auto pick = [&] { return names[rng() % names.size()]; };

    for (int step = 0; step < 3000; ++step) {
        const int op = static_cast<int>(rng() % 4);
        if (op == 0 || model.empty()) {
            auto& item = c.Add(std::make_unique<THashCollectionItem>());
            model.push_back({"", ++clock, &item});
        } else if (op == 1) {
            const size_t i = rng() % model.size();
            const std::string name = pick();
            if (name != model[i].name) model[i] = {name, ++clock, model[i].item};
            model[i].item->SetName(name);
        } else if (op == 2) {
            const size_t i = rng() % model.size();
            c.Delete(static_cast<int>(i));
            model.erase(model.begin() + static_cast<long>(i));
        } else {
            const size_t from = rng() % model.size(), to = rng() % model.size();
            model[from].item->SetIndex(static_cast<int>(to));
            ModelItem moved = model[from];
            model.erase(model.begin() + static_cast<long>(from));
            model.insert(model.begin() + static_cast<long>(to), moved);
        }
        ASSERT_EQ(c.Count(), static_cast<int>(model.size()));
        for (const std::string& n : names) {
            int expected = -1;
            uint64_t newest = 0;
            for (size_t i = 0; i < model.size(); ++i) {
                if (SameText(model[i].name, n) && model[i].named_at > newest) {
                    newest = model[i].named_at;
                    expected = static_cast<int>(i);
                }
            }
            ASSERT_EQ(c.IndexOf(n), expected) << "step " << step << " name '" << n << "'";
        }
        for (size_t i = 0; i < model.size(); ++i)
            ASSERT_EQ(model[i].item->Index(), static_cast<int>(i));
    }
}

}  // namespace
}  // namespace kiso
