// Every world test deletes the nodes it made.

#include "tests/support/InstanceLeftovers.h"
#include "world/Node.h"

namespace {

const int world_leftovers_checked = InstanceLeftovers<Node>::install({"nodes"});

} // namespace
