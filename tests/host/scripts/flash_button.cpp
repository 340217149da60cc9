// A script's WidgetFlash under the real mouse (HostFlash.AScriptMovieButtonReachesTheScript):
// the system script shows scripts/flash_button.swf, a 550 x 400 movie, in a widget of
// 1100 x 800 at (0, 0). The movie's button at (250, 200) to (350, 300) calls
// engine.systemCall("clicked", 7) when it is released, which logs "script: clicked 7". The
// script logs "script: ready" with the movie's and the widget's sizes once the movie drew a few
// frames, "script: activity N" whenever the widget's answer changes and "script: buttons N"
// whenever the mouse buttons the GUI hands its widgets change.

Gui gui;
WidgetFlash movie;
int frame = 0;
int activity = 0;
int buttons = 0;

int clicked(int value) {
	log.message("script: clicked %d\n", value);
	return 1;
}

int init() {
	gui = engine.getGui();
	movie = new WidgetFlash(gui, "scripts/flash_button.swf");
	movie.setWidth(1100);
	movie.setHeight(800);
	engine.gui.addChild(movie, GUI_ALIGN_OVERLAP);
	return 1;
}

int update() {
	frame++;
	if(frame == 10) log.message("script: ready %d %d %d %d\n", movie.getFlashWidth(), movie.getFlashHeight(), movie.getWidth(), movie.getHeight());
	if(gui.getMouseButton() != buttons) {
		buttons = gui.getMouseButton();
		log.message("script: buttons %d\n", buttons);
	}
	if(movie.getActivity() != activity) {
		activity = movie.getActivity();
		log.message("script: activity %d\n", activity);
	}
	return 1;
}

int shutdown() {
	engine.gui.removeChild(movie);
	delete movie;
	return 1;
}
