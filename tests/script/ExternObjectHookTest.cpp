// The destructor hook of bound engine objects: an object deleted on another thread while the
// script thread works on the same class's tables (run under the tsan preset too), an object
// held by two interpreters, and the watches that the tables keep, which every way out of the
// tables gives back.

#include "corelib/Buffer.h"
#include "corelib/DestroyListeners.h"
#include "corelib/Xml.h"
#include "image/Image.h"
#include "script/Interpreter.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

const char *const image_program = R"(
Image kept;
int take(Image image) { kept = image; return 1; }
int churn(int count) {
    int made_count = 0;
    for (int i = 0; i < count; i++) {
        Image made = new Image();
        made.create2D(2, 2, IMAGE_FORMAT_R8);
        Image other = made;
        made_count += other.getWidth() / 2;
        delete made;
    }
    return made_count;
}
int use() { return kept.getWidth(); }
)";

// The loader makes the image and deletes it while the script makes and deletes images of its
// own, so the hook and the script thread meet in the Image tables.
TEST(ExternObjectHook, AnImageDeletedOnALoaderThreadIsNullToTheScript) {
    LogRecorder log;
    Interpreter interpreter;
    ASSERT_EQ(interpreter.compile(image_program, "loader.cpp"), 1);
    Image *image = nullptr;
    std::thread([&image] {
        image = new Image();
        image->create2D(16, 16, Image::IMAGE_FORMAT_RGBA8);
    }).join();
    Variable ret;
    interpreter.runFunction(ret, "take", 1, "Image", image);
    ASSERT_EQ(ret.getInt(), 1) << log.errors;
    interpreter.runFunction(ret, "use");
    ASSERT_EQ(ret.getInt(), 16) << log.errors;
    std::atomic<bool> start{false};
    std::thread loader([&] {
        while (!start.load()) {
        }
        delete image;
    });
    int count = 2000;
    start = true;
    interpreter.runFunction(ret, "churn", 1, "int", &count);
    loader.join();
    EXPECT_EQ(ret.getInt(), count) << log.errors;
    EXPECT_EQ(log.errors, "");
    interpreter.runFunction(ret, "use");
    EXPECT_EQ(ret.getInt(), 0);
    EXPECT_TRUE(log.has("object is NULL")) << log.errors;
}

const char *const xml_program = R"(
Xml kept;
int take(Xml node) { kept = node.getChild(0); return 1; }
int use() { return kept.getNumChilds(); }
)";

TEST(ExternObjectHook, EveryInterpreterForgetsTheObject) {
    LogRecorder log;
    Interpreter first;
    Interpreter second;
    ASSERT_EQ(first.compile(xml_program, "first.cpp"), 1);
    ASSERT_EQ(second.compile(xml_program, "second.cpp"), 1);
    Xml *root = new Xml("root");
    root->addChild("child")->addChild("grandchild");
    Variable ret;
    for (Interpreter *interpreter : {&first, &second}) {
        interpreter->runFunction(ret, "take", 1, "Xml", root);
        interpreter->runFunction(ret, "use");
        EXPECT_EQ(ret.getInt(), 1);
    }
    delete root;
    for (Interpreter *interpreter : {&first, &second}) {
        log.clear();
        interpreter->runFunction(ret, "use");
        EXPECT_TRUE(log.has("object is NULL")) << log.errors;
    }
}

// Objects named through two classes, appended, replaced, saved and restored, and cleared: once
// the interpreter has let go of them all, none of them is watched any more (a watch left
// behind would only cost speed; one given back twice would hide another object from the hook).
TEST(ExternObjectHook, TheTablesGiveBackEveryWatch) {
    LogRecorder log;
    Buffer engine_buffer;
    Xml engine_node("node");
    {
        Interpreter interpreter;
        ASSERT_EQ(interpreter.compile(R"(
Stream as_stream;
Buffer as_buffer;
Xml node;
Buffer made;
Xml appended;
int take(Buffer buffer, Xml xml) {
    as_stream = buffer;
    as_buffer = buffer;
    node = xml;
    made = new Buffer();
    made.writeInt(1);
    appended = node.removeChild(node.addChild("detached", 0));
    return 1;
}
int check() { return as_stream.isOpened() + as_buffer.getSize() + made.getSize() + (appended != 0); }
)",
                                      "watches.cpp"),
                  1);
        Variable ret;
        interpreter.runFunction(ret, "take", 2, "Buffer,Xml", &engine_buffer, &engine_node);
        ASSERT_EQ(ret.getInt(), 1) << log.errors;
        interpreter.runFunction(ret, "check");
        EXPECT_EQ(ret.getInt(), 1 + 0 + 4 + 1) << log.errors;
        EXPECT_TRUE(DestroyListeners::isWatched(&engine_buffer));
        EXPECT_TRUE(DestroyListeners::isWatched(&engine_node));
        Buffer state;
        ASSERT_EQ(interpreter.saveState(&state), 1) << log.errors;
        state.seekSet(0);
        ASSERT_EQ(interpreter.restoreState(&state), 1) << log.errors;
        interpreter.runFunction(ret, "take", 2, "Buffer,Xml", &engine_buffer, &engine_node);
        interpreter.clear();
    }
    EXPECT_FALSE(DestroyListeners::isWatched(&engine_buffer));
    EXPECT_FALSE(DestroyListeners::isWatched(&engine_node));
    EXPECT_EQ(log.errors, "");
}

} // namespace
