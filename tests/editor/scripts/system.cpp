// The system script beside the editor's: it logs its frame calls, so that the log shows where
// the editor's come in each frame.

int frame = 0;

int update() {
	frame++;
	if(frame <= 3) log.message("system update %d\n", frame);
	return 1;
}

int render() {
	if(frame <= 3) log.message("system render %d\n", frame);
	return 1;
}
