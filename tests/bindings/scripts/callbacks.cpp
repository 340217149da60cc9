// The world script of callbacks.world: it attaches the trigger's position callback and, in its
// second frame, switches the trigger off and on and moves it. The system script attached the
// enabled callback: each function runs in the interpreter whose script attached it, in that
// interpreter's next update.

NodeTrigger trigger;
int frame = 0;

void worldMoved(NodeTrigger node, int first, string second) {
	log.message("world interpreter: %s moved (%d, %s), heard in world frame %d\n", node.getName(), first, second, frame);
}

int init() {
	trigger = class_cast("NodeTrigger", engine.world.getNode(201));
	trigger.setPositionCallback("worldMoved", 7, "seven");
	return 1;
}

int update() {
	frame++;
	if(frame != 2) return 1;
	log.message("world frame 2: switching and moving\n");
	trigger.setEnabled(0);
	trigger.setEnabled(1);
	trigger.setPosition(vec3(1.0f, 0.0f, 0.0f));
	return 1;
}

int shutdown() {
	return 1;
}
