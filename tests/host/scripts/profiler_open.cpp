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
	// An int value takes its maximum as an int (7.9 is 7): 3 / 7 * 50.
	if(frame == 131) {
		engine.profiler.setValue("statistic: ","ms",3,7.9,vec4(1.0f,0.0f,0.0f,1.0f));
		log.message("graph value %.4f\n",engine.profiler.getValue("statistic: "));
	}
	if(frame == 132) engine.profiler.setValue("statistic: ","ms","3",7);
	return 1;
}
