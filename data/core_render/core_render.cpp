// The script of the render passes' room: it has nothing to do but load.
int init() {
	return 1;
}

int shutdown() {
	return 1;
}

int update() {
	return 1;
}
