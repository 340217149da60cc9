/* PlayerInterpreter: the player script module of an engine interpreter.
 *
 * Every engine interpreter creates one, eighth of its twelve modules, after the world module
 * whose Node it finds by name and the controls module whose Controls the players' setControls
 * takes. It registers, in this order: Player (36 rows on Node, no constructor and no state
 * pair: it is abstract), PlayerDummy, PlayerSpectator and PlayerPersecutor on Player, each
 * with its script constructor, its rows and the state pair of script-made nodes, then the
 * PLAYER_ACTOR_STATE_* constants. The order is the interface: saved script states and
 * compiled-script caches record it. The actor takes its place when its player is built.
 *
 * The spectator's and the persecutor's contacts of their last collision pass are read by index:
 * an index outside 0 .. getNumContacts - 1 is a script error ("PlayerSpectator::getContactPoint():
 * bad contact number 3"), so no call reads past the list. Matrices and vectors a script sets
 * must be finite.
 *
 * Rules of use: main thread only; the module keeps no state of its own.
 */

#pragma once

#include "platform/EngineInterpreterBase.h"

class PlayerInterpreter : public EngineInterpreterBase {
public:
    explicit PlayerInterpreter(EngineInterpreterOwner *owner);
};
