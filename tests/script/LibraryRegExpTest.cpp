// The script class RegExp and the re_ functions: the regex corpus of the engine's own tests run
// through scripts against Python's re, with group 0 the whole match; the array forms; the
// logged errors and the uncompiled object.

#include "Assembler.h"
#include "ScriptFixture.h"

#include "script/ExternClassObjects.h"
#include "tests/support/RegExpCorpus.h"

#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace regexp_corpus;

// The elements of a global vector array as hex texts, each after a blank.
std::string arrayElements(Interpreter &interpreter, const std::string &array) {
    // Elements are probed by name, array[0], array[1] and so on, until one does not exist, so an
    // empty array gives an empty text. Hex keeps a blank inside a group from looking like the gap
    // between two groups: "ab" is written x6162.
    std::string out;
    for (int i = 0;; i++) {
        std::string element = array + "[" + std::to_string(i) + "]";
        if (!interpreter.isVariable(element.c_str())) {
            return out;
        }
        out += " " + hex(interpreter.getVariable(element.c_str()).getStringSafe());
    }
}

// Each way a script reaches a search, and what it leaves in a global array.
const char *const corpusProgram = R"S(
int groups[0];
int classGroups[0];

int wholeMatch(string text, string pattern) { return re_match(text, pattern); }
string replaceAll(string text, string pattern) { return re_replace(text, pattern, "<>"); }
int searchGroups(string text, string pattern) { return re_search(text, pattern, groups); }

int classMatch(string text, string pattern) {
    int regexp = new("RegExp", pattern);
    int result = regexp.call("match", text);
    delete regexp;
    return result;
}

string classReplace(string text, string pattern) {
    int regexp = new("RegExp");
    regexp.call("compile", pattern);
    string result = regexp.call("replace", text, "<>");
    delete regexp;
    return result;
}

int classSearch(string text, string pattern) {
    int regexp = new("RegExp", pattern);
    int count = regexp.call("search", text);
    classGroups.clear();
    for (int i = 0; i < regexp.call("getNumGroups"); i++) {
        classGroups.append(regexp.call("getGroup", i));
    }
    delete regexp;
    return count;
}
)S";

// The script functions above must be compiled before call() is used. Their arrays are globals, so
// they outlive each call and can be read from here.
class ScriptRegExp : public ScriptFixture {
protected:
    // The text comes first and the pattern second, as in the script functions. Both travel as C
    // strings, so a zero byte would cut them short.
    Variable call(const char *function, const std::string &text, const std::string &pattern) {
        Variable ret;
        interpreter.runFunction(ret, function, 2, "string,string", text.c_str(), pattern.c_str());
        return ret;
    }

    // The count a search answered and the texts of the array it filled.
    std::string groups(const Variable &count, const char *array) {
        // The search runs while the caller's arguments are evaluated, so the array is already
        // filled when it is read here. It must be read before the next search replaces its
        // elements.
        return std::to_string(count.getInt()) + arrayElements(interpreter, array);
    }
};

// Python's line "match replaced whole count groups..." in the scripts' numbering: the count
// with the whole match as group 0, then the groups from 0.
struct Expected {
    std::string match;
    std::string replaced;
    // Holds the same layout that groups() builds, so the two can be compared as texts, for
    // instance "3 x6162 x61 x62".
    std::string groups;
};

// Python counts the groups without the whole match, the scripts with it. A line that ends in
// "x6162 2 x61 x62" becomes "3 x6162 x61 x62".
Expected scriptNumbering(const std::string &line) {
    std::istringstream fields(line);
    Expected expected;
    std::string whole;
    int count = 0;
    fields >> expected.match >> expected.replaced >> whole >> count;
    // A lone "-" marks a subject in which nothing was found. The scripts then answer 0 and leave
    // the array empty, so the count gets no added one and no texts follow.
    if (whole == "-") {
        expected.groups = "0";
        return expected;
    }
    expected.groups = std::to_string(count + 1) + " " + whole;
    // Takes whatever fields are left on the line. The count is not used to limit them, so a
    // disagreement between the two shows up as a mismatch.
    for (std::string group; fields >> group;) {
        expected.groups += " " + group;
    }
    return expected;
}

TEST_F(ScriptRegExp, CorpusAgreesWithPythonWithTheWholeMatchAsGroupZero) {
    // Asserted because every call below needs these functions.
    ASSERT_TRUE(compile(corpusProgram)) << log.errors;
    // The corpus is flattened into one list so that Python is asked once for all cases. Its
    // answers are matched by position: lines[i] belongs to cases[i].
    std::vector<std::pair<std::string, std::string>> cases;
    for (const PatternCase &c : corpus) {
        for (const std::string &subject : c.subjects) {
            cases.emplace_back(c.pattern, subject);
        }
    }
    std::vector<std::string> lines = pythonResults(cases);
    // Without this stop, a missing or short answer would make the loop below index past the end of
    // the lines.
    ASSERT_EQ(lines.size(), cases.size()) << "python3 did not answer for every case";
    for (size_t i = 0; i < cases.size(); i++) {
        const auto &[pattern, subject] = cases[i];
        SCOPED_TRACE("pattern '" + pattern + "' subject '" + subject + "'");
        Expected expected = scriptNumbering(lines[i]);
        // Each answer of Python is checked twice, through the re_ function and through a RegExp
        // object, so a difference between the two paths is seen as well.
        EXPECT_EQ(std::to_string(call("wholeMatch", subject, pattern).getInt()), expected.match);
        EXPECT_EQ(std::to_string(call("classMatch", subject, pattern).getInt()), expected.match);
        EXPECT_EQ(hex(call("replaceAll", subject, pattern).getStringSafe()), expected.replaced);
        EXPECT_EQ(hex(call("classReplace", subject, pattern).getStringSafe()), expected.replaced);
        EXPECT_EQ(groups(call("searchGroups", subject, pattern), "groups"), expected.groups);
        EXPECT_EQ(groups(call("classSearch", subject, pattern), "classGroups"), expected.groups);
    }
    // Checked once after the loop: no pattern of the corpus may fail to compile or log anything
    // else.
    EXPECT_EQ(log.errors, "");
}

// The method's array form, as the machine calls a bound method: the array id below the text.
// Elements beyond the groups go, and an object in a reused slot is released.
TEST(ScriptRegExpMachine, SearchWithAnArrayReplacesItsElements) {
    // The byte code is emitted by hand, which fixes the order of the operands on the stack.
    Assembler as;
    int regexps = as.interpreter.getExternClassID("RegExp");
    ExternClassBase *registry = as.interpreter.getExternClass(regexps);
    int list = as.global->addArray(Variable::INT, -1, "list");
    int regexp = as.variable("regexp");
    auto string = [&as](const char *text) {
        Variable value;
        value.setString(text);
        return as.constant(value);
    };
    // The first program gives list five elements, puts a RegExp made without a pattern into
    // list[0], and keeps a second one, compiled from "(a)(b)", in the variable regexp. It returns
    // 0.
    int start = as.emit(Opcode::PUSH_C, {as.intConstant(5)});
    as.emit(Opcode::NEW_ARRAY, {list});
    as.emit(Opcode::NEW_EC, {regexps, registry->get_constructor(0)});
    as.emit(Opcode::POP_AC, {list, as.intConstant(0)});
    as.emit(Opcode::PUSH_C, {string("(a)(b)")});
    as.emit(Opcode::NEW_EC, {regexps, registry->get_constructor(1)});
    as.emit(Opcode::POP_V, {regexp});
    as.emit(Opcode::PUSH_C, {as.intConstant(0)});
    as.emit(Opcode::RET);
    ASSERT_EQ(as.run(start), 0);
    auto *objects = static_cast<ExternClassObjects *>(registry);
    // The id is read before the search, since the search overwrites the slot that holds it.
    int old = as.interpreter.getVariable("list[0]").getObjectId();
    // The element is the object's one owner, so replacing it must bring the counter down to 0.
    EXPECT_EQ(objects->get_object_counter(old), 1);

    // The array id goes in first, the text above it and the object last, on top, where the method
    // call expects it.
    int search = as.emit(Opcode::PUSH_AID, {list});
    as.emit(Opcode::PUSH_C, {string("xaby")});
    as.emit(Opcode::PUSH_V, {regexp});
    as.emit(Opcode::CALLECF, {regexps, registry->get_function("search", 2)});
    as.emit(Opcode::RET);
    // The whole match and two groups make 3. The array shrinks from five elements to those three.
    EXPECT_EQ(as.run(search), 3);
    EXPECT_EQ(arrayElements(as.interpreter, "list"), " x6162 x61 x62");
    // The slot now holds the text "ab", so the old object has lost its only reference.
    EXPECT_EQ(objects->get_object_counter(old), 0);
}

TEST_F(ScriptRegExp, FunctionsAndMethodsAtTheEdges) {
    // For "(a)(b)" the array holds "ab", "a" and "b", joined as abab. A search without a match
    // empties it, so 0 + g.size() is 0. Replacing "a(X)" replaces the whole match and not just the
    // group. "x*" matches the empty text at each position of "ab", giving -a-b-. An object without
    // a pattern matches nothing, not even "", and replace returns the text as it was.
    static const struct {
        const char *body;
        const char *expected;
    } cases[] = {
        {"return re_match(\"abc\", \"a.c\") + re_match(\"abc\", \"b\") * 10;", "int: 1"},
        {"return \"\" + re_search(\"abc\", \"b\", g) + \":\" + g[0];", "string: \"1:b\""},
        {"return \"\" + re_search(\"abc\", \"(a)(b)\", g) + \":\" + g[0] + g[1] + g[2];",
         "string: \"3:abab\""},
        {"re_search(\"abc\", \"(a)(b)\", g); return re_search(\"abc\", \"z\", g) + g.size();",
         "int: 0"},
        {"return re_replace(\"aXbXc\", \"X\", \"-\");", "string: \"a-b-c\""},
        {"return re_replace(\"aXbaXc\", \"a(X)\", \"-\");", "string: \"a-ba-c\""},
        {"return re_replace(\"ab\", \"x*\", \"-\");", "string: \"-a-b-\""},
        {"int r = new(\"RegExp\"); return r.call(\"isCompiled\");", "int: 0"},
        {"int r = new(\"RegExp\"); return r.call(\"match\", \"\");", "int: 0"},
        {"int r = new(\"RegExp\"); return r.call(\"search\", \"abc\");", "int: 0"},
        {"int r = new(\"RegExp\"); return r.call(\"replace\", \"abc\", \"x\");",
         "string: \"abc\""},
        {"int r = new(\"RegExp\", \"b+\"); return r.call(\"search\", \"abbc\");", "int: 1"},
        // Groups end at the first that did not take part.
        {"int r = new(\"RegExp\", \"(x)|(b)\"); return r.call(\"search\", \"abc\");",
         "int: 1"},
    };
    for (const auto &c : cases) {
        // The global g is declared for every case, whether or not the body uses it, and starts
        // empty each time.
        EXPECT_EQ(run("int g[0]; int main() { " + std::string(c.body) + " }"), c.expected)
            << c.body;
    }
}

TEST_F(ScriptRegExp, BadGroupNumbersAndPatternsAreLoggedNotRaised) {
    // Group numbers run from 0 to getNumGroups() - 1: after "ba" that allows 0 and 1, after the
    // failed search on "b" not even 0. The array starts with "old" to show that a pattern that
    // does not compile empties it too.
    std::string got = run(R"S(
        int g[] = ("old");
        int main() {
            int regexp = new("RegExp", "(a)");
            regexp.call("search", "ba");
            string text = regexp.call("getGroup", -1) + "|" + regexp.call("getGroup", 2) + "|" +
                regexp.call("getGroup", 1);
            regexp.call("search", "b");
            text += "|" + regexp.call("getNumGroups") + regexp.call("getGroup", 0);
            text += "|" + regexp.call("compile", "(") + regexp.call("isCompiled");
            text += "|" + re_match("(", "(") + re_search("a", "(", g) + g.size();
            return text + "|" + re_replace("a(b", "(", "x");
        }
    )S");
    // The message comes four times: from the method compile and from re_match, re_search and
    // re_replace, each of which compiles its pattern itself.
    const std::string compileError =
        "RegExp::compile(): can't compile \"(\" pattern \"Badly placed parenthesis\"\n";
    EXPECT_EQ(got, "error: RegExp::getGroup(): bad group number -1\n"
                   "RegExp::getGroup(): bad group number 2\n"
                   "RegExp::getGroup(): bad group number 0\n" +
                       compileError + compileError + compileError + compileError);
    // The same program's value, the log aside.
    log.clear();
    Variable ret;
    interpreter.runFunction(ret, "main");
    log.clear();
    // The bad groups -1 and 2 give empty texts and group 1 gives "a". After the failed search come
    // 0 groups and an empty text. The failed compile returns 0 and leaves the object uncompiled,
    // so the earlier pattern is gone. Then match, search and array size are 0, and replace returns
    // its text unchanged.
    EXPECT_EQ(result(ret), "string: \"||a|0|00|000|a(b\"");
}

TEST_F(ScriptRegExp, AMapArrayIsAScriptError) {
    // The function needs a vector, whose elements are numbered from 0. An array with keys is
    // refused even though the pattern would match.
    EXPECT_EQ(run("int m[] = (\"k\" : 1); int main() { return re_search(\"a\", \"a\", m); }"),
              "error: UserArray::getVector(): is not a vector array\n");
}

// The regular expressions come last in each section of extern_info: the image constants end
// the variables, the re_ functions the functions, RegExp the classes.
TEST_F(ScriptRegExp, RegisteredLastWithTheirDeclarations) {
    String info;
    interpreter.getExternInfo(info);
    std::string text = info.get();
    // Gives the text in front of a heading, so ends_with checks the last entries of the section
    // before it. The newline at the start of the heading is the blank line between sections.
    auto before = [&text](const std::string &heading) {
        return text.substr(0, text.find(heading));
    };
    EXPECT_TRUE(before("\n// functions").ends_with("int IMAGE_FILTER_POINT;\nint IMAGE_FILTER_BOX;\n"));
    EXPECT_TRUE(before("\n// classes").ends_with("Variable re_match(string,string);\n"
                                                  "Variable re_search(string,string,int);\n"
                                                  "Variable re_replace(string,string,string);\n"));
    // The class is compared up to the very end of the text, so anything registered after RegExp
    // fails here.
    EXPECT_TRUE(text.ends_with("class RegExp {\n"
                               "\tRegExp();\n"
                               "\tRegExp(string);\n"
                               "\tint compile(string);\n"
                               "\tint isCompiled();\n"
                               "\tint match(string);\n"
                               "\tint search(string);\n"
                               "\tint search(string,int);\n"
                               "\tint getNumGroups();\n"
                               "\tstring getGroup(int);\n"
                               "\tstring replace(string,string);\n"
                               "};\n"))
        << text.substr(text.rfind("class RegExp"));
}

} // namespace
