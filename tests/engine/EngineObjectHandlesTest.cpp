// Handles that scripts keep to engine objects after the objects are gone, in an engine
// interpreter: the programs under tests/script/errors/handle_*.cpp (which velorin_script runs
// too) delete an object's owner from the script, and a table of engine objects of every class a
// script can hold, handed to the script and then deleted by the engine. The old handle is the
// script error "object is NULL", and the objects made afterwards (which may take the old memory)
// stay as they were.

#include "corelib/Buffer.h"
#include "corelib/File.h"
#include "corelib/Socket.h"
#include "corelib/Xml.h"
#include "engine/EngineInterpreter.h"
#include "image/Image.h"
#include "script/ExternClass.h"
#include "script/Interpreter.h"
#include "tests/support/LogRecorder.h"
#include "world/Node.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr const char *OBJECT_IS_NULL = "object is NULL";

std::string readText(const fs::path &path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(EngineObjectHandles, ProgramsThatDeleteAnOwnerEndInObjectIsNull) {
    std::vector<fs::path> programs;
    for (const fs::directory_entry &entry :
         fs::directory_iterator(fs::path(VELORIN_SOURCE_DIR) / "tests/script/errors")) {
        std::string name = entry.path().filename().string();
        if (name.starts_with("handle_") && entry.path().extension() == ".cpp")
            programs.push_back(entry.path());
    }
    std::sort(programs.begin(), programs.end());
    ASSERT_GE(programs.size(), 6u);
    for (const fs::path &program : programs) {
        LogRecorder log;
        EngineInterpreter interpreter;
        ASSERT_EQ(interpreter.load(program.c_str(), nullptr), 1) << program;
        EXPECT_EQ(interpreter.runFunction("main", 0), 0) << program;
        std::string expected = readText(fs::path(program).replace_extension(".err"));
        EXPECT_NE(expected.find(OBJECT_IS_NULL), std::string::npos) << program;
        EXPECT_TRUE(log.has(expected)) << program << "\n" << log.errors;
    }
}

// One class a script can hold: how the engine makes an object, hands it over (to take(CLASS),
// unless the row hands it through the saved state), deletes it, and what the script does with
// the old handle. An untouched object answers 1 to the check.
struct HandleRow {
    const char *name;
    const char *type;
    const char *use;
    std::function<void *()> make;
    std::function<void(void *)> destroy;
    std::function<bool(void *)> untouched;
    bool through_save = false;
};

template <class T>
std::function<void(void *)> deleter() {
    return [](void *object) { delete static_cast<T *>(object); };
}

const HandleRow ROWS[] = {
    {"BufferThroughRunFunction", "Stream", "kept.writeInt(7);", [] { return (void *)new Buffer(); },
     deleter<Buffer>(), [](void *o) { return static_cast<Buffer *>(o)->getSize() == 0; }},
    {"BufferThroughSave", "Stream", "kept.writeInt(7);", [] { return (void *)new Buffer(); },
     deleter<Buffer>(), [](void *o) { return static_cast<Buffer *>(o)->getSize() == 0; }, true},
    {"File", "File", "kept.close();", [] { return (void *)new File(); }, deleter<File>(),
     [](void *o) { return static_cast<File *>(o)->isOpened() == 0; }},
    {"Socket", "Socket", "kept.open(\"127.0.0.1\", 9);",
     [] { return (void *)new Socket(Socket::SOCKET_DGRAM); }, deleter<Socket>(),
     [](void *o) { return static_cast<Socket *>(o)->isOpened() == 0; }},
    {"Image", "Image", "kept.create2D(2, 2, IMAGE_FORMAT_R8);", [] { return (void *)new Image(); },
     deleter<Image>(), [](void *o) { return static_cast<Image *>(o)->isLoaded() == 0; }},
    {"XmlChildOfADeletedRoot", "Xml", "kept.setName(\"overwritten\");",
     [] {
         Xml *root = new Xml("root");
         root->addChild("kid");
         return (void *)root;
     },
     deleter<Xml>(), [](void *o) { return static_cast<Xml *>(o)->getName() == "root"; }},
    {"Node", "Node", "class_append(kept);",
     [] { return (void *)new Node(Node::NODE_DUMMY); }, deleter<Node>(),
     [](void *o) { return strcmp(static_cast<Node *>(o)->getName(), "") == 0; }},
};

class EngineObjectHandlesTable : public testing::TestWithParam<HandleRow> {
protected:
    // An Xml row keeps the root's child, every other row the object itself.
    static std::string program(const HandleRow &row) {
        std::string keep = std::string(row.type) == "Xml" ? "object.getChild(0)" : "object";
        std::string take = row.through_save ? "void __save__" : "int take";
        return std::string(row.type) + " kept;\n" + row.type + " a;\n" + row.type + " b;\n" +
               take + "(" + row.type + " object) { kept = " + keep + "; }\n" +
               "int fresh(" + row.type + " x, " + row.type + " y) { a = x; b = y; return 1; }\n" +
               "int use() { " + row.use + " return 1; }\n";
    }
};

TEST_P(EngineObjectHandlesTable, AnObjectTheEngineDeletedIsNullToTheScript) {
    const HandleRow &row = GetParam();
    std::string path = testing::TempDir() + "handles_" + std::to_string(getpid()) + ".cpp";
    std::ofstream(path) << program(row);
    LogRecorder log;
    EngineInterpreter engine;
    ASSERT_EQ(engine.load(path.c_str(), nullptr), 1) << log.errors;
    fs::remove(path);
    Interpreter *interpreter = engine.getInterpreter();
    Variable ret;
    void *object = row.make();
    if (row.through_save) {
        ASSERT_EQ(engine.saveState(static_cast<Buffer *>(object)), 1) << log.errors;
    } else {
        interpreter->runFunction(ret, "take", 1, row.type, object);
    }
    ASSERT_EQ(log.errors, "");
    row.destroy(object);
    void *first = row.make();
    void *second = row.make();
    interpreter->runFunction(ret, "fresh", 2, (std::string(row.type) + "," + row.type).c_str(),
                             first, second);
    ASSERT_EQ(ret.getInt(), 1) << log.errors;
    interpreter->runFunction(ret, "use");
    EXPECT_EQ(ret.getType() == Variable::INT ? ret.getInt() : -1, 0);
    EXPECT_TRUE(log.has(OBJECT_IS_NULL)) << log.errors;
    EXPECT_TRUE(row.untouched(first));
    EXPECT_TRUE(row.untouched(second));
    row.destroy(first);
    row.destroy(second);
}

INSTANTIATE_TEST_SUITE_P(EveryClass, EngineObjectHandlesTable, testing::ValuesIn(ROWS),
                         [](const testing::TestParamInfo<HandleRow> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
