// The world script's side of the cross-interpreter calls (see calls.cpp).

int level = 3;
string title = "first";

string count() { return "0"; }
string count(int a) { return "1:" + a; }
string count(int a, int b) { return "2:" + (a + b); }
string count(int a, int b, int c) { return "3:" + (a + b + c); }
string count(int a, int b, int c, int d) { return "4:" + (a + b + c + d); }
string count(int a, int b, int c, int d, int e) { return "5:" + (a + b + c + d + e); }
string count(int a, int b, int c, int d, int e, int f) { return "6:" + (a + b + c + d + e + f); }

float scale(float v, float s) { return v * s; }

// A call that goes on from the world to the system.
string relay(string text) { return engine.system.call("echo", text); }

int init() {
	log.message("world init: system name %s, echo %s\n", engine.system.get("name"),
		engine.system.call("echo", "world"));
	engine.system.set("counter", 100);
	log.message("world self call %s\n", engine.world.call("count", 2, 3));
	return 1;
}

int shutdown() {
	log.message("world shutdown, title %s\n", title);
	return 1;
}
