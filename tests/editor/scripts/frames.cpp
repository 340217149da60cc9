// An editor script that logs its calls: its update answers 0 in the second frame and its render
// in the third, which the editor reports while the script stays loaded.

int frame = 0;

int init() {
	log.message("editor init\n");
	return 1;
}

int update() {
	frame++;
	if(frame <= 4) log.message("editor update %d\n", frame);
	return frame != 3;
}

int render() {
	if(frame <= 4) log.message("editor render %d\n", frame);
	return frame != 4;
}

int shutdown() {
	log.message("editor shutdown\n");
	return 1;
}
