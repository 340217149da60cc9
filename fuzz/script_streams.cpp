// Fuzz target: outside bytes read through the script classes. The first bytes choose the methods;
// the rest is either the content of a Buffer that the Stream readers take apart (tagged values,
// strings, lines, tokens, byte arrays, vectors, matrices, a compressed block) or the text of an
// Xml node and of a child that the array, vector and matrix getters read. Damage must end in a
// script error or a logged one, never a fault. Some choices delete an object while values still
// name it (the engine deletes the buffer it lent; the node is cleared or deleted, which takes its
// child along) and make new objects that may take its memory: the old values must read as null.

#include "corelib/Buffer.h"
#include "corelib/Xml.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/ReusedInterpreter.h"
#include "script/ExternClass.h"

#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

// What a stream method takes: nothing, the array's id and a count, or (decompress, called on a
// second buffer) the stream itself; or no method but the deletion of the stream.
enum Arguments { NONE, ARRAY, SOURCE, DELETE };

struct Call {
    const char *name;
    Arguments arguments;
};

const Call STREAM_CALLS[] = {
    {"readVariable", NONE}, {"readString", NONE}, {"readLine", NONE},      {"readToken", NONE},
    {"read", ARRAY},        {"readMat44", NONE},  {"readDMat4", NONE},     {"readVec3", NONE},
    {"readChar", NONE},     {"gets", NONE},       {"decompress", SOURCE}, {"readLong", NONE},
    {"delete", DELETE},
};

const char *const XML_GETTERS[] = {
    "getIntArrayData",  "getFloatArrayData", "getDoubleArrayData", "getStringArrayData",
    "getDMat4Data",     "getVec3Data",       "getIVec4Data",       "getMat4Data",
    "getQuatData",      "getDVec4Data",      "getIntData",         "getBoolData",
};

class Methods {
public:
    explicit Methods(Interpreter &interpreter) : interpreter(interpreter) {}

    // object.name(arguments...) and its result; a script error ends only this call.
    Variable call(const Variable &object, const char *name,
                  std::initializer_list<Variable> arguments) {
        ValueStack &stack = interpreter.getStack();
        int depth = stack.getDepth();
        Variable result;
        try {
            ExternClassBase *registry = interpreter.extern_class(object.getClassId());
            int index = registry->get_function(name, int(arguments.size()));
            for (auto it = std::rbegin(arguments); it != std::rend(arguments); ++it) {
                stack.push() = *it;
            }
            registry->run_function(object.getObjectId(), object.getSerial(), index, stack);
            result = stack.top();
        } catch (const char *) {
        }
        while (stack.getDepth() > depth) {
            stack.pop();
        }
        return result;
    }

    // The script's delete of an object the interpreter owns.
    void destroy(const Variable &object) {
        try {
            interpreter.extern_class(object.getClassId())
                ->destructor(object.getObjectId(), object.getSerial(), &interpreter);
        } catch (const char *) {
        }
    }

private:
    Interpreter &interpreter;
};

Variable number(int value) {
    Variable v;
    v.setInt(value);
    return v;
}

Variable text(const std::string &value) {
    Variable v;
    v.setString(value.c_str());
    return v;
}

// The buffer is the engine's: the interpreter only names it, and after the engine deletes it
// new buffers that the interpreter owns may take its memory.
void readStream(Methods &methods, FuzzInput &input, int array) {
    unsigned char choices[8];
    for (unsigned char &choice : choices) {
        choice = input.byte();
    }
    Buffer *buffer = new Buffer();
    buffer->write(input.remaining(), 1, input.left());
    buffer->seekSet(0);
    Variable object(typeInfo<Buffer *>(), buffer, 0);
    Variable scratch(typeInfo<Buffer *>(), new Buffer(), 1);
    std::vector<Variable> fresh;
    for (unsigned char choice : choices) {
        const Call &c = STREAM_CALLS[choice % std::size(STREAM_CALLS)];
        if (c.arguments == DELETE) {
            delete buffer;
            buffer = nullptr;
            for (int i = 0; i < 2; i++) {
                fresh.emplace_back(typeInfo<Buffer *>(), new Buffer(), 1);
            }
        } else if (c.arguments == ARRAY) {
            methods.call(object, c.name, {number(array), number(choice * 37)});
        } else if (c.arguments == SOURCE) {
            methods.call(scratch, c.name, {object});
        } else {
            methods.call(object, c.name, {});
        }
    }
    FUZZ_CHECK(buffer != nullptr || object.getExternClassObject(typeInfo<Buffer *>()) == nullptr);
    delete buffer;
}

// A node and the child of another node carry the text. A choice of 12 clears the parent, 13
// deletes it: either takes the child along, and new nodes may take the memory.
void readXml(Methods &methods, FuzzInput &input, int array) {
    unsigned char choices[4];
    for (unsigned char &choice : choices) {
        choice = input.byte();
    }
    Variable data = text(input.rest());
    Variable node(typeInfo<Xml *>(), new Xml("n"), 1);
    Variable parent(typeInfo<Xml *>(), new Xml("p"), 1);
    Variable child = methods.call(parent, "addChild", {text("c"), number(0)});
    methods.call(node, "setData", {data});
    methods.call(child, "setData", {data});
    std::vector<Variable> fresh;
    for (unsigned char choice : choices) {
        int chosen = choice % (std::size(XML_GETTERS) + 2);
        if (chosen >= int(std::size(XML_GETTERS))) {
            if (chosen == int(std::size(XML_GETTERS))) {
                methods.call(parent, "clear", {});
            } else {
                methods.destroy(parent);
            }
            for (int i = 0; i < 2; i++) {
                fresh.emplace_back(typeInfo<Xml *>(), new Xml("fresh"), 1);
            }
            continue;
        }
        const char *getter = XML_GETTERS[chosen];
        const Variable &target = choice & 0x80 ? child : node;
        if (std::strstr(getter, "Array") != nullptr) {
            methods.call(target, getter, {number(array)});
        } else {
            methods.call(target, getter, {});
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static ReusedInterpreter reused;
    Interpreter &interpreter = reused.next();
    FUZZ_CHECK(interpreter.compile("int bytes[1]; int main() { return bytes.size(); }",
                                   "fuzz.cpp") == 1);
    Interpreter::Entry entry(&interpreter);
    int array = interpreter.getArrayID("bytes");
    Methods methods(interpreter);
    FuzzInput input(data, size);
    if (input.byte() & 1) {
        readXml(methods, input, array);
    } else {
        readStream(methods, input, array);
    }
    return 0;
}
