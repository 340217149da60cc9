// An editor script that logs its init and shutdown, loaded, reloaded and quit.

int init() {
	log.message("editor init\n");
	return 1;
}

int shutdown() {
	log.message("editor shutdown\n");
	return 1;
}
