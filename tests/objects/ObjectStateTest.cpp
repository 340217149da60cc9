// The object's part of saved states: the record read back by Python's struct module, the round
// trip of every surface option with private copies and the body, and damaged records (logged,
// no crash, nothing read out of bounds).

#include "tests/objects/ObjectFixture.h"

#include "corelib/Buffer.h"
#include "objects/ObjectDecal.h"
#include "tests/support/Process.h"
#include "tests/support/RecordReader.h"

#include <cmath>
#include <cstring>

using ObjectStateTest = ObjectTest;

namespace {

// The bytes are copied out with their length, because the record contains zero bytes that would
// end a plain C string. The check does not stop the test, so after a failed save the caller still
// gets whatever was written.
std::string objectSavedState(const Object &object) {
    Buffer buffer;
    EXPECT_EQ(object.saveState(buffer), 1);
    return std::string(reinterpret_cast<const char *>(buffer.getData()), buffer.getSize());
}

// Writing leaves the position behind the last byte, so the buffer is rewound before the restore
// reads it. The result is passed on unchecked because several tests expect 0.
int objectRestore(Object &object, const std::string &data) {
    Buffer buffer;
    buffer.write(data.data(), 1, data.size());
    buffer.seekSet(0);
    return object.restoreState(buffer);
}

// The object's block of a one-surface record, field by field.
const char *const OBJECT_RECORD_READER = R"py(
(count,) = take('H')
print('surfaces', count)
for i in range(count):
    print('bytes', *take('2B'))
    print('ints', *take('9i'))
    print('floats', *take('4f'))
    print('split', take('b')[0])
    for kind in ('material', 'property'):
        (present,) = take('B')
        if present:
            name = text()
            (own,) = take('B')
            print(kind, name, 'own', own)
            if own and kind == 'material':
                print('material block', *take('10B'))
                take('B')
                print('state', *take('2B'), text(), take('i')[0])
                print('ends', *take('3B'))
            if own and kind == 'property':
                break
)py";

} // namespace

// The nine ints are the parent, the option bits, five masks and the two parent levels. Seven
// options start on; with collision turned off, the other six leave 63, the six lowest bits. The
// four floats are the nearest and farthest visible distance, then the two fades.
TEST_F(ObjectStateTest, TheRecordFollowsTheLayout) {
    SurfaceObject object({"only"});
    object.setFolded(1, 0);
    object.setParent(0, 0);
    object.setCollision(0, 0);
    object.setLightMask(9, 0);
    object.setMaxParent(3, 0);
    object.setMinVisibleDistance(-2.5f, 0);
    object.setMaxFadeDistance(8.0f, 0);
    object.setMaxShadowSplit(1, 0);
    object.setMaterial("stone", 0);
    // This call gives the surface its own child of "stone", so the record says own 1 and a
    // material block follows the name. The property below stays shared and is stored by its name
    // alone, with own 0.
    Material *material = object.getMaterialInherit(0);
    material->setState(material->findState("layers"), 5);
    material->setOption(Material::OPTION_CAST_SHADOW, 0);
    object.setProperty("wall", 0);
    ProcessOptions options;
    options.input = objectSavedState(object);
    ProcessResult python =
        runProgram({"python3", "-c", recordReader(OBJECT_RECORD_READER)}, options);
    EXPECT_EQ(python.status, 0) << python.output;
    EXPECT_EQ(python.output, "surfaces 1\n"
                             "bytes 1 1\n"
                             "ints 0 63 9 1 1 1 1 1 3\n"
                             "floats -2.5 1000000000.0 0.0 8.0\n"
                             "split 1\n"
                             "material stone own 1\n"
                             "material block 0 1 0 0 0 0 0 1 14 0\n"
                             "state 1 1 layers 5\n"
                             "ends 0 0 0\n"
                             "property wall own 0\n");
}

// Restored into a fresh object of the same type once the saved one is gone (the restore takes
// its node id back).
TEST_F(ObjectStateTest, EveryOptionComesBackWithPrivateCopiesAndTheBody) {
    RecordingBodyType rigid;
    auto *object = new SurfaceObject();
    object->setEnabled(0, 1);
    object->setFolded(1, 2);
    object->setParent(2, 0);
    object->setReceiveWorldShadow(0, 1);
    // The masks have to come back as full 32-bit values: 1 << 30 would turn into 0 if it were cut
    // to 16 bits, and -5 shows that the sign is kept.
    object->setDecalMask(-5, 2);
    object->setViewportMask(1 << 30, 0);
    object->setIntersectionMask(12, 1);
    object->setCollisionMask(0, 0);
    object->setMinParent(0, 2);
    object->setMaxVisibleDistance(250.5f, 1);
    object->setMinFadeDistance(1.5f, 1);
    object->setMaxShadowSplit(0, 0);
    // Surface 0 shares "metal" while surface 1 gets a changed private child of "brick". After the
    // restore the first must point at the library material again and the second at a new child of
    // it.
    object->setMaterial("metal", 0);
    object->setMaterial("brick", 1);
    Material *material = object->getMaterialInherit(1);
    material->setOrder(3);
    material->setState(material->findState("detail"), 7);
    object->setProperty("base", 2);
    object->getPropertyInherit(2)->setParameterInt(COUNT, -4);
    auto *body = new RecordingBody();
    body->mass = 9.0f;
    object->setBody(body, 1);
    // Both forms are taken before the delete, which also takes the body and the private copies
    // with it; body and material must not be used after that.
    std::string state = objectSavedState(*object);
    std::string element = objectElement(*object);
    delete object;

    SurfaceObject restored;
    ASSERT_EQ(objectRestore(restored, state), 1) << log.errors;
    EXPECT_EQ(objectElement(restored), element);
    EXPECT_EQ(restored.getMaterial(0), world["metal"]);
    EXPECT_EQ(restored.getMaterial(1)->getParent(), world["brick"]);
    EXPECT_EQ(restored.getMaterial(1)->getOrder(), 3);
    EXPECT_EQ(restored.getProperty(2)->getParameterInt(COUNT), -4);
    // The cast is valid only if the restore built a RecordingBody. The restored object had no body
    // before, so the mass of 9 can come only from the record.
    EXPECT_EQ(static_cast<RecordingBody *>(restored.getBody())->mass, 9.0f);
    EXPECT_EQ(restored.getBody()->getObject(), &restored);
    EXPECT_EQ(restored.getMinDistance(), -1e9f);
    // A second save must give the same bytes, which covers each stored field, including those
    // without a check of their own above.
    EXPECT_EQ(objectSavedState(restored), state);
}

TEST_F(ObjectStateTest, ARecordOfAnotherSurfaceCountIsRefused) {
    std::string state;
    {
        // The default object has three surfaces. It lives in its own block so that it is gone
        // before its record is restored into another object.
        SurfaceObject three;
        state = objectSavedState(three);
    }
    SurfaceObject two({"a", "b"});
    EXPECT_EQ(objectRestore(two, state), 0);
    EXPECT_EQ(log.errors, "Object::restoreState(): bad surfaces number\n");
}

// Every cut of a record fails with a logged error, never past the bytes.
TEST_F(ObjectStateTest, EveryTruncationFailsWithAnError) {
    std::string state;
    {
        // The record gets a private material, a private property and a body, so that the cuts
        // below also fall inside these optional blocks and not just in the fixed fields.
        SurfaceObject object({"a", "b"});
        object.setMaterial("stone", 0);
        object.getMaterialInherit(0)->setOrder(1);
        object.setProperty("wall", 1);
        object.getPropertyInherit(1)->setParameterInt(COUNT, 2);
        object.setBody(new RecordingBody(), 1);
        state = objectSavedState(object);
    }
    // Sizes run from 0, where even the surface count is missing, to one byte short of the full
    // record. The complete record is left out because it is not a truncation.
    for (size_t size = 0; size < state.size(); size++) {
        SCOPED_TRACE(size);
        log.clear();
        // Each cut gets a fresh object and an empty log, so neither fields restored from a longer
        // prefix nor an earlier error can make a later check pass.
        SurfaceObject object({"a", "b"});
        EXPECT_EQ(objectRestore(object, state.substr(0, size)), 0);
        EXPECT_NE(log.errors, "");
    }
}

// Fields that the record controls and that would index or compare are checked first.
TEST_F(ObjectStateTest, DamagedFieldsAreRefused) {
    std::string state;
    {
        SurfaceObject object({"only"});
        object.setMaterial("stone", 0);
        object.setBody(new RecordingBody(), 1);
        state = objectSavedState(object);
    }
    // The patch replaces as many bytes as it writes, so the offsets behind it stay valid. It works
    // on a copy, which leaves the good record for the next case.
    auto patched = [&state](size_t at, const void *bytes, size_t size) {
        std::string copy = state;
        copy.replace(at, size, static_cast<const char *>(bytes), size);
        return copy;
    };
    // With one surface the valid parents are -1 and 0, so 1 and -2 lie just outside. Adding 16 to
    // the huge length would overflow an int. "stone" is stored with length 6, its terminator
    // included; a length of 5 makes the name end on the "e".
    const int parent_past = 1, parent_below = -2, huge_name = 0x7ffffff0, wrong_name = 5;
    // Comparisons with a NaN are false, so a plain range test that looks for values too small or
    // too large would let it through.
    const float nan = std::nanf("");
    // Setting the own flag promises a material block that was not written. The restore then takes
    // the bytes of the property flag and the body for material options and has to fail there.
    const unsigned char no_type = 8, private_flag = 1;
    struct Case {
        const char *what;
        std::string data;
        const char *error;
    };
    // Offsets: count 0, bytes 2, parent 4, options 8, masks 12, levels 32, distances 40,
    // split 56, material flag 57, name 58, own 68, property flag 69, body flag 70, type 71.
    const Case cases[] = {
        {"a parent past the surfaces", patched(4, &parent_past, 4),
         "Object::restoreState(): bad surface parent 1\n"},
        {"a parent below -1", patched(4, &parent_below, 4),
         "Object::restoreState(): bad surface parent -2\n"},
        {"a distance that is not a number", patched(44, &nan, 4),
         "Object::restoreState(): bad surface distance\n"},
        {"a name longer than the record", patched(58, &huge_name, 4),
         "Object::restoreState(): unexpected end of stream\n"},
        {"a name without its terminator", patched(58, &wrong_name, 4),
         "Object::restoreState(): unexpected end of stream\n"},
        {"a body type beyond the last one", patched(71, &no_type, 1),
         "Body::createBody(): unknown body type 8\n"},
        {"a private copy of a material without its state", patched(68, &private_flag, 1),
         "Material::restoreState(): can't restore material options\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        SurfaceObject object({"only"});
        EXPECT_EQ(objectRestore(object, c.data), 0);
        // Only the first error is compared, since callers further up may log their own afterwards.
        // If nothing was logged, at() throws and the test fails.
        EXPECT_EQ(log.texts("e").at(0), c.error);
        // A refused parent must not be stored. This matters for the first two cases; in the others
        // the record itself holds -1.
        EXPECT_EQ(object.getParent(0), -1);
    }
}

namespace {

// A piece whose record is no decal piece's: the one thing a real piece cannot write.
class ForeignPiece : public ObjectDecal {
public:
    ObjectDecal *clone(Object *) const override { return new ForeignPiece(); }
    void update() override {}
    void setDirty(int) override {}
    Material *getMaterial() const override { return nullptr; }
    void setMaterial(Material *) override {}
    // The write succeeds, so saving the hierarchy succeeds too and the failure shows up when the
    // record is read back.
    int saveState(Stream &stream) const override { return stream.writeInt(7); }
};

} // namespace

TEST_F(ObjectStateTest, HierarchyRecordsCarryPiecesAndTheBody) {
    SurfaceObject object({"a", "b"});
    Buffer empty;
    ASSERT_EQ(object.saveHierarchy(empty), 1);
    empty.seekSet(0);
    EXPECT_EQ(object.restoreHierarchy(empty), 1) << log.errors;

    // A body flag for an object without a body, and a piece record that is not a piece's.
    object.setBody(new RecordingBody(), 1);
    Buffer with_body;
    ASSERT_EQ(object.saveHierarchy(with_body), 1);
    // Its surfaces match those of the saved object, so the missing body is the one difference.
    // Unlike restoreState(), which builds the body from the record, this restore needs a body to
    // be there already.
    SurfaceObject bare({"a", "b"});
    with_body.seekSet(0);
    EXPECT_EQ(bare.restoreHierarchy(with_body), 0);
    EXPECT_EQ(log.errors, "Object::restoreHierarchy(): body is NULL\n");

    log.clear();
    object.addObjectDecal(new ForeignPiece(), 1);
    Buffer with_piece;
    ASSERT_EQ(object.saveHierarchy(with_piece), 1);
    with_piece.seekSet(0);
    // The record goes back into the object that wrote it, so surfaces and body fit and only the
    // piece can be refused.
    EXPECT_EQ(object.restoreHierarchy(with_piece), 0);
    EXPECT_TRUE(log.hasError("Object::restoreHierarchy(): can't restore ObjectDecal\n"))
        << log.errors;
}
