/*
 * Puts the engine's game within reach of scripts as the library engine.game, then has
 * addGameExterns register its own set on the same interpreter. Most rows bind a Game method
 * straight to the object engine_globals.game points to while the constructor runs. The random and
 * noise rows go through free functions instead, because the type of a script value decides which
 * Game method answers. Those functions look the game up again at every call through gameOf, and a
 * type they don't handle ends in unknownType as a script error.
 */
#include "engine/GameInterpreter.h"

#include "bindings/world/LibraryRows.h"
#include "engine/Game.h"
#include "math/Vec4.h"
#include "pathfind/GameExterns.h"
#include "pathfind/Obstacle.h"
#include "platform/EngineGlobals.h"
#include "players/Player.h"
#include "script/ExternFunction.h"
#include "script/Interpreter.h"
#include "script/ScriptError.h"

namespace {

// Turns a missing game into a script error that carries the script function's name, where the
// dereference below would otherwise hit a null pointer. It relies on script_error not returning.
Game &gameOf(const char *function) {
    if (engine_globals.game == nullptr)
        script_error("%s(): game is NULL\n", function);
    return *engine_globals.game;
}

// Ends the call with an error naming the type the script passed. It never returns, so callers need
// no result after it.
[[noreturn]] void unknownType(const char *function, const Variable &value) {
    String type;
    value.getTypeName(type);
    script_error("%s(): unknown type of argument (%s)\n", function, type.get());
}

// The kind of from chooses the draw; to is converted to it first.
void game_get_random(Variable &ret, const Variable &from, const Variable &to) {
    Game &game = gameOf("game_get_random");
    // Only the first argument counts here: from = 0 with to = 2.5 makes an int draw, from = 0.0
    // with to = 2 a float draw.
    switch (from.getType()) {
    case Variable::INT: {
        int a = from.getIntSafe(), b = to.getIntSafe();
        ret.setInt(game.getRandomInt(a, b));
        return;
    }
    case Variable::FLOAT: {
        float a = from.getFloatSafe(), b = to.getFloatSafe();
        ret.setFloat(game.getRandomFloat(a, b));
        return;
    }
    case Variable::VEC3: {
        vec3 a = from.getVec3Safe(), b = to.getVec3Safe(), r(0.0f);
        // Each component is a draw of its own between the matching bounds. The ascending order is
        // part of the result: another order would give other vectors for the same seed.
        for (int i = 0; i < 3; i++)
            r[i] = game.getRandomFloat(a[i], b[i]);
        ret.setVec3(r);
        return;
    }
    case Variable::VEC4: {
        vec4 a = from.getVec4Safe(), b = to.getVec4Safe(), r(0.0f);
        for (int i = 0; i < 4; i++)
            r[i] = game.getRandomFloat(a[i], b[i]);
        ret.setVec4(r);
        return;
    }
    case Variable::DVEC3: {
        dvec3 a = from.getDVec3Safe(), b = to.getDVec3Safe(), r(0.0);
        // Double vectors use getRandomDouble, so neither bounds nor results are narrowed to float.
        for (int i = 0; i < 3; i++)
            r[i] = game.getRandomDouble(a[i], b[i]);
        ret.setDVec3(r);
        return;
    }
    case Variable::DVEC4: {
        dvec4 a = from.getDVec4Safe(), b = to.getDVec4Safe(), r(0.0);
        for (int i = 0; i < 4; i++)
            r[i] = game.getRandomDouble(a[i], b[i]);
        ret.setDVec4(r);
        return;
    }
    case Variable::IVEC3: {
        ivec3 a = from.getIVec3Safe(), b = to.getIVec3Safe(), r(0);
        // With a = (0, 10, 100) and b = (5, 20, 200), x is drawn from the bounds 0 and 5, y from
        // 10 and 20, z from 100 and 200.
        for (int i = 0; i < 3; i++)
            r[i] = game.getRandomInt(a[i], b[i]);
        ret.setIVec3(r);
        return;
    }
    case Variable::IVEC4: {
        ivec4 a = from.getIVec4Safe(), b = to.getIVec4Safe(), r(0);
        for (int i = 0; i < 4; i++)
            r[i] = game.getRandomInt(a[i], b[i]);
        ret.setIVec4(r);
        return;
    }
    }
    unknownType("game_get_random", from);
}

// The type of x picks one- or three-dimensional noise and size is converted to match; the result
// is a single float either way. x itself is not converted: 1.0 is accepted, while the int 1 ends
// in the type error.
void game_get_noise(Variable &ret, const Variable &x, const Variable &size, int frequency) {
    const Game &game = gameOf("game_get_noise");
    if (x.getType() == Variable::FLOAT) {
        float a = x.getFloatSafe(), s = size.getFloatSafe();
        ret.setFloat(game.getNoise(a, s, frequency));
        return;
    }
    if (x.getType() == Variable::VEC3) {
        vec3 a = x.getVec3Safe(), s = size.getVec3Safe();
        ret.setFloat(game.getNoise(a, s, frequency));
        return;
    }
    unknownType("game_get_noise", x);
}

} // namespace

GameInterpreter::GameInterpreter(EngineInterpreterOwner *owner) : EngineInterpreterBase(owner) {
    add_externs();
}

void GameInterpreter::add_externs() {
    Interpreter *interpreter = owner->getInterpreter();
    interpreter->addExternLibrary("engine.game");
    // The game's address is read here, once, for the member rows, so the game must exist before
    // this runs.
    LibraryRows<Game> rows(interpreter, "engine.game", "Game", engine_globals.game);
    rows.member("setEnabled", &Game::setEnabled);
    rows.member("isEnabled", &Game::isEnabled);
    rows.member("setFrame", &Game::setFrame);
    rows.member("getFrame", &Game::getFrame);
    rows.member("setIFps", &Game::setIFps);
    rows.member("getIFps", &Game::getIFps);
    rows.member("setFTime", &Game::setFTime);
    rows.member("getFTime", &Game::getFTime);
    rows.member("setScale", &Game::setScale);
    rows.member("getScale", &Game::getScale);
    // Game::setTime stores what it gets and update keeps adding to it, so a NaN or an infinity
    // would stay in the game time; hence the finite check on this row. setIFps, setFTime and
    // setScale deal with such values themselves.
    rows.member("setTime", &Game::setTime, ExternCheck::finite());
    rows.member("getTime", &Game::getTime);
    rows.member("setSeed", &Game::setSeed);
    rows.member("getSeed", &Game::getSeed);
    rows.add("getRandom", makeExternRetFunction(&game_get_random));
    rows.add("getNoise", makeExternRetFunction(&game_get_noise));
    using Intersection5 = Obstacle *(*)(const vec3 &, const vec3 &, float, int, int);
    using Intersection6 = Obstacle *(*)(const vec3 &, const vec3 &, float, int, int, int);
    // Both rows share one script name and differ in argument count, five or six; the casts pick
    // the overload whose address is taken. The argument string has one comma-separated field per
    // parameter, so the [] marks fall on the fifth and, in the longer form, also the sixth.
    rows.add("getIntersection",
             makeExternCheckedFunction("game_get_intersection",
                                       static_cast<Intersection5>(&game_get_intersection), ",,,,[]",
                                       ExternCheck::finite()));
    rows.add("getIntersection",
             makeExternCheckedFunction("game_get_intersection",
                                       static_cast<Intersection6>(&game_get_intersection),
                                       ",,,,[],[]", ExternCheck::finite()));
    rows.member("setPlayer", &Game::setPlayer);
    rows.member("getPlayer", &Game::getPlayer);
    addGameExterns(interpreter);
}
