// A script translator under the real mouse (HostManipulator.ScriptTranslatorSnapsToItsStep): a
// WidgetManipulatorTranslator at the origin, 64 pixels a unit, step 0.5, over a fixed camera (from
// (0, -8, 4) at the origin, 60 degrees high, the aspect of the 320 x 200 window). It logs
// "script: changed X Y Z" with the transform's position at every GUI_CHANGED, "script: clicked"
// at GUI_CLICKED and "script: cursor N" when the GUI's cursor changes; "script: ready" once set.

WidgetManipulatorTranslator manipulator;
int cursor = -1;
int frame = 0;

void changed() {
	vec3 p = manipulator.getTransform() * vec3(0.0f);
	log.message("script: changed %f %f %f\n", p.x, p.y, p.z);
}

void clicked() { log.message("script: clicked\n"); }

int init() {
	manipulator = new WidgetManipulatorTranslator(engine.getGui());
	manipulator.setSize(64);
	manipulator.setStep(0.5f);
	manipulator.setCallback(GUI_CHANGED, "changed");
	manipulator.setCallback(GUI_CLICKED, "clicked");
	engine.gui.addChild(manipulator, GUI_ALIGN_OVERLAP);
	return 1;
}

// The camera every frame: the projection takes the GUI's aspect when it is set.
int update() {
	manipulator.setModelview(lookAt(vec3(0.0f, -8.0f, 4.0f), vec3(0.0f), vec3(0.0f, 0.0f, 1.0f)));
	manipulator.setProjection(perspective(60.0f, 1.0f, 0.1f, 100.0f));
	frame++;
	if(frame == 3) log.message("script: ready\n");
	int now = engine.gui.getMouseCursor();
	if(now != cursor) log.message("script: cursor %d\n", now);
	cursor = now;
	return 1;
}

int shutdown() {
	delete manipulator;
	return 1;
}
