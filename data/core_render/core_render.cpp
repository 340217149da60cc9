// The script of the render passes' room: the spectator node of the world file is the game's
// camera; the functions it leaves out count as successes.

int init() {
	engine.game.setPlayer(class_cast("PlayerSpectator", engine.world.getNode(1100)));
	return 1;
}
