// The script class Xml: documents built by scripts are well-formed XML with the values the
// script set (xmllint reads them back), and the binding's own conversions, checks and messages.

#include "LibraryScript.h"
#include "script/ExternClassObjects.h"
#include "tests/support/Process.h"

#include <fstream>

namespace {

// Drives the script class Xml and checks its results from outside: xmllint reads saved files, and
// returned values are compared as text. Short statement lists go through evaluate(), which
// prepares the node x, while longer programs go straight to run(). Two tests also reach into the
// interpreter from C++, one to look at the object registry and one to fill script arrays with
// elements of chosen types. Those run their program first, because the globals they fetch exist
// only once it is compiled.
class XmlClass : public LibraryScript {
protected:
    // The statements run with x a new node named "n".
    std::string evaluate(const std::string &statements) override {
        // The statements become the body of main, so they have to contain their own return. x is a
        // global, declared outside main.
        return run("int x; int main() { x = new(\"Xml\", \"n\", 0); " + statements + " }");
    }

    // The text of an XPath expression over a file, as xmllint evaluates it.
    static std::string xpath(const std::string &path, const char *expression) {
        // A failed status is reported with EXPECT because the ASSERT macros can't be used in a
        // function that returns a value.
        ProcessResult result = runProgram({"xmllint", "--xpath", expression, path});
        EXPECT_EQ(result.status, 0) << expression << "\n" << result.output;
        // Only one newline is cut, the one that ends the output, so a newline inside the value
        // itself would stay. back() must not be called on an empty string, hence the first test.
        if (!result.output.empty() && result.output.back() == '\n') {
            result.output.pop_back();
        }
        return result.output;
    }
};

TEST_F(XmlClass, DocumentsBuiltByScriptsAreWellFormed) {
    std::string path = file("script_document.xml");
    // The third argument of new and addChild is attribute text that is already XML, so "a&amp;b"
    // is read as "a&b". setArg and setData take plain text instead, and the quotes, "<" and "&" in
    // it have to be escaped on saving. The result of save is kept in ok, because root is deleted
    // before main returns.
    ASSERT_EQ(run("int main() { int root = new(\"Xml\", \"scene\", \"version=\\\"2\\\"\"); "
                  "int node = root.call(\"addChild\", \"node\", \"name=\\\"a&amp;b\\\"\"); "
                  "node.call(\"setArg\", \"quote\", \"say \\\"<hi>\\\" & 'go'\"); "
                  "node.call(\"setIntArg\", \"count\", -12); "
                  "node.call(\"setBoolArg\", \"visible\", 7); "
                  "node.call(\"setDoubleArg\", \"weight\", double(\"0.1\")); "
                  "node.call(\"setVec3Arg\", \"position\", vec3(1, 2.5, -3)); "
                  "node.call(\"setQuatArg\", \"rotation\", quat(\"0 0 0 1\")); "
                  "node.call(\"setDMat4Arg\", \"transform\", dmat4_identity); "
                  "int text = node.call(\"addChild\", \"text\", 0); "
                  "text.call(\"setData\", \"1 < 2 && 3 > 2\"); "
                  "int raw = node.call(\"addChild\", \"raw\", 0); "
                  "raw.call(\"setRawData\", \"<b>bold</b>\"); "
                  "root.call(\"addChild\", \"empty\", 0); "
                  "int ok = root.call(\"save\", \"" +
                  path + "\", 0); delete root; return ok; }"),
              "int: 1");
    // This only asks whether the file parses at all, so a malformed document is reported here once
    // with xmllint's own message.
    ProcessResult lint = runProgram({"xmllint", "--noout", path});
    EXPECT_EQ(lint.status, 0) << lint.output;
    // setBoolArg stores any nonzero value as 1, here 7. The text of a real b element would be just
    // "bold", so the tags in the raw value show that it comes back as text and not as child
    // elements. The count covers direct children only: "node" and "empty".
    static const ScriptCase values[] = {
        {"string(/scene/@version)", "2"},
        {"string(/scene/node/@name)", "a&b"},
        {"string(/scene/node/@quote)", "say \"<hi>\" & 'go'"},
        {"string(/scene/node/@count)", "-12"},
        {"string(/scene/node/@visible)", "1"},
        {"string(/scene/node/@weight)", "0.1"},
        {"string(/scene/node/@position)", "1 2.5 -3"},
        {"string(/scene/node/@rotation)", "0 0 0 1"},
        {"string(/scene/node/@transform)", "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1"},
        {"string(/scene/node/text)", "1 < 2 && 3 > 2"},
        {"string(/scene/node/raw)", "<b>bold</b>"},
        {"count(/scene/*)", "2"},
    };
    for (const ScriptCase &value : values) {
        EXPECT_EQ(xpath(path, value.statements), value.expected);
    }
}

// The text and the binary form both load back into the same tree.
TEST_F(XmlClass, SavedDocumentsLoadBack) {
    std::string text = file("script_text.xml"), binary = file("script_binary.xml");
    // The last argument of save chooses the form, 0 for text and 1 for binary, while load is not
    // told which one it gets. The answer joins four parts: 1 + 1 = 2 successful loads, 1 and 1 for
    // the two trees equal to the original, and the 5 read from the binary copy.
    EXPECT_EQ(evaluate("int a = x.call(\"addChild\", \"a\", \"k=\\\"v\\\"\"); "
                       "a.call(\"setIntData\", 5); x.call(\"save\", \"" +
                       text + "\", 0); x.call(\"save\", \"" + binary +
                       "\", 1); int t = new(\"Xml\"); int b = new(\"Xml\"); "
                       "int ok = t.call(\"load\", \"" +
                       text + "\") + b.call(\"load\", \"" + binary +
                       "\"); int found = b.call(\"find\", \"a\"); string tree = x.call(\"getSubTree\", 0); "
                       "return string(ok) + (t.call(\"getSubTree\", 0) == tree) + "
                       "(b.call(\"getSubTree\", 0) == tree) + found.call(\"getIntData\");"),
              "string: \"2115\"");
    // The first four bytes prove that the second file really has the binary form. Otherwise two
    // text files would pass the comparison above.
    std::ifstream saved(binary, std::ios::binary);
    char magic[4] = {};
    saved.read(magic, 4);
    // The length is given because magic has no closing zero.
    EXPECT_EQ(std::string(magic, 4), "xml0");
}

TEST_F(XmlClass, ValuesConvertToAndFromTheirTexts) {
    // A matrix is written column by column, so the translation of the second case stands in places
    // 13 to 15, and 0.1234567891 is shortened to 0.123457. Reading a dmat4 needs all 16 numbers:
    // 12 are an error. A node without data gives zeros except for the last element, which is 1.
    // getVec3Arg reads through the float array function, whose name therefore appears in the
    // message. In the last case "2b110" is two arguments, the name at 1, the value at 0, then
    // found and not found.
    static const ScriptCase cases[] = {
        {"x.call(\"setDMat4Arg\", \"m\", dmat4_identity); return x.call(\"getArg\", \"m\");",
         "string: \"1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\""},
        {"x.call(\"setDMat4Data\", dmat4(double(\"0.1234567891\"), 2, 3)); "
         "return x.call(\"getData\");",
         "string: \"1 0 0 0 0 1 0 0 0 0 1 0 0.123457 2 3 1\""},
        {"x.call(\"setArg\", \"m\", \"1 2 3 0 4 5 6 0 7 8 9 0 10 11 12 1\"); "
         "return x.call(\"getDMat4Arg\", \"m\");",
         "dmat4: (1 2 3 0) (4 5 6 0) (7 8 9 0) (10 11 12 1)"},
        {"x.call(\"setArg\", \"m\", \"1 2 3 4 5 6 7 8 9 10 11 12\"); "
         "return x.call(\"getDMat4Arg\", \"m\");",
         "error: Xml::getDMat4Arg(): can't read array elements in \"n\" node\n"},
        {"return x.call(\"getDMat4Data\");", "dmat4: (0 0 0 0) (0 0 0 0) (0 0 0 0) (0 0 0 1)"},
        {"x.call(\"setArg\", \"v\", \"1 2\"); return x.call(\"getVec3Arg\", \"v\");",
         "error: Xml::getFloatArrayArg(): can't read 2 array element in \"n\" node\n"},
        {"x.call(\"setMat4Data\", mat4_identity); return x.call(\"getMat4Data\");",
         "mat4: (1 0 0 0) (0 1 0 0) (0 0 1 0) (0 0 0 1)"},
        {"x.call(\"setIVec4Arg\", \"i\", ivec4(-1, 2, 3, 4)); "
         "ivec4 v = x.call(\"getIVec4Arg\", \"i\"); return x.call(\"getArg\", \"i\") + \"|\" + v.w;",
         "string: \"-1 2 3 4|4\""},
        {"x.call(\"setDVec3Data\", dvec3(double(\"0.1\"), 2, 3)); return x.call(\"getData\");",
         "string: \"0.1 2 3\""},
        {"x.call(\"setFloatArg\", \"f\", 0.5); x.call(\"setBoolArg\", \"b\", 0); "
         "return x.call(\"getFloatArg\", \"f\") + x.call(\"getBoolArg\", \"b\");",
         "float: 0.5"},
        {"x.call(\"setArg\", \"a\", \"1\"); x.call(\"setArg\", \"b\", \"2\"); "
         "return string(x.call(\"getNumArgs\")) + x.call(\"getArgName\", 1) + x.call(\"getArgValue\", 0) "
         "+ x.call(\"isArg\", \"b\") + x.call(\"isArg\", \"c\");",
         "string: \"2b110\""},
    };
    check(cases, std::size(cases));
}

TEST_F(XmlClass, ChildrenByNumberAndName) {
    // getChild takes a number or a name and refuses other types. Numbers run from 0 to one less
    // than the count, so with a single child both -1 and 1 are errors. A node has either data or
    // children, which is why setData fails once a child exists. In "b000" the zeros are the
    // children left in "a", then the answers of removeChild for a node from outside the tree and
    // for 0.
    static const ScriptCase cases[] = {
        {"x.call(\"addChild\", \"a\", 0); x.call(\"addChild\", \"b\", 0); "
         "int second = x.call(\"getChild\", 1); int named = x.call(\"getChild\", \"a\"); "
         "return second.call(\"getName\") + named.call(\"getName\") + "
         "x.call(\"getNumChilds\") + x.call(\"isChild\", \"b\");",
         "string: \"ba21\""},
        {"x.call(\"addChild\", \"a\", 0); return x.call(\"getChild\", -1);",
         "error: Xml::getChild(): bad child number\n"},
        {"x.call(\"addChild\", \"a\", 0); return x.call(\"getChild\", 1);",
         "error: Xml::getChild(): bad child number\n"},
        {"return x.call(\"getChild\", float(1.5));",
         "error: Xml::getChild(): unknown type of argument (float)\n"},
        {"return x.call(\"getChild\", \"missing\");",
         "error: Xml::getChild(): can't find \"missing\" child\n"},
        {"return x.call(\"getArgName\", 0);", "error: Xml::getArgName(): bad argument number\n"},
        {"x.call(\"setArg\", \"a\", \"1\"); return x.call(\"getArgValue\", 1);",
         "error: Xml::getArgValue(): bad argument number\n"},
        {"x.call(\"addChild\", \"a\", 0); return x.call(\"setData\", \"t\");",
         "error: Xml::setData(): can't set data to the node with 1 childs\n"},
        // Grandchildren are found below the whole tree; the removed node belongs to the script.
        {"int a = x.call(\"addChild\", \"a\", 0); int b = a.call(\"addChild\", \"b\", 0); "
         "int removed = x.call(\"removeChild\", b); "
         "return removed.call(\"getName\") + a.call(\"getNumChilds\") + "
         "x.call(\"removeChild\", new(\"Xml\", \"other\", 0)) + x.call(\"removeChild\", 0);",
         "string: \"b000\""},
        {"x.call(\"addChild\", \"a\", 0); int b = x.call(\"addChild\", \"b\", 0); "
         "b.call(\"setIntData\", 3); int found = x.call(\"find\", \"b\"); "
         "return string(found.call(\"getIntData\")) + \"|\" + x.call(\"getSubTree\", \"b\");",
         "string: \"3|3\""},
    };
    check(cases, std::size(cases));
}

// The detached node outlives the tree it left, and is managed: its last reference deletes it.
TEST_F(XmlClass, RemovedChildrenOutliveTheirTree) {
    // "a" is taken out together with its own child. clear() then empties the old tree, and "b"
    // must still be reachable through kept.
    ASSERT_EQ(run("int x; int kept; int main() { x = new(\"Xml\", \"n\", 0); "
                  "int a = x.call(\"addChild\", \"a\", 0); a.call(\"addChild\", \"b\", 0); "
                  "kept = x.call(\"removeChild\", x.call(\"find\", \"a\")); "
                  "x.call(\"clear\"); int b = kept.call(\"getChild\", 0); return b.call(\"getName\"); }"),
              "string: \"b\"");
    // The registry is asked directly, since a script can't see whether its object is managed.
    ExternClassBase *registry = interpreter.getExternClass("Xml");
    void *node = nullptr;
    {
        // The object is looked up by its id and serial. The inner block drops this C++ variable
        // before the checks, so that the script's own global is what holds the node.
        Variable kept = global("kept");
        node = registry->get_object(kept.getObjectId(), kept.getSerial());
    }
    ASSERT_NE(node, nullptr);
    EXPECT_NE(registry->find_constructed_object(node), -1);
    // The cast is not checked at run time: it relies on the class registered as "Xml" being an
    // ExternClassObjects.
    EXPECT_TRUE(static_cast<ExternClassObjects *>(registry)->is_managed(node));
}

TEST_F(XmlClass, ScriptArraysBecomeTextsAndBack) {
    // The script only creates the node and the array. The calls are made from C++, where the type
    // of each element can be chosen exactly.
    ASSERT_EQ(run("int x; int values[3]; int main() { x = new(\"Xml\", \"n\", 0); return 0; }"),
              "int: 0");
    Variable xml = global("x");
    // Scripts pass an array as an integer id, so the methods below get integer(id) and not the
    // vector.
    int id = interpreter.getArrayID("values");
    // This is a reference to the interpreter's own vector, so what the methods store, including a
    // new size, is seen here directly.
    Vector<Variable> &values = interpreter.getArrayVector(id);
    auto text = [](const char *value) {
        Variable v;
        v.setString(value);
        return v;
    };
    // Elements of other types are converted to int: 2.7 is cut to 2, not rounded to 3.
    values[0].setInt(1);
    values[1].setFloat(2.7f);
    values[2].setInt(-3);
    EXPECT_EQ(method(xml, "setIntArrayArg", {text("i"), integer(id)}).getInt(), 1);
    EXPECT_STREQ(method(xml, "getArg", {text("i")}).getStringSafe(), "1 2 -3");

    // Commas and spaces both separate numbers, alone or together, so the text gives three
    // elements.
    method(xml, "setArg", {text("i"), text("1, 2,3")});
    EXPECT_EQ(method(xml, "getIntArrayArg", {text("i"), integer(id)}).getInt(), 1);
    ASSERT_EQ(values.size(), 3);
    EXPECT_EQ(values[2].getType(), Variable::INT);
    EXPECT_EQ(values[2].getInt(), 3);

    // Strings are joined with commas, where integers were joined with spaces. The array is cut to
    // two elements first, so the size of 3 after reading "a,b c" shows that the method resizes it.
    values.resize(2);
    values[0].setString("a");
    values[1].setString("b");
    EXPECT_EQ(method(xml, "setStringArrayData", {integer(id)}).getInt(), 1);
    EXPECT_STREQ(method(xml, "getData", {}).getStringSafe(), "a,b");
    method(xml, "setData", {text("a,b c")});
    EXPECT_EQ(method(xml, "getStringArrayData", {integer(id)}).getInt(), 1);
    ASSERT_EQ(values.size(), 3);
    EXPECT_STREQ(values[2].getStringSafe(), "c");

    // The double is written in its short form, "0.1", without the digits of its binary rounding.
    values.resize(1);
    values[0].setDouble(0.1);
    EXPECT_EQ(method(xml, "setDoubleArrayArg", {text("d"), integer(id)}).getInt(), 1);
    EXPECT_STREQ(method(xml, "getArg", {text("d")}).getStringSafe(), "0.1");

    // A missing argument empties the array.
    log.clear();
    // The log was cleared just before, so the message found below comes from this call. The array
    // still held one value, and the failed read must not leave it there.
    EXPECT_EQ(method(xml, "getFloatArrayArg", {text("missing"), integer(id)}).getInt(), 0);
    EXPECT_EQ(values.size(), 0);
    EXPECT_NE(log.errors.find("can't find \"missing\" argument"), std::string::npos);
}

// The integer 0 where a string belongs never reaches the node as a null pointer.
TEST_F(XmlClass, NullStringsAreEmptyTexts) {
    // Both setArg and setIntArg get the empty name, so the second call overwrites the first and a
    // single argument remains, which parse(0) leaves in place. The node's name is empty, so the
    // joined text is just "1". The results of isChild, find and parse are ignored: these calls
    // only have to return without an error.
    EXPECT_EQ(evaluate("x.call(\"setName\", 0); x.call(\"setArg\", 0, 0); "
                       "x.call(\"addChild\", 0, 0); x.call(\"setIntArg\", 0, 4); "
                       "x.call(\"isChild\", 0); x.call(\"find\", 0); x.call(\"parse\", 0); "
                       "return x.call(\"getName\") + x.call(\"getNumArgs\");"),
              "string: \"1\"");
}

} // namespace
