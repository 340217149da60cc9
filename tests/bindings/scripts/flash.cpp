// The system script of the WidgetFlash cases (FlashClass.ScriptCasesLogTheirGoldenOutput). init
// makes three widgets: "values", a movie of 10 frames and 11000 x 8000 twips that exports the
// bitmap "picture" and the shape "square" and whose root defines variables of every kind, the
// Array "list" and the functions "zero", "pair", "four", "kind" and "listText"; "missing", a
// file that cannot be loaded; and "lost", whose root overwrote its "engine" member with a
// number. The movie stays on frame 0 (stopped) on the GUI, whose first frame runs its root
// actions; at the second update each case runs on its own through engine.system.call, so that
// a script error ends only its case.

class Point {
	int x;
	Point() { x = 1; }
};

WidgetFlash movie;
WidgetFlash missing;
WidgetFlash lost;
int frame = 0;

string shown(int value) { return typeof(value) + " " + value; }

// A file that cannot be loaded: the readers answer 0, isStopped 1, and each of the twelve rows
// of the bridge logs its own line.
int notLoaded() {
	WidgetFlash w = missing;
	log.message("not loaded: %d %d %d %d %d\n", w.isLoaded(), w.getFlashWidth(), w.getFlashHeight(), w.getNumFrames(), w.getFrame());
	log.message("not loaded: setFrame %d, playing %d, stopped %d, activity %d\n", w.setFrame(3), w.isPlaying(), w.isStopped(), w.getActivity());
	int list[0];
	log.message("isVariable %d\n", w.isVariable("vint"));
	w.setVariable("vint", 1);
	log.message("getVariable %s\n", shown(w.getVariable("vint")));
	log.message("isArray %d\n", w.isArray("list"));
	w.setArray("list", list);
	w.getArray("list", list);
	log.message("isFunction %d\n", w.isFunction("pair"));
	log.message("runFunction %s\n", shown(w.runFunction("four")));
	log.message("runFunction %s\n", shown(w.runFunction("four", 1)));
	log.message("runFunction %s\n", shown(w.runFunction("four", 1, 2)));
	log.message("runFunction %s\n", shown(w.runFunction("four", 1, 2, 3)));
	log.message("runFunction %s\n", shown(w.runFunction("four", 1, 2, 3, 4)));
	return 1;
}

// A movie whose root holds a number as "engine" has no engine object either.
int lostEngine() {
	log.message("lost: loaded %d, isVariable %d\n", lost.isLoaded(), lost.isVariable("vint"));
	return 1;
}

int size() {
	log.message("size %d x %d, %d frames, type %s %d\n", movie.getFlashWidth(), movie.getFlashHeight(), movie.getNumFrames(), movie.getTypeName(), movie.getType() == WIDGET_UNKNOWN);
	return 1;
}

int frames() {
	int done = movie.setFrame(25);
	log.message("setFrame(25) %d, frame %d\n", done, movie.getFrame());
	done = movie.setFrame(-3);
	log.message("setFrame(-3) %d, frame %d\n", done, movie.getFrame());
	done = movie.setFrame(4);
	log.message("setFrame(4) %d, frame %d\n", done, movie.getFrame());
	movie.setFrame(0);
	return 1;
}

int playAndStop() {
	log.message("stopped at the start: playing %d, stopped %d\n", movie.isPlaying(), movie.isStopped());
	movie.play();
	log.message("after play: playing %d, stopped %d\n", movie.isPlaying(), movie.isStopped());
	movie.stop();
	log.message("after stop: playing %d, stopped %d\n", movie.isPlaying(), movie.isStopped());
	return 1;
}

int scales() {
	log.message("after the load: font %s, threshold %s\n", shown(movie.getFontScale()), shown(movie.getThresholdScale()));
	movie.setFontScale(-2.0f);
	movie.setThresholdScale(-2.0f);
	log.message("set to -2: font %s, threshold %s\n", shown(movie.getFontScale()), shown(movie.getThresholdScale()));
	movie.setFontScale(1.5f);
	movie.setThresholdScale(0.25f);
	log.message("set to 1.5 and 0.25: font %s, threshold %s\n", shown(movie.getFontScale()), shown(movie.getThresholdScale()));
	movie.setFontScale(1.0f);
	movie.setThresholdScale(1.0f);
	return 1;
}

int statistics() {
	log.message("activity %d, draw calls %d, lines %d, triangles %d\n", movie.getActivity(), movie.getNumDips(), movie.getNumLines(), movie.getNumTriangles());
	return 1;
}

// Every script type into the movie: what the movie's typeof sees, and what reads back.
void send(string label, int value) {
	movie.setVariable("v", value);
	string held = movie.runFunction("kind");
	log.message("%s: the movie holds \"%s\", reads back %s\n", label, held, shown(movie.getVariable("v")));
}

int toMovie() {
	send("int", 7);
	send("long", long("4294967301"));
	send("negative long", long("-4294967298"));
	send("float", 1.5f);
	send("double", double("2.25"));
	send("string", "text");
	send("vec3", vec3(1.0f, 2.0f, 3.0f));
	send("vec4", vec4(1.0f, 2.0f, 3.0f, 4.0f));
	send("dvec3", dvec3(1, 2, 3));
	send("dvec4", dvec4(1, 2, 3, 4));
	send("ivec3", ivec3(1, 2, 3));
	send("ivec4", ivec4(1, 2, 3, 4));
	send("mat4", mat4(1.0f));
	send("dmat4", dmat4(mat4(1.0f)));
	send("quat", quat(0.0f, 0.0f, 1.0f, 30.0f));
	Point p = new Point();
	send("user class", p);
	delete p;
	Image i = new Image();
	send("extern class", i);
	delete i;
	return 1;
}

// Every kind of movie value into the script.
int fromMovie() {
	string names[] = ("vnull", "vint", "vbool", "vfalse", "vfloat", "vdouble", "vstring", "vobject", "pair", "list", "vundefined");
	foreach(string name; names) {
		log.message("%s reads %s\n", name, shown(movie.getVariable(name)));
	}
	log.message("none reads %s\n", shown(movie.getVariable("none")));
	log.message("no name reads %s\n", shown(movie.getVariable(0)));
	log.message("the root's path reads %s\n", shown(movie.getVariable("/:vint")));
	log.message("isVariable vint %d, none %d, vundefined %d\n", movie.isVariable("vint"), movie.isVariable("none"), movie.isVariable("vundefined"));
	log.message("isArray list %d, vobject %d, vint %d, none %d\n", movie.isArray("list"), movie.isArray("vobject"), movie.isArray("vint"), movie.isArray("none"));
	log.message("isFunction pair %d, list %d, none %d\n", movie.isFunction("pair"), movie.isFunction("list"), movie.isFunction("none"));
	return 1;
}

int arrays() {
	int ten[10];
	movie.getArray("list", ten);
	log.message("getArray into 10 elements: %d elements, %s, %s, %s\n", ten.size(), shown(ten[0]), shown(ten[1]), shown(ten[2]));
	int three[0];
	three.append(7);
	three.append("x");
	three.append(vec3(1.0f, 2.0f, 3.0f));
	movie.setArray("list", three);
	log.message("setArray of 3 elements: the movie's list \"%s\"\n", movie.runFunction("listText"));
	int none[0];
	movie.setArray("list", none);
	log.message("setArray of 0 elements: the movie's list \"%s\"\n", movie.runFunction("listText"));
	movie.setArray("vint", three);
	movie.setArray("vobject", three);
	movie.getArray("none", ten);
	movie.getArray("vobject", ten);
	log.message("after the refusals: the movie's list \"%s\", the script's %d elements\n", movie.runFunction("listText"), ten.size());
	return 1;
}

// A map is no array of the movie's.
int keyed[] = ("k" : 1);

int mapArray() {
	movie.setArray("list", keyed);
	return 1;
}

int functions() {
	log.message("runFunction0 %s\n", shown(movie.runFunction("zero")));
	log.message("runFunction1 %s\n", shown(movie.runFunction("four", "a")));
	log.message("runFunction2 %s\n", shown(movie.runFunction("pair", "first", 2)));
	log.message("runFunction3 %s\n", shown(movie.runFunction("four", "a", 2, 3.5f)));
	log.message("runFunction4 %s\n", shown(movie.runFunction("four", "a", 2, 3.5f, "d")));
	log.message("a vector argument %s\n", shown(movie.runFunction("pair", vec3(1.0f, 2.0f, 3.0f), 1)));
	log.message("a number %s\n", shown(movie.runFunction("vint", 1, 2)));
	log.message("no function %s\n", shown(movie.runFunction("none")));
	return 1;
}

// The PNG that ImageMagick made goes into the movie's bitmap and comes back into another Image,
// which the test compares with it.
int bitmaps() {
	Image source = new Image();
	source.load("bindings/flash_picture.png");
	Image copy = new Image();
	log.message("setBitmapImage %d\n", movie.setBitmapImage("picture", source));
	int got = movie.getBitmapImage("picture", copy);
	log.message("getBitmapImage %d, %d x %d\n", got, copy.getWidth(), copy.getHeight());
	copy.save("flash_copy.png");
	log.message("an unknown name: %d %d\n", movie.getBitmapImage("none", copy), movie.setBitmapImage("none", source));
	log.message("a shape: %d %d\n", movie.getBitmapImage("square", copy), movie.setBitmapImage("square", source));
	log.message("no name: %d\n", movie.getBitmapImage(0, copy));
	log.message("the copy is still %d x %d\n", copy.getWidth(), copy.getHeight());
	delete source;
	delete copy;
	return 1;
}

int nullImage() {
	log.message("%d\n", movie.getBitmapImage("picture", 0));
	return 1;
}

int nullGui() {
	WidgetFlash w = new WidgetFlash(0, "bindings/flash_values.swf");
	delete w;
	return 1;
}

int nullName() {
	WidgetFlash w = new WidgetFlash(engine.getGui(), 0);
	delete w;
	return 1;
}

WidgetFlash kept;

int deleted() {
	WidgetFlash w = new WidgetFlash(engine.getGui(), "bindings/flash_values.swf");
	kept = w;
	delete w;
	log.message("deleted: %d %d\n", is_base_class("WidgetFlash", kept), is_base_class("Widget", kept));
	kept.isLoaded();
	return 1;
}

int init() {
	missing = new WidgetFlash(engine.getGui(), "bindings/flash_missing.swf");
	lost = new WidgetFlash(engine.getGui(), "bindings/flash_lost.swf");
	movie = new WidgetFlash(engine.getGui(), "bindings/flash_values.swf");
	movie.stop();
	engine.gui.addChild(movie, GUI_ALIGN_OVERLAP);
	engine.gui.addChild(lost, GUI_ALIGN_OVERLAP);
	return 1;
}

int update() {
	frame++;
	if(frame != 2) return 1;
	string cases[] = ("notLoaded", "lostEngine", "size", "frames", "playAndStop", "scales", "statistics",
		"toMovie", "fromMovie", "arrays", "mapArray", "functions", "bitmaps", "nullImage", "nullGui", "nullName",
		"deleted");
	foreach(string name; cases) {
		log.message("-- %s\n", name);
		engine.system.call(name);
	}
	return 1;
}

int shutdown() {
	engine.gui.removeChild(movie);
	engine.gui.removeChild(lost);
	delete movie;
	delete missing;
	delete lost;
	log.message("shutdown\n");
	return 1;
}
