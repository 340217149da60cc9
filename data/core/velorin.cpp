/* The system script: it runs for the engine's whole life, beside any world.
 *
 * The engine calls init once after start-up, update and render in every frame, and shutdown
 * before it stops. A function that returns 0 reports a failure (from init it is fatal); a
 * function that is left out counts as a success.
 */

int init() {
	return 1;
}

int update() {
	return 1;
}

int render() {
	return 1;
}

int shutdown() {
	return 1;
}
