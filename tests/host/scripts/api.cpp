// The engine's own script interface from the system script: every log, engine, engine.app,
// engine.config, engine.memory and engine.filesystem function and the APP_* constants. init
// prints what each call gives; each later frame tries one call that raises a script error.

void show(string label, string value) {
	// The value is handed over as an argument and not as part of the format, so a percent sign
	// inside a path or name is printed as it stands.
	log.message("%s: %s\n", label, value);
}

void log_functions() {
	// The doubled percent sign prints as one, which gives "message 100% done".
	log.message("message %d%% %s\n", 100, "done");
	log.warning("warning %d\n", 1);
	log.error("error %s\n", "text");
	// The %d and %s here are in the argument, not in the format, so no values are expected for
	// them.
	log.message("%s\n", "a percent sign stays: %d %s");
}

void engine_functions() {
	// The empty string in front makes each + after it join text, so numbers can be printed through
	// show, which takes only strings.
	show("args", "" + engine.getNumArgs() + " " + engine.getArg(1) + " " + engine.getArg(2));
	// Tries the index one past the last argument and the one before the first; the brackets keep
	// an empty answer visible.
	show("args outside", "[" + engine.getArg(engine.getNumArgs()) + "] [" + engine.getArg(-1) + "]");
	show("app path", engine.getAppPath());
	show("data path", engine.getDataPath());
	show("home path", engine.getHomePath());
	show("save path", engine.getSavePath());
	show("cache path", engine.getCachePath());
	engine.message("on-screen %d\n", 7);
	show("message", engine.getMessage());
	engine.error("error text %d\n", 8);
	show("error", engine.getError());
	// Asks a second time without a new error in between, so the output tells whether the first
	// read empties the text.
	show("error again", engine.getError());
	// The dialog calls take only a title, so each is preceded by the call that sets a text.
	engine.message("a message for the dialog\n");
	engine.dialogMessage("Message title");
	engine.error("an error for the dialog\n");
	engine.dialogError("Error title");
	show("plugin", "" + engine.addPlugin("missing"));
	show("plugin path", "" + engine.addPlugin("../elsewhere/plugin"));
}

void constants() {
	// The numbers are printed without names, so a value is known only by its place in the line; a
	// new constant belongs at the end.
	show("buttons", "" + APP_BUTTON_LEFT + " " + APP_BUTTON_MIDDLE + " " + APP_BUTTON_RIGHT + " " +
		APP_BUTTON_UP + " " + APP_BUTTON_DOWN + " " + APP_BUTTON_DCLICK + " " + APP_BUTTON_AUX_0 +
		" " + APP_BUTTON_AUX_1 + " " + APP_BUTTON_AUX_2 + " " + APP_BUTTON_AUX_3);
	show("keys", "" + APP_KEY_ESC + " " + APP_KEY_TAB + " " + APP_KEY_BACKSPACE + " " +
		APP_KEY_RETURN + " " + APP_KEY_DELETE + " " + APP_KEY_INSERT + " " + APP_KEY_HOME + " " +
		APP_KEY_END + " " + APP_KEY_PGUP + " " + APP_KEY_PGDOWN + " " + APP_KEY_LEFT + " " +
		APP_KEY_RIGHT + " " + APP_KEY_UP + " " + APP_KEY_DOWN + " " + APP_KEY_SHIFT + " " +
		APP_KEY_CTRL + " " + APP_KEY_ALT + " " + APP_KEY_CMD + " " + APP_KEY_SCROLL + " " +
		APP_KEY_CAPS + " " + APP_KEY_NUM);
	show("function keys", "" + APP_KEY_F1 + " " + APP_KEY_F2 + " " + APP_KEY_F3 + " " +
		APP_KEY_F4 + " " + APP_KEY_F5 + " " + APP_KEY_F6 + " " + APP_KEY_F7 + " " + APP_KEY_F8 +
		" " + APP_KEY_F9 + " " + APP_KEY_F10 + " " + APP_KEY_F11 + " " + APP_KEY_F12 + " " +
		APP_NUM_KEYS);
}

void app_functions() {
	show("title", "" + engine.app.setTitle("Script title"));
	show("update", "" + engine.app.setUpdate(1) + " " + engine.app.getUpdate());
	engine.app.setUpdate(0);
	show("size", "" + engine.app.getWidth() + "x" + engine.app.getHeight());
	show("icon removed", "" + engine.app.setIcon(0));
	// Tries both forms of the call, with the one argument and with three.
	show("cursor", "" + engine.app.setMouseCursor(0) + " " + engine.app.setMouseCursor(0, 1, 2));
	engine.app.setMouse(10, 20);
	show("mouse", "" + engine.app.getMouseX() + " " + engine.app.getMouseY());
	engine.app.setMouseGrab(1);
	engine.app.setMouseShow(0);
	show("grab show", "" + engine.app.getMouseGrab() + " " + engine.app.getMouseShow());
	// Puts grab and show back to the opposite of what was just tried, so that the steps after this
	// don't run with a grabbed, hidden mouse.
	engine.app.setMouseGrab(0);
	engine.app.setMouseShow(1);
	// Buttons are bits of one mask, so two are held at once. The line below reads the mask, then
	// the right button before and after clearing it, and so depends on its operands being
	// evaluated from left to right.
	engine.app.setMouseButton(APP_BUTTON_LEFT | APP_BUTTON_RIGHT);
	show("buttons", "" + engine.app.getMouseButton() + " " +
		engine.app.getMouseButtonState(APP_BUTTON_RIGHT) + " " +
		engine.app.clearMouseButtonState(APP_BUTTON_RIGHT) + " " +
		engine.app.getMouseButtonState(APP_BUTTON_RIGHT));
	// Clearing the right button leaves the left one in the mask, so the whole mask is reset here.
	engine.app.setMouseButton(0);
	show("button name", engine.app.getMouseButtonName(APP_BUTTON_MIDDLE));
	engine.app.setKeyState('a', 1);
	show("keys", "" + engine.app.getKeyState('a') + " " + engine.app.clearKeyState('a') + " " +
		engine.app.getKeyState('a'));
	show("key names", engine.app.getKeyName(APP_KEY_F5) + " " + engine.app.getKeyName('q'));
	engine.app.stopFps();
	engine.app.startFps();
	// Times differ from run to run, so only the outcome of each comparison is printed, which keeps
	// the output the same.
	show("fps", "" + (engine.app.getFps() >= 0.0f) + " " + (engine.app.getIFps() >= 0.0f) + " " +
		(engine.app.getFTime() >= 0.0f));
	engine.app.setFilter(0.5f);
	engine.app.setClipboard("clipboard text");
	show("clipboard", engine.app.getClipboard());
}

void config_functions() {
	// Asked before anything is stored: this line and the next need a configuration that holds no
	// script_ entries yet.
	show("exists", "" + engine.config.isExist("script_int"));
	show("defaults", "" + engine.config.getBool("script_bool", 1) + " " +
		engine.config.getInt("script_int", 42) + " " + engine.config.getFloat("script_float", 2.5f) +
		" " + engine.config.getString("script_string", "fallback"));
	// Each stored value differs from the default passed above and below (0 and 1, 7 and 42, 0.25
	// and 2.5), so a printed number tells which of the two was returned.
	engine.config.setBool("script_bool", 0);
	engine.config.setInt("script_int", 7);
	engine.config.setFloat("script_float", 0.25f);
	engine.config.setString("script_string", "stored");
	show("stored", "" + engine.config.getBool("script_bool") + " " +
		engine.config.getInt("script_int") + " " + engine.config.getFloat("script_float") + " " +
		engine.config.getString("script_string"));
	// Repeats the calls made before the store: 7 here means that the stored value wins over the
	// default, 42 that it doesn't.
	show("stored with defaults", "" + engine.config.getBool("script_bool", 1) + " " +
		engine.config.getInt("script_int", 42) + " " + engine.config.getFloat("script_float", 2.5f) +
		" " + engine.config.getString("script_string", "fallback"));
	show("other type", "" + engine.config.getInt("script_string", 42));
	show("missing", "" + engine.config.getInt("script_missing"));
	// Only this entry is removed before the check; the other three go afterwards, so that none of
	// the four stays in the configuration.
	engine.config.remove("script_int");
	show("removed", "" + engine.config.isExist("script_int"));
	engine.config.remove("script_bool");
	engine.config.remove("script_float");
	engine.config.remove("script_string");
}

void memory_functions() {
	show("memory", "" + (engine.memory.getHeapUsage() > 0) + " " +
		(engine.memory.getMemoryUsage() > 0) + " " + (engine.memory.getNumAllocations() > 0));
	// The result is dropped here; the two reads after the loop are the ones that are printed.
	engine.memory.getNumFrameAllocations();
	string made = "";
	// Each pass appends a text too long for the string's inline room, so the string has to take
	// memory from the heap.
	for(int i = 0; i < 4; i++) made += "grows beyond the inline room of a short string " + i;
	// The order of these two reads matters: the first, straight after the loop, asks for any
	// allocation at all, the second for fewer than the loop's four passes.
	show("frame allocations", "" + (engine.memory.getNumFrameAllocations() > 0) + " " +
		(engine.memory.getNumFrameAllocations() < 4));
}

// Puts the count before the names, so two names a and b give "2 a b" and an empty array gives "0".
string joined(string names[]) {
	string text = "" + names.size();
	foreach(string name; names) text += " " + name;
	return text;
}

void filesystem_functions() {
	engine.filesystem.addModifier("low");
	engine.filesystem.addModifier("high");
	show("modifiers", "" + engine.filesystem.getNumModifiers() + " " +
		engine.filesystem.getModifier(0) + " " + engine.filesystem.getModifier(1));
	// Removes by name and not by index, which leaves one of the two for the clearing below to take
	// away.
	engine.filesystem.removeModifier("low");
	show("modifier removed", "" + engine.filesystem.getNumModifiers());
	show("modifiers cleared", "" + engine.filesystem.clearModifiers() + " " +
		engine.filesystem.getNumModifiers());

	// The array starts with an entry that is no file, so the output shows whether the call
	// replaces the contents or adds to them.
	string names[] = ("stale");
	engine.filesystem.getFileNames(names);
	show("files", "" + engine.filesystem.getNumFiles() + ": " + joined(names));
	show("file", engine.filesystem.getFileName("api.cpp") + " " +
		engine.filesystem.isFile("scripts/api.cpp") + " " + engine.filesystem.isFile("nothing.cpp"));

	// The extension .bin doesn't tell the format, so it is named as the second argument; pack.zip
	// further down is loaded without it.
	show("package", "" + engine.filesystem.loadPackage("pack.bin", "zip") + " " +
		engine.filesystem.getNumPackages());
	// The index stands for the loaded package, so every use of it has to come before
	// removePackage.
	int num = engine.filesystem.findPackage("pack.bin");
	engine.filesystem.getPackageFileNames(num, names);
	show("package files", engine.filesystem.getPackageName(num) + " " +
		engine.filesystem.getNumPackageFiles(num) + ": " + joined(names));
	// The last value asks the general file lookup for a file of the package; the same question
	// after the removal shows the difference.
	show("package file", engine.filesystem.getPackageFileName(num, "b.txt") + " " +
		engine.filesystem.isPackageFile(num, "inner/a.txt") + " " +
		engine.filesystem.isPackageFile(num, "c.txt") + " " + engine.filesystem.isFile("b.txt"));
	show("package removed", "" + engine.filesystem.removePackage("pack.bin") + " " +
		engine.filesystem.getNumPackages() + " " + engine.filesystem.isFile("b.txt"));
	show("package by extension", "" + engine.filesystem.loadPackage("pack.zip") + " " +
		engine.filesystem.removePackage("pack.zip"));

	// Add, check, remove and check again in one expression, which relies on evaluation from left
	// to right; the cache line does the same.
	show("buffer", "" + engine.filesystem.addBufferFile("scripts/api.cpp") + " " +
		engine.filesystem.isBufferFile("scripts/api.cpp") + " " +
		engine.filesystem.removeBufferFile("scripts/api.cpp") + " " +
		engine.filesystem.isBufferFile("scripts/api.cpp"));
	show("cache", "" + engine.filesystem.addCacheFile("scripts/api.cpp") + " " +
		engine.filesystem.isCacheFile("scripts/api.cpp") + " " +
		engine.filesystem.removeCacheFile("scripts/api.cpp") + " " +
		engine.filesystem.isCacheFile("scripts/api.cpp"));
	show("queue", "" + engine.filesystem.loadFile("scripts/api.cpp") + " " +
		engine.filesystem.loadFile("scripts/none.cpp", 1, 0.5f) + " " +
		engine.filesystem.checkFile("scripts/api.cpp"));
	// Whether forcing finds the file still queued depends on the loader thread.
	engine.filesystem.forceFile("scripts/api.cpp");
	// Loops until validateFile gives something other than 0, so the file must have been queued by
	// loadFile above and not yet removed.
	int valid = 0;
	while(valid == 0) valid = engine.filesystem.validateFile("scripts/api.cpp");
	show("loaded", "" + valid + " " + engine.filesystem.removeFile("scripts/api.cpp") + " " +
		engine.filesystem.removeFile("scripts/none.cpp"));
}

// The groups run in the order of their output, and the closing line shows that init got through
// all of them.
int init() {
	log_functions();
	engine_functions();
	constants();
	app_functions();
	config_functions();
	memory_functions();
	filesystem_functions();
	log.message("init done\n");
	return 1;
}

int frame = 0;
Gui gui;

int update() {
	// Counted before the calls below, so an error that cuts this update short can't make the next
	// frame repeat the same call.
	frame++;
	if(frame == 1) {
		gui = engine.getGui();
		gui.getChild(-1);
	}
	if(frame == 2) engine.getControls();
	// The format holds a conversion that printf doesn't know, together with an argument for it.
	if(frame == 3) log.message("bad %q format\n", 1);
	return 1;
}

int shutdown() {
	log.message("shutdown\n");
	return 1;
}
