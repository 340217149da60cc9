// Script widgets under the real mouse and keyboard (HostGui.ScriptWidgetsUnderMouseAndKeys):
// a vertical paned P at (20, 20), two 60 x 20 boxes with 100 pixels to share, which logs its
// enter and leave and each change of its value; three boxes F1 -> F2 -> F3 -> F1 linked for Tab,
// logging when they take the focus, F1 focused at the start; F3 with Ctrl+S as the accelerator
// of its GUI_CLICKED. Every event logs "script: WHAT" through one callback function with the
// text stored when the callback was set. Once arranged, the paned logs where its bar lies.

#include <scripts/gui_input.h>

WidgetVPaned paned;
WidgetVBox focus[3];
int frame = 0;

void event(string text) { log.message("script: %s\n", text); }
void changed() { log.message("script: P %d\n", paned.getValue()); }

WidgetVBox box(int x, int y, int width, int height) {
	WidgetVBox b = new WidgetVBox(engine.getGui());
	b.setWidth(width);
	b.setHeight(height);
	b.setPosition(x, y);
	return b;
}

int init() {
	paned = new WidgetVPaned(engine.getGui());
	paned.addChild(box(0, 0, 60, 20), GUI_ALIGN_EXPAND);
	paned.addChild(box(0, 0, 60, 20), GUI_ALIGN_EXPAND);
	paned.arrange();
	paned.setHeight(paned.getHeight() + 100);
	paned.setPosition(20, 20);
	engine.gui.addChild(paned, GUI_ALIGN_OVERLAP);
	paned.setCallback(GUI_ENTER, "event", "P ENTER");
	paned.setCallback(GUI_LEAVE, "event", "P LEAVE");
	paned.setCallback(GUI_CHANGED, "changed");
	for(int i = 0; i < 3; i++) {
		focus[i] = box(120 + 30 * i, 150, 20, 20);
		engine.gui.addChild(focus[i], GUI_ALIGN_OVERLAP);
		focus[i].setCallback(GUI_FOCUS_IN, "event", "F" + (i + 1) + " FOCUS_IN");
	}
	for(int i = 0; i < 3; i++) focus[i].setNextFocus(focus[(i + 1) % 3]);
	focus[2].setCallbackAccel(GUI_CLICKED, 115, 1, 0, 0);
	focus[2].setCallback(GUI_CLICKED, "event", "F3 ctrl+s");
	focus[0].setFocus();
	return 1;
}

int update() {
	frame++;
	logInput();
	if(frame == 3) {
		Widget upper = paned.getChild(0);
		Widget lower = paned.getChild(1);
		log.message("script: ready %d %d\n", 20 + 30, 20 + (upper.getHeight() + lower.getPositionY()) / 2);
	}
	return 1;
}

int shutdown() {
	return 1;
}
