// Widget callbacks through the engine's frames. init makes boxes on the engine's GUI, gives
// their GUI_CLICKED events callbacks and raises them; the GUI's part of the first frame queues
// each callback once in the GUI module of the script that set it, and that module runs it at
// its script's next update, with as many of the stored values as the first function of the
// name taking 0 to 4 arguments declares. The world script (gui_world.cpp) sets a callback on
// one of these boxes; it runs around the world's update.

WidgetVBox three;
WidgetVBox probe;
WidgetVBox pair;
WidgetVBox five;
WidgetVBox values;
WidgetVBox off;
WidgetVBox shared;
string kept = "first";
int frame = 0;

void counted() { log.message("counted\n"); }
void probed() { log.message("probed()\n"); }
void probed(int a) { log.message("probed(%d)\n", a); }
void paired(int a, int b) { log.message("paired(%d, %d)\n", a, b); }
void fived(int a, int b, int c, int d, int e) { log.message("fived\n"); }
void valued(string text, Widget widget) { log.message("valued(%s, %d)\n", text, widget == values); }
void offed() { log.message("offed\n"); }
void sharedChanged() { log.message("system: shared changed\n"); }

WidgetVBox box() {
	WidgetVBox b = new WidgetVBox(engine.getGui());
	engine.gui.addChild(b, GUI_ALIGN_OVERLAP);
	return b;
}

int init() {
	three = box();
	three.setCallback(GUI_CLICKED, "counted");
	probe = box();
	probe.setCallback(GUI_CLICKED, "probed", 7);
	pair = box();
	pair.setCallback(GUI_CLICKED, "paired", 3);
	five = box();
	five.setCallback(GUI_CLICKED, "fived");
	values = box();
	values.setCallback(GUI_CLICKED, "valued", kept, values);
	kept = "changed";
	off = box();
	off.setCallback(GUI_CLICKED, "offed");
	off.setEnabled(0);
	shared = box();
	shared.setData("shared");
	shared.setCallback(GUI_CHANGED, "sharedChanged");
	three.runCallback(GUI_CLICKED);
	three.runCallback(GUI_CLICKED);
	three.runCallback(GUI_CLICKED);
	probe.runCallback(GUI_CLICKED);
	pair.runCallback(GUI_CLICKED);
	five.runCallback(GUI_CLICKED);
	values.runCallback(GUI_CLICKED);
	off.runCallback(GUI_CLICKED);
	return 1;
}

int update() {
	frame++;
	log.message("system update %d\n", frame);
	if(frame == 1) {
		three.runCallback(GUI_CLICKED);
	}
	if(frame == 2) {
		five.runCallback(GUI_CLICKED);
		off.setEnabled(1);
		off.setCallbackEnabled(GUI_CLICKED, 0);
		off.runCallback(GUI_CLICKED);
	}
	if(frame == 3) {
		off.setCallback(GUI_CLICKED, "offed");
		log.message("enabled again %d\n", off.isCallbackEnabled(GUI_CLICKED));
		off.runCallback(GUI_CLICKED);
		shared.runCallback(GUI_CHANGED);
	}
	if(frame == 4) {
		off.setCallback(GUI_CLICKED, 0);
		log.message("no callback, enabled %d\n", off.isCallbackEnabled(GUI_CLICKED));
		off.runCallback(GUI_CLICKED);
		three.setCallback(13, "counted");
	}
	return 1;
}

int shutdown() {
	return 1;
}
