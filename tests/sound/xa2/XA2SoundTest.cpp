// The XAudio2 binding, engine and sound object on FAudio through SDL2's disk driver: the two
// libraries and their entry points, the device's facts as the log reports them (the default
// stereo device and a 5.1 one), the error texts, and shutdown.

#include "sound/xa2/XA2Wrapper.h"
#include "tests/sound/xa2/XA2Lockstep.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Runs with other library names and puts the real ones back.
struct XA2LibraryNames {
    // The initialiser list reads the current names before the body replaces them. The shutdown
    // comes first, so that libraries opened under the old names are let go before the names change
    // and the next init loads by the new ones.
    XA2LibraryNames(const char *engine, const char *x3daudio)
        : saved_engine(XA2Wrapper::getEngineLibraryName()),
          saved_x3daudio(XA2Wrapper::getX3DAudioLibraryName()) {
        XA2Wrapper::shutdown();
        XA2Wrapper::setEngineLibraryName(engine);
        XA2Wrapper::setX3DAudioLibraryName(x3daudio);
    }
    // Runs after the expectations in the enclosing scope: whatever was opened under the substitute
    // names is closed before the saved names return for later tests.
    ~XA2LibraryNames() {
        XA2Wrapper::shutdown();
        XA2Wrapper::setEngineLibraryName(saved_engine);
        XA2Wrapper::setX3DAudioLibraryName(saved_x3daudio);
    }
    // Only the pointers are kept, not copies of the text, so the strings behind them must outlive
    // this object.
    const char *saved_engine;
    const char *saved_x3daudio;
};

TEST(XA2WrapperTest, AMissingLibraryFailsTheManagerWithBothMessages) {
    // The first case fails on the engine library; the second opens the engine and fails on the
    // positioning library. The real names are the same because libFAudio holds the F3DAudio
    // functions too.
    const struct {
        const char *engine;
        const char *x3daudio;
        const char *missing;
    } cases[] = {{"libvelorin-no-faudio.so.0", "libFAudio.so.0", "libvelorin-no-faudio.so.0"},
                 {"libFAudio.so.0", "libvelorin-no-f3daudio.so.0", "libvelorin-no-f3daudio.so.0"}};
    for (const auto &c : cases) {
        LogRecorder log;
        {
            // Declared before the manager and so destroyed after it: the manager goes while the
            // substitute names are still in force.
            XA2LibraryNames names(c.engine, c.x3daudio);
            XA2SoundManager manager;
            EXPECT_EQ(manager.init(), 0) << c.missing;
            EXPECT_EQ(XA2Wrapper::isInitialized(), 0) << c.missing;
            EXPECT_EQ(XA2Ext::isInitialized(), 0) << c.missing;
        }
        // Compared after the inner scope has ended, so messages from both destructors would count.
        // The second case expects neither a loading line for the positioning library nor a closing
        // line for the engine library.
        EXPECT_EQ(log.texts("m"),
                  (std::vector<std::string>{std::string("Loading \"") + c.engine + "\"...\n"}));
        EXPECT_EQ(log.texts("e"),
                  (std::vector<std::string>{
                      std::string("XA2Wrapper::init(): can't load \"") + c.missing + "\" library\n",
                      "Can't initialize XAudio2 wrapper. Install latest XAudio2.\n"}));
    }
}

// libz has neither F3DAudio function: both are warned about and the library is refused, since
// the renderer calls them without testing.
TEST(XA2WrapperTest, MissingPositioningFunctionsRefuseTheLibraries) {
    LogRecorder log;
    XA2LibraryNames names("libFAudio.so.0", "libz.so.1");
    EXPECT_EQ(XA2Wrapper::init(), 0);
    EXPECT_EQ(XA2Wrapper::isInitialized(), 0);
    // Two warnings in this order mean that init goes on to look for the second function after
    // missing the first.
    EXPECT_EQ(log.texts("w"), (std::vector<std::string>{
                                  "XA2Wrapper::init(): can't find \"F3DAudioInitialize\" function "
                                  "in \"libz.so.1\" library\n",
                                  "XA2Wrapper::init(): can't find \"F3DAudioCalculate\" function "
                                  "in \"libz.so.1\" library\n"}));
    // libFAudio itself opened and does have this function, so a null here means the refusal leaves
    // no pointer from the good library either.
    EXPECT_EQ(xa2.FAudioCreate, nullptr) << "nothing of the refused libraries is callable";
}

TEST(XA2WrapperTest, TheRealLibrariesBindAndCloseOnce) {
    LogRecorder log;
    XA2Wrapper::shutdown();
    ASSERT_EQ(XA2Wrapper::init(), 1);
    EXPECT_NE(xa2.F3DAudioCalculate, nullptr);
    EXPECT_NE(xa2.FAudio_SetEngineProcedureEXT, nullptr);
    // Two shutdowns but one closing line below: the second finds nothing open and has to stay
    // silent.
    XA2Wrapper::shutdown();
    XA2Wrapper::shutdown();
    EXPECT_EQ(log.texts("m"), (std::vector<std::string>{"Loading \"libFAudio.so.0\"...\n",
                                                        "Close \"libFAudio.so.0\"\n"}));
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
}

// The back ends' console variable, as the engine library holds it; the sound finds it by name.
ConsoleVariableString test_xa2_sound_device("xa2_sound_device", "xaudio2 sound device", 0, "");

// The default device of the disk driver is stereo at 48000 Hz; SDL_AUDIO_CHANNELS 6 makes it
// 5.1.
TEST(XA2SoundTest, TheDeviceIsReportedWithItsSpeakers) {
    // One mask bit stands for one speaker: 0x3 has bits 0 and 1 for two channels, 0x3F has bits 0
    // to 5 for six.
    const struct {
        int channels;
        int mask;
        const char *speakers;
    } devices[] = {
        {2, 0x3, "Front left, Front right"},
        {6, 0x3F, "Front left, Front right, Front center, Subwoofer, Back left, Back right"},
    };
    for (const auto &device : devices) {
        LogRecorder log;
        // A successful start writes the device's name into this variable, as checked below, so the
        // second pass would otherwise begin with the first pass's result.
        test_xa2_sound_device.set("");
        // Made anew on each pass and destroyed before the next, which is why the loading line is
        // expected both times.
        XA2Lockstep lockstep(device.channels);
        ASSERT_EQ(lockstep.started, 1);
        EXPECT_EQ(XA2Ext::getChannelMask(), device.mask);
        const FAudioVoiceDetails &details = XA2Ext::getMasteringVoiceDetails();
        EXPECT_EQ(details.InputChannels, uint32_t(device.channels));
        EXPECT_EQ(details.InputSampleRate, 48000u);
        EXPECT_EQ(log.texts("m"),
                  (std::vector<std::string>{
                      "Loading \"libFAudio.so.0\"...\n", "---- Sound ----\n",
                      "XAudio2 device:   Default Device\n",
                      std::string("XAudio2 speakers: ") + device.speakers + "\n", "\n"}));
        EXPECT_STREQ(test_xa2_sound_device.get()->get(), "Default Device");
        EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
    }
}

TEST(XA2SoundTest, SpeakerNamesFollowTheMasksBits) {
    // The names come in bit order, lowest first. 0x60F is 0x00F plus 0x600: bits 0 to 3 give the
    // front speakers and the subwoofer, bits 9 and 10 the sides. Bits 4 and 5, the back pair, are
    // covered by the 5.1 device above.
    const struct {
        int mask;
        const char *names;
    } masks[] = {
        {0, ""},
        {0x4, "Front center"},
        {0x60F, "Front left, Front right, Front center, Subwoofer, Side left, Side right"},
        {0x3F000, "Top front left, Top front center, Top front right, Top back left, Top back "
                  "center, Top back right"},
        {0x1C0, "Front left of center, Front right of center, Back center"},
        {0x800 | 0x40000 | int(0x80000000u), "Top center"}, // bits from 18 on name nothing
    };
    for (const auto &m : masks)
        EXPECT_STREQ(XA2Sound::getSpeakerNames(m.mask).get(), m.names) << m.mask;
}

TEST(XA2SoundTest, ErrorCodesHaveTheirTexts) {
    // Four codes have words; others are printed as eight hex digits with leading zeros. Code 0x1
    // has no sign bit set and still counts as an error.
    const struct {
        uint32_t code;
        const char *text;
    } codes[] = {
        {0x88960001, "XAudio2 error: invalid call\n"},
        {0x88960002, "XAudio2 error: XMA decoder error\n"},
        {0x88960003, "XAudio2 error: XAPO creating failed\n"},
        {0x88960004, "XAudio2 error: device invalidated\n"},
        {0x80070057, "XAudio2 error: 0x80070057\n"},
        {0x1, "XAudio2 error: 0x00000001\n"},
    };
    for (const auto &code : codes) {
        // A new recorder for each code, so that its text is compared alone.
        LogRecorder one;
        EXPECT_EQ(XA2Ext::checkError(code.code), 1);
        EXPECT_EQ(one.texts("e"), std::vector<std::string>{code.text});
    }
    // Zero is success: it returns 0 and logs nothing of the three kinds.
    LogRecorder none;
    EXPECT_EQ(XA2Ext::checkError(0), 0);
    EXPECT_EQ(none.texts("mwe"), std::vector<std::string>{});
}

// Without an output device (an SDL driver that does not exist) the mastering voice cannot be
// made: both messages, and the engine and libraries let go.
TEST(XA2SoundTest, NoDeviceFailsTheManagerWithBothMessages) {
    LogRecorder log;
    {
        // Set before init because SDL reads the driver's name when its audio starts; the last
        // argument replaces a value already there.
        setenv("SDL_AUDIODRIVER", "velorin_none", 1);
        XA2SoundManager manager;
        EXPECT_EQ(manager.init(), 0);
        // Asked while the manager still exists, so the failed init itself has to clear this state,
        // not the destructor.
        EXPECT_EQ(XA2Ext::isInitialized(), 0);
        EXPECT_EQ(XA2Ext::getMasteringVoice(), nullptr);
        EXPECT_EQ(XA2Ext::getChannelMask(), 0);
    }
    // The code is the one worded "invalid call" above, but here it appears as a number and no
    // checkError text is expected beside it.
    EXPECT_EQ(log.texts("e"),
              (std::vector<std::string>{
                  "XA2Ext::init(): can't create mastering voice 0x88960001\n",
                  "Can't initialize XAudio2. Install driver for your sound card.\n"}));
    EXPECT_EQ(XA2Wrapper::isInitialized(), 0);
}

TEST(XA2SoundTest, ShutdownForgetsTheEngine) {
    LogRecorder log;
    XA2Lockstep lockstep;
    ASSERT_EQ(lockstep.started, 1);
    EXPECT_NE(XA2Ext::getXAudio2(), nullptr);
    lockstep.render(XA2Lockstep::QUANTUM);
    // The order matters: the sound goes first, then what the lockstep holds, and the engine they
    // use last.
    lockstep.sound.reset();
    lockstep.release();
    XA2Ext::shutdown();
    EXPECT_EQ(XA2Ext::isInitialized(), 0);
    EXPECT_EQ(XA2Ext::getMasteringVoice(), nullptr);
    EXPECT_EQ(XA2Ext::getChannelMask(), 0);
    // The details can still be asked for after shutdown and then read as zero channels.
    EXPECT_EQ(XA2Ext::getMasteringVoiceDetails().InputChannels, 0u);
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
}

} // namespace
