// A user-interface file under the real mouse (HostGui.ScriptUserInterfaceUnderTheMouse): the
// system script loads scripts/gui_user_interface.ui with the prefix "main_" while main_level
// is 5, sets it to 6, and puts the exported panel at (20, 20). The button's click calls
// main_on_press with the panel, the file's string and the level as it was at load time, which
// logs "script: pressed CLASS TEXT LEVEL frame N" with the frame it runs in; "script: ready"
// with the exported button's text once arranged.

WidgetVBox main_panel;
WidgetButton main_press;
int main_level = 5;
UserInterface ui;
int frame = 0;

void main_on_press(Widget w, string s, int v) {
	log.message("script: pressed %s %s %d frame %d\n", w.getTypeName(), s, v, frame);
}

int init() {
	ui = engine.gui.addUserInterface(engine.getGui(), "scripts/gui_user_interface.ui", "main_");
	main_level = 6;
	main_panel.setPosition(20, 20);
	engine.gui.addChild(main_panel, GUI_ALIGN_OVERLAP);
	return 1;
}

int update() {
	frame++;
	if(frame == 3) log.message("script: ready %s\n", main_press.getText());
	return 1;
}

int shutdown() {
	engine.gui.removeUserInterface(ui, "main_");
	return 1;
}
