// Every bindings test deletes the engine objects it made and its scripts held.

#include "pathfind/PathRoute.h"
#include "physics/Body.h"
#include "physics/collision/Joint.h"
#include "physics/collision/Shape.h"
#include "players/Controls.h"
#include "tests/support/InstanceLeftovers.h"
#include "world/Node.h"

namespace {

const int bindings_leftovers_checked =
    InstanceLeftovers<Node, Body, Shape, Joint, Controls, PathRoute>::install(
        {"nodes", "bodies", "shapes", "joints", "controls", "routes"});

} // namespace
