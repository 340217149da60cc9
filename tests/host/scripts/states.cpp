// Saved states from the console: the world script (world_state.cpp) keeps a score that no failed
// restore may change; the first frame shows it.

int frame = 0;

int update() {
	frame++;
	if(frame == 1) log.message("world score %d\n", engine.world.get("score"));
	return 1;
}
