// Xml: the parsing rules by a table of inputs, the writers checked by xmllint, documents written
// by Python's xml.etree, numbers read as Python reads them, text and binary round trips of
// random trees, damaged binary data, used marks, path lookup and the safe save.

#include "corelib/Buffer.h"
#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "tests/support/FileContents.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

// The tree in a form independent of the writers: name[arg=value,...](data){children}, with a
// '!' before the data when it is raw.
std::string dump(const Xml &xml) {
    std::string ret = xml.getName().get();
    ret += "[";
    for (int i = 0; i < xml.getNumArgs(); i++) {
        ret += std::string(i ? "," : "") + xml.getArgName(i).get() + "=" + xml.getArgValue(i).get();
    }
    ret += "]";
    if (!xml.getData().empty()) {
        ret += std::string(xml.isRawData() ? "!(" : "(") + xml.getData().get() + ")";
    }
    if (xml.getNumChilds()) {
        ret += "{";
        for (int i = 0; i < xml.getNumChilds(); i++) {
            ret += dump(*xml.getChild(i));
        }
        ret += "}";
    }
    return ret;
}

std::string temporaryDir() {
    std::string dir =
        std::filesystem::temp_directory_path() / ("xml_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

struct ParseCase {
    const char *input;
    const char *tree;  // dump of the result, when it parses
    const char *error; // the logged error, or null
};

// The dialect's rules, each pinned by an input.
const ParseCase parseCases[] = {
    {"<a x=1 y>t &amp; u</a>", "a[x=1,y=](t & u)", nullptr},
    {"<a x=\"1 2\" y = 'q'/>", "a[x=1 2,y='q']", nullptr},
    {"<a>hello<b/></a>", "a[](hello<b/>)", nullptr},
    {"<a><b/>tail</a>", "a[](tail){b[]}", nullptr},
    {"<a> <!-- c --> <b/> </a>", "a[]{b[]}", nullptr},
    {"<a>  </a>", "a[]", nullptr},
    {"<br>", "br[]", nullptr},
    {"<a><br></a>", "a[]{br[]}", nullptr},
    {"<a>a &foo; b</a>", "a[](a foo; b)", nullptr},
    {"<a>&#60;&#160;&nbsp;</a>", "a[](<  )", nullptr},
    {"<a>&&amp;&quot;&apos;&gt;&#34;&#38;&#39;&#62;&</a>", "a[](&amp;\"'>\"&'>)", nullptr},
    {"<?xml version=\"1.0\"?><!DOCTYPE a [<!ELEMENT a ANY>]><a/>", "a[]", nullptr},
    {"<a><![CDATA[x<y>&amp;]]></a>", "a[]!(x<y>&amp;)", nullptr},
    {"<a> <!-- x --> text</a>", "a[]( <!-- x --> text)", nullptr},
    {"<a>x</b></a>", "a[](x</b>)", nullptr},
    {"<a >y</a >", "a[](y)", nullptr},
    {"<a&amp;b x&lt;=&quot;/>", "a&b[x<=\"]", nullptr},
    {"<a/> trailing garbage <", "a[]", nullptr},
    {"", "[]", nullptr},
    {"<a></b>", nullptr, "Xml::do_parse(): bad xml close tag \"</b>\" must be \"</a>\"\n"},
    {"<a>", nullptr, "Xml::do_parse(): can't find close tag \"</a>\"\n"},
    {"<a>text", nullptr, "Xml::do_parse(): can't find close tag \"</a>\"\n"},
    {"<a x=\"1/>", nullptr, "Xml::read_string(): unfinished quoted string \"1/>\"\n"},
    {"<a x=1 =2>", nullptr, "Xml::do_parse(): unfinished xml header in \"a\" node\n"},
    {"x<a/>", nullptr, "Xml::do_parse(): unknown xml token 'x'\n"},
    {"<a>></a>", nullptr, "Xml::do_parse(): unknown xml token '>'\n"},
    {"<a></a x>", nullptr, "Xml::do_parse(): bad xml close tag \"</ax\"\n"},
    {"<!DOCTYPE a <b>", nullptr, "Xml::skip_comments(): bad count of '<' and '>' symbols\n"},
};

TEST(Xml, ParsingRules) {
    for (const ParseCase &c : parseCases) {
        LogRecorder log;
        Xml xml;
        int ok = xml.parse(c.input);
        EXPECT_EQ(ok, c.error == nullptr) << c.input;
        EXPECT_EQ(log.errors, c.error ? c.error : "") << c.input;
        if (c.tree != nullptr) {
            EXPECT_EQ(dump(xml), c.tree) << c.input;
        }
    }
}

TEST(Xml, ByteOrderMarkIsSkippedOnLoad) {
    std::string dir = temporaryDir();
    writeFile(dir + "/bom.xml", "\xEF\xBB\xBF<a x=\"1\">d</a>");
    Xml xml;
    ASSERT_TRUE(xml.load((dir + "/bom.xml").c_str()));
    EXPECT_EQ(dump(xml), "a[x=1](d)");
    std::filesystem::remove_all(dir);
}

TEST(Xml, RepeatedArgumentsAreKeptWithOneWarning) {
    LogRecorder log;
    Xml xml;
    ASSERT_TRUE(xml.parse("<a x=1 x=2/>"));
    EXPECT_EQ(xml.getNumArgs(), 2);
    EXPECT_EQ(xml.getArg("x"), "1");
    EXPECT_EQ(log.warnings,
              "Xml::read_args(): \"x\" argument is already defined with \"1\" value\n");
}

// The argument-list constructor is called by any code with any text: its parse error is
// logged there instead of escaping as an exception.
TEST(Xml, ArgumentConstructorLogsInsteadOfRaising) {
    LogRecorder log;
    Xml xml("node", "a=1 b=\"open");
    EXPECT_EQ(dump(xml), "node[a=1]");
    EXPECT_EQ(log.errors, "Xml::read_string(): unfinished quoted string \"open\"\n");
}

TEST(Xml, DeepNestingIsAnErrorNotACrash) {
    std::string text;
    for (int i = 0; i <= Xml::MAX_DEPTH; i++) {
        text += "<a>";
    }
    LogRecorder log;
    Xml xml;
    EXPECT_FALSE(xml.parse(text.c_str()));
    EXPECT_EQ(log.errors, "Xml::do_parse(): too deep nesting in \"\" node\n");
}

/******************************************************************************\
*
* Writing
*
\******************************************************************************/

TEST(Xml, FileLayout) {
    Xml root("root");
    Xml *a = root.addChild("a");
    a->setArg("x", "a<b");
    a->setArg("my arg", "");
    a->setData("q\"");
    Xml *raw = root.addChild("r");
    EXPECT_FALSE(raw->setRawData("a]]>b"));
    EXPECT_TRUE(raw->setRawData("<&]]x"));
    root.addChild("!x");
    EXPECT_EQ(std::string(root.getFormattedSubTree().get()),
              "<root>\n"
              "\t<a x=\"a&lt;b\" \"my arg\"=\"\">q&quot;</a>\n"
              "\t<r><![CDATA[<&]]x]]></r>\n"
              "\t<!x>\n"
              "</root>\n");
    EXPECT_EQ(std::string(root.getSubTree("a").get()), "q\"");
    EXPECT_FALSE(root.setData("x"));
}

TEST(Xml, TypedAccessors) {
    LogRecorder log;
    Xml xml("n");
    int ints[3] = {};
    xml.setArg("v", "1, 2,3");
    EXPECT_TRUE(xml.getIntArrayArg("v", ints, 3));
    EXPECT_EQ(ints[0] + ints[1] * 10 + ints[2] * 100, 321);
    xml.setArg("v", "1 2");
    EXPECT_FALSE(xml.getIntArrayArg("v", ints, 3));
    xml.setArg("v", "1 2 3 4");
    EXPECT_FALSE(xml.getIntArrayArg("v", ints, 3));
    EXPECT_EQ(log.errors, "Xml::getIntArrayArg(): can't read 2 array element in \"n\" node\n"
                          "Xml::getIntArrayArg(): too many array elements in \"n\" node\n");
    log.errors.clear();

    const float floats[] = {0.5f, 1.0f, 1e-7f};
    xml.setFloatArrayData(floats, 3);
    EXPECT_EQ(xml.getData(), "0.5 1 1e-07");
    xml.setDoubleData(1.0 / 3.0);
    EXPECT_EQ(xml.getData(), "0.3333333333333333");
    Vector<double> doubles;
    xml.setData("1,,2");
    EXPECT_TRUE(xml.getDoubleArrayData(doubles));
    EXPECT_EQ(doubles.size(), 3);
    EXPECT_EQ(doubles[1], 0.0);
    Vector<String> strings;
    strings.append(String("a"));
    strings.append(String("b c"));
    xml.setStringArrayArg("s", strings);
    EXPECT_EQ(xml.getArg("s"), "a,b c");
    xml.setIntArg("i", 0x10);
    EXPECT_EQ(xml.getIntArg("i"), 16);
    xml.setArg("b", "TRUE");
    EXPECT_EQ(xml.getBoolArg("b"), 1);
    xml.setArg("b", "yes");
    EXPECT_EQ(xml.getBoolArg("b"), 0);
    EXPECT_EQ(xml.getArg("missing"), "");
    EXPECT_EQ(log.errors, "Xml::getBoolArg(): unknown bool value \"yes\" in \"n\" node\n"
                          "Xml::getArg(): can't find \"missing\" argument in \"n\" node\n");
}

// Numbers are read to the nearest double, as Python's float() and the C library's strtod read
// them, subnormal ones and the neighbours of the smallest normal number included; floats are
// that double rounded (numpy.float32). What the engine reads of a text (an optional sign,
// digits, a point and digits, an exponent with digits) is picked out as the oracle's regular
// expression does, so nothing after it and no "inf", "nan" or hexadecimal form is taken.
TEST(Xml, NumbersAreReadAsPythonReadsThem) {
    const std::vector<std::string> texts = {
        "4.94066e-324", "2.22507e-308", "2.2250738585072014e-308", "2.2250738585072009e-308",
        "1e-310", "-1e-320", "2.4703282292062327e-324", "2.4703282292062328e-324", "1e-400",
        "0.1", "0.3", "123.456", "-7.0e-3", "9007199254740993", "1.7976931348623157e308",
        "1.7976931348623159e308", "1e309", "0e999999", "3.", ".5", "1e", "  -2.5e+3x", "\t+4E+1",
        "1e-45", "1.4e-45", "3.4028235e38", "3.4028236e38", "0x1p4", "inf", "nan", "", "-",
        "e5", "00012.5000"};
    std::string input;
    for (const std::string &text : texts)
        input += text + "\n";
    const char *oracle = R"(
import re, struct, sys, warnings
import numpy
warnings.simplefilter('ignore')
for s in sys.stdin.read().split('\n')[:-1]:
    m = re.match(r'[ \t]*([-+]?)(\d*(?:\.\d*)?(?:[eE][-+]?\d+)?)', s)
    try:
        v = float(m.group(2))
    except ValueError:
        v = 0.0
    if m.group(1) == '-':
        v = -v
    print('%016x %08x' % (struct.unpack('<Q', struct.pack('<d', v))[0],
                          struct.unpack('<I', numpy.float32(v).tobytes())[0]))
)";
    ProcessResult python = runProgram({"/usr/bin/python3", "-c", oracle}, {.input = input});
    ASSERT_EQ(python.status, 0) << python.output;
    std::istringstream lines(python.output);
    for (const std::string &text : texts) {
        std::string double_bits, float_bits;
        ASSERT_TRUE(lines >> double_bits >> float_bits) << text;
        Xml xml("n");
        xml.setArg("v", text.c_str());
        xml.setData(text.c_str());
        auto bitsOf = [](auto value) {
            unsigned long long bits = 0;
            std::memcpy(&bits, &value, sizeof(value));
            char hex[17];
            snprintf(hex, sizeof(hex), sizeof(value) == 8 ? "%016llx" : "%08llx", bits);
            return std::string(hex);
        };
        EXPECT_EQ(bitsOf(xml.getDoubleArg("v")), double_bits) << text;
        EXPECT_EQ(bitsOf(xml.getDoubleData()), double_bits) << text;
        EXPECT_EQ(bitsOf(xml.getFloatArg("v")), float_bits) << text;
        EXPECT_EQ(bitsOf(xml.getFloatData()), float_bits) << text;
    }
}

// Every document the engine writes is well-formed XML for a strict reader.
TEST(Xml, WrittenDocumentsPassXmllint) {
    std::string dir = temporaryDir();
    Xml root("world", "version=1.00");
    Xml *node = root.addChild("node");
    node->setArg("name", "a&b <c>");
    node->setArg("q", "it's \"x\"");
    node->setData("x < y & \"z\"");
    root.addChild("raw")->setRawData("if (a < b && c > d) {}");
    Xml *list = root.addChild("list");
    for (int i = 0; i < 3; i++) {
        list->addChild("item")->setIntArrayArg("v", &i, 1);
    }
    std::string name = dir + "/doc.xml";
    ASSERT_TRUE(root.save(name.c_str()));
    ProcessResult xmllint =
        runProgram({"xmllint", "--noout", "--nonet", name}, {.errors_too = true});
    EXPECT_EQ(xmllint.status, 0) << xmllint.output;
    Xml back;
    ASSERT_TRUE(back.load(name.c_str()));
    EXPECT_EQ(dump(back), dump(root));
    std::filesystem::remove_all(dir);
}

// Python writes a document with xml.etree and prints the tree in dump's form.
TEST(Xml, ReadsDocumentsWrittenByPython) {
    std::string dir = temporaryDir();
    std::string name = dir + "/py.xml";
    std::string script = R"(
import sys, xml.etree.ElementTree as ET
root = ET.Element('scene', {'version': '2', 'title': 'A & B "quoted" <tag>'})
for i in range(3):
    n = ET.SubElement(root, 'node', {'id': str(i), 'name': "o'n\u00e9%d" % i})
    ET.SubElement(n, 'position').text = '%d 2.5 -3' % i
    ET.SubElement(n, 'empty')
ET.SubElement(root, 'text').text = 'x < y && z > "w" \u20ac'
ET.indent(root)
ET.ElementTree(root).write(sys.argv[1], encoding='utf-8', xml_declaration=True)
def dump(e):
    s = e.tag + '[' + ','.join(k + '=' + v for k, v in e.attrib.items()) + ']'
    text = (e.text or '') if len(e) == 0 else ''
    if text.strip(): s += '(' + text + ')'
    if len(e): s += '{' + ''.join(dump(c) for c in e) + '}'
    return s
sys.stdout.write(dump(root))
)";
    writeFile(dir + "/write.py", script);
    ProcessResult python = runProgram({"python3", dir + "/write.py", name});
    ASSERT_EQ(python.status, 0) << python.output;
    const std::string &expected = python.output;
    Xml xml;
    ASSERT_TRUE(xml.load(name.c_str()));
    EXPECT_EQ(dump(xml), expected);
    std::filesystem::remove_all(dir);
}

/******************************************************************************\
*
* Round trips
*
\******************************************************************************/

std::string randomText(std::mt19937 &random, int maxLength, const char *alphabet) {
    int length = static_cast<int>(random() % (maxLength + 1));
    size_t count = strlen(alphabet);
    std::string ret;
    for (int i = 0; i < length; i++) {
        ret += alphabet[random() % count];
    }
    return ret;
}

// Text data starts with a letter: leading whitespace-only text is not data in the text form.
void fillRandom(Xml &xml, std::mt19937 &random, int depth) {
    const char *nameChars = "abcdefgh";
    const char *textChars = "abc xyz<>&\"'=/\t\xC3\xA9";
    xml.setName(("n" + randomText(random, 3, nameChars)).c_str());
    int numArgs = static_cast<int>(random() % 4);
    for (int i = 0; i < numArgs; i++) {
        xml.setArg(("a" + randomText(random, 2, nameChars)).c_str(),
                   randomText(random, 8, textChars).c_str());
    }
    int numChilds = depth < 4 ? static_cast<int>(random() % 4) : 0;
    for (int i = 0; i < numChilds; i++) {
        fillRandom(*xml.addChild(new Xml()), random, depth + 1);
    }
    if (numChilds == 0 && random() % 2) {
        std::string data = "d" + randomText(random, 12, textChars);
        if (random() % 3 == 0) {
            xml.setRawData(data.c_str());
        } else {
            xml.setData(data.c_str());
        }
    }
}

TEST(Xml, TextAndBinaryRoundTripsAreLossless) {
    std::mt19937 random(1234);
    for (int i = 0; i < 100; i++) {
        Xml tree;
        fillRandom(tree, random, 0);
        std::string expected = dump(tree);

        Xml fromText;
        ASSERT_TRUE(fromText.parse(tree.getFormattedSubTree().get()));
        EXPECT_EQ(dump(fromText), expected);

        Buffer buffer;
        ASSERT_TRUE(fromText.save_binary(buffer));
        Xml fromBinary;
        fromBinary.load_binary(buffer.getData(), buffer.getSize());
        EXPECT_EQ(dump(fromBinary), expected);
        EXPECT_EQ(std::string(fromBinary.getSubTree().get()), tree.getSubTree().get());
    }
}

// Names are read like unquoted values; the writer quotes those that would otherwise read back
// as other names or not at all.
TEST(Xml, NamesThatNeedQuotesRoundTrip) {
    Xml tree("a b");
    tree.setArg("x=y", "1");
    tree.setArg("p/q", "2");
    tree.addChild("c\td", "z=3")->setData("data");
    tree.addChild("e\nf");
    tree.addChild("?g");
    Xml back;
    ASSERT_TRUE(back.parse(tree.getFormattedSubTree().get()));
    EXPECT_EQ(dump(back), dump(tree));
    EXPECT_STREQ(Xml("plain", "k=v").getSubTree().get(), "<plain k=\"v\"/>");

    // An argument whose name decodes to nothing once made a document that did not load again.
    Xml empty;
    ASSERT_TRUE(empty.parse("<a b=\"1\" &/>"));
    ASSERT_EQ(empty.getNumArgs(), 2);
    EXPECT_STREQ(empty.getArgName(1).get(), "");
    EXPECT_STREQ(empty.getSubTree().get(), "<a b=\"1\" \"\"=\"\"/>");
    Xml again;
    ASSERT_TRUE(again.parse(empty.getSubTree().get()));
    EXPECT_EQ(dump(again), dump(empty));
}

TEST(Xml, BinaryFilesLoadWithClearMarks) {
    std::string dir = temporaryDir();
    std::string name = dir + "/doc.bin";
    Xml tree("root", "a=1 b=2");
    tree.addChild("c", "a=1")->setRawData("raw");
    ASSERT_TRUE(tree.save(name.c_str(), 1));
    EXPECT_EQ(readFile(name).substr(0, 4), "xml0");
    Xml back;
    ASSERT_TRUE(back.load(name.c_str()));
    LogRecorder log;
    back.printUnusedData("doc.bin");
    EXPECT_EQ(
        log.warnings,
        "Xml::printUnusedData(): unused argument \"a=1\" in \"root\" node in \"doc.bin\" file\n"
        "Xml::printUnusedData(): unused argument \"b=2\" in \"root\" node in \"doc.bin\" file\n"
        "Xml::printUnusedData(): unused argument \"a=1\" in \"c\" node in \"doc.bin\" file\n"
        "Xml::printUnusedData(): unused data \"raw\" in \"c\" node in \"doc.bin\" file\n");
    EXPECT_EQ(dump(back), dump(tree));
    std::filesystem::remove_all(dir);
}

// Every truncation and every absurd count or size fails with an error, never a crash or a
// huge allocation.
TEST(Xml, DamagedBinaryDataFailsCleanly) {
    std::mt19937 random(77);
    Xml tree;
    fillRandom(tree, random, 0);
    tree.addChild("last")->setData("data");
    Buffer buffer;
    ASSERT_TRUE(tree.save_binary(buffer));
    std::string good(reinterpret_cast<const char *>(buffer.getData()), buffer.getSize());
    for (size_t size = 0; size < good.size(); size++) {
        Xml xml;
        EXPECT_ANY_THROW(xml.load_binary(reinterpret_cast<const unsigned char *>(good.data()),
                                         static_cast<int>(size)))
            << size;
    }
    auto patched = [&](size_t offset, const std::string &bytes) {
        std::string data = good;
        data.replace(offset, bytes.size(), bytes);
        return data;
    };
    struct Case {
        std::string data;
        const char *error;
    };
    const std::string huge("\xff\xff\xff\x7f", 4);
    Xml small("r", "k=v");
    Buffer smallBuffer;
    small.save_binary(smallBuffer);
    // magic, 1 name "r", 1 arg name "k", 1 value "v", then the record at offset 34.
    std::string s(reinterpret_cast<const char *>(smallBuffer.getData()), smallBuffer.getSize());
    ASSERT_EQ(s.size(), 42u);
    auto at = [&](size_t offset, const std::string &bytes) {
        std::string data = s;
        data.replace(offset, bytes.size(), bytes);
        return data;
    };
    // A zero byte inside a text would cut it short on loading: the data is damaged.
    Xml withData("r");
    withData.setData("before after");
    Buffer dataBuffer;
    withData.save_binary(dataBuffer);
    std::string cut(reinterpret_cast<const char *>(dataBuffer.getData()), dataBuffer.getSize());
    cut[cut.find("before after") + 6] = '\0';
    const Case cases[] = {
        {cut, "Xml::load_node(): zero byte inside a string\n"},
        {patched(4, huge), "Xml::load_strings(): bad count of strings 2147483647\n"},
        {at(8, huge), "Stream::readString(): can't read string\n"},
        {at(8, std::string("\0\0\0\0", 4)), "Stream::readString(): can't read string\n"},
        {at(13, "x"), "Stream::readString(): can't read string\n"},
        {at(34, "\x01"), "Xml::load_node(): bad index 1 in a table of 1 strings\n"},
        {at(35, "\xff\xff"), "Xml::load_node(): bad count of arguments 65535\n"},
        {at(39, "\x03"), "Xml::load_node(): unknown data kind 3\n"},
        {at(40, "\xff\xff"), "Xml::load_node(): bad count of childs 65535\n"},
        {at(0, "xmlX"), "Xml::load_strings(): bad magic\n"},
    };
    for (const Case &c : cases) {
        Xml xml;
        std::string error;
        try {
            xml.load_binary(reinterpret_cast<const unsigned char *>(c.data.data()),
                            static_cast<int>(c.data.size()));
        } catch (const char *text) {
            error = text;
        }
        EXPECT_EQ(error, c.error);
    }
    std::string dir = temporaryDir();
    writeFile(dir + "/bad.xml", at(35, "\xff\xff"));
    LogRecorder log;
    Xml xml;
    EXPECT_FALSE(xml.load((dir + "/bad.xml").c_str()));
    EXPECT_EQ(log.errors,
              "Xml::load_node(): bad count of arguments 65535\nXml::load(): can't load \"" + dir +
                  "/bad.xml\" file\n");
    std::filesystem::remove_all(dir);
}

/******************************************************************************\
*
* Marks, lookup, tree
*
\******************************************************************************/

TEST(Xml, UsedMarksDecideWhatIsReported) {
    Xml xml;
    ASSERT_TRUE(xml.parse("<r a=1 b c=x><n>  text</n><m k=1 j=2>5</m><s>q</s></r>"));
    xml.getArg("a");
    xml.getChild("m")->getIntData();
    xml.find("m k=1");
    xml.getSubTree("s");
    LogRecorder log;
    xml.printUnusedData("f.xml");
    EXPECT_EQ(log.warnings,
              "Xml::printUnusedData(): unused argument \"b\" in \"r\" node in \"f.xml\" file\n"
              "Xml::printUnusedData(): unused argument \"c=x\" in \"r\" node in \"f.xml\" file\n"
              "Xml::printUnusedData(): unused data \"text\" in \"n\" node in \"f.xml\" file\n"
              "Xml::printUnusedData(): unused argument \"j=2\" in \"m\" node in \"f.xml\" file\n");
    xml.getChild("m")->setArg("k", "2");
    log.warnings.clear();
    xml.getFormattedSubTree();
    xml.getChild("m")->setArg("k", "3");
    xml.printUnusedData("f.xml");
    EXPECT_EQ(log.warnings,
              "Xml::printUnusedData(): unused argument \"k=3\" in \"m\" node in \"f.xml\" file\n");
}

TEST(Xml, PathLookup) {
    Xml xml;
    ASSERT_TRUE(xml.parse("<r><x><b id=1/><materials><material name=wood/>"
                          "<material name=stone kind=rock/></materials></x>"
                          "<b id=2><c id=3/></b><ca id=4/>"
                          "<settings><render id=5/></settings></r>"));
    struct Case {
        const char *path;
        const char *id; // null: nothing found
    } cases[] = {
        {"/b", "2"},
        {"b", "2"},
        {"x/b", "1"},
        {"/x/b", "1"},
        {"c", "3"},
        {"/c", nullptr},
        {"b*|c", "2"},
        {"b*|ca id=4", "4"},
        {"/b*|ca", "2"},
        {"/c?", "4"},
        {"materials/material name=stone", "stone"},
        {"materials/material name=sto*", nullptr},
        {"material name=stone kind=rock", "stone"},
        {"material name=stone kind=wood", nullptr},
        {"/settings/render", "5"},
        {"/settings/render/", nullptr},
        {"b id=2/c", "3"},
        {"b id=\"2", nullptr},
        {"nothing", nullptr},
    };
    for (const Case &c : cases) {
        Xml *found = xml.find(c.path);
        if (c.id == nullptr) {
            EXPECT_EQ(found, nullptr) << c.path;
            continue;
        }
        ASSERT_NE(found, nullptr) << c.path;
        EXPECT_EQ(std::string(found->isArg("id") ? found->getArg("id").get()
                                                 : found->getArg("name").get()),
                  c.id)
            << c.path;
    }
    EXPECT_EQ(xml.find(""), &xml);
    EXPECT_EQ(xml.find(nullptr), nullptr);
}

TEST(Xml, TreeOwnershipAndCopies) {
    Xml root;
    ASSERT_TRUE(root.parse("<r><a/>tail</r>"));
    Xml copy = root;
    EXPECT_EQ(copy.getChild(0)->getParent(), &copy);
    root.getChild(0)->clear();
    EXPECT_EQ(dump(root), "r[]");
    EXPECT_EQ(dump(copy), "r[](tail){a[]}");
    Xml *b = copy.addChild("b", "k=v");
    Xml *c = b->addChild("c");
    EXPECT_EQ(copy.removeChild(c), c);
    EXPECT_EQ(c->getParent(), nullptr);
    delete c;
    LogRecorder log;
    EXPECT_EQ(copy.removeChild("zzz"), nullptr);
    EXPECT_EQ(copy.getChild("zzz"), nullptr);
    EXPECT_EQ(log.errors, "Xml::removeChild(): can't find \"zzz\" xml path\n"
                          "Xml::getChild(): can't find \"zzz\" child\n");
    delete copy.removeChild("b");
    copy = copy;
    EXPECT_EQ(dump(copy), "r[](tail){a[]}");
}

// Parsed texts live in an arena owned by the node that parsed: every way a node or text leaves
// that tree keeps working after the tree is gone (AddressSanitizer watches the test build).
TEST(Xml, ParsedTextsOutliveTheirTree) {
    const char *text = "<root_node attribute_one=\"first value\">"
                       "<child_one key_name=\"a &amp; b value\">some child text</child_one>"
                       "<child_two other_key=\"plain value\">more &lt;text&gt; here</child_two>"
                       "<child_three><inner_node inner_key=\"inner value\"/></child_three>"
                       "</root_node>";
    Xml *root = new Xml();
    ASSERT_TRUE(root->parse(text));
    Xml *one = root->removeChild(root->getChild("child_one"));
    Xml *two = root->getChild("child_two");
    two->clear(); // leaves its parent too
    EXPECT_EQ(two->getParent(), nullptr);
    Xml *three = root->removeChild(root->getChild("child_three"));
    Xml copy = *root;
    delete root;

    EXPECT_EQ(dump(*one), "child_one[key_name=a & b value](some child text)");
    EXPECT_EQ(dump(*three), "child_three[]{inner_node[inner_key=inner value]}");
    EXPECT_EQ(dump(copy), "root_node[attribute_one=first value]");
    two->setName("renamed");
    two->setArg("a", "b");
    two->setData("x");
    EXPECT_EQ(dump(*two), "renamed[a=b](x)");
    one->setArg("key_name", "v");
    EXPECT_EQ(dump(*one), "child_one[key_name=v](some child text)");
    delete one;
    delete two;
    delete three;

    // A second parse into the same node, a parse into a child, and an assignment over a parsed
    // root.
    Xml again;
    ASSERT_TRUE(again.parse("<first_root long_argument=\"long value\"/>"));
    ASSERT_TRUE(again.parse("<second_root><leaf_node>leaf text</leaf_node></second_root>"));
    ASSERT_TRUE(again.getChild(0)->parse("<nested_document nested_key=\"nested value\"/>"));
    EXPECT_EQ(dump(again), "second_root[]{nested_document[nested_key=nested value](leaf text)}");
    again = copy;
    EXPECT_EQ(dump(again), "root_node[attribute_one=first value]");
    again.clear();
    again.setName("after_clear");
    EXPECT_EQ(dump(again), "after_clear[]");
}

// Parsed argument and child lists live in the arena too: changing, growing and shrinking them
// moves them to storage of their own without losing or leaking anything.
TEST(Xml, ParsedListsChangeAndGrow) {
    Xml *root = new Xml();
    ASSERT_TRUE(root->parse("<root_node><first first_key=\"first value\" second_key=\"x\"/>"
                            "<second><leaf_node leaf_key=\"leaf value\"/></second></root_node>"));
    Xml *first = root->getChild("first");
    first->setArg("first_key", "a value long enough to need storage of its own");
    first->setArg("third_key", "appended past the parsed list");
    root->addChild("third", "added_key=\"added value\"");
    Xml *leaf = root->getChild("second")->getChild(0);
    EXPECT_EQ(root->removeChild(leaf), leaf);
    EXPECT_EQ(dump(*root), "root_node[]{first[first_key=a value long enough to need storage of "
                           "its own,second_key=x,third_key=appended past the parsed list]"
                           "second[]third[added_key=added value]}");
    Xml copy = *root;
    delete root;
    EXPECT_EQ(dump(*leaf), "leaf_node[leaf_key=leaf value]");
    leaf->setArg("leaf_key", "changed");
    leaf->addChild("under_leaf");
    EXPECT_EQ(dump(*leaf), "leaf_node[leaf_key=changed]{under_leaf[]}");
    delete leaf;
    EXPECT_STREQ(copy.getChild(0)->getArg("third_key").get(), "appended past the parsed list");
}

// An argument list cut by an error keeps the arguments read before it, as read_args does.
TEST(Xml, ArgumentsBeforeAParseErrorStay) {
    LogRecorder log;
    Xml xml;
    EXPECT_FALSE(xml.parse("<node_name first_key=first_value second_key=\"unfinished/>"));
    EXPECT_EQ(dump(xml), "node_name[first_key=first_value]");
}

/******************************************************************************\
*
* Files
*
\******************************************************************************/

TEST(Xml, FileErrors) {
    std::string dir = temporaryDir();
    LogRecorder log;
    Xml xml("a");
    EXPECT_FALSE(xml.save((dir + "/missing/x.xml").c_str()));
    EXPECT_FALSE(xml.load((dir + "/none.xml").c_str()));
    writeFile(dir + "/bad.xml", "<a>\n\t<b/>\n");
    EXPECT_FALSE(xml.load((dir + "/bad.xml").c_str()));
    EXPECT_EQ(log.errors, "Xml::save(): can't create \"" + dir + "/missing/x.xml\" file\n" +
                              "Xml::load(): can't open \"" + dir + "/none.xml\" file\n" +
                              "Xml::do_parse(): can't find close tag \"</a>\"\n" +
                              "Xml::load(): error at line 3 of \"" + dir + "/bad.xml\" file\n" +
                              "Xml::load(): can't load \"" + dir + "/bad.xml\" file\n");
    std::filesystem::remove_all(dir);
}

// A write that fails part-way reports failure and leaves the previous file as it was.
TEST(Xml, FailedSaveKeepsTheOldFile) {
    std::string dir = temporaryDir();
    std::string name = dir + "/keep.xml";
    Xml small("small");
    ASSERT_TRUE(small.save(name.c_str()));
    std::string before = readFile(name);
    Xml big("big");
    big.setData(std::string(1 << 16, 'x').c_str());

    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    auto *handler = signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &limited);
    int ok = big.save(name.c_str());
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, handler);

    EXPECT_FALSE(ok);
    EXPECT_EQ(readFile(name), before);
    EXPECT_FALSE(std::filesystem::exists(name + ".tmp"));
    ASSERT_TRUE(big.save(name.c_str()));
    Xml back;
    ASSERT_TRUE(back.load(name.c_str()));
    EXPECT_EQ(back.getData().size(), 1 << 16);
    std::filesystem::remove_all(dir);
}

} // namespace
