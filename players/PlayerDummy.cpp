/*
 * Registers the plain camera for creation by node type and clones it.
 */
#include "players/PlayerDummy.h"

#include "corelib/Factory.h"

namespace {

FactoryCreator<Node, PlayerDummy> dummy_player_creator(Node::PLAYER_DUMMY);

} // namespace

PlayerDummy::PlayerDummy() : Player(PLAYER_DUMMY) {}

Node *PlayerDummy::clone() const {
    PlayerDummy *player = new PlayerDummy();
    // The class has no fields of its own, so this copies enough.
    copy_player(player);
    return player;
}
