// The sound script module as an engine interpreter makes it: its block of extern_info against
// the interface typed out below, the constants' values and the constructors' defaults, the
// interface's edge cases as script runs, every row called on an engine object and read back
// through it, script-made sources through a saved state, and handles of deleted sources.

#include "bindings/sound/SoundInterpreter.h"
#include "bindings/world/WorldInterpreter.h"
#include "corelib/Buffer.h"
#include "corelib/Xml.h"
#include "script/ExternClass.h"
#include "sound/AmbientSource.h"
#include "sound/NULLSoundManager.h"
#include "sound/SoundHost.h"
#include "sound/SoundReverb.h"
#include "sound/SoundSource.h"
#include "tests/bindings/BindingsFixture.h"
#include "tests/bindings/ModuleBlock.h"
#include "tests/bindings/ObjectRows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// "\tvoid setName(type);" and "\ttype getName();" for each name.
std::vector<std::string> accessorLines(const char *type, std::vector<const char *> names) {
    // For type "float" and name "Time" this gives "\tvoid setTime(float);" and then "\tfloat
    // getTime();". The setter comes first in each pair because the interface is compared in order.
    std::vector<std::string> lines;
    for (const char *name : names) {
        lines.push_back(std::string("\tvoid set") + name + "(" + type + ");");
        lines.push_back(std::string("\t") + type + " get" + name + "();");
    }
    return lines;
}

// The lines are copied to the end of lines. more must be a different vector, since inserting a
// vector's own range into itself is undefined.
void append(std::vector<std::string> &lines, const std::vector<std::string> &more) {
    lines.insert(lines.end(), more.begin(), more.end());
}

// The interface, in registration order.
std::vector<std::string> soundInterface() {
    // The result is built piece by piece, and a class body may open in one piece and close in a
    // later one, so moving a piece can put rows under the wrong class.
    std::vector<std::string> lines = {
        "int SOUND_REVERB_DISABLED;",          "int SOUND_REVERB_SINGLE;",
        "int SOUND_REVERB_MULTIPLE;",          "int SOUND_NUM_SOURCES;",
        "void engine.sound.renderWorld(int);", "void engine.sound.setEnabled(int);",
        "int engine.sound.isEnabled();",
    };
    // These rows belong to engine.sound, not to a class, so they have the full prefix and no
    // leading tab, and accessorLines can't make them.
    for (const char *name : {"Scale", "Volume", "Doppler", "Velocity", "Adaptation"}) {
        lines.push_back(std::string("void engine.sound.set") + name + "(float);");
        lines.push_back(std::string("float engine.sound.get") + name + "();");
    }
    // The volume and limit rows take a source index before the value, which accessorLines has no
    // form for. The last four entries already open the body of AmbientSource, so the accessor rows
    // appended next belong to it.
    append(lines,
           {"void engine.sound.setSourceVolume(int,float);",
            "float engine.sound.getSourceVolume(int);",
            "void engine.sound.setSourceLimit(int,int);", "int engine.sound.getSourceLimit(int);",
            "int engine.sound.loadSettings(string);", "int engine.sound.saveSettings(string);",
            "class AmbientSource {", "\tAmbientSource(string,int);", "\tfloat getLength();",
            "\tstring getSampleName();"});
    append(lines, accessorLines("int", {"SourceMask", "Loop"}));
    append(lines, accessorLines("float", {"Time", "Pitch", "Gain"}));
    // This piece finishes AmbientSource, closes it with "};" and opens SoundSource, whose
    // accessors follow.
    append(lines, {"\tvoid play();", "\tvoid stop();", "\tint isPlaying();", "\tint isStopped();",
                   "};", "class SoundSource : Node {", "\tSoundSource(string,int);",
                   "\tfloat getLength();", "\tstring getSampleName();"});
    append(lines, accessorLines("int", {"SourceMask", "ReverbMask", "Loop", "Occlusion"}));
    append(lines, accessorLines("float", {"Time", "Pitch", "Gain", "RoomRolloff", "AirAbsorption",
                                          "MinDistance", "MaxDistance", "ConeInnerAngle",
                                          "ConeOuterAngle", "ConeOuterGain", "ConeOuterGainHF"}));
    append(lines, {"\tvoid play();", "\tvoid stop();", "\tint isPlaying();", "\tint isStopped();",
                   "\tclass SoundSource * clone();", "};", "class SoundReverb : Node {",
                   "\tSoundReverb(vec3);"});
    append(lines, accessorLines("int", {"ReverbMask"}));
    append(lines, accessorLines("vec3", {"Size", "Threshold"}));
    append(lines,
           accessorLines("float",
                         {"Gain", "GainLF", "GainHF", "RoomRolloff", "AirAbsorption", "Density",
                          "Diffusion", "EchoTime", "EchoDepth", "ModulationTime", "ModulationDepth",
                          "DecayTime", "DecayLFRatio", "DecayHFRatio", "ReflectionGain",
                          "ReflectionDelay", "LateReverbGain", "LateReverbDelay"}));
    append(lines, {"\tclass SoundReverb * clone();", "};"});
    return lines;
}

// One float property of SoundReverb, with its accessors held as member pointers so that a loop can
// call them on any zone. script is the value as script source text and native is the value for the
// C++ setter.
struct ReverbFloat {
    const char *name;
    float (SoundReverb::*get)() const;
    void (SoundReverb::*set)(float);
    const char *script;
    float native;
};

// In each entry the script value differs from the native one, so a value written from one side
// can't pass for the one written from the other. The table serves two tests: one compares a new
// zone's defaults through get, the other turns the entries into script rows. A new float property
// needs an entry here and a name in soundInterface.
const ReverbFloat reverbFloats[] = {
    {"Gain", &SoundReverb::getGain, &SoundReverb::setGain, "0.25f", 0.5f},
    {"GainLF", &SoundReverb::getGainLF, &SoundReverb::setGainLF, "0.25f", 0.5f},
    {"GainHF", &SoundReverb::getGainHF, &SoundReverb::setGainHF, "0.25f", 0.5f},
    {"RoomRolloff", &SoundReverb::getRoomRolloff, &SoundReverb::setRoomRolloff, "3.0f", 1.5f},
    {"AirAbsorption", &SoundReverb::getAirAbsorption, &SoundReverb::setAirAbsorption, "0.9f",
     0.95f},
    {"Density", &SoundReverb::getDensity, &SoundReverb::setDensity, "0.25f", 0.5f},
    {"Diffusion", &SoundReverb::getDiffusion, &SoundReverb::setDiffusion, "0.25f", 0.5f},
    {"EchoTime", &SoundReverb::getEchoTime, &SoundReverb::setEchoTime, "0.2f", 0.1f},
    {"EchoDepth", &SoundReverb::getEchoDepth, &SoundReverb::setEchoDepth, "0.25f", 0.5f},
    {"ModulationTime", &SoundReverb::getModulationTime, &SoundReverb::setModulationTime, "2.0f",
     1.0f},
    {"ModulationDepth", &SoundReverb::getModulationDepth, &SoundReverb::setModulationDepth, "0.25f",
     0.5f},
    {"DecayTime", &SoundReverb::getDecayTime, &SoundReverb::setDecayTime, "7.0f", 3.0f},
    {"DecayLFRatio", &SoundReverb::getDecayLFRatio, &SoundReverb::setDecayLFRatio, "1.5f", 0.5f},
    {"DecayHFRatio", &SoundReverb::getDecayHFRatio, &SoundReverb::setDecayHFRatio, "1.5f", 0.5f},
    {"ReflectionGain", &SoundReverb::getReflectionGain, &SoundReverb::setReflectionGain, "2.0f",
     1.0f},
    {"ReflectionDelay", &SoundReverb::getReflectionDelay, &SoundReverb::setReflectionDelay, "0.2f",
     0.1f},
    {"LateReverbGain", &SoundReverb::getLateReverbGain, &SoundReverb::setLateReverbGain, "5.0f",
     2.0f},
    {"LateReverbDelay", &SoundReverb::getLateReverbDelay, &SoundReverb::setLateReverbDelay, "0.05f",
     0.02f},
};

// The two vectors are compared whole, so a missing, extra or swapped line fails. The extra
// parentheses around moduleBlock keep the macro from splitting its arguments at the comma between
// the template parameters.
TEST(SoundModuleBlock, ItsBlockIsTheInterfaceInOrder) {
    EXPECT_EQ((moduleBlock<SoundInterpreter, WorldInterpreter>()), soundInterface());
}

// A sound host that says a world is loaded: the settings files are read and written only then.
class LoadedWorldHost : public SoundHost {
public:
    // The host is registered for just as long as the object lives. The destructor sets null
    // instead of the host that was there before, so two of these must not overlap.
    LoadedWorldHost() { SoundHost::set(this); }
    ~LoadedWorldHost() override { SoundHost::set(nullptr); }
    int isWorldLoaded() const override { return 1; }
};

// A WAV file of seconds of silence: 16-bit mono at 8000 Hz.
void writeSilence(const std::string &path, int seconds) {
    // These lambdas take a number's bytes in memory order. WAV fields are little-endian, so the
    // header comes out right on a little-endian machine.
    auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char *>(&v), 4); };
    auto u16 = [](uint16_t v) { return std::string(reinterpret_cast<const char *>(&v), 2); };
    // 8000 samples of 2 bytes make 16000 bytes a second, so 2 seconds give 32000 bytes of data.
    uint32_t bytes = uint32_t(seconds) * 16000u;
    // The RIFF size counts what follows its own field: 4 bytes of "WAVE", 24 of the fmt chunk and
    // 8 of the data chunk's header make 36, plus the samples, so 32036 for 2 seconds. The fmt
    // fields are PCM, one channel, the sample rate, the bytes per second, 2 bytes per frame and 16
    // bits per sample.
    std::string wav = "RIFF" + u32(36 + bytes) + "WAVEfmt " + u32(16) + u16(1) + u16(1) +
                      u32(8000) + u32(16000) + u16(2) + u16(16) + "data" + u32(bytes) +
                      std::string(bytes, '\0');
    // Binary mode keeps bytes from being translated as line ends. The stream is a temporary, so
    // the file is flushed and closed when this statement ends and can be loaded at once.
    std::ofstream(path, std::ios::binary) << wav;
}

// Gives each test an engine interpreter, a null sound manager in engine_globals and four short WAV
// files. GoogleTest makes a new fixture object for each test, so interpreter and manager are not
// shared between tests.
class SoundModule : public BindingsFixture {
protected:
    void SetUp() override {
        BindingsFixture::SetUp();
        // Two seconds are long enough for the play positions inside the sample that the tests set:
        // 0.5, 1.25 and 1.5.
        for (const char *file : {"tone.wav", "ambient.wav", "source.wav", "held.wav"})
            writeSilence(folder + file, 2);
    }
    // Members are built before this body runs, so the interpreter already exists when the manager
    // is put into engine_globals. The destructor's body clears the pointer before either member is
    // destroyed.
    SoundModule() { engine_globals.sound_manager = &manager; }
    ~SoundModule() override { engine_globals.sound_manager = nullptr; }

    // The result is the returned value as typed text, such as "int: 32", or the text of the error
    // when the script fails, so tests can expect either.
    std::string call(const std::string &body, const std::string &globals = "") {
        return run(*script, body, globals);
    }
    Interpreter *interpreter() { return script->getInterpreter(); }

    // Declared before script, so it is destroyed after it.
    NULLSoundManager manager;
    std::unique_ptr<EngineInterpreter> script = std::make_unique<EngineInterpreter>();
};

// The first expression starts with a string, so + joins the numbers as text: the reverb constants
// 0, 1 and 2 give "012", then a space and 32.
TEST_F(SoundModule, ConstantsDefinesAndDefaultsAreTheInterfaces) {
    EXPECT_EQ(call("return string(SOUND_REVERB_DISABLED) + SOUND_REVERB_SINGLE + "
                   "SOUND_REVERB_MULTIPLE + \" \" + SOUND_NUM_SOURCES;"),
              "string: \"012 32\"");
    EngineInterpreter second;
    EXPECT_EQ(run(second, "return SOUND_NUM_SOURCES;"), "int: 32") << "in every interpreter";
    // Defined before every load, whichever back end runs (here none).
    std::ofstream(folder + "defines.cpp")
        << "int main() {\n#ifdef HAS_OPENAL\nreturn 1;\n#else\nreturn 0;\n#endif\n}\n";
    ASSERT_EQ(script->load((folder + "defines.cpp").c_str(), nullptr), 1) << log.errors;
    Variable ret;
    interpreter()->runFunction(ret, "main");
    EXPECT_EQ(ret.getInt(), 1);
    // The own rows (before those of Node) take no default arguments.
    const struct {
        // args holds the default values by parameter, parted by commas: ",0" means none for the
        // string and 0 for the int. rows counts the class's own methods in soundInterface. For
        // SoundSource that is 2 readings, 4 int pairs, 11 float pairs, 4 playing rows and clone: 2
        // + 8 + 22 + 4 + 1 = 37. Adding a method to a class means raising its count.
        const char *name;
        const char *args;
        int rows;
    } constructors[] = {
        {"AmbientSource", ",0", 16}, {"SoundSource", ",0", 37}, {"SoundReverb", "", 43}};
    for (const auto &c : constructors) {
        ExternClassBase *table = interpreter()->getExternClass(c.name);
        ASSERT_NE(table, nullptr) << c.name;
        ASSERT_EQ(table->get_num_constructors(), 1) << c.name;
        EXPECT_STREQ(table->get_constructor_args(0).get(), c.args) << c.name;
        for (int i = 0; i < c.rows; i++)
            EXPECT_TRUE(table->get_function_args(i).empty()) << c.name << " row " << i;
    }
    // AmbientSource is registered without a base, so a lookup of Node gives null, while
    // SoundReverb has Node as its base. This agrees with the class lines of the interface.
    EXPECT_EQ(interpreter()->getExternClass("AmbientSource")->get_base_class(::typeInfo<Node *>()),
              nullptr);
    EXPECT_NE(interpreter()->getExternClass("SoundReverb")->get_base_class(::typeInfo<Node *>()),
              nullptr);
}

// The script makes the object, gives it up with class_remove and returns its id. The test then
// finds the node by that id and owns it through a unique_ptr, so the script must not keep
// ownership as well.
TEST_F(SoundModule, ConstructorsMakeWhatTheirArgumentsSay) {
    const struct {
        const char *body;
        int stream;
    } sources[] = {{"SoundSource s = new SoundSource(\"tone.wav\");", 0},
                   {"SoundSource s = new SoundSource(\"tone.wav\", 1);", 1}};
    for (const auto &c : sources) {
        std::string id = call(std::string(c.body) + "class_remove(s); return s.getID();");
        // A script error would come back as text without this prefix, and stoi would throw on it.
        // With "int: 42", substr(5) leaves "42".
        ASSERT_EQ(id.rfind("int: ", 0), 0u) << id;
        std::unique_ptr<Node> made(Node::getInstance(std::stoi(id.substr(5))));
        // dynamic_cast gives null for a null pointer too, so this catches an id that finds no node
        // as well as a node of another type, before made is used.
        ASSERT_NE(dynamic_cast<SoundSource *>(made.get()), nullptr);
        // The interface has no getter for the stream flag, so it is read from the XML that the
        // node saves.
        Xml xml("node");
        made->saveWorld(&xml);
        EXPECT_EQ(xml.getChild("stream")->getIntData(), c.stream) << c.body;
        EXPECT_STREQ(static_cast<SoundSource *>(made.get())->getSampleName(), "tone.wav");
    }
    std::string id = call("SoundReverb r = new SoundReverb(vec3(4.0f)); class_remove(r); "
                          "return r.getID();");
    std::unique_ptr<SoundReverb> zone(
        dynamic_cast<SoundReverb *>(Node::getInstance(std::stoi(id.substr(5)))));
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->getSize(), vec3(4.0f));
    // A zone made in C++ supplies the expected defaults, so none are typed out here. Its size is 1
    // where the script's is 4, which also shows that the other values compared don't depend on the
    // size.
    SoundReverb plain(vec3(1.0f));
    EXPECT_EQ(zone->getThreshold(), plain.getThreshold());
    for (const ReverbFloat &p : reverbFloats)
        EXPECT_EQ((zone.get()->*p.get)(), (plain.*p.get)()) << p.name;
    EXPECT_EQ(call("SoundReverb r = new SoundReverb(); return 0;"),
              "error: case.cpp:1: ExternClass::get_constructor(): can't find constructor with 0 "
              "arguments\n")
        << "the size has no default";
}

// The cases share one Sound and build on each other: the last one saves the settings that the
// earlier ones left, and the checks after the loop rely on those values. A new setting must
// therefore come before the saving case.
TEST_F(SoundModule, EngineSoundRowsActOnTheSound) {
    // Must stay alive until loadSettings has run, since the settings files need a host that
    // reports a loaded world.
    LoadedWorldHost host;
    Sound &sound = *engine_globals.sound;
    const struct {
        const char *body;
        std::function<std::string()> native;
    } cases[] = {
        {"engine.sound.renderWorld(1); return engine.sound.isEnabled();",
         [&] { return typedValue(sound.isEnabled()); }},
        {"engine.sound.setEnabled(0); return engine.sound.isEnabled();",
         [&] { return typedValue(sound.isEnabled()); }},
        {"engine.sound.setScale(1.5f); return engine.sound.getScale();",
         [&] { return typedValue(sound.getScale()); }},
        {"engine.sound.setVolume(0.25f); return engine.sound.getVolume();",
         [&] { return typedValue(sound.getVolume()); }},
        {"engine.sound.setDoppler(2.5f); return engine.sound.getDoppler();",
         [&] { return typedValue(sound.getDoppler()); }},
        {"engine.sound.setVelocity(100.0f); return engine.sound.getVelocity();",
         [&] { return typedValue(sound.getVelocity()); }},
        {"engine.sound.setAdaptation(3.0f); return engine.sound.getAdaptation();",
         [&] { return typedValue(sound.getAdaptation()); }},
        {"engine.sound.setSourceVolume(7, 0.5f); return engine.sound.getSourceVolume(7);",
         [&] { return typedValue(sound.getSourceVolume(7)); }},
        {"engine.sound.setSourceLimit(9, 3); return engine.sound.getSourceLimit(9);",
         [&] { return typedValue(sound.getSourceLimit(9)); }},
        {"return engine.sound.saveSettings(\"saved.sound\");",
         [&] { return typedValue(std::ifstream("saved.sound").good() ? 1 : 0); }},
    };
    for (const auto &c : cases) {
        // The script runs in a statement of its own, so that native() reads the sound after the
        // change. As two arguments of one call their order would be unspecified.
        std::string result = call(c.body);
        EXPECT_EQ(result, c.native()) << c.body;
    }
    EXPECT_EQ(sound.getScale(), 1.5f);
    // Without this reset the values set by the loop would still be there, and the checks below
    // would pass even if loading restored nothing.
    sound.resetSettings();
    EXPECT_EQ(call("return engine.sound.loadSettings(\"saved.sound\");"), "int: 1");
    EXPECT_EQ(sound.getVolume(), 0.25f) << "the saved settings are back";
    EXPECT_EQ(sound.getSourceLimit(9), 3);
    // The engine's side of each getter.
    sound.setScale(0.5f);
    // Both values differ from the saved 1.5 and 0.5, so the script must read what the engine holds
    // now. They are exact in binary and print as "0.5" and "0.75".
    sound.setSourceVolume(7, 0.75f);
    EXPECT_EQ(call("return string(engine.sound.getScale()) + \" \" + "
                   "engine.sound.getSourceVolume(7);"),
              "string: \"0.5 0.75\"");
    sound.resetSettings();
}

// Each object is made in C++ and handed to expectRows with its rows, in which the script calls it
// n. A pair gives the property's name, the value as script text, the two accessors and a value for
// the C++ side.
TEST_F(SoundModule, EveryRowReadsBackThroughTheEngineObject) {
    AmbientSource ambient("tone.wav", 0);
    std::vector<ObjectRow<AmbientSource>> ambient_rows;
    addReading(ambient_rows, "getLength()", &AmbientSource::getLength);
    addReading(ambient_rows, "getSampleName()", &AmbientSource::getSampleName);
    addPair(ambient_rows, "SourceMask", "6", &AmbientSource::getSourceMask,
            &AmbientSource::setSourceMask, 9);
    addPair(ambient_rows, "Loop", "1", &AmbientSource::getLoop, &AmbientSource::setLoop, 0);
    // Some script values, such as this negative time, are edge cases. The row states no result for
    // them, so a setter that limits its input needs no extra number here.
    addPair(ambient_rows, "Time", "-2.0f", &AmbientSource::getTime, &AmbientSource::setTime, 0.5f);
    addPair(ambient_rows, "Pitch", "50.0f", &AmbientSource::getPitch, &AmbientSource::setPitch,
            2.0f);
    addPair(ambient_rows, "Gain", "-1.0f", &AmbientSource::getGain, &AmbientSource::setGain, 0.5f);
    // The expected text is read from the same object through C++, so this row asks that script and
    // engine agree and doesn't fix the value itself.
    ambient_rows.push_back({"n.play(); return n.isPlaying();",
                            [](AmbientSource *a) { return typedValue(a->isPlaying()); }});
    ambient_rows.push_back({"n.stop(); return n.isStopped();",
                            [](AmbientSource *a) { return typedValue(a->isStopped()); }});
    expectRows(interpreter(), log, "AmbientSource", &ambient, ambient_rows);

    SoundSource source("tone.wav", 0);
    using S = SoundSource;
    std::vector<ObjectRow<S>> source_rows;
    addReading(source_rows, "getLength()", &S::getLength);
    addReading(source_rows, "getSampleName()", &S::getSampleName);
    addPair(source_rows, "SourceMask", "6", &S::getSourceMask, &S::setSourceMask, 9);
    addPair(source_rows, "ReverbMask", "6", &S::getReverbMask, &S::setReverbMask, 9);
    addPair(source_rows, "Loop", "1", &S::getLoop, &S::setLoop, 0);
    addPair(source_rows, "Occlusion", "0", &S::getOcclusion, &S::setOcclusion, 1);
    addPair(source_rows, "Time", "1.5f", &S::getTime, &S::setTime, 0.5f);
    addPair(source_rows, "Pitch", "0.0f", &S::getPitch, &S::setPitch, 2.0f);
    addPair(source_rows, "Gain", "0.25f", &S::getGain, &S::setGain, 0.5f);
    addPair(source_rows, "RoomRolloff", "-1.0f", &S::getRoomRolloff, &S::setRoomRolloff, 2.0f);
    addPair(source_rows, "AirAbsorption", "20.0f", &S::getAirAbsorption, &S::setAirAbsorption,
            2.0f);
    addPair(source_rows, "MinDistance", "3.0f", &S::getMinDistance, &S::setMinDistance, 1.5f);
    addPair(source_rows, "MaxDistance", "30.0f", &S::getMaxDistance, &S::setMaxDistance, 15.0f);
    addPair(source_rows, "ConeInnerAngle", "30.0f", &S::getConeInnerAngle, &S::setConeInnerAngle,
            20.0f);
    addPair(source_rows, "ConeOuterAngle", "300.0f", &S::getConeOuterAngle, &S::setConeOuterAngle,
            60.0f);
    addPair(source_rows, "ConeOuterGain", "0.25f", &S::getConeOuterGain, &S::setConeOuterGain,
            0.5f);
    addPair(source_rows, "ConeOuterGainHF", "-1.0f", &S::getConeOuterGainHF, &S::setConeOuterGainHF,
            0.5f);
    source_rows.push_back(
        {"n.play(); return n.isPlaying();", [](S *s) { return typedValue(s->isPlaying()); }});
    source_rows.push_back(
        {"n.stop(); return n.isStopped();", [](S *s) { return typedValue(s->isStopped()); }});
    // Here the expected text is fixed: the clone's type name joined with the 1 of a true
    // comparison. class_append hands the clone to the script, as the test has no pointer by which
    // to delete it.
    source_rows.push_back({"SoundSource c = n.clone(); class_append(c); "
                           "return typeof(c) + (c.getMaxDistance() == n.getMaxDistance());",
                           [](S *) { return std::string("string: \"SoundSource1\""); }});
    expectRows(interpreter(), log, "SoundSource", &source, source_rows);

    SoundReverb zone(vec3(2.0f));
    using R = SoundReverb;
    std::vector<ObjectRow<R>> zone_rows;
    addPair(zone_rows, "ReverbMask", "6", &R::getReverbMask, &R::setReverbMask, 9);
    addPair(zone_rows, "Size", "vec3(3.0f, -1.0f, 5.0f)", &R::getSize, &R::setSize, vec3(6.0f));
    addPair(zone_rows, "Threshold", "vec3(0.5f, 0.25f, 2.0f)", &R::getThreshold, &R::setThreshold,
            vec3(0.75f));
    // Adds a pair for each entry of reverbFloats, so a new entry is tested here without further
    // code.
    for (const auto &p : reverbFloats)
        addPair(zone_rows, p.name, p.script, p.get, p.set, p.native);
    zone_rows.push_back({"SoundReverb c = n.clone(); class_append(c); "
                         "return typeof(c) + (c.getDecayTime() == n.getDecayTime());",
                         [](R *) { return std::string("string: \"SoundReverb1\""); }});
    expectRows(interpreter(), log, "SoundReverb", &zone, zone_rows);
    // 3.0 is the native value for DecayTime in reverbFloats and 7.0 the script's, so the C++ write
    // was the last to reach this zone.
    EXPECT_EQ(zone.getDecayTime(), 3.0f);
}

// An ambient source and a source that a script made come back from a saved state as they
// were; a handle to a source the engine deleted reads null.
TEST_F(SoundModule, ScriptMadeSoundsSurviveAStateAndDeletedOnesReadNull) {
    // The script makes ambient and source itself, while gone is a handle to a source made by the
    // test and looked up by id. read() joins the properties into one string, so a single
    // comparison covers them before and after the restore.
    const char *program = R"(
AmbientSource ambient; SoundSource source; SoundSource gone;
int make(int id) {
	ambient = new AmbientSource("ambient.wav", 1);
	ambient.setTime(1.25f); ambient.setPitch(2.0f); ambient.setGain(0.5f); ambient.setLoop(1);
	ambient.play();
	source = new SoundSource("source.wav"); source.setMaxDistance(12.0f);
	gone = class_cast("SoundSource", engine.world.getNode(id));
	return 1;
}
string read() { return ambient.getSampleName() + " " + ambient.getTime() + " " +
	ambient.getPitch() + " " + ambient.getGain() + " " + ambient.getLoop() + " " +
	ambient.isPlaying() + " " + source.getSampleName() + " " + source.getMaxDistance(); }
string readGone() { return gone.getGain(); }
)";
    ASSERT_EQ(interpreter()->compile(program, "sounds.cpp"), 1) << log.errors;
    // The test keeps ownership and passes the script just the id, so that it can delete the source
    // later while the script still holds its handle.
    auto *held = new SoundSource("held.wav", 0);
    Variable ret, id;
    id.setInt(held->getID());
    interpreter()->runFunction(ret, "make", 1, "*", &id);
    ASSERT_EQ(ret.getInt(), 1) << log.errors;
    interpreter()->runFunction(ret, "read");
    // In order: time 1.25, pitch 2, gain 0.5, loop 1 and playing 1, then the second source with
    // its distance of 12. The time is still exactly 1.25 after play(), so nothing advances it
    // under the null manager.
    EXPECT_EQ(typeInfo(ret), "string: \"ambient.wav 1.25 2 0.5 1 1 source.wav 12\"");
    Buffer first, second;
    ASSERT_EQ(script->saveState(&first), 1);
    // Saving leaves the buffer's position behind the written data, so it must go back to the start
    // before the state is read.
    first.seekSet(0);
    ASSERT_EQ(script->restoreState(&first), 1) << log.errors;
    interpreter()->runFunction(ret, "read");
    EXPECT_EQ(typeInfo(ret), "string: \"ambient.wav 1.25 2 0.5 1 1 source.wav 12\"");
    // A save made after the restore must give the same bytes as the first. The strings are built
    // with explicit sizes, because the data may contain zero bytes that would otherwise end them
    // early.
    ASSERT_EQ(script->saveState(&second), 1);
    EXPECT_EQ(std::string((const char *)second.getData(), size_t(second.getSize())),
              std::string((const char *)first.getData(), size_t(first.getSize())));
    // The source is deleted after the restore, so the handle tested is one that has itself been
    // through the saved state.
    delete held;
    // Clearing the log first makes sure that the error found below comes from readGone.
    log.clear();
    interpreter()->runFunction(ret, "readGone");
    EXPECT_NE(log.errors.find("object is NULL"), std::string::npos) << log.errors;
}

} // namespace
