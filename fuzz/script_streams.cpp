// Fuzz target: outside bytes read through the script classes. The first bytes choose the methods;
// the rest is either the content of a Buffer that the Stream readers take apart (tagged values,
// strings, lines, tokens, byte arrays, vectors, matrices, a compressed block) or the text of an
// Xml node that the array, vector and matrix getters read. Damage must end in a script error or
// a logged one, never a fault.

#include "corelib/Buffer.h"
#include "corelib/Xml.h"
#include "fuzz/FuzzInput.h"
#include "script/ExternClass.h"
#include "script/Interpreter.h"

#include <cstring>
#include <initializer_list>

namespace {

// What a stream method takes: nothing, the array's id and a count, or (decompress, called on a
// second buffer) the stream itself.
enum Arguments { NONE, ARRAY, SOURCE };

struct Call {
    const char *name;
    Arguments arguments;
};

const Call STREAM_CALLS[] = {
    {"readVariable", NONE}, {"readString", NONE}, {"readLine", NONE},      {"readToken", NONE},
    {"read", ARRAY},        {"readMat44", NONE},  {"readDMat4", NONE},     {"readVec3", NONE},
    {"readChar", NONE},     {"gets", NONE},       {"decompress", SOURCE}, {"readLong", NONE},
};

const char *const XML_GETTERS[] = {
    "getIntArrayData",  "getFloatArrayData", "getDoubleArrayData", "getStringArrayData",
    "getDMat4Data",     "getVec3Data",       "getIVec4Data",       "getMat4Data",
    "getQuatData",      "getDVec4Data",      "getIntData",         "getBoolData",
};

class Methods {
public:
    explicit Methods(Interpreter &interpreter) : interpreter(interpreter) {}

    // object.name(arguments...); a script error ends only this call.
    void call(const Variable &object, const char *name, std::initializer_list<Variable> arguments) {
        ValueStack &stack = interpreter.getStack();
        int depth = stack.getDepth();
        try {
            ExternClassBase *registry = interpreter.extern_class(object.getClassId());
            int index = registry->get_function(name, int(arguments.size()));
            for (auto it = std::rbegin(arguments); it != std::rend(arguments); ++it) {
                stack.push() = *it;
            }
            registry->run_function(object.getObjectId(), object.getSerial(), index, stack);
        } catch (const char *) {
        }
        while (stack.getDepth() > depth) {
            stack.pop();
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

void readStream(Methods &methods, FuzzInput &input, int array) {
    unsigned char choices[8];
    for (unsigned char &choice : choices) {
        choice = input.byte();
    }
    Buffer *buffer = new Buffer();
    buffer->write(input.remaining(), 1, input.left());
    buffer->seekSet(0);
    Variable object(typeInfo<Buffer *>(), buffer, 1);
    Variable scratch(typeInfo<Buffer *>(), new Buffer(), 1);
    for (unsigned char choice : choices) {
        const Call &c = STREAM_CALLS[choice % std::size(STREAM_CALLS)];
        if (c.arguments == ARRAY) {
            methods.call(object, c.name, {number(array), number(choice * 37)});
        } else if (c.arguments == SOURCE) {
            methods.call(scratch, c.name, {object});
        } else {
            methods.call(object, c.name, {});
        }
    }
}

void readXml(Methods &methods, FuzzInput &input, int array) {
    unsigned char choices[4];
    for (unsigned char &choice : choices) {
        choice = input.byte();
    }
    Variable text;
    text.setString(input.rest().c_str());
    Variable node(typeInfo<Xml *>(), new Xml("n"), 1);
    methods.call(node, "setData", {text});
    for (unsigned char choice : choices) {
        const char *getter = XML_GETTERS[choice % std::size(XML_GETTERS)];
        if (std::strstr(getter, "Array") != nullptr) {
            methods.call(node, getter, {number(array)});
        } else {
            methods.call(node, getter, {});
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Interpreter interpreter;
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
