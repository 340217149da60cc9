// Velorin::Game, Velorin::Config: singletons without fields, over the engine's global game
// clock and configuration.

#include "api/Singleton.h"
#include "corelib/Config.h"
#include "engine/Game.h"
#include "platform/EngineGlobals.h"

#include "Velorin/Config.h"
#include "Velorin/Game.h"

namespace Velorin {

// Keeps no copy of the clock: each slot reads engine_globals.game at the moment of the call, so a
// value set here is at once what the engine sees, and replacing the global needs no change here.
// No slot tests the pointer, so calls belong to the time when the engine's game exists.
class GameInterface : public Game, public Singleton<GameInterface, ShutdownStep::GAME> {
public:
    void setEnabled(int enabled) override { engine_globals.game->setEnabled(enabled); }
    int isEnabled() override { return engine_globals.game->isEnabled(); }
    void setFrame(int frame) override { engine_globals.game->setFrame(frame); }
    int getFrame() override { return engine_globals.game->getFrame(); }
    void setIFps(float ifps) override { engine_globals.game->setIFps(ifps); }
    float getIFps() override { return engine_globals.game->getIFps(); }
    void setFTime(float ftime) override { engine_globals.game->setFTime(ftime); }
    float getFTime() override { return engine_globals.game->getFTime(); }
    void setScale(float scale) override { engine_globals.game->setScale(scale); }
    float getScale() override { return engine_globals.game->getScale(); }
    void setTime(float time) override { engine_globals.game->setTime(time); }
    float getTime() override { return engine_globals.game->getTime(); }
};

// Destroying GameInterface runs this base destructor too, so it needs a body even with nothing to
// clean up.
Game::~Game() = default;

// The Singleton base is named in full, with the same step as in the class above; the two must stay
// in agreement.
Game *Game::get() {
    return Singleton<GameInterface, ShutdownStep::GAME>::get();
}

// Like GameInterface, it looks the engine object up on each call and stores nothing, so names and
// values go straight through without checks or conversion.
class ConfigInterface : public Config, public Singleton<ConfigInterface, ShutdownStep::CONFIG> {
public:
    int isExist(const char *name) override { return engine_globals.config->isExist(name); }
    void remove(const char *name) override { engine_globals.config->remove(name); }
    void setBool(const char *name, int value) override {
        engine_globals.config->setBool(name, value);
    }
    int getBool(const char *name) override { return engine_globals.config->getBool(name); }
    void setInt(const char *name, int value) override {
        engine_globals.config->setInt(name, value);
    }
    int getInt(const char *name) override { return engine_globals.config->getInt(name); }
    void setFloat(const char *name, float value) override {
        engine_globals.config->setFloat(name, value);
    }
    float getFloat(const char *name) override { return engine_globals.config->getFloat(name); }
    void setString(const char *name, const char *value) override {
        engine_globals.config->setString(name, value);
    }
    // Hands on the engine's own pointer without copying the text, so how long it stays valid is up
    // to the engine's configuration.
    const char *getString(const char *name) override {
        return engine_globals.config->getString(name);
    }
};

Config::~Config() = default;

Config *Config::get() {
    return Singleton<ConfigInterface, ShutdownStep::CONFIG>::get();
}

} // namespace Velorin
