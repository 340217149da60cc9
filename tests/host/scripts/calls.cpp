// The system script's side of the cross-interpreter calls: the world script (world_calls.cpp)
// is loaded after init; each frame exercises one group of calls.

int counter = 5;
string name = "system";

int twice(int x) { return x * 2; }
string echo(string text) { return "system echo " + text; }

int init() {
	// The script reaches itself by name through the engine: twice gives 42 for 21, and counter is
	// still 5.
	log.message("self: call %d get %d\n", engine.system.call("twice", 21), engine.system.get("counter"));
	engine.system.set("counter", 6);
	// Reads the variable directly, to show that the set by name reached this same global.
	log.message("self set %d\n", counter);
	return 1;
}

int frame = 0;

int update() {
	frame++;
	if(frame == 1) {
		// init left counter at 6, so any other number here was written by the world script.
		log.message("counter set by the world %d\n", counter);
		log.message("world get %d %s\n", engine.world.get("level"), engine.world.get("title"));
		string text = "copied";
		engine.world.set("title", text);
		// Changes the caller's string after handing it over, so the next line shows whether the
		// world holds a copy.
		text += " later";
		log.message("world title %s, caller %s\n", engine.world.get("title"), text);
	}
	if(frame == 2) {
		// One call for each number of arguments from none to six.
		log.message("calls %s|%s|%s|%s|%s|%s|%s\n", engine.world.call("count"),
			engine.world.call("count", 1), engine.world.call("count", 1, 2),
			engine.world.call("count", 1, 2, 3), engine.world.call("count", 1, 2, 3, 4),
			engine.world.call("count", 1, 2, 3, 4, 5), engine.world.call("count", 1, 2, 3, 4, 5, 6));
		float scaled = engine.world.call("scale", 1.5f, 2.0f);
		log.message("scaled %g\n", scaled);
		log.message("relay %s\n", engine.world.call("relay", "hello"));
	}
	// The calls to unknown names get a frame each, so that an error in one doesn't keep the next
	// from running.
	if(frame == 3) log.message("missing gives %d\n", engine.world.call("missing", 1));
	if(frame == 4) log.message("unknown variable gives %d\n", engine.world.get("missing"));
	if(frame == 5) engine.editor.call("f", 1, 2, 3);
	return 1;
}

int shutdown() {
	log.message("system shutdown\n");
	return 1;
}
