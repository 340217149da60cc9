// Console commands of scripts through the engine's frames. init adds three commands, two that
// the console refuses or the module does not hold, and queues five command lines; the console
// runs them at the start of the next frame, each handler found by its count of words. The world
// script (console_world.cpp) adds a command of its own, which the system script runs at once
// with flush; once the world has quit its command is gone and the system's stay.

int frame = 0;

void greet(string a, string b) { log.message("greet %s %s\n", a, b); }
void alone() { log.message("alone\n"); }
void bye() {
	engine.console.removeCommand("bye");
	log.message("bye, command %d\n", engine.console.isCommand("bye"));
}

int init() {
	engine.console.addCommand("greet", "greets", "greet");
	engine.console.addCommand("alone", "", "alone");
	engine.console.addCommand("bye", "", "bye");
	engine.console.addCommand("world_load", "", "greet");
	engine.console.removeCommand("world_quit");
	engine.console.run("greet a b && greet && alone && bye && bye");
	return 1;
}

int update() {
	frame++;
	log.message("system update %d\n", frame);
	if(frame == 2) {
		engine.console.run("world_say %s", "now");
		engine.console.flush();
		log.message("flushed\n");
		engine.console.run("world_quit");
	}
	if(frame == 3) {
		log.message("world_say %d greet %d\n", engine.console.isCommand("world_say"),
			engine.console.isCommand("greet"));
		engine.console.run("world_say late");
	}
	return 1;
}

int shutdown() {
	return 1;
}
