// An editor script whose first update answers 0 while it loads.

int init() {
	log.message("editor init\n");
	return 1;
}

int update() {
	log.message("editor update fails\n");
	return 0;
}
