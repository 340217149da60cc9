// Script edit lines, a spin box and a slider under the real keyboard and mouse
// (HostGui.ScriptValueWidgetsUnderKeys): four edit lines L0 .. L3 with the validators any, int,
// uint and float, each logging "script: pressed V TEXT" at its GUI_PRESSED (Return); an edit line
// L4 attached to a spin box (0 .. 100, 50) that logs "script: spin V" at each change and, at 49,
// focuses a slider (0 .. 100, 50) logging "script: slider V". Once arranged it logs "script: ready
// NAME X Y W H" of each line and the slider, then "script: ready".

#include <scripts/gui_input.h>

WidgetEditLine lines[5];
WidgetSpinBox spin;
WidgetSlider slider;
int frame = 0;

void event(string text) { log.message("script: %s\n", text); }
void pressed(int num) { event("pressed " + num + " " + lines[num].getText()); }
void spun() {
	event("spin " + spin.getValue());
	if(spin.getValue() == 49) slider.setFocus();
}
void slid() { event("slider " + slider.getValue()); }

void place(Widget w, int x, int y) {
	w.setPosition(x, y);
	engine.gui.addChild(w, GUI_ALIGN_OVERLAP);
}

void show(string name, Widget w) {
	event("ready " + name + " " + w.getScreenPositionX() + " " + w.getScreenPositionY() + " " + w.getWidth() + " " + w.getHeight());
}

int init() {
	Gui gui = engine.getGui();
	for(int i = 0; i < 5; i++) {
		lines[i] = new WidgetEditLine(gui);
		lines[i].setWidth(120);
		if(i < 4) {
			lines[i].setValidator(i);
			lines[i].setCallback(GUI_PRESSED, "pressed", i);
		}
		place(lines[i], 10, 10 + 28 * i);
	}
	spin = new WidgetSpinBox(gui, 0, 100, 50);
	lines[4].addAttach(spin);
	spin.setCallback(GUI_CHANGED, "spun");
	place(spin, 140, 10 + 28 * 4);
	slider = new WidgetSlider(gui, 0, 100, 50);
	slider.setWidth(150);
	slider.setCallback(GUI_CHANGED, "slid");
	place(slider, 10, 160);
	return 1;
}

int update() {
	frame++;
	logInput();
	if(frame == 3) {
		for(int i = 0; i < 5; i++) show("line" + i, lines[i]);
		show("slider", slider);
		event("ready");
	}
	return 1;
}

int shutdown() {
	for(int i = 0; i < 5; i++) delete lines[i];
	delete spin;
	delete slider;
	return 1;
}
