// The reduced room's script: the spectator node of the world file is the game's camera, which
// no key or mouse moves, so every run sees the room from the same place.

int init() {
	engine.game.setPlayer(class_cast("PlayerSpectator", engine.world.getNode(1100)));
	return 1;
}
