// Every objects test deletes the nodes, bodies, shapes and joints it made.

#include "physics/Body.h"
#include "physics/collision/Joint.h"
#include "physics/collision/Shape.h"
#include "tests/support/InstanceLeftovers.h"
#include "world/Node.h"

namespace {

const int objects_leftovers_checked =
    InstanceLeftovers<Node, Body, Shape, Joint>::install({"nodes", "bodies", "shapes", "joints"});

} // namespace
