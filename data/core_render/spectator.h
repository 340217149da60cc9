/* The keys of a spectator camera, for the world scripts that fly one: W, A, S and D, the key
 * given to lift it and C to lower it, Shift to run and the mouse to turn it.
 *
 * Include it in a world script and call spectatorKeys once from init (the room's script does,
 * and the sample's).
 */

void spectatorKeys(int up) {
	engine.controls.setStateKey(CONTROLS_STATE_FORWARD, 'w');
	engine.controls.setStateKey(CONTROLS_STATE_BACKWARD, 's');
	engine.controls.setStateKey(CONTROLS_STATE_MOVE_LEFT, 'a');
	engine.controls.setStateKey(CONTROLS_STATE_MOVE_RIGHT, 'd');
	engine.controls.setStateKey(CONTROLS_STATE_JUMP, up);
	engine.controls.setStateKey(CONTROLS_STATE_CROUCH, 'c');
	engine.controls.setStateKey(CONTROLS_STATE_RUN, APP_KEY_SHIFT);
	engine.controls.setMouseEnabled(1);
}
