/* What the player fuzz targets share: the player kinds by a choice byte, with the engine's
 * application controls published for them, and the use of a player that loaded or restored:
 * one update of its controls, a transform flush and a clone (a persecutor first follows a node
 * for two updates; an actor also jumps, then updates once in its other mode and comes back).
 * The projection is never NaN, and a spectator's flushed view is finite (a dummy's is the
 * inverse of whatever transform it was given, a persecutor's may overflow with distances near
 * the float range). An actor always holds its bodies, with the capsule on the active one.
 */

#pragma once

#include "fuzz/FuzzInput.h"
#include "math/Transform.h"
#include "platform/EngineGlobals.h"
#include "players/ControlsApp.h"
#include "objects/ObjectDummy.h"
#include "physics/Body.h"
#include "physics/collision/ShapeCapsule.h"
#include "players/PlayerActor.h"
#include "players/PlayerDummy.h"
#include "players/PlayerPersecutor.h"
#include "players/PlayerSpectator.h"
#include "world/NodeDummy.h"

#include <cmath>
#include <memory>

// The application controls, published for the life of the object, held forward and running.
class FuzzPlayerControls {
public:
    FuzzPlayerControls() : saved(engine_globals) {
        engine_globals.controls = &app;
        app.setState(Controls::CONTROLS_STATE_FORWARD, 1);
        app.setState(Controls::CONTROLS_STATE_RUN, 1);
    }
    ~FuzzPlayerControls() { engine_globals = saved; }

private:
    EngineGlobals saved;
    ControlsApp app;
};

inline Player *fuzzPlayer(unsigned char choice) {
    if (choice % 4 == 1)
        return new PlayerSpectator();
    if (choice % 4 == 2)
        return new PlayerPersecutor();
    if (choice % 4 == 3)
        return new PlayerActor();
    return new PlayerDummy();
}

inline void fuzzCheckActor(const PlayerActor &actor) {
    FUZZ_CHECK(actor.getBody() != nullptr);
    FUZZ_CHECK(actor.getObject()->getBody() == actor.getBody());
    FUZZ_CHECK(actor.getShape()->getBody() == actor.getBody());
}

inline void fuzzUsePlayer(Player &player) {
    if (auto *persecutor = dynamic_cast<PlayerPersecutor *>(&player)) {
        NodeDummy target;
        target.setWorldTransform(translate(vec3(3.0f, 1.0f, 2.0f)));
        persecutor->setTarget(&target);
        persecutor->updateControls(1.0f / 60.0f);
        target.setWorldTransform(rotateZ(30.0f));
        persecutor->updateControls(1.0f / 60.0f);
        persecutor->setTarget(nullptr);
    }
    if (auto *actor = dynamic_cast<PlayerActor *>(&player)) {
        fuzzCheckActor(*actor);
        actor->setGround(1);
        engine_globals.controls->setState(Controls::CONTROLS_STATE_JUMP, 1);
        actor->updateControls(1.0f / 60.0f);
        engine_globals.controls->setState(Controls::CONTROLS_STATE_JUMP, 0);
        int physical = actor->isPhysical();
        actor->setPhysical(!physical);
        actor->updateControls(1.0f / 60.0f);
        actor->setPhysical(physical);
        fuzzCheckActor(*actor);
    }
    player.updateControls(1.0f / 60.0f);
    player.flushTransform();
    if (dynamic_cast<PlayerSpectator *>(&player) != nullptr) {
        for (float value : player.getModelview().mat)
            FUZZ_CHECK(std::isfinite(value));
    }
    for (float value : player.getProjection().mat)
        FUZZ_CHECK(!std::isnan(value));
    std::unique_ptr<Node> clone(player.clone());
    FUZZ_CHECK(clone != nullptr);
}
