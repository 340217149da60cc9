// The world's side of gui_callbacks.cpp: a callback on the system script's box named "shared",
// raised at init, which runs around the world's next update and not the system script's.

Widget shared;
int frame = 0;

void worldClicked(Widget widget) { log.message("world: clicked %s\n", widget.getData()); }

int init() {
	for(int i = 0; i < engine.gui.getNumChilds(); i++) {
		Widget child = engine.gui.getChild(i);
		if(child.getData() == "shared") shared = child;
	}
	shared.setCallback(GUI_CLICKED, "worldClicked", shared);
	shared.runCallback(GUI_CLICKED);
	return 1;
}

int update() {
	frame++;
	if(frame <= 2) log.message("world update %d\n", frame);
	return 1;
}

int shutdown() {
	return 1;
}
