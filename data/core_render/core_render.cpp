// The script of the render passes' room: the spectator node of the world file is the game's
// camera, flown with W, A, S and D, Space and C (up and down), Shift to run and the mouse; the
// functions it leaves out count as successes.

int init() {
	engine.game.setPlayer(class_cast("PlayerSpectator", engine.world.getNode(1100)));
	engine.controls.setStateKey(CONTROLS_STATE_FORWARD, 'w');
	engine.controls.setStateKey(CONTROLS_STATE_BACKWARD, 's');
	engine.controls.setStateKey(CONTROLS_STATE_MOVE_LEFT, 'a');
	engine.controls.setStateKey(CONTROLS_STATE_MOVE_RIGHT, 'd');
	engine.controls.setStateKey(CONTROLS_STATE_JUMP, ' ');
	engine.controls.setStateKey(CONTROLS_STATE_CROUCH, 'c');
	engine.controls.setStateKey(CONTROLS_STATE_RUN, APP_KEY_SHIFT);
	engine.controls.setMouseEnabled(1);
	return 1;
}
