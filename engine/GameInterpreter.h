/* GameInterpreter: the game script module of an engine interpreter, the tenth of its twelve
 * modules (after the render module, before the physics module).
 *
 * It registers, once, when it is made: the library engine.game (the game's clock, random
 * numbers, noise, the obstacle query of the world and the game's player, 20 rows), then what
 * pathfind/GameExterns.h lists (engine.properties, the PROPERTY_* constants and the classes of
 * properties and path finding). It keeps no state and takes no part in frames, callbacks or
 * saved states: every hook of the base answers as the base does.
 *
 * engine.game.getRandom draws from the game's generator, one draw per component in the order x,
 * y, z, w, with the kind of the first argument (int, float, vec3, vec4, dvec3, dvec4, ivec3,
 * ivec4; the second is converted to it); engine.game.getNoise takes a float or a vec3.
 *
 * Rules of use: the Game and the property manager exist before any engine interpreter; the rows
 * keep their addresses.
 */

#pragma once

#include "platform/EngineInterpreterBase.h"

class GameInterpreter : public EngineInterpreterBase {
public:
    explicit GameInterpreter(EngineInterpreterOwner *owner);

private:
    void add_externs();
};
