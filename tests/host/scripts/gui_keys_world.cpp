// The world's side of gui_console_keys.cpp: a key-press function that logs each key it is
// asked about and takes none; k makes the world quit, and its shutdown is logged.

int worldKey(int key) {
	log.message("script: world %d\n", key);
	if(key == 107) engine.console.run("world_quit");
	return 0;
}

int init() {
	engine.gui.setKeyPressCallback("worldKey");
	log.message("script: world ready\n");
	return 1;
}

int update() {
	return 1;
}

int shutdown() {
	log.message("script: world shutdown\n");
	return 1;
}
