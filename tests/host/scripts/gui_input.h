// Included by the host's GUI test scripts: logInput, called from update, logs "input: X Y
// BUTTONS" whenever the mouse that the GUI was handed in the last frame changes, so that a test
// can wait for a frame to have seen each step of its mouse before the next.

int input_x = -1;
int input_y = -1;
int input_buttons = -1;

void logInput() {
	Gui gui = engine.getGui();
	int buttons = gui.getMouseButton();
	if(gui.getMouseX() == input_x && gui.getMouseY() == input_y && buttons == input_buttons) return;
	input_x = gui.getMouseX();
	input_y = gui.getMouseY();
	input_buttons = buttons;
	log.message("input: %d %d %d\n", input_x, input_y, input_buttons);
}
