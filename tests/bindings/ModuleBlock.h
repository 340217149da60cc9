/* What one script module adds to extern_info, for the module tests: the lines of a bare
 * interpreter with the engine libraries the modules register into (moduleBlock), the lines of
 * any interpreter (infoLines), where a block stands among them (positions), and a golden file
 * to hold a block (expectGolden; VELORIN_UPDATE_GOLDEN rewrites it).
 *
 * Rules of use: a module whose rows bind engine objects reads them from the engine's globals
 * when it is made, so set those first.
 */

#pragma once

#include "engine/EngineInterpreter.h"
#include "script/Interpreter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

inline std::vector<std::string> infoLines(Interpreter *interpreter) {
    String text;
    interpreter->getExternInfo(text);
    std::vector<std::string> lines;
    std::istringstream in(text.get());
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A bare script interpreter with the engine libraries the modules register into.
class BareOwner : public EngineInterpreterOwner {
public:
    BareOwner() {
        for (const char *library : {"engine", "engine.world", "engine.editor"})
            interpreter.addExternLibrary(library);
    }
    Interpreter *getInterpreter() const override { return &interpreter; }
    void begin() override {}
    void end() override {}

    mutable Interpreter interpreter;
};

// The extern_info text by section ("// variables", "// functions", "// classes").
inline std::map<std::string, std::vector<std::string>>
sections(const std::vector<std::string> &lines) {
    std::map<std::string, std::vector<std::string>> by_heading;
    std::string heading;
    for (const std::string &line : lines) {
        if (line.rfind("// ", 0) == 0)
            heading = line;
        else if (!line.empty())
            by_heading[heading].push_back(line);
    }
    return by_heading;
}

// What moduleBlockOf makes before the snapshot when the module needs no other.
struct NoEarlierModules {
    int operator()(EngineInterpreterOwner *) const { return 0; }
};

// The extern_info lines that one module adds to a bare interpreter, section by section: what
// follows the lines each section held before. earlier(owner) makes the modules it finds by name
// before the lines are first read; make(owner) makes the module (a unique_ptr).
template <class Make, class Earlier = NoEarlierModules>
std::vector<std::string> moduleBlockOf(Make make, Earlier earlier = {}) {
    BareOwner owner;
    [[maybe_unused]] auto earlier_modules = earlier(&owner);
    auto before = sections(infoLines(&owner.interpreter));
    auto module = make(&owner);
    std::vector<std::string> block;
    for (const char *heading : {"// variables", "// functions", "// classes"}) {
        const std::vector<std::string> &old_lines = before[heading];
        std::vector<std::string> lines = sections(infoLines(&owner.interpreter))[heading];
        EXPECT_TRUE(std::equal(old_lines.begin(), old_lines.end(), lines.begin()));
        block.insert(block.end(), lines.begin() + long(old_lines.size()), lines.end());
    }
    return block;
}

// The block of Module, made after the modules Before (the world's, for Node), in their order.
template <class Module, class... Before>
std::vector<std::string> moduleBlock() {
    return moduleBlockOf(
        [](EngineInterpreterOwner *owner) { return std::make_unique<Module>(owner); },
        []([[maybe_unused]] EngineInterpreterOwner *owner) {
            return std::tuple<std::unique_ptr<Before>...>{std::make_unique<Before>(owner)...};
        });
}

// Where the lines of the block stand in the text, first to last; -1 when one is missing.
inline std::vector<int> positions(const std::vector<std::string> &text,
                                  const std::vector<std::string> &block) {
    std::vector<int> at;
    size_t from = 0;
    for (const std::string &line : block) {
        auto found = std::find(text.begin() + long(from), text.end(), line);
        at.push_back(found == text.end() ? -1 : int(found - text.begin()));
        from = found == text.end() ? from : size_t(found - text.begin()) + 1;
    }
    return at;
}

inline std::string readGolden(const std::string &path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The own rows of a class in extern_info lines (the tab-indented lines after "class Name {"),
// or with constructors set its constructors ("\tName(...)").
inline int classRows(const std::vector<std::string> &lines, const std::string &name,
                     bool constructors = false) {
    int rows = 0;
    bool inside = false;
    for (const std::string &line : lines) {
        if (line.rfind("class ", 0) == 0 && line.back() == '{')
            inside = line.rfind("class " + name + " ", 0) == 0;
        else if (inside && line[0] == '\t')
            rows += (line.find("\t" + name + "(") == 0) == constructors;
    }
    return rows;
}

// The extern_info block of one class, from its "class Name : Base {" line to its "};".
inline std::vector<std::string> classBlock(const std::vector<std::string> &lines,
                                           const std::string &name) {
    auto first = std::find_if(lines.begin(), lines.end(), [&](const std::string &line) {
        return line.rfind("class " + name + " ", 0) == 0 && line.back() == '{';
    });
    auto last = std::find(first, lines.end(), "};");
    if (first == lines.end() || last == lines.end())
        return {};
    return {first, last + 1};
}

// The block as text, equal to the golden file of that name in tests/bindings.
inline void expectGolden(const std::vector<std::string> &block, const char *name) {
    std::string text;
    for (const std::string &line : block)
        text += line + "\n";
    std::string path = std::string(VELORIN_SOURCE_DIR) + "/tests/bindings/" + name;
    if (getenv("VELORIN_UPDATE_GOLDEN"))
        std::ofstream(path, std::ios::binary) << text;
    EXPECT_EQ(text, readGolden(path));
}
