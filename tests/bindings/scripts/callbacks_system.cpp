// The system script beside callbacks.cpp: it attaches the trigger's enabled callback as soon as
// the world has the trigger.

int attached = 0;

void systemSwitched(NodeTrigger node) {
	log.message("system interpreter: %s switched\n", node.getName());
}

int init() {
	return 1;
}

int update() {
	if(attached || engine.world.isNode(201) == 0) return 1;
	NodeTrigger trigger = class_cast("NodeTrigger", engine.world.getNode(201));
	trigger.setEnabledCallback("systemSwitched");
	attached = 1;
	log.message("the system script attached its callback\n");
	return 1;
}

int shutdown() {
	return 1;
}
