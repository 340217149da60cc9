// The script of the render passes' room: the spectator node of the world file is the game's
// camera, flown with W, A, S and D, Space and C (up and down), Shift to run and the mouse; the
// functions it leaves out count as successes.

#include <core_render/spectator.h>

int init() {
	engine.game.setPlayer(class_cast("PlayerSpectator", engine.world.getNode(1100)));
	spectatorKeys(' ');
	return 1;
}
