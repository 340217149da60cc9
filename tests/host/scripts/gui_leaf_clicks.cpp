// Script widgets under the real mouse (HostGui.ScriptChoicesUnderTheMouse), placed as the
// buttons plugin places its own: check boxes C1 (10, 40), C2 (10, 60) and C3 (10, 90) attached
// to one another; a combo box K (100, 10) of four items; a menu bar (200, 10) whose title "File"
// opens the menu box M ("Open", "Save" disabled, "Sep" a separator, "Quit"); a second bar
// (260, 10) whose title "Gone" named a menu box the script deleted; a list box L (100, 110) of
// six rows, several selectable. Every event logs "script: NAME EVENT VALUE"; M logs where it is
// shown and whether the bar's parent holds it; "script: ready" once arranged.

#include <scripts/gui_input.h>

WidgetCheckBox checks[3];
WidgetComboBox combo;
WidgetMenuBar bar;
WidgetMenuBar gone;
WidgetMenuBox menu;
WidgetListBox list;
int frame = 0;

void checkEvent(int i, string event) {
	log.message("script: C%d %s %d\n", i + 1, event, checks[i].isChecked());
}
void comboEvent(string event) {
	log.message("script: K %s %d %s\n", event, combo.getCurrentItem(), combo.getCurrentItemText());
}
void menuEvent(string event) {
	log.message("script: M %s %d %s\n", event, menu.getCurrentItem(), menu.getCurrentItemText());
}
void menuShown() {
	log.message("script: M at %d %d in the bar's parent %d\n", menu.getPositionX(), menu.getPositionY(),
		engine.gui.isChild(menu));
}
void listChanged() {
	string rows = "";
	for(int i = 0; i < list.getNumSelectedItems(); i++) {
		if(i) rows += ",";
		rows += string(list.getSelectedItem(i));
	}
	log.message("script: L %s current %d\n", rows, list.getCurrentItem());
}

void place(Widget w, int x, int y) {
	w.setPosition(x, y);
	engine.gui.addChild(w, GUI_ALIGN_OVERLAP);
}

int init() {
	string names[] = ( "One", "Two", "Three" );
	int ys[] = ( 40, 60, 90 );
	for(int i = 0; i < 3; i++) {
		checks[i] = new WidgetCheckBox(engine.getGui(), names[i]);
		checks[i].setCallback(GUI_CLICKED, "checkEvent", i, "CLICKED");
		checks[i].setCallback(GUI_CHANGED, "checkEvent", i, "CHANGED");
		place(checks[i], 10, ys[i]);
	}
	checks[0].addAttach(checks[1]);
	checks[0].addAttach(checks[2]);

	combo = new WidgetComboBox(engine.getGui());
	combo.addItem("Alpha");
	combo.addItem("Beta");
	combo.addItem("Gamma");
	combo.addItem("Delta");
	combo.setCallback(GUI_CLICKED, "comboEvent", "CLICKED");
	combo.setCallback(GUI_CHANGED, "comboEvent", "CHANGED");
	place(combo, 100, 10);

	menu = new WidgetMenuBox(engine.getGui());
	menu.addItem("Open");
	menu.addItem("Save");
	menu.addItem("Sep");
	menu.addItem("Quit");
	menu.setItemEnabled(1, 0);
	menu.setItemSeparator(2, 1);
	menu.setCallback(GUI_CLICKED, "menuEvent", "CLICKED");
	menu.setCallback(GUI_SHOW, "menuShown");
	bar = new WidgetMenuBar(engine.getGui());
	bar.addItem("File", menu);
	place(bar, 200, 10);

	WidgetMenuBox lost = new WidgetMenuBox(engine.getGui());
	lost.addItem("Lost");
	gone = new WidgetMenuBar(engine.getGui());
	gone.addItem("Gone", lost);
	delete lost;
	place(gone, 260, 10);

	list = new WidgetListBox(engine.getGui());
	list.setMultiSelection(1);
	for(int i = 0; i < 6; i++) list.addItem("Row " + i);
	list.setCallback(GUI_CHANGED, "listChanged");
	place(list, 100, 110);
	return 1;
}

int update() {
	frame++;
	logInput();
	if(frame == 3) log.message("script: ready %d\n", gone.getItemMenu(0) == 0);
	return 1;
}

int shutdown() {
	for(int i = 0; i < 3; i++) delete checks[i];
	delete combo;
	delete bar;
	delete menu;
	delete gone;
	delete list;
	return 1;
}
