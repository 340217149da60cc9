// Node state: the saved record read back by Python's struct module, the round trip of every
// field, what a restore leaves alone, every failure of a damaged record (logged, no crash), and
// the matrix forms of elements and records.

#include "corelib/Buffer.h"
#include "corelib/Xml.h"
#include "script/Variable.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/Process.h"
#include "tests/support/RecordReader.h"
#include "tests/world/NodeFakes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

std::string bytes(const Buffer &buffer) {
    return std::string(reinterpret_cast<const char *>(buffer.getData()), buffer.getSize());
}

std::string saved(const Node &node) {
    Buffer buffer;
    EXPECT_EQ(node.saveState(buffer), 1);
    return bytes(buffer);
}

// A record to read, from its first byte.
class Input : public Buffer {
public:
    explicit Input(const std::string &data) {
        write(data.data(), 1, data.size());
        seekSet(0);
    }
};

// Reads the record as the layout gives it and prints its fields, one per line.
const char *const RECORD_READER = R"py(
print('id', take('i')[0])
print('flags', ''.join(str(b) for b in take('8B')))
print('folded', take('B')[0])
print('name', text())
print('data', text())
(has_variable,) = take('B')
if has_variable:
    (kind,) = take('B')
    assert kind == 4
    print('variable vec3', *take('3f'))
(has_property,) = take('B')
if has_property:
    print('property', text(), 'own', take('B')[0])
print('local', *take('16f')[12:15])
print('world', *take('16f')[12:15])
print('rest', len(data) - at)
)py";

TEST(NodeState, TheRecordFollowsTheLayout) {
    FakeWorld world;
    LogRecorder log;
    Node node(Node::NODE_DUMMY);
    node.setProperty("plain");
    ASSERT_EQ(node.setID(0x1234567), 1);
    node.setImmovable(1);
    node.setCollider(0);
    node.setLatest(1);
    node.setFolded(1);
    node.setName("crate");
    node.setData("<x>1</x>");
    Variable value;
    value.setVec3(vec3(1.0f, 2.5f, -3.0f));
    node.setVariable(value);
    Node parent(Node::NODE_DUMMY);
    parent.setTransform(translate(10.0f, 0.0f, 0.0f));
    parent.addChild(&node);
    node.setTransform(translate(1.0f, 2.0f, 3.0f));
    ProcessOptions options;
    options.input = saved(node);
    ProcessResult python = runProgram({"python3", "-c", recordReader(RECORD_READER)}, options);
    EXPECT_EQ(python.status, 0) << python.output;
    EXPECT_EQ(python.output, "id 19088743\n"
                             "flags 11100101\n"
                             "folded 1\n"
                             "name crate\n"
                             "data <x>1</x>\n"
                             "variable vec3 1.0 2.5 -3.0\n"
                             "property plain own 0\n"
                             "local 1.0 2.0 3.0\n"
                             "world 11.0 2.0 3.0\n"
                             "rest 0\n");
    EXPECT_EQ(log.errors, "");
}

// Everything comes back as saved, into a new node that takes the old one's id; the transforms
// are those of the record, whatever the new node's place.
TEST(NodeState, EveryFieldComesBack) {
    FakeWorld world;
    LogRecorder log;
    auto node = std::make_unique<Node>(Node::NODE_DUMMY);
    Node parent(Node::NODE_DUMMY);
    parent.setTransform(translate(0.0f, 5.0f, 0.0f));
    parent.addChild(node.get());
    node->setTransform(rotateX(30.0f));
    node->setEnabled(0);
    node->setSpatial(0);
    node->setQuery(1);
    node->setName("lamp");
    node->setData("<on/>");
    Variable text;
    text.setString("lit");
    node->setVariable(text);
    node->setProperty("wall");
    node->getProperty()->setParameterFloat(FRICTION, 0.25f);
    std::string record = saved(*node);
    int id = node->getID();
    mat4 world_transform = node->getWorldTransform();
    node.reset();

    Node restored(Node::NODE_DUMMY);
    Input buffer(record);
    ASSERT_EQ(restored.restoreState(buffer), 1) << log.errors;
    EXPECT_EQ(restored.getID(), id);
    EXPECT_EQ(restored.isEnabled(), 0);
    EXPECT_EQ(restored.isSpatial(), 0);
    EXPECT_EQ(restored.isQuery(), 1);
    EXPECT_STREQ(restored.getName(), "lamp");
    EXPECT_STREQ(restored.getData(), "<on/>");
    EXPECT_EQ(restored.getVariable().getString(), String("lit"));
    ASSERT_NE(restored.getProperty(), nullptr);
    EXPECT_EQ(restored.getProperty()->getParent(), world.library["wall"]);
    EXPECT_EQ(restored.getProperty()->getParameterFloat(FRICTION), 0.25f);
    EXPECT_EQ(memcmp(restored.getWorldTransform().mat, world_transform.mat, 64), 0);
    EXPECT_EQ(restored.getParent(), nullptr);
    EXPECT_EQ(saved(restored), record);
    EXPECT_EQ(log.errors, "");
}

// A record without a value or a property leaves the node's own.
TEST(NodeState, AbsentPartsAreLeftAlone) {
    FakeWorld world;
    LogRecorder log;
    std::string record;
    {
        Node plain(Node::NODE_DUMMY);
        record = saved(plain);
    }
    Node node(Node::NODE_DUMMY);
    Variable value;
    value.setInt(7);
    node.setVariable(value);
    node.setProperty("base");
    Property *kept = node.getProperty();
    Input buffer(record);
    ASSERT_EQ(node.restoreState(buffer), 1) << log.errors;
    EXPECT_EQ(node.getVariable().getInt(), 7);
    EXPECT_EQ(node.getProperty(), kept);
}

// Offsets in the record of a node without name, data, value or property.
constexpr int VARIABLE_BYTE = 4 + 8 + 1 + 5 + 5;
constexpr int LOCAL_TRANSFORM = VARIABLE_BYTE + 2;

// A damage overwrites bytes of the record through replace, which keeps its length: GCC 12 at -O2
// takes a store through an index of a string passed by value for one into its inline buffer and
// warns of an overflow.
struct Damage {
    const char *name;
    std::function<std::string(std::string)> damage;
    const char *error;
};

const Damage DAMAGES[] = {
    {"UnknownValueType",
     [](std::string record) {
         record.replace(VARIABLE_BYTE, 1, 1, char(1));
         return record.insert(VARIABLE_BYTE + 1, 1, char(99));
     },
     "Variable::restoreState(): unknown type of variable 99\n"},
    {"NotANumber",
     [](std::string record) {
         float nan = NAN;
         return record.replace(LOCAL_TRANSFORM + 4, 4, reinterpret_cast<const char *>(&nan), 4);
     },
     "Node::restoreState(): bad transform\n"},
    {"UnterminatedName",
     [](std::string record) {
         return record.replace(4 + 8 + 1 + 4, 1, 1, 'x');
     },
     "Node::restoreState(): unexpected end of stream\n"},
    {"HugeName",
     [](std::string record) {
         return record.replace(4 + 8 + 1 + 3, 1, 1, char(0x7f));
     },
     "Node::restoreState(): unexpected end of stream\n"},
    {"UnknownOwnProperty",
     [](std::string record) {
         std::string property = std::string("\1\6\0\0\0ghost\0\1", 12);
         return record.replace(VARIABLE_BYTE + 1, 1, property);
     },
     "Node::setProperty(): can't find \"ghost\" property\n"
     "Node::restoreState(): property is NULL\n"},
};

class NodeStateDamage : public testing::TestWithParam<Damage> {};

TEST_P(NodeStateDamage, IsAnError) {
    std::string record;
    {
        Node node(Node::NODE_DUMMY);
        record = saved(node);
    }
    ASSERT_EQ(record.size(), size_t(LOCAL_TRANSFORM + 128));
    LogRecorder log;
    Node node(Node::NODE_DUMMY);
    Input buffer(GetParam().damage(record));
    EXPECT_EQ(node.restoreState(buffer), 0);
    EXPECT_EQ(log.errors, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Records, NodeStateDamage, testing::ValuesIn(DAMAGES),
                         [](const testing::TestParamInfo<Damage> &info) {
                             return std::string(info.param.name);
                         });

// Cut anywhere, a record fails with an error; a live node's id is never taken.
TEST(NodeState, ShortRecordsAndTakenIdsFail) {
    FakeWorld world;
    std::string record;
    {
        Node node(Node::NODE_DUMMY);
        node.setName("n");
        Variable value;
        value.setString("s");
        node.setVariable(value);
        node.setProperty("wall");
        node.getProperty()->setParameterFloat(FRICTION, 0.25f);
        record = saved(node);
    }
    LogRecorder log;
    for (size_t size = 0; size < record.size(); size++) {
        Node node(Node::NODE_DUMMY);
        Input buffer(record.substr(0, size));
        log.clear();
        EXPECT_EQ(node.restoreState(buffer), 0) << size;
        EXPECT_NE(log.errors, "") << size;
    }
    Node holder(Node::NODE_DUMMY), node(Node::NODE_DUMMY);
    Input buffer(record);
    ASSERT_EQ(holder.restoreState(buffer), 1);
    Input again(record);
    log.clear();
    EXPECT_EQ(node.restoreState(again), 0);
    EXPECT_EQ(log.errors, "Node::restoreState(): can't restore node identifier\n");
}

TEST(NodeMatrices, ElementsAndRecordsHoldSixteenFloats) {
    mat4 m = translate(1.0f, 2.0f, 3.0f) * rotateY(20.0f) * scale(1.0f, 2.0f, 3.0f);
    Xml xml("transform");
    EXPECT_EQ(xml_set_mat4(&xml, m), 1);
    mat4 back;
    ASSERT_EQ(xml_get_mat4(&xml, back), 1);
    // The element holds each float with six significant digits.
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(back.mat[i], m.mat[i], 1e-5f) << i;
    {
        LogRecorder log;
        xml.setData("1 2 3");
        EXPECT_EQ(xml_get_mat4(&xml, back), 0);
    }
    EXPECT_NEAR(back.m03, 1.0f, 1e-6f) << "unchanged";

    Buffer buffer;
    EXPECT_EQ(stream_write_mat4(buffer, m), 1);
    EXPECT_EQ(buffer.getSize(), 64);
    EXPECT_EQ(memcmp(buffer.getData(), m.mat, 64), 0) << "column major, little-endian";
    buffer.seekSet(0);
    EXPECT_EQ(stream_read_mat4(buffer, back), 1);
    EXPECT_EQ(memcmp(back.mat, m.mat, 64), 0);
    Input short_buffer(std::string(60, '\0'));
    EXPECT_EQ(stream_read_mat4(short_buffer, back), 0);
    EXPECT_EQ(memcmp(back.mat, m.mat, 64), 0);
}

} // namespace
