// Config: typed items and their lookup errors, the file as written (exact text, xmllint and
// Python's xml.etree as outside readers), a table of hand-written files, the safe save and the
// shutdown save that leaves a file it could not load alone.

#include "corelib/Config.h"
#include "corelib/Log.h"
#include "tests/support/FileContents.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>

namespace {

const char *const HEADER = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

// The item lines of a saved store, which show every item with its type and value.
std::string items(Config &config, const std::string &name) {
    EXPECT_TRUE(config.save(name.c_str()));
    std::string text = readFile(name);
    std::string open = std::string(HEADER) + "<config version=\"1.00\">\n";
    if (text == std::string(HEADER) + "<config version=\"1.00\"/>\n") {
        return "";
    }
    EXPECT_EQ(text.substr(0, open.size()), open);
    EXPECT_EQ(text.substr(text.size() - 10), "</config>\n");
    return text.substr(open.size(), text.size() - open.size() - 10);
}

class ConfigTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = testing::TempDir() + "velorin-config-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        name = dir + "/velorin.cfg";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string dir;
    std::string name;
    LogRecorder log;
};

TEST_F(ConfigTest, TypedItems) {
    Config config(name.c_str());
    config.setBool("b", 5);
    config.setInt("i", -7);
    config.setFloat("f", 0.25f);
    config.setString("s", "text");
    EXPECT_EQ(config.getBool("b"), 5);
    EXPECT_EQ(config.getInt("i"), -7);
    EXPECT_EQ(config.getFloat("f"), 0.25f);
    EXPECT_STREQ(config.getString("s"), "text");
    EXPECT_TRUE(config.isExist("s"));
    EXPECT_FALSE(config.isExist("S"));
    log.clear();

    // A setter of another type changes the type; the getters see only their own type.
    config.setInt("s", 3);
    EXPECT_EQ(config.getInt("s"), 3);
    EXPECT_STREQ(config.getString("s"), "");
    EXPECT_EQ(config.getInt("f"), 0);
    EXPECT_EQ(config.getFloat("i"), 0.0f);
    EXPECT_EQ(config.getBool("i"), 0);
    EXPECT_EQ(log.errors, "Config::getString(): can't find \"s\" string item in config\n"
                          "Config::getInt(): can't find \"f\" int item in config\n"
                          "Config::getFloat(): can't find \"i\" float item in config\n"
                          "Config::getBool(): can't find \"i\" bool item in config\n");
    config.setString("s", "back");
    EXPECT_STREQ(config.getString("s"), "back");

    log.clear();
    config.remove("s");
    EXPECT_FALSE(config.isExist("s"));
    EXPECT_EQ(log.errors, "");
    config.remove("s");
    EXPECT_EQ(log.errors, "Config::remove(): can't find \"s\" item in config\n");
}

// The items of the documented example, a capital before a small letter, a float cut to six
// digits, an empty string and a name that needs encoding.
TEST_F(ConfigTest, SavesItemsInByteOrderOfTheirNames) {
    std::string odd = "say \"x & y\"";
    {
        Config config(name.c_str());
        config.setBool("b", 1);
        config.setInt("a", 7);
        config.setFloat("c", 0.5f);
        config.setString("d", "x & y");
        config.setInt("B", 0x7fffffff);
        config.setFloat("f", 0.1234567f);
        config.setString("e", "");
        config.setBool(odd.c_str(), 5);
    }
    EXPECT_EQ(readFile(name), std::string(HEADER) +
                                  "<config version=\"1.00\">\n"
                                  "\t<item name=\"B\" type=\"int\">2147483647</item>\n"
                                  "\t<item name=\"a\" type=\"int\">7</item>\n"
                                  "\t<item name=\"b\" type=\"bool\">1</item>\n"
                                  "\t<item name=\"c\" type=\"float\">0.5</item>\n"
                                  "\t<item name=\"d\" type=\"string\">x &amp; y</item>\n"
                                  "\t<item name=\"e\" type=\"string\"/>\n"
                                  "\t<item name=\"f\" type=\"float\">0.123457</item>\n"
                                  "\t<item name=\"say &quot;x &amp; y&quot;\" "
                                  "type=\"bool\">1</item>\n"
                                  "</config>\n");

    ProcessResult xmllint =
        runProgram({"xmllint", "--noout", "--nonet", name}, {.errors_too = true});
    EXPECT_EQ(xmllint.status, 0) << xmllint.output;
    ProcessResult python =
        runProgram({"python3", "-c",
                    "import sys, xml.etree.ElementTree as T\n"
                    "for e in T.parse(sys.argv[1]).getroot(): print(e.get('name'), e.get('type'), "
                    "e.text, sep='|')",
                    name});
    EXPECT_EQ(python.status, 0);
    EXPECT_EQ(python.output, "B|int|2147483647\na|int|7\nb|bool|1\nc|float|0.5\nd|string|x & y\n"
                      "e|string|None\nf|float|0.123457\nsay \"x & y\"|bool|1\n");

    log.clear();
    Config back(name.c_str());
    EXPECT_EQ(back.getInt("B"), 0x7fffffff);
    EXPECT_EQ(back.getInt("a"), 7);
    EXPECT_EQ(back.getBool("b"), 1);
    EXPECT_EQ(back.getFloat("c"), 0.5f);
    EXPECT_STREQ(back.getString("d"), "x & y");
    EXPECT_TRUE(back.isExist("e"));
    EXPECT_STREQ(back.getString("e"), "");
    EXPECT_EQ(back.getFloat("f"), 0.123457f);
    EXPECT_EQ(back.getBool(odd.c_str()), 1);
    EXPECT_EQ(log.errors, "");
    EXPECT_EQ(log.warnings, "");
}

struct LoadCase {
    const char *title;
    const char *text;
    int loaded;
    const char *items;  // item lines of the store afterwards
    const char *errors; // logged errors and warnings, in order
};

// The store holds keep (string) and n (string) before each load.
const char *const KEPT = "\t<item name=\"keep\" type=\"string\">old</item>\n"
                         "\t<item name=\"n\" type=\"string\">old</item>\n";

const LoadCase loadCases[] = {
    // Versions: any non-empty text; merging keeps other items, replaces same names.
    {"Version2", "<config version=\"2.00\"><item name=\"n\" type=\"int\">5</item></config>", 1,
     "\t<item name=\"keep\" type=\"string\">old</item>\n"
     "\t<item name=\"n\" type=\"int\">5</item>\n",
     ""},
    {"ByteOrderMarkAndAnyVersion", "\xEF\xBB\xBF<config version=\"x\"/>", 1, KEPT, ""},
    // Not a configuration: the store is untouched.
    {"EmptyVersion", "<config version=\"\"><item name=\"n\" type=\"int\">5</item></config>", 0,
     KEPT, "Config::load(): bad config file \"%s\"\n"},
    {"NoVersion", "<config><item name=\"n\" type=\"int\">5</item></config>", 0, KEPT,
     "Config::load(): bad config file \"%s\"\n"},
    {"OtherRoot", "<settings version=\"1.00\"><item name=\"n\" type=\"int\">5</item></settings>", 0,
     KEPT, "Config::load(): bad config file \"%s\"\n"},
    {"DamagedXml", "<config version=\"1.00\"><item name=\"n\" type=\"int\">5</item>", 0, KEPT,
     "Xml::do_parse(): can't find close tag \"</config>\"\n"
     "Xml::load(): error at line 1 of \"%s\" file\n"
     "Xml::load(): can't load \"%s\" file\n"
     "Config::load(): can't open \"%s\" file\n"},
    {"EmptyFile", "", 0, KEPT, "Config::load(): bad config file \"%s\"\n"},
    // Bad items are skipped and the rest is taken.
    {"BadItemsSkipped",
     "<config version=\"1.00\">\n"
     "<item name=\"x\" type=\"double\">1</item>\n"
     "<entry name=\"y\" type=\"int\">1</entry>\n"
     "<item type=\"int\">1</item>\n"
     "<item name=\"z\">1</item>\n"
     "<item name=\"a\" type=\"int\">1</item>\n"
     "</config>",
     1,
     "\t<item name=\"a\" type=\"int\">1</item>\n"
     "\t<item name=\"keep\" type=\"string\">old</item>\n"
     "\t<item name=\"n\" type=\"string\">old</item>\n",
     "Config::load(): unknown item type \"double\"\n"
     "Config::load(): unknown node \"entry\"\n"
     "Config::load(): unknown item name\n"
     "Config::load(): unknown item type\n"
     "*"},
    // Values: texts of bools, hexadecimal ints, missing data, the later of two names.
    {"Values",
     "<config version=\"1.00\">\n"
     "<item name=\"b1\" type=\"bool\">TRUE</item>\n"
     "<item name=\"b2\" type=\"bool\">false</item>\n"
     "<item name=\"b3\" type=\"bool\">yes</item>\n"
     "<item name=\"b4\" type=\"bool\"/>\n"
     "<item name=\"i1\" type=\"int\">0x1F</item>\n"
     "<item name=\"i2\" type=\"int\"></item>\n"
     "<item name=\"f1\" type=\"float\">-2.5e3</item>\n"
     "<item name=\"s1\" type=\"string\"/>\n"
     "<item name=\"n\" type=\"int\">1</item>\n"
     "<item name=\"n\" type=\"float\">2</item>\n"
     "</config>",
     1,
     "\t<item name=\"b1\" type=\"bool\">1</item>\n"
     "\t<item name=\"b2\" type=\"bool\">0</item>\n"
     "\t<item name=\"b3\" type=\"bool\">0</item>\n"
     "\t<item name=\"b4\" type=\"bool\">0</item>\n"
     "\t<item name=\"f1\" type=\"float\">-2500</item>\n"
     "\t<item name=\"i1\" type=\"int\">31</item>\n"
     "\t<item name=\"i2\" type=\"int\">0</item>\n"
     "\t<item name=\"keep\" type=\"string\">old</item>\n"
     "\t<item name=\"n\" type=\"float\">2</item>\n"
     "\t<item name=\"s1\" type=\"string\"/>\n",
     "Xml::getBoolData(): unknown bool value \"yes\" in \"item\" node\n"
     "Xml::getBoolData(): unknown bool value \"\" in \"item\" node\n"},
    // Content nothing reads is reported.
    {"UnusedContent",
     "<config version=\"1.00\" extra=\"1\"><item name=\"n\" type=\"int\" unit=\"s\">1</item>"
     "</config>",
     1,
     "\t<item name=\"keep\" type=\"string\">old</item>\n"
     "\t<item name=\"n\" type=\"int\">1</item>\n",
     "Xml::printUnusedData(): unused argument \"extra=1\"*"},
};

class ConfigLoadTest : public ConfigTest, public testing::WithParamInterface<LoadCase> {};

// An expected log text: "%s" stands for the file name; one '*' matches any text.
bool matches(const std::string &text, const std::string &pattern) {
    size_t star = pattern.find('*');
    if (star == std::string::npos) {
        return text == pattern;
    }
    std::string head = pattern.substr(0, star);
    std::string tail = pattern.substr(star + 1);
    return text.size() >= head.size() + tail.size() && text.compare(0, star, head) == 0 &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string expand(const std::string &pattern, const std::string &name) {
    std::string ret;
    for (size_t i = 0; i < pattern.size(); i++) {
        if (pattern.compare(i, 2, "%s") == 0) {
            ret += name;
            i++;
        } else {
            ret += pattern[i];
        }
    }
    return ret;
}

TEST_P(ConfigLoadTest, HandWrittenFile) {
    const LoadCase &test = GetParam();
    std::string input = dir + "/input.cfg";
    writeFile(input, test.text);
    Config config((dir + "/store.cfg").c_str());
    config.setString("keep", "old");
    config.setString("n", "old");
    log.clear();
    EXPECT_EQ(config.load(input.c_str()), test.loaded);
    std::string logged = log.errors + log.warnings;
    EXPECT_TRUE(matches(logged, expand(test.errors, input))) << logged;
    EXPECT_EQ(log.messages, test.loaded ? "Loading \"" + input + "\"...\n" : "");
    EXPECT_EQ(items(config, dir + "/dump.cfg"), test.items);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigLoadTest, testing::ValuesIn(loadCases),
                         [](const auto &info) { return std::string(info.param.title); });

/******************************************************************************\
*
* Saving safely
*
\******************************************************************************/

TEST_F(ConfigTest, FailedSaveKeepsTheOldFile) {
    Config config(name.c_str());
    config.setInt("a", 1);
    ASSERT_TRUE(config.save(name.c_str()));
    std::string before = readFile(name);
    config.setString("big", std::string(1 << 16, 'x').c_str());

    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    auto *handler = signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &limited);
    int ok = config.save(name.c_str());
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, handler);

    EXPECT_EQ(ok, 0);
    EXPECT_EQ(readFile(name), before);
    auto entries = std::distance(std::filesystem::directory_iterator(dir), {});
    EXPECT_EQ(entries, 1) << "a temporary file was left behind";
    EXPECT_NE(log.errors.find("Xml::save(): can't create \"" + name + "\" file\n"),
              std::string::npos);
}

TEST_F(ConfigTest, SaveOntoADirectoryFails) {
    std::string target = dir + "/target";
    std::filesystem::create_directory(target);
    Config config(name.c_str());
    config.setInt("a", 1);
    EXPECT_EQ(config.save(target.c_str()), 0);
    EXPECT_TRUE(std::filesystem::is_directory(target));
    EXPECT_TRUE(std::filesystem::is_empty(target));
}

/******************************************************************************\
*
* Shutdown save
*
\******************************************************************************/

TEST_F(ConfigTest, ShutdownSavesALoadedOrMissingFile) {
    {
        Config config(name.c_str());
        config.setInt("a", 1);
    }
    {
        Config config(name.c_str());
        EXPECT_EQ(config.getInt("a"), 1);
        config.setInt("a", 2);
    }
    Config config(name.c_str());
    EXPECT_EQ(config.getInt("a"), 2);
    EXPECT_EQ(log.warnings, "");
}

const char *const unreadableFiles[] = {
    "<config version=\"1.00\"><item name=\"a\" type=\"int\">5</item>",
    "<config version=\"\"><item name=\"a\" type=\"int\">5</item></config>",
    "<other version=\"1.00\"/>",
    "",
};

class ConfigUnreadableTest : public ConfigTest, public testing::WithParamInterface<const char *> {};

// Writing the store over a file it could not read would lose the user's settings.
TEST_P(ConfigUnreadableTest, ShutdownLeavesTheFileAlone) {
    writeFile(name, GetParam());
    {
        Config config(name.c_str());
        config.setInt("a", 1);
    }
    EXPECT_EQ(readFile(name), GetParam());
    EXPECT_EQ(log.warnings,
              "Config::~Config(): \"" + name + "\" file was not loaded, so it is left unchanged\n");
}

// An explicit save writes it; so does the shutdown after it, or after a successful reload.
TEST_P(ConfigUnreadableTest, ExplicitSaveAndReloadStillWrite) {
    writeFile(name, GetParam());
    {
        Config config(name.c_str());
        config.setInt("a", 1);
        EXPECT_TRUE(config.save(name.c_str()));
        config.setInt("a", 2);
    }
    EXPECT_EQ(Config(name.c_str()).getInt("a"), 2);

    writeFile(name, GetParam());
    {
        Config config(name.c_str());
        writeFile(name, "<config version=\"1.00\"/>");
        EXPECT_TRUE(config.load(name.c_str()));
        config.setInt("a", 3);
    }
    EXPECT_EQ(Config(name.c_str()).getInt("a"), 3);
}

// Start-up may load one file and aim the saves at another.
TEST_P(ConfigUnreadableTest, ShutdownWritesANewPath) {
    writeFile(name, GetParam());
    std::string other = dir + "/other.cfg";
    {
        Config config(name.c_str());
        config.setPath(other.c_str());
        EXPECT_STREQ(config.getPath(), other.c_str());
        config.setInt("a", 4);
    }
    EXPECT_EQ(readFile(name), GetParam());
    EXPECT_EQ(Config(other.c_str()).getInt("a"), 4);
}

INSTANTIATE_TEST_SUITE_P(Files, ConfigUnreadableTest, testing::ValuesIn(unreadableFiles));

} // namespace
