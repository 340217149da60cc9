// Sections begun in each of the first 100 frames and never ended while the profiler is shown.
// The engine's own ends close two of the three each frame, so the third stays open below the
// engine's sections until the stack is full. Thirty frames after their last use, long after
// their counter went idle, one frame ends every open section and more.

int frame = 0;

int update() {
	frame++;
	if(frame <= 100) {
		engine.profiler.begin("script: ",vec4(1.0f,1.0f,1.0f,1.0f));
		engine.profiler.begin("script: ");
		engine.profiler.begin("script: ");
	}
	if(frame == 130) {
		for(int i = 0; i < 70; i++) engine.profiler.end();
		log.message("ended all at %d\n",engine.profiler.isEnabled());
	}
	return 1;
}
