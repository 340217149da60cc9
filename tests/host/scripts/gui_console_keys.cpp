// Console commands and key-press functions under the real keyboard
// (HostGui.ScriptCommandsAndKeysUnderTheKeyboard). The command "greet" runs greet(a, b), which
// gives the system script its key-press function and loads the world of gui_keys_world.cpp,
// whose script sets one of its own. The system's function logs each key and keeps q, z and x
// from the rest (x also drops the function and gives the focus back to the box, which the
// console took); the box has z as the accelerator of its GUI_CLICKED. Every event logs
// "script: WHAT". The console's state is logged as "console: A settled" once it has stayed so
// for longer than the console swallows its key after a change (0.3 s of frame times).

WidgetVBox box;
int frame = 0;
int console = -1;
float console_time = 0.0f;

void event(string text) { log.message("script: %s\n", text); }

void greet(string a, string b) {
	log.message("script: greet %s %s\n", a, b);
	engine.gui.setKeyPressCallback("systemKey");
	engine.console.run("world_load scripts/gui_keys_world");
}

int systemKey(int key) {
	log.message("script: system %d\n", key);
	if(key == 120) {
		engine.gui.setKeyPressCallback("");
		box.setFocus();
	}
	return key == 113 || key == 122 || key == 120;
}

int init() {
	engine.console.addCommand("greet", "greets", "greet");
	box = new WidgetVBox(engine.getGui());
	box.setWidth(20);
	box.setHeight(20);
	box.setPosition(150, 150);
	engine.gui.addChild(box, GUI_ALIGN_OVERLAP);
	box.setCallbackAccel(GUI_CLICKED, 122, 0, 0, 0);
	box.setCallback(GUI_CLICKED, "event", "accel z");
	box.setFocus();
	return 1;
}

int update() {
	frame++;
	if(frame == 3) log.message("script: ready\n");
	if(engine.console.getActivity() != console) {
		console = engine.console.getActivity();
		console_time = 0.0f;
	}
	float before = console_time;
	console_time += engine.app.getIFps();
	if(before <= 0.3f && console_time > 0.3f) log.message("console: %d settled\n", console);
	return 1;
}

int shutdown() {
	return 1;
}
