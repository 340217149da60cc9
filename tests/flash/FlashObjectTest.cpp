// The object model: members and their case rules, the prototype (set as a member, one level
// searched by get member, chains that loop walked to their end), display properties of a
// placed clip (_x in twips, _alpha's clamping, writes of the wrong kind, the errors of
// unserved indices and of objects without instance), texts and slash paths, and lifetime.

#include "flash/FlashObject.h"

#include "corelib/Vector.h"
#include "flash/FlashCharacterSprite.h"
#include "flash/FlashFrame.h"
#include "flash/FlashInstance.h"
#include "flash/FlashVariable.h"
#include "tests/flash/RecordingMovie.h"
#include "tests/flash/SwfFixtures.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Counts its own destruction.
class CountedObject : public FlashObject {
public:
    CountedObject(Flash *movie, int *gone) : FlashObject(movie), gone(gone) {}
    ~CountedObject() override { (*gone)++; }
    int *gone;
};

TEST(FlashObjectModel, MembersAndPrototypes) {
    LogRecorder log;
    int gone = 0;
    {
        FlashRef<FlashObject> a(new CountedObject(nullptr, &gone));
        FlashRef<FlashObject> b(new CountedObject(nullptr, &gone));
        FlashRef<FlashObject> c(new CountedObject(nullptr, &gone));
        // Case-sensitive members, listed by their bytes.
        a->setMember("Name", FlashVariable(1));
        a->setMember("name", FlashVariable(2));
        a->setMember("\xc3\xa9t\xc3\xa9", FlashVariable(3));
        Vector<String> names;
        a->getMemberNames(names);
        ASSERT_EQ(names.size(), 3);
        EXPECT_STREQ(names[0].get(), "Name");
        EXPECT_STREQ(names[1].get(), "name");
        EXPECT_STREQ(names[2].get(), "\xc3\xa9t\xc3\xa9");
        FlashVariable value;
        EXPECT_EQ(a->getMember("name", value), 1);
        EXPECT_EQ(value.getInt(), 2);
        EXPECT_EQ(a->removeMember("Name"), 1);
        EXPECT_EQ(a->removeMember("Name"), 0);
        EXPECT_EQ(a->hasOwnMember("Name"), 0);

        // c -> b -> a: one prototype level is searched by get member.
        b->setPrototype(a);
        c->setPrototype(b);
        EXPECT_EQ(c->getMember("name", value), 0);
        EXPECT_TRUE(value.isUndefined());
        EXPECT_EQ(b->getMember("name", value), 1);
        EXPECT_EQ(value.getInt(), 2);
        b->setMember("name", FlashVariable(7));
        EXPECT_EQ(c->getMember("name", value), 1);
        EXPECT_EQ(value.getInt(), 7);
        EXPECT_EQ(c->hasPrototype(a.get()), 1);
        EXPECT_EQ(c->hasPrototype(c.get()), 0);
        // "prototype" set to a number clears the prototype and keeps the number.
        FlashRef<FlashObject> d(new CountedObject(nullptr, &gone));
        d->setPrototype(a);
        d->setMember("prototype", FlashVariable(5));
        EXPECT_FALSE(d->getPrototype());
        EXPECT_EQ(d->getMember("prototype", value), 1);
        EXPECT_EQ(value.getInt(), 5);
        // "a.b": through the object that the first part names.
        d->setMember("inner", FlashVariable(b));
        EXPECT_EQ(d->getMember("inner.name", value), 1);
        EXPECT_EQ(value.getInt(), 7);
        // A name of 10^4 parts through an object that holds itself stops after 256 of them.
        d->setMember("self", FlashVariable(d));
        std::string deep = "self";
        for (int i = 0; i < 10000; i++)
            deep += ".self";
        EXPECT_EQ(d->getMember(deep.c_str(), value), 0);
        EXPECT_EQ(d->getMember("self.self.inner.name", value), 1);
        EXPECT_EQ(value.getInt(), 7);
        d->clear();

        // A chain that loops: a -> b -> ... -> a. Walks end where an object comes round.
        a->setPrototype(c);
        EXPECT_EQ(a->hasPrototype(d.get()), 0);
        EXPECT_EQ(a->hasPrototype(b.get()), 1);
        // A chain longer than the walk's bound: found within it, not past it.
        std::vector<FlashRef<FlashObject>> chain(300);
        for (auto &link : chain)
            link = FlashRef<FlashObject>(new CountedObject(nullptr, &gone));
        for (size_t i = 0; i + 1 < chain.size(); i++)
            chain[i]->setPrototype(chain[i + 1]);
        EXPECT_EQ(chain[0]->hasPrototype(chain[200].get()), 1);
        EXPECT_EQ(chain[0]->hasPrototype(chain[299].get()), 0);
        // The cycle holds its objects until one of them is cleared.
        a->clear();
    }
    EXPECT_EQ(gone, 4 + 300);
    // An object referenced once goes with that reference.
    {
        FlashRef<FlashObject> once(new CountedObject(nullptr, &gone));
    }
    EXPECT_EQ(gone, 305);
    EXPECT_EQ(log.errors, "");
}

TEST(FlashObjectModel, PropertiesAndPaths) {
    SwfFolder folder("flash_object");
    folder.python("open('clip.swf', 'wb').write(w.movie([w.define_sprite(5, [w.show_frame(), "
                  "w.end()]), w.place_object2(1, 5, name='a', matrix_bytes=w.matrix("
                  "translate=(100, 40))), w.show_frame(), w.end()], version=6))\n");
    LogRecorder log;
    RecordingMovie movie;
    ASSERT_TRUE(movie.load(folder.path("clip.swf").c_str()));
    movie.render(0, 0, 0);
    FlashInstance *instance = movie.getRootSprite()->getFrame(0)->getInstance(1);
    ASSERT_NE(instance, nullptr);
    FlashRef<FlashObject> clip = instance->object;
    ASSERT_TRUE(clip);
    EXPECT_STREQ(movie.getRootObject()->getText().get(), "_level0");
    EXPECT_STREQ(clip->getText().get(), "_level0.a");
    EXPECT_STREQ(clip->getTarget().get(), "/a");
    EXPECT_STREQ(movie.getRootObject()->getTarget().get(), "/");

    struct Write {
        const char *name;
        FlashVariable value;
        const char *read;
        const char *expected; // the text read back
    };
    const Write writes[] = {
        {"_X", FlashVariable(12.5), "_x", "12.5"},
        {"_x", FlashVariable("far"), "_x", "12.5"},
        {"_alpha", FlashVariable(150), "_alpha", "100"},
        {"_alpha", FlashVariable(-10), "_alpha", "0"},
        {"_alpha", FlashVariable(1 << 30), "_alpha", "100"},
        {"_xscale", FlashVariable(250), "_xscale", "250"},
        {"_rotation", FlashVariable(90), "_rotation", "90"},
        {"_visible", FlashVariable(false), "_visible", "false"},
        {"_name", FlashVariable("b"), "_name", "b"},
    };
    for (const Write &w : writes) {
        SCOPED_TRACE(w.name);
        EXPECT_EQ(clip->setMember(w.name, w.value), 1);
        FlashVariable value;
        EXPECT_EQ(clip->getMember(w.read, value), 1);
        EXPECT_STREQ(value.getStringSafe().get(), w.expected);
    }
    EXPECT_FLOAT_EQ(instance->matrix.translate_x, 250.0f);
    EXPECT_EQ(instance->cxform.mult_a, 255);
    EXPECT_STREQ(clip->getText().get(), "_level0.b");
    EXPECT_EQ(log.errors, "");

    // Indices the base does not serve, and objects without an instance.
    FlashVariable value;
    EXPECT_EQ(clip->getProperty(FlashObject::PROPERTY_TOTALFRAMES, value), 0);
    EXPECT_TRUE(value.isUndefined());
    EXPECT_EQ(log.errors, "FlashObject::getProperty(): can't get 5 property\n");
    log.clear();
    FlashRef<FlashObject> plain(new FlashObject(&movie));
    EXPECT_EQ(plain->setMember("_y", FlashVariable(1)), 0);
    EXPECT_EQ(plain->getMember("_y", value), 0);
    EXPECT_EQ(log.errors, "FlashObject::setProperty(): can't set 1 property, instance is NULL\n"
                          "FlashObject::getProperty(): can't get 1 property, instance is NULL\n");
    EXPECT_STREQ(plain->getTarget().get(), ".");
    log.clear();
}

} // namespace
