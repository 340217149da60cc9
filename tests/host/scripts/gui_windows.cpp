// Script containers, a window and a dialog under the real mouse and keyboard
// (HostGui.ScriptWindowsUnderMouseAndKeys): a window W with a label, a tab box T with the tabs
// "ab" and "cd" (tab 0 current) logging "script: tab N" at each GUI_CHANGED, a scroll box S of
// 80 x 60 holding a button (focused at the tab's change, logging "script: button focused") and
// a box 300 pixels high, logging "script: scroll V" at each change of its vertical value, and a dialog D whose own GUI_CLICKED logs "script: clicked OK CANCEL";
// every frame the script logs "script: done" when D's isDone answers 1 and "script: window X Y"
// when W moved (making W unmoveable after its first move, "script: fixed"). Once arranged it
// logs "script: ready NAME X Y W H" of each widget, the scroll bar's sizes, focuses D's Ok
// button and logs "script: ready".

WidgetWindow window;
WidgetTabBox tabs;
WidgetScrollBox scroll;
WidgetButton inside;
WidgetVBox tall;
WidgetDialog dialog;
WidgetLabel labels[3];
int frame = 0;
int window_x = 0;
int window_y = 0;
int scrolled = 0;

void event(string text) { log.message("script: %s\n", text); }
// The wheel goes to the scroll box around the focus: the tab's change gives it to the button.
void tabChanged() {
	event("tab " + tabs.getCurrentTab());
	inside.setFocus();
}
void dialogClicked() { event("clicked " + dialog.isOkClicked() + " " + dialog.isCancelClicked()); }
void windowPressed() { event("window pressed"); }

void place(Widget w, int x, int y) {
	w.setPosition(x, y);
	engine.gui.addChild(w, GUI_ALIGN_OVERLAP);
}

void show(string name, Widget w) {
	event("ready " + name + " " + w.getScreenPositionX() + " " + w.getScreenPositionY() + " " + w.getWidth() + " " + w.getHeight());
}

int init() {
	Gui gui = engine.getGui();
	window = new WidgetWindow(gui, "win");
	labels[0] = new WidgetLabel(gui, "inside");
	window.addChild(labels[0]);
	window.setCallback(GUI_PRESSED, "windowPressed");
	place(window, 10, 10);
	tabs = new WidgetTabBox(gui);
	tabs.addTab("ab");
	labels[1] = new WidgetLabel(gui, "one");
	tabs.addChild(labels[1]);
	tabs.addTab("cd");
	labels[2] = new WidgetLabel(gui, "two");
	tabs.addChild(labels[2]);
	tabs.setCurrentTab(0);
	tabs.setCallback(GUI_CHANGED, "tabChanged");
	place(tabs, 170, 10);
	scroll = new WidgetScrollBox(gui);
	scroll.setWidth(80);
	scroll.setHeight(60);
	inside = new WidgetButton(gui, "b");
	scroll.addChild(inside);
	inside.setCallback(GUI_FOCUS_IN, "event", "button focused");
	tall = new WidgetVBox(gui);
	tall.setWidth(20);
	tall.setHeight(300);
	scroll.addChild(tall);
	place(scroll, 170, 100);
	dialog = new WidgetDialog(gui, "dlg");
	dialog.setCallback(GUI_CLICKED, "dialogClicked");
	place(dialog, 10, 110);
	return 1;
}

int update() {
	frame++;
	if(frame == 3) {
		show("window", window);
		show("tabs", tabs);
		show("scroll", scroll);
		WidgetButton ok = dialog.getOkButton();
		show("ok", ok);
		event("ready sizes " + scroll.getVScrollObjectSize() + " " + scroll.getVScrollFrameSize() + " " + scroll.getVScrollStepSize());
		window_x = window.getPositionX();
		window_y = window.getPositionY();
		ok.setFocus();
		event("ready");
	}
	if(frame > 3) {
		if(dialog.isDone()) event("done");
		if(window.getPositionX() != window_x || window.getPositionY() != window_y) {
			window_x = window.getPositionX();
			window_y = window.getPositionY();
			event("window " + window_x + " " + window_y);
			if(window.isMoveable()) {
				window.setMoveable(0);
				event("fixed");
			}
		}
		if(scroll.getVScrollValue() != scrolled) {
			scrolled = scroll.getVScrollValue();
			event("scroll " + scrolled);
		}
	}
	return 1;
}

int shutdown() {
	delete dialog;
	delete scroll;
	delete inside;
	delete tall;
	delete tabs;
	delete window;
	for(int i = 0; i < 3; i++) delete labels[i];
	return 1;
}
