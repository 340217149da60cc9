// The OpenAL binding, device and sound object on OpenAL Soft: the library and its entry points,
// the loopback device's facts as the log reports them, the pools, and the error helpers.

#include "sound/al/ALSound.h"
#include "sound/al/ALSoundRenderer.h"
#include "sound/al/ALWrapper.h"
#include "tests/sound/al/ALLoopback.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

// Compares whole lines, so a caller passes the text with its trailing newline; a line that merely
// contains the text is not counted. Returning the count instead of a flag lets a test demand that
// something was logged exactly once.
int log_has(const LogRecorder &log, const char *kinds, const std::string &text) {
    std::vector<std::string> texts = log.texts(kinds);
    return int(std::count(texts.begin(), texts.end(), text));
}

// Runs with another library name and puts the real one back.
struct LibraryName {
    // The old name is read in the initializer, before the body replaces it. The shutdown unbinds
    // any library already loaded, so that the next init has to load by the new name.
    explicit LibraryName(const char *name) : saved(ALWrapper::getLibraryName()) {
        ALWrapper::shutdown();
        ALWrapper::setLibraryName(name);
    }
    // Puts back the name without a shutdown. Both tests that use this struct end with a failed
    // init, so no library is bound at this point.
    ~LibraryName() { ALWrapper::setLibraryName(saved); }
    const char *saved;
};

TEST(ALWrapperTest, AMissingLibraryFailsTheManagerWithoutClosingAnything) {
    LogRecorder log;
    {
        // Declared before the manager and so destroyed after it: the manager's destructor still
        // runs under the missing name. The inner block ends before the log is read, which puts
        // whatever that destructor logs into the lists below.
        LibraryName name("libvelorin-no-openal.so.1");
        ALSoundManager manager;
        EXPECT_EQ(manager.init(), 0);
        EXPECT_EQ(ALWrapper::isInitialized(), 0);
    }
    // An exact list, so a "Close" line from the manager's destructor would fail here. It also
    // needs nothing to be bound when the test begins, because LibraryName shuts the wrapper down
    // while the recorder is already listening.
    EXPECT_EQ(log.texts("m"),
              (std::vector<std::string>{"Loading \"libvelorin-no-openal.so.1\"...\n"}));
    // Two layers report in order: the wrapper names the library it could not load, then the
    // manager gives up. A change of either text or of their order shows here.
    EXPECT_EQ(log.texts("e"), (std::vector<std::string>{
                                  "ALWrapper::init(): can't load \"libvelorin-no-openal.so.1\" "
                                  "library\n",
                                  "Can't initialize OpenAL wrapper. Install latest OpenAL.\n"}));
}

TEST(ALWrapperTest, AMissingEntryPointIsWarnedAndRefusesTheLibrary) {
    LogRecorder log;
    LibraryName name(VELORIN_AL_STUB);
    EXPECT_EQ(ALWrapper::init(), 0);
    EXPECT_EQ(ALWrapper::isInitialized(), 0);
    // One warning and no second: each other name the wrapper looked up was found in the stub, so
    // the refusal rests on this single function.
    EXPECT_EQ(log.texts("w"),
              (std::vector<std::string>{std::string("ALWrapper::init(): can't find "
                                                    "\"alDopplerVelocity\" function in \"") +
                                        VELORIN_AL_STUB + "\" library\n"}));
    // The stub does export alcOpenDevice, so a null here means that init cleared entries it had
    // already resolved.
    EXPECT_EQ(al.alcOpenDevice, nullptr) << "nothing of the refused library is callable";
}

TEST(ALWrapperTest, TheRealLibraryBindsAndClosesOnce) {
    LogRecorder log;
    ALWrapper::shutdown();
    ASSERT_EQ(ALWrapper::init(), 1);
    EXPECT_NE(al.alGetBufferiv, nullptr);
    ALWrapper::shutdown();
    // The second shutdown finds nothing bound and must stay silent; a repeated close would add a
    // third message to the list below.
    ALWrapper::shutdown();
    EXPECT_EQ(log.texts("m"), (std::vector<std::string>{"Loading \"libopenal.so.1\"...\n",
                                                        "Close \"libopenal.so.1\"\n"}));
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
}

// The recorder is declared before the loopback, so it is already listening while the device starts
// and still there when the device closes. The tests that look for start-up messages depend on this
// order.
class ALSoundTest : public testing::Test {
protected:
    LogRecorder log;
    ALLoopback loopback;
};

TEST_F(ALSoundTest, TheLoopbackDeviceReportsWhatTheBackEndReliesOn) {
    // An ASSERT, because the next line dereferences the sound, which a failed start may not have
    // made.
    ASSERT_EQ(loopback.started, 1);
    ALSound &sound = *loopback.sound;
    EXPECT_EQ(sound.hasEFX(), 1);
    EXPECT_EQ(sound.hasFilter(), 1);
    EXPECT_EQ(sound.hasReverb(), 1);
    EXPECT_EQ(sound.hasEAXReverb(), 1);
    EXPECT_EQ(sound.getNumAuxiliarySends(), 2);
    EXPECT_EQ(sound.getNumSources(), 256);
    EXPECT_EQ(sound.getNumEffectSlots(), 16);
    EXPECT_EQ(ALExt::getFormatQuad16(), 4613);
    EXPECT_EQ(ALExt::getFormat51Chn16(), 4619);
    EXPECT_EQ(ALExt::getFormat61Chn16(), 4622);
    EXPECT_EQ(ALExt::getFormat71Chn16(), 4625);
    ALint model = 0;
    al.alGetIntegerv(AL_DISTANCE_MODEL, &model);
    EXPECT_EQ(model, AL_LINEAR_DISTANCE_CLAMPED);
    // The same facts as the getters above, now as a reader of the log sees them. Each line must
    // come once; the padding inside the "Maximum" lines is part of the comparison.
    for (const char *line :
         {"Found AL_EXT_LINEAR_DISTANCE\n", "Found AL_EXT_OFFSET\n", "Found ALC_EXT_EFX\n",
          "Found EFX Filter\n", "Found EFX Reverb\n", "Found EAX Reverb\n",
          "Found QUAD16 format\n", "Found 51CHN16 format\n", "Found 61CHN16 format\n",
          "Found 71CHN16 format\n", "Maximum sources:         256\n",
          "Maximum effect slots:    16\n", "Maximum auxiliary sends: 2\n"})
        EXPECT_EQ(log_has(log, "m", line), 1) << line;
    EXPECT_EQ(log_has(log, "m", std::string("OpenAL vendor:   ") + ALExt::getVendor() + "\n"), 1);
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
}

// The back ends' console variables, as the engine library holds them; the sound finds them by
// name.
ConsoleVariableString test_al_sound_vendor("al_sound_vendor", "openal sound vendor", 0, "");
ConsoleVariableString test_al_sound_renderer("al_sound_renderer", "openal sound renderer", 0, "");
ConsoleVariableString test_al_sound_version("al_sound_version", "openal sound version", 0, "");
ConsoleVariableString test_al_sound_extensions("al_sound_extensions", "openal sound extensions",
                                               0, "");
ConsoleVariableString test_alc_sound_extensions("alc_sound_extensions",
                                                "openal context sound extensions", 0, "");

TEST_F(ALSoundTest, TheDriverReportsReachTheirConsoleVariables) {
    ASSERT_EQ(loopback.started, 1);
    const struct {
        const char *name;
        const char *value;
    } reports[] = {{"al_sound_vendor", ALExt::getVendor()},
                   {"al_sound_renderer", ALExt::getRenderer()},
                   {"al_sound_version", ALExt::getVersion()},
                   {"al_sound_extensions", ALExt::getExtensions()},
                   {"alc_sound_extensions", ALExt::getContextExtensions()}};
    for (const auto &report : reports) {
        const ConsoleVariableString *found = nullptr;
        // Finds the variable as the sound does, through the linked list and by name. The cast
        // gives null for a variable of another type, so a name registered with the wrong type
        // fails the ASSERT below instead of being read as a string.
        for (ConsoleVariableBase *v = ConsoleVariableBase::getHead(); v; v = v->getNext()) {
            if (strcmp(v->getName(), report.name) == 0)
                found = dynamic_cast<ConsoleVariableString *>(v);
        }
        ASSERT_NE(found, nullptr) << report.name;
        EXPECT_STREQ(found->get()->get(), report.value) << report.name;
        EXPECT_NE(strlen(report.value), 0u) << report.name;
    }
}

TEST_F(ALSoundTest, PoolsHandOutTheFirstFreeNameInCreationOrder) {
    ASSERT_EQ(loopback.started, 1);
    ALSound &sound = *loopback.sound;
    ALuint first = sound.allocSource();
    ALuint second = sound.allocSource();
    ALuint third = sound.allocSource();
    EXPECT_TRUE(first != 0 && second != 0 && third != 0);
    // Freeing 0 and freeing the same name twice must both be harmless. If the second free put the
    // name into the pool again, it could be handed out twice and the count to 256 below would not
    // come out.
    sound.freeSource(second);
    sound.freeSource(0);
    sound.freeSource(second);
    EXPECT_EQ(sound.allocSource(), second);
    // Three sources are held here, since the second was taken again. The loop takes 253 more,
    // which makes 256, and the next request gets 0.
    for (int i = 3; i < 256; i++)
        EXPECT_NE(sound.allocSource(), 0u);
    EXPECT_EQ(sound.allocSource(), 0u) << "the 257th source";
    // The renderer took every effect and slot for good; a freed one is handed out again.
    auto &renderer = *static_cast<ALSoundRenderer *>(sound.getRenderer());
    ASSERT_EQ(renderer.getNumEffects(), 16);
    EXPECT_EQ(sound.allocEffect(), 0u);
    EXPECT_EQ(sound.allocEffectSlot(), 0u);
    // The renderer still keeps this slot's name, so after the next line the test and the renderer
    // both hold it. That does no harm here because the test renders nothing afterwards.
    sound.freeEffectSlot(renderer.getEffectSlot(3));
    EXPECT_EQ(sound.allocEffectSlot(), renderer.getEffectSlot(3));
    ALuint filter = sound.allocFilter();
    EXPECT_TRUE(efx.alIsFilter(filter));
    sound.freeFilter(filter);
    EXPECT_EQ(sound.allocFilter(), filter);
}

TEST_F(ALSoundTest, EveryPooledObjectIsDeletedWithTheSound) {
    ASSERT_EQ(loopback.started, 1);
    ALSound &sound = *loopback.sound;
    std::vector<ALuint> sources, slots;
    // Empties the pool: allocSource returns 0 once no source is free, and that ends the loop.
    for (ALuint id; (id = sound.allocSource()) != 0;)
        sources.push_back(id);
    auto &renderer = *static_cast<ALSoundRenderer *>(sound.getRenderer());
    // The names are copied out now because the renderer that holds them goes away with the sound.
    for (int i = 0; i < renderer.getNumEffects(); i++)
        slots.push_back(renderer.getEffectSlot(i));
    ALuint filter = sound.allocFilter();
    ALuint effect = renderer.getEffect(0);
    // Destroys the sound alone. The calls after it still need a live context to answer whether a
    // name exists, so the loopback's device has to outlast its sound.
    loopback.sound.reset();
    for (ALuint id : sources)
        EXPECT_FALSE(al.alIsSource(id)) << id;
    for (ALuint id : slots)
        EXPECT_FALSE(efx.alIsAuxiliaryEffectSlot(id)) << id;
    EXPECT_FALSE(efx.alIsFilter(filter));
    EXPECT_FALSE(efx.alIsEffect(effect));
}

TEST_F(ALSoundTest, ErrorsAreDrainedIntoTheLog) {
    ASSERT_EQ(loopback.started, 1);
    EXPECT_EQ(ALExt::checkErrors(), 0);
    EXPECT_EQ(log.texts("e"), std::vector<std::string>{});
    // A negative gain is an invalid value. OpenAL keeps the error until it is read, so the first
    // check returns 1 and logs it, and the second finds nothing.
    al.alSourcef(loopback.sound->allocSource(), AL_GAIN, -1.0f);
    EXPECT_EQ(ALExt::checkErrors(), 1);
    EXPECT_EQ(ALExt::checkErrors(), 0);
    // Context errors are kept for each device. This one is raised on the null device, so a check
    // of the loopback device must return 0 and log nothing.
    al.alcGetString(nullptr, 0x7777);
    EXPECT_EQ(ALExt::checkContextErrors(), 0) << "another device's error is not this one's";
    EXPECT_EQ(log.texts("e"), (std::vector<std::string>{"OpenAL error: invalid value\n"}));
}

TEST_F(ALSoundTest, ErrorCodesHaveTheirTexts) {
    const struct {
        int code;
        const char *al_text;
        const char *alc_text;
    } codes[] = {
        {0xA001, "OpenAL error: invalid name\n", "OpenAL context error: invalid device\n"},
        {0xA002, "OpenAL error: invalid enum\n", "OpenAL context error: invalid context\n"},
        {0xA003, "OpenAL error: invalid value\n", "OpenAL context error: invalid enum\n"},
        {0xA004, "OpenAL error: invalid operation\n", "OpenAL context error: invalid value\n"},
        {0xA005, "OpenAL error: out of memory\n", "OpenAL context error: out of memory\n"},
        {0x1234, "OpenAL error: 0x1234\n", "OpenAL context error: 0x1234\n"},
    };
    // The same number means different things to the two interfaces: 0xA003 is an invalid value to
    // OpenAL but an invalid enum to the context. A code without a text is printed in hexadecimal
    // and still counts as an error.
    for (const auto &code : codes) {
        LogRecorder one;
        EXPECT_EQ(ALExt::printError(code.code), 1);
        EXPECT_EQ(ALExt::printContextError(code.code), 1);
        EXPECT_EQ(one.texts("e"), (std::vector<std::string>{code.al_text, code.alc_text}));
    }
    // Code 0 means no error: both helpers return 0 and nothing reaches the log at any level.
    LogRecorder none;
    EXPECT_EQ(ALExt::printError(0), 0);
    EXPECT_EQ(ALExt::printContextError(0), 0);
    EXPECT_EQ(none.texts("mwe"), std::vector<std::string>{});
}

TEST_F(ALSoundTest, ShutdownForgetsTheDeviceAndItsStrings) {
    ASSERT_EQ(loopback.started, 1);
    // The sound goes first, because it deletes its OpenAL objects through entry points that the
    // shutdown then clears.
    loopback.sound.reset();
    ALExt::shutdown();
    EXPECT_EQ(ALExt::isInitialized(), 0);
    EXPECT_EQ(ALExt::getVendor(), nullptr);
    EXPECT_EQ(ALExt::getContextExtensions(), nullptr);
    EXPECT_EQ(ALExt::getFormatQuad16(), 0);
    EXPECT_EQ(efx.alGenEffects, nullptr);
}

} // namespace
