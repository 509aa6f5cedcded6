// The engine's YAML document against the full YAML reader: for every shipped rig, clip, scene
// and prefab (and the fixtures' files), and for a table of texts that stress the places where
// two readers part (empty values, nulls, quoting, folding, flows, documents), both give the
// same kinds, texts, key order and places; texts the fast reader does not model (tags, merge
// keys, several documents) come out the same through the full reader; aliases stay shared; and a bad text fails with the full reader's own message and place.
#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/common/App.h"
#include "engine/yaml/YamlDoc.h"
#include "support/YamlAgreement.h"

namespace {

namespace fs = std::filesystem;
using dw::YamlDoc;
using dw::YamlKind;
using dw::YamlNode;

std::string agreement(const std::string& text) {
    const YAML::Node theirs = YAML::Load(text);
    const YamlDoc ours = YamlDoc::parse(text);
    return test_support::yamlDifference(ours.root(), theirs);
}

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(YamlDoc, AgreesWithTheFullReaderOnEveryShippedFile) {
    const fs::path data = app::findDataDir(std::nullopt);
    std::vector<fs::path> files;
    for (const char* dir : {"assets/rigs", "assets/clips", "scenes", "tests/fixtures"})
        for (fs::recursive_directory_iterator it(data / dir), end; it != end; ++it)
            if (it->is_regular_file() && it->path().extension() == ".yaml") files.push_back(it->path());
    std::sort(files.begin(), files.end());
    ASSERT_GT(files.size(), 40u);
    for (const fs::path& file : files) {
        const std::string text = readAll(file);
        try {
            YAML::Load(text);
        } catch (const YAML::Exception&) {
            continue;  // the fixtures' bad files: their messages are tested below and by their readers
        }
        EXPECT_EQ(agreement(text), "") << file.lexically_relative(data);
        // The game's own files take the fast way (what their loads are measured by).
        if (file.lexically_relative(data).string().rfind("tests", 0) != 0) {
            EXPECT_FALSE(YamlDoc::needsFullReader(text)) << file.lexically_relative(data);
        }
    }
}

struct Case {
    const char* what;
    const char* text;
    bool fullReader;  // handed over to the full reader
};

TEST(YamlDoc, AgreesWithTheFullReaderOnAwkwardTexts) {
    const Case cases[] = {
        {"empty text", "", false},
        {"only a comment", "# nothing here\n", false},
        {"an empty document", "---\n", false},
        {"an explicit end", "a: 1\n...\n", false},
        {"a lone scalar", "hello", false},
        {"empty values before a key, a dedent and the end", "a:\nb:\n  c:\nd: 1\ne:\n", false},
        {"empty value before a comment", "a:   # why\nb: 2\n", false},
        {"empty items", "- \n-\n- x\n-", false},
        {"empty values at the end of the text", "x:\n  a:  ", false},
        {"an empty item at the end of the text", "- [a]\n-  ", false},
        {"nulls written out", "a: ~\nb: null\nc: Null\nd: NULL\ne: nULL\n", false},
        {"quoted nulls are texts", "a: '~'\nb: \"null\"\nc: ''\nd: \"\"\n", false},
        {"numbers stay as written", "a: 017\nb: 0x1f\nc: +1.5e3\nd: .inf\ne: -0\n", false},
        {"flow collections", "a: [1, [2, 3], {b: c, d: }]\ne: {f: [g, h], i: }\n", false},
        {"a one-entry map in a flow list", "a: [b: c, d]\n", false},
        {"indentless list", "a:\n- 1\n- 2\nb: 3\n", false},
        {"nested lists and maps", "- - a\n  - b\n- c: d\n  e:\n    - f\n", false},
        {"block texts", "a: |\n  one\n  two\n\nb: >-\n  folded\n  text\nc: |+\n  kept\n\n", true},
        {"multi-line plain and quoted texts", "a: one\n  two\nb: \"x\\ty \\u00e9\n  z\"\nc: 'it''s'\n", false},
        {"a dash in a continued plain text", "key: value\n  - item\n", false},
        {"a non-ASCII text before a value", "é: ü\nnäme: [ö, x]\n", false},
        {"an explicit key (a list)", "? [a, b]\n: c\n", true},
        {"a key written twice (the first is found)", "a: 1\na: 2\n", false},
        {"windows line ends", "a: 1\r\nb:\r\n  - 2\r\n", false},
        {"a byte order mark", "\xEF\xBB\xBF" "a: 1\n", false},
        {"anchors and aliases", "base: &b {x: 1, y: [2]}\nuse: *b\nagain: *b\nk: &k\nv: *k\n", false},
        {"an anchor named again", "a: &x 1\nb: &x [2]\nc: *x\n", false},
        {"a quote left open (the full reader takes it)", "a: \"unterminated\n", true},
        {"a tag", "a: !!str 12\nb: !thing\nc: !!null ''\n", true},
        {"a merge key", "base: &b {x: 1}\nderived:\n  <<: *b\n  y: 2\n", true},
        {"an empty value at the end, under an anchored block", "t: &s\n  a: 1\n  b:\n  ", false},
        {"an empty item at the end, under an anchored list", "t: &s\n  - 1\n  -\n  ", false},
        {"an anchor name the readers end apart", "a: {b: 1, &c: 2}\nx: &y: 1\n", true},
        {"an anchored text over two lines", "&a one\n two\n", true},
        {"a version directive", "%YAML 1.1\n---\na: 1\n", true},
        {"two documents (the first is read)", "a: 1\n---\nb: 2\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(agreement(c.text), "");
        EXPECT_EQ(YamlDoc::needsFullReader(c.text), c.fullReader);
    }
}

TEST(YamlDoc, AliasesStayShared) {
    // Ten levels of ten copies: a document with a node per copy would never finish.
    std::string text = "l0: &l0 [x, x, x, x, x, x, x, x, x, x]\n";
    for (int i = 1; i <= 10; ++i) {
        text += "l" + std::to_string(i) + ": &l" + std::to_string(i) + " [";
        for (int j = 0; j < 10; ++j) text += std::string(j ? ", " : "") + "*l" + std::to_string(i - 1);
        text += "]\n";
    }
    const YamlDoc doc = YamlDoc::parse(text);
    EXPECT_LT(doc.nodeCount(), 200u);
    const YamlNode top = doc.root()["l10"];
    ASSERT_EQ(top.size(), 10u);
    EXPECT_EQ(top[9][9][9][9][9][9][9][9][9][9][9].scalar(), "x");
    EXPECT_EQ(top[0].mark(), top[9].mark());  // the same node, where its anchor stands

    // A list inside itself is the full reader's (a loop, as it reads it).
    const std::string loop = "a: &x [1, *x]\n";
    EXPECT_TRUE(YamlDoc::needsFullReader(loop));
    const YamlDoc looped = YamlDoc::parse(loop);
    EXPECT_EQ(looped.root()["a"][1][1][1][0].scalar(), "1");
    EXPECT_EQ(looped.root()["a"][1].mark(), (dw::YamlMark{0, 3}));
}

TEST(YamlDoc, LookupsOfWhatIsNotThereAreUndefined) {
    const YamlDoc doc = YamlDoc::parse("m: {a: 1}\ns: [1]\nt: text\n");
    const YamlNode root = doc.root();
    const YamlNode missing[] = {root["nope"], root["m"]["b"], root["s"][1], root["s"]["a"], root["t"]["a"],
                                root["t"][0], root["m"][0], root["nope"]["deeper"][3], root.key(3), root.value(3)};
    for (const YamlNode& n : missing) {
        EXPECT_FALSE(n.isDefined());
        EXPECT_EQ(n.size(), 0u);
        EXPECT_EQ(n.scalar(), "");
        EXPECT_EQ(n.mark(), dw::YamlMark{});
    }
    EXPECT_EQ(root["t"].scalar(), "text");
}

TEST(YamlDoc, BadTextsFailWithTheFullReadersOwnWords) {
    const std::string bad[] = {
        "a: [1, 2\n",
        "a: b: c\n",
        "a:\n  - 1\n b: 2\n",
        "a: \"\\q\"\n",
        "\t- tab\n",
        "a: *nowhere\n",
        "a: {b: 1, c\n}\n",
        "a: [1, ?2]\n",
        "b: {c: d?e}\n",
        "&a: 1\nb: 2\n",
        "a: 1\rb: 2\n",
        "a: [b: 1, c\n: 2]\n",
        "[" + std::string(3000, '[') + "\n",
    };
    for (const std::string& text : bad) {
        SCOPED_TRACE(text.substr(0, 40));
        std::string expected;
        int expectedLine = -2;
        try {
            YAML::Load(text);
        } catch (const YAML::Exception& e) {
            expected = e.what();
            expectedLine = e.mark.line;
        }
        ASSERT_FALSE(expected.empty()) << "the full reader takes it";
        try {
            YamlDoc::parse(text);
            ADD_FAILURE() << "read without an error";
        } catch (const YAML::Exception& e) {
            EXPECT_EQ(std::string(e.what()), expected);
            EXPECT_EQ(e.mark.line, expectedLine);
        }
    }
}

TEST(YamlDoc, MovedDocumentsKeepTheirNodes) {
    YamlDoc doc = YamlDoc::parse("a: [b]\n");
    const YamlNode b = doc.root()["a"][0];
    YamlDoc moved = std::move(doc);
    EXPECT_EQ(b.scalar(), "b");
    EXPECT_EQ(moved.root()["a"][0].scalar(), "b");
}

}  // namespace
