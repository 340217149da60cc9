// The world and editor families while neither is loaded: each frame one call fails with the
// text of its function.

int frame = 0;

int update() {
	frame++;
	if(frame == 1) engine.world.set("a", 1);
	if(frame == 2) engine.world.get("a");
	if(frame == 3) engine.world.call("f", 1, 2, 3, 4, 5, 6);
	if(frame == 4) engine.editor.set("a", 1);
	if(frame == 5) engine.editor.call("f");
	return 1;
}
