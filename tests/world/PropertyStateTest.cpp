// Property state: the byte layout of the options, states and parameters an instance owns, the
// round trip onto a fresh instance (toggle, switch and vector parameters stay out), the
// failures of restoreState, and every cut-off state refused.

#include "tests/support/LogRecorder.h"
#include "tests/world/PropertyLibrary.h"

#include <cstring>

namespace {

// Builds a state byte by byte, little-endian as the stream writes it.
struct Packed {
    std::vector<unsigned char> data;

    // The appenders return the object itself so that a record reads as one chain. On a temporary
    // such as Packed().u8(0) the reference lasts only to the end of the full expression, so the
    // result has to be copied, as RestoreCase does.
    Packed &u8(int value) {
        data.push_back(static_cast<unsigned char>(value));
        return *this;
    }
    // The shift works on the unsigned value, so a negative number yields its two's complement
    // bytes. Lowest byte first: i32(7) appends 7, 0, 0, 0.
    Packed &i32(int value) {
        for (int i = 0; i < 4; i++)
            u8((static_cast<unsigned int>(value) >> (8 * i)) & 0xff);
        return *this;
    }
    Packed &f32(float value) {
        unsigned int bits;
        // Copying the bits keeps the float's exact representation; a cast to int would turn 9.5
        // into 9.
        memcpy(&bits, &value, sizeof(bits));
        return i32(static_cast<int>(bits));
    }
    Packed &str(const char *text) {
        // The stored length counts the terminator: "lit" becomes 4, 0, 0, 0, 'l', 'i', 't', 0,
        // eight bytes in all.
        i32(static_cast<int>(strlen(text)) + 1);
        for (const char *c = text; *c != '\0'; c++)
            u8(*c);
        return u8(0);
    }
};

TEST(PropertyState, ByteLayout) {
    PropertyLibrary library;
    OwnedProperty instance(library["wall"]);
    instance->setCollision(0);
    instance->setState(LIT, 0);
    instance->setState(MODE, 2);
    instance->setParameterInt(COUNT, 7);
    instance->setParameterString(TEXTURE, "sand");
    Packed expected;
    // Options open with a presence byte. Then a 1 announces a record of bit number and value, here
    // bit 1 (collision) set to 0, and a 0 ends the list.
    expected.u8(1).u8(1).u8(1).u8(0).u8(0);
    // State and parameter lists have no presence byte. A 1 announces a record of type, name and
    // value, and a 0 ends the list. The type fixes the width of the value: one byte for the toggle
    // "lit", four for the switch "mode".
    expected.u8(1).u8(0).str("lit").u8(0);
    expected.u8(1).u8(1).str("mode").i32(2).u8(0);
    expected.u8(1).u8(0).str("count").i32(7);
    expected.u8(1).u8(5).str("texture").str("sand").u8(0);
    EXPECT_EQ(stateBytes(instance.get()), expected.data);
}

// Gives the instance a value unlike wall's for both options, two states and nine parameters. A
// value equal to wall's would stay inherited and never reach the saved state, so new values here
// must differ too.
void changeEverything(Property *property) {
    property->setCollision(0);
    property->setIntersection(1);
    property->setState(LIT, 0);
    property->setState(MODE, 2);
    property->setParameterInt(COUNT, 7);
    property->setParameterFloat(FRICTION, 0.25f);
    property->setParameterDouble(MASS, 3.5);
    property->setParameterString(TEXTURE, "sand.png");
    property->setParameterToggle(VISIBLE, 0);
    property->setParameterSwitch(SHAPE, 0);
    property->setParameterColor(TINT, vec4(0.0f));
    property->setParameterVec3(OFFSET, vec3(9.0f));
    property->setParameterVec4(PLANE, vec4(9.0f));
}

TEST(PropertyState, RoundTripOntoAFreshInstance) {
    PropertyLibrary library;
    OwnedProperty saved(library["wall"]);
    changeEverything(saved.get());
    std::vector<unsigned char> bytes = stateBytes(saved.get());

    OwnedProperty restored(library["wall"]);
    LogRecorder log;
    EXPECT_EQ(restore(restored.get(), bytes), 1);
    EXPECT_EQ(log.errors, "");
    EXPECT_EQ(restored->getCollision(), 0);
    EXPECT_EQ(restored->getIntersection(), 1);
    EXPECT_EQ(restored->getState(LIT), 0);
    EXPECT_EQ(restored->getState(MODE), 2);
    EXPECT_EQ(restored->getParameterInt(COUNT), 7);
    EXPECT_EQ(restored->getParameterFloat(FRICTION), 0.25f);
    EXPECT_EQ(restored->getParameterDouble(MASS), 3.5);
    EXPECT_STREQ(restored->getParameterString(TEXTURE), "sand.png");
    // Not part of the state: the library's values show.
    EXPECT_EQ(restored->getParameterToggle(VISIBLE), 1);
    EXPECT_EQ(restored->getParameterSwitch(SHAPE), 1);
    EXPECT_EQ(restored->getParameterColor(TINT).x, 1.0f);
    EXPECT_EQ(restored->getParameterVec3(OFFSET).x, 1.0f);
    EXPECT_EQ(restored->getParameterVec4(PLANE).z, 1.0f);
    // Saving the restored instance gives the same bytes although it lacks the toggle, switch and
    // vector changes, so those entries leave no trace in the stream.
    EXPECT_EQ(stateBytes(restored.get()), bytes);
}

struct RestoreCase {
    const char *title;
    // Held by value, because the chain that builds it returns a reference into a temporary.
    Packed bytes;
    int result;
    // The whole expected error log; an empty string also demands that nothing was logged.
    const char *errors;
};

TEST(PropertyState, RestoreFailures) {
    // The rows differ from a valid stream in one spot. Bit 31 is the last that a 32-bit mask
    // holds, so 32 fails. A name's length includes its terminator, so 0 is too short, and length 3
    // over 'l', 'i', 't' ends on 't' instead of a zero. A type without a stored value, such as 3
    // for a toggle parameter, is followed directly by the next marker.
    const RestoreCase cases[] = {
        {"nothing own", Packed().u8(0).u8(0).u8(0), 1, ""},
        {"unknown state", Packed().u8(0).u8(1).u8(0).str("dark").u8(1).u8(0).u8(0), 0,
         "Property::restoreState(): can't find property state\n"},
        {"unknown parameter", Packed().u8(0).u8(0).u8(1).u8(0).str("grip").i32(1).u8(0), 0,
         "Property::restoreState(): can't find property parameter\n"},
        {"option bit past the mask", Packed().u8(1).u8(1).u8(32).u8(1).u8(0).u8(0).u8(0), 0,
         "Property::restoreState(): bad option bit 32\n"},
        {"option bit 255", Packed().u8(1).u8(1).u8(255).u8(0).u8(0).u8(0).u8(0), 0,
         "Property::restoreState(): bad option bit 255\n"},
        {"option bit 31", Packed().u8(1).u8(1).u8(31).u8(1).u8(0).u8(0).u8(0), 1, ""},
        {"state of another type reads no value", Packed().u8(0).u8(1).u8(7).str("lit").u8(0).u8(0),
         1, ""},
        {"toggle parameter reads no value", Packed().u8(0).u8(0).u8(1).u8(3).str("visible").u8(0),
         1, ""},
        {"empty", Packed(), 0, "Property::restoreState(): unexpected end of stream\n"},
        {"name of length 0", Packed().u8(0).u8(1).u8(0).i32(0).u8(0).u8(0).u8(0), 0,
         "Property::restoreState(): unexpected end of stream\n"},
        {"name without terminator",
         Packed().u8(0).u8(1).u8(0).i32(3).u8('l').u8('i').u8('t').u8(0).u8(0), 0,
         "Property::restoreState(): unexpected end of stream\n"},
        {"name longer than the stream", Packed().u8(0).u8(1).u8(0).i32(0x7fffffff).u8('l'), 0,
         "Property::restoreState(): unexpected end of stream\n"},
    };
    for (const RestoreCase &c : cases) {
        SCOPED_TRACE(c.title);
        PropertyLibrary library;
        OwnedProperty instance(library["wall"]);
        LogRecorder log;
        EXPECT_EQ(restore(instance.get(), c.bytes.data), c.result);
        EXPECT_EQ(log.errors, c.errors);
        // Holds for the failing rows as well: none of them changes "lit" from the library's 1.
        EXPECT_EQ(instance->getState(LIT), 1);
    }
}

// A record saved before the library changed an entry's type is read whole and skipped; the
// records after it still apply.
TEST(PropertyState, RecordsOfAnotherTypeAreSkipped) {
    Packed bytes;
    bytes.u8(0);
    // "lit" is a toggle in the library, but this record is a switch with four value bytes. The
    // reader must go by the type in the record, since taking one byte would leave three zeros to
    // be read as markers.
    bytes.u8(1).u8(1).str("lit").i32(0);
    bytes.u8(1).u8(0).str("mode").u8(2).u8(0);
    bytes.u8(1).u8(1).str("count").f32(9.5f);
    bytes.u8(1).u8(5).str("friction").str("high");
    // A second "count" record, now of the right type, proves that reading was still aligned after
    // the float and the string before it.
    bytes.u8(1).u8(0).str("count").i32(7).u8(0);
    PropertyLibrary library;
    OwnedProperty instance(library["wall"]);
    LogRecorder log;
    EXPECT_EQ(restore(instance.get(), bytes.data), 1);
    EXPECT_EQ(log.errors, "");
    EXPECT_EQ(instance->getState(LIT), 1);
    EXPECT_EQ(instance->getState(MODE), 1);
    EXPECT_EQ(instance->getParameterInt(COUNT), 7);
    EXPECT_EQ(instance->getParameterFloat(FRICTION), 0.75f);
    EXPECT_EQ(worldText(instance.get()),
              "<property><parameter name=\"count\">7</parameter></property>");
}

TEST(PropertyState, EveryCutOffStateIsRefused) {
    PropertyLibrary library;
    OwnedProperty saved(library["wall"]);
    changeEverything(saved.get());
    std::vector<unsigned char> bytes = stateBytes(saved.get());
    // The full size is left out, as it is the one length that restores. The longest prefix lacks
    // just the last end marker and is refused like the rest.
    for (size_t size = 0; size < bytes.size(); size++) {
        SCOPED_TRACE(size);
        OwnedProperty restored(library["wall"]);
        LogRecorder log;
        EXPECT_EQ(restore(restored.get(),
                          std::vector<unsigned char>(bytes.begin(), bytes.begin() + size)),
                  0);
        EXPECT_EQ(log.errors, "Property::restoreState(): unexpected end of stream\n");
    }
}

} // namespace
