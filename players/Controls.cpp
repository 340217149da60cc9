#include "players/Controls.h"

#include "corelib/Factory.h"

namespace {

FactoryCreator<Controls, ControlsDummy> dummy_creator(Controls::CONTROLS_DUMMY);

} // namespace
