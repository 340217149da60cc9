// An editor script whose init answers 0: the load fails and leaves no interpreter behind.

int init() {
	log.message("editor init fails\n");
	return 0;
}
