// The world's side of console_commands.cpp: a console command whose handler takes one word.

void say(string word) { log.message("world says %s\n", word); }

int init() {
	engine.console.addCommand("world_say", "says a word", "say");
	return 1;
}

int update() {
	return 1;
}

int shutdown() {
	return 1;
}
