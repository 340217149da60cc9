// The script of the sound world: the listener node is the game's player.

int init() {
	engine.game.setPlayer(class_cast("PlayerSpectator", engine.world.getNode(1)));
	return 1;
}
