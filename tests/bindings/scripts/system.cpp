// The system script beside tables.cpp: it holds handles of all twenty classes to the world's
// nodes when the console quits the world, a node the world script made and deleted, and nodes
// of its own of every constructible kind, which live until the engine shuts down.

#include <bindings/nodes.h>

NodeDummy lent;

int hold(NodeDummy node) {
	lent = node;
	return live(lent);
}

int held() { return live(lent); }

int init() {
	log.message("the system script made %d nodes\n", make());
	return 1;
}

int use(int h) {
	class_remove(h);
	return 1;
}

int frame = 0;

int update() {
	frame++;
	if(frame != 1) return 1;
	log.message("handles live after the world quit: %d of %d\n", countLive(handles), handles.size());
	foreach(int h; handles) engine.system.call("use", h);
	log.message("its own nodes live: %d\n", countLive(made));
	return 1;
}

int shutdown() {
	log.message("system shutdown with %d handles\n", handles.size() + made.size());
	return 1;
}
