// A section begun in each of the first 100 frames and never ended while the profiler is shown:
// the stack of open sections fills under the engine's own. Thirty frames later, long after its
// last use, one frame ends every open section and more.

int frame = 0;

int update() {
	frame++;
	if(frame <= 100) engine.profiler.begin("script: ",vec4(1.0f,1.0f,1.0f,1.0f));
	if(frame == 130) {
		for(int i = 0; i < 70; i++) engine.profiler.end();
		log.message("ended all at %d\n",engine.profiler.isEnabled());
	}
	return 1;
}
