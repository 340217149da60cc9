// The sound script module: its constants, engine.sound over the Sound, and the classes of the
// sound nodes and ambient sources in their registration order.

#include "bindings/sound/SoundInterpreter.h"

#include "bindings/world/LibraryRows.h"
#include "bindings/world/NodeClassTable.h"
#include "platform/EngineGlobals.h"
#include "script/ExternVariable.h"
#include "sound/AmbientSource.h"
#include "sound/Sound.h"
#include "sound/SoundReverb.h"
#include "sound/SoundSource.h"

namespace {

// The reverb modes are written as plain numbers, so a change to the values the engine uses for
// them must be repeated here by hand. SOUND_NUM_SOURCES is taken from Sound and follows it.
const ExternConstantRow soundConstants[] = {
    {"SOUND_REVERB_DISABLED", 0},
    {"SOUND_REVERB_SINGLE", 1},
    {"SOUND_REVERB_MULTIPLE", 2},
    {"SOUND_NUM_SOURCES", Sound::NUM_SOURCES},
};

// Fills engine.sound with 19 functions, all direct members of Sound, so no wrapper stands between
// script and engine. The signatures are taken from the member pointers; giving a registered method
// an overload can make its address ambiguous, and the row would then need a cast.
void soundRows(LibraryRows<Sound> &rows) {
    rows.member("renderWorld", &Sound::renderWorld);
    rows.member("setEnabled", &Sound::setEnabled);
    rows.member("isEnabled", &Sound::isEnabled);
    rows.member("setScale", &Sound::setScale);
    rows.member("getScale", &Sound::getScale);
    rows.member("setVolume", &Sound::setVolume);
    rows.member("getVolume", &Sound::getVolume);
    rows.member("setDoppler", &Sound::setDoppler);
    rows.member("getDoppler", &Sound::getDoppler);
    rows.member("setVelocity", &Sound::setVelocity);
    rows.member("getVelocity", &Sound::getVelocity);
    rows.member("setAdaptation", &Sound::setAdaptation);
    rows.member("getAdaptation", &Sound::getAdaptation);
    rows.member("setSourceVolume", &Sound::setSourceVolume);
    rows.member("getSourceVolume", &Sound::getSourceVolume);
    rows.member("setSourceLimit", &Sound::setSourceLimit);
    rows.member("getSourceLimit", &Sound::getSourceLimit);
    rows.member("loadSettings", &Sound::loadSettings);
    rows.member("saveSettings", &Sound::saveSettings);
}

// Builds the class table for AmbientSource, which is registered on its own and not under Node.
// That is why it allocates the table itself and names the save and restore functions here, while
// the two node classes receive a table to fill. The caller passes the result straight to
// addExternClass and keeps no pointer to it.
ExternClass<AmbientSource> *ambientSourceClass() {
    auto *table = new ExternClass<AmbientSource>(&ExternClassSaveState<AmbientSource>,
                                                 &ExternClassRestoreState<AmbientSource>);
    // Scripts construct an ambient source from a string and an int, the same parameter list and
    // the same ",0" as for SoundSource below.
    table->addConstructor<const char *, int>(",0");
    // All 16 function names from here on also exist on SoundSource, so script code that uses just
    // these can work with either class. A rename should be made in both tables.
    table->addFunction("getLength", &AmbientSource::getLength);
    table->addFunction("getSampleName", &AmbientSource::getSampleName);
    table->addFunction("setSourceMask", &AmbientSource::setSourceMask);
    table->addFunction("getSourceMask", &AmbientSource::getSourceMask);
    table->addFunction("setLoop", &AmbientSource::setLoop);
    table->addFunction("getLoop", &AmbientSource::getLoop);
    table->addFunction("setTime", &AmbientSource::setTime);
    table->addFunction("getTime", &AmbientSource::getTime);
    table->addFunction("setPitch", &AmbientSource::setPitch);
    table->addFunction("getPitch", &AmbientSource::getPitch);
    table->addFunction("setGain", &AmbientSource::setGain);
    table->addFunction("getGain", &AmbientSource::getGain);
    table->addFunction("play", &AmbientSource::play);
    table->addFunction("stop", &AmbientSource::stop);
    table->addFunction("isPlaying", &AmbientSource::isPlaying);
    table->addFunction("isStopped", &AmbientSource::isStopped);
    return table;
}

// Called through a pointer by addNodeClass, which supplies the table. Of the 37 functions, 16
// match those of AmbientSource; the other 21 cover reverb, occlusion, rolloff, absorption,
// distances, the cone and cloning.
void soundSourceRows(ExternClass<SoundSource> *table) {
    table->addConstructor<const char *, int>(",0");
    table->addFunction("getLength", &SoundSource::getLength);
    table->addFunction("getSampleName", &SoundSource::getSampleName);
    table->addFunction("setSourceMask", &SoundSource::setSourceMask);
    table->addFunction("getSourceMask", &SoundSource::getSourceMask);
    table->addFunction("setReverbMask", &SoundSource::setReverbMask);
    table->addFunction("getReverbMask", &SoundSource::getReverbMask);
    table->addFunction("setLoop", &SoundSource::setLoop);
    table->addFunction("getLoop", &SoundSource::getLoop);
    table->addFunction("setOcclusion", &SoundSource::setOcclusion);
    table->addFunction("getOcclusion", &SoundSource::getOcclusion);
    table->addFunction("setTime", &SoundSource::setTime);
    table->addFunction("getTime", &SoundSource::getTime);
    table->addFunction("setPitch", &SoundSource::setPitch);
    table->addFunction("getPitch", &SoundSource::getPitch);
    table->addFunction("setGain", &SoundSource::setGain);
    table->addFunction("getGain", &SoundSource::getGain);
    table->addFunction("setRoomRolloff", &SoundSource::setRoomRolloff);
    table->addFunction("getRoomRolloff", &SoundSource::getRoomRolloff);
    table->addFunction("setAirAbsorption", &SoundSource::setAirAbsorption);
    table->addFunction("getAirAbsorption", &SoundSource::getAirAbsorption);
    table->addFunction("setMinDistance", &SoundSource::setMinDistance);
    table->addFunction("getMinDistance", &SoundSource::getMinDistance);
    table->addFunction("setMaxDistance", &SoundSource::setMaxDistance);
    table->addFunction("getMaxDistance", &SoundSource::getMaxDistance);
    table->addFunction("setConeInnerAngle", &SoundSource::setConeInnerAngle);
    table->addFunction("getConeInnerAngle", &SoundSource::getConeInnerAngle);
    table->addFunction("setConeOuterAngle", &SoundSource::setConeOuterAngle);
    table->addFunction("getConeOuterAngle", &SoundSource::getConeOuterAngle);
    table->addFunction("setConeOuterGain", &SoundSource::setConeOuterGain);
    table->addFunction("getConeOuterGain", &SoundSource::getConeOuterGain);
    table->addFunction("setConeOuterGainHF", &SoundSource::setConeOuterGainHF);
    table->addFunction("getConeOuterGainHF", &SoundSource::getConeOuterGainHF);
    table->addFunction("play", &SoundSource::play);
    table->addFunction("stop", &SoundSource::stop);
    table->addFunction("isPlaying", &SoundSource::isPlaying);
    table->addFunction("isStopped", &SoundSource::isStopped);
    // clone is a free function template and not a member of SoundSource. It is instantiated with
    // the class being registered, so a table copied for a new node class needs its own type here.
    table->addFunction("clone", &nodeCloneAs<SoundSource>);
}

// The zone's float parameters, setter then getter, in the table's order.
const struct {
    // The script names are typed by hand next to the member pointers. The compiler checks the
    // pointer types but cannot see that a text and its method belong together, so a swapped pair
    // would still build.
    const char *set;
    const char *get;
    // One setter type and one getter type serve the whole table, so a parameter fits here just
    // when it is a single float with a const getter. Others need rows of their own in
    // soundReverbRows.
    void (SoundReverb::*setter)(float);
    float (SoundReverb::*getter)() const;
} reverbParameters[] = {
    {"setGain", "getGain", &SoundReverb::setGain, &SoundReverb::getGain},
    {"setGainLF", "getGainLF", &SoundReverb::setGainLF, &SoundReverb::getGainLF},
    {"setGainHF", "getGainHF", &SoundReverb::setGainHF, &SoundReverb::getGainHF},
    {"setRoomRolloff", "getRoomRolloff", &SoundReverb::setRoomRolloff,
     &SoundReverb::getRoomRolloff},
    {"setAirAbsorption", "getAirAbsorption", &SoundReverb::setAirAbsorption,
     &SoundReverb::getAirAbsorption},
    {"setDensity", "getDensity", &SoundReverb::setDensity, &SoundReverb::getDensity},
    {"setDiffusion", "getDiffusion", &SoundReverb::setDiffusion, &SoundReverb::getDiffusion},
    {"setEchoTime", "getEchoTime", &SoundReverb::setEchoTime, &SoundReverb::getEchoTime},
    {"setEchoDepth", "getEchoDepth", &SoundReverb::setEchoDepth, &SoundReverb::getEchoDepth},
    {"setModulationTime", "getModulationTime", &SoundReverb::setModulationTime,
     &SoundReverb::getModulationTime},
    {"setModulationDepth", "getModulationDepth", &SoundReverb::setModulationDepth,
     &SoundReverb::getModulationDepth},
    {"setDecayTime", "getDecayTime", &SoundReverb::setDecayTime, &SoundReverb::getDecayTime},
    {"setDecayLFRatio", "getDecayLFRatio", &SoundReverb::setDecayLFRatio,
     &SoundReverb::getDecayLFRatio},
    {"setDecayHFRatio", "getDecayHFRatio", &SoundReverb::setDecayHFRatio,
     &SoundReverb::getDecayHFRatio},
    {"setReflectionGain", "getReflectionGain", &SoundReverb::setReflectionGain,
     &SoundReverb::getReflectionGain},
    {"setReflectionDelay", "getReflectionDelay", &SoundReverb::setReflectionDelay,
     &SoundReverb::getReflectionDelay},
    {"setLateReverbGain", "getLateReverbGain", &SoundReverb::setLateReverbGain,
     &SoundReverb::getLateReverbGain},
    {"setLateReverbDelay", "getLateReverbDelay", &SoundReverb::setLateReverbDelay,
     &SoundReverb::getLateReverbDelay},
};

// Registers the reverb zone: its constructors first, then three explicit pairs, the float table
// and clone. The table's 18 parameters become 36 functions, which with the six before them and
// clone makes 43.
void soundReverbRows(ExternClass<SoundReverb> *table) {
    // The constructors come from a shared helper, unlike the string and int constructor of the two
    // sources.
    sizeConstructorRows(table);
    table->addFunction("setReverbMask", &SoundReverb::setReverbMask);
    table->addFunction("getReverbMask", &SoundReverb::getReverbMask);
    table->addFunction("setSize", &SoundReverb::setSize);
    table->addFunction("getSize", &SoundReverb::getSize);
    table->addFunction("setThreshold", &SoundReverb::setThreshold);
    table->addFunction("getThreshold", &SoundReverb::getThreshold);
    // Setter and getter are added in the same pass, so the pairs stay together. Counting from
    // setReverbMask as 1, the first pass adds setGain as 7 and getGain as 8, and the eighteenth
    // adds the late reverb delay pair as 41 and 42. Two separate loops would register the same
    // functions in another order, and a row inserted in the table moves all those behind it, clone
    // included.
    for (const auto &parameter : reverbParameters) {
        table->addFunction(parameter.set, parameter.setter);
        table->addFunction(parameter.get, parameter.getter);
    }
    table->addFunction("clone", &nodeCloneAs<SoundReverb>);
}

} // namespace

// Registers everything in one go: constants, the engine.sound library, the ambient source, then
// the two node classes. The parameter owner hides the inherited member of the same name, and the
// interpreter is taken from it for this call without being stored.
SoundInterpreter::SoundInterpreter(EngineInterpreterOwner *owner) : EngineInterpreterBase(owner) {
    Interpreter *interpreter = owner->getInterpreter();
    addExternConstants(interpreter, soundConstants);
    // The library has to be there before soundRows fills it, and both lines must use the same
    // name.
    interpreter->addExternLibrary("engine.sound");
    // The rows are built over the Sound that exists at this moment, so the engine must have
    // created it before this module.
    LibraryRows<Sound> rows(interpreter, "engine.sound", "Sound", engine_globals.sound);
    soundRows(rows);
    interpreter->addExternClass("AmbientSource", ambientSourceClass());
    // Node is looked up and not registered here, so the module that registers it has to be
    // constructed earlier. The result serves as the base for both classes below.
    ExternClassBase *node = interpreter->getExternClass("Node");
    // The rows function is passed by address and receives the table from addNodeClass; its
    // parameter type ties it to SoundSource.
    addNodeClass(interpreter, node, "SoundSource", &soundSourceRows);
    addNodeClass(interpreter, node, "SoundReverb", &soundReverbRows);
}

// Sets the one define of this module. It is kept out of the constructor, as in RenderInterpreter,
// because defines have their own step.
void SoundInterpreter::add_defines() {
    owner->getInterpreter()->setDefine("HAS_OPENAL");
}
