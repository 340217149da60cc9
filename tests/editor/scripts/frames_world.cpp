// The world script of the frame case: it logs its frame calls.

int frame = 0;

int update() {
	frame++;
	if(frame <= 3) log.message("world update %d\n", frame);
	return 1;
}

int render() {
	if(frame <= 3) log.message("world render %d\n", frame);
	return 1;
}
