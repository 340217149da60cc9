// The sample's world script. The spectator of the world file is the game's camera: W, A, S and
// D fly it, E and C lift and lower it, Shift runs and the mouse turns it while its right button
// is held (the left one is the window's, free of the camera). Space puts the pile
// back in the air, from where it falls again; F5 saves the whole state and restores it at once
// (the console's state_save and state_restore), so the scene goes on as it was. P switches
// the game's camera between the spectator and the persecutor that follows the walker.
//
// Built here rather than in the world file: the terrain patch (from heights.pgm), the window
// of sample.ui, the Flash movie on the world's panel and the walker's route. The walker walks
// between the two ends of the navigation sectors around the obstacle, and the hum goes with it.

#include <core_render/spectator.h>

ObjectTerrain terrain;

WidgetWindow sample_window;
WidgetLabel sample_fps;
WidgetButton sample_physics;
WidgetButton sample_sound;
WidgetButton sample_sepia;
UserInterface ui;

WidgetFlash movie;

// The boxes of the pile and where each starts.
int pile[] = (2001, 2002, 2003, 2004, 2005, 2006);
mat4 pile_start[0];

ObjectMesh walker;
SoundSource hum;
PathRoute route;
vec3 walk_ends[] = (vec3(-4.5f, -6.5f, 0.3f), vec3(4.5f, -6.5f, 0.3f));
int walk_goal = 1;
int walk_point = 0;
float WALK_SPEED = 1.5f;

int init() {
	engine.game.setPlayer(class_cast("PlayerSpectator", engine.world.getNode(1100)));
	spectatorKeys('e');
	init_terrain();
	init_window();
	init_movie();
	foreach(int id; pile) {
		Node node = engine.world.getNode(id);
		pile_start.append(node.getWorldTransform());
	}
	walker = class_cast("ObjectMesh", engine.world.getNode(4005));
	PlayerPersecutor follower = class_cast("PlayerPersecutor", engine.world.getNode(1101));
	follower.setTarget(walker);
	hum = class_cast("SoundSource", engine.world.getNode(5001));
	route = new PathRoute(0.3f);
	plan_walk();
	// The door starts swinging.
	ObjectMesh door = class_cast("ObjectMesh", engine.world.getNode(2021));
	BodyRigid leaf = class_cast("BodyRigid", door.getBody());
	leaf.addImpulse(vec3(-8.0f, -6.0f, 0.5f), vec3(0.0f, 4.0f, 0.0f));
	return 1;
}

// A 16 x 16 patch behind the floor, up to 3 units high, from heights.pgm. No file holds it: the
// saved states carry its heights.
void init_terrain() {
	terrain = new ObjectTerrain();
	Image heights = new Image("sample/heights.pgm");
	terrain.create(heights, 16.0f / 256.0f, 3.0f);
	delete heights;
	terrain.setMaterial("sample_terrain", "*");
	terrain.setProperty("sample_surface", "*");
	terrain.setWorldTransform(translate(vec3(-8.0f, 10.0f, -0.2f)));
}

void init_window() {
	ui = engine.gui.addUserInterface(engine.getGui(), "sample/sample.ui", "sample_");
	engine.gui.addChild(sample_window, GUI_ALIGN_OVERLAP);
}

// The movie fills the panel's screen; the panel passes the mouse on to it.
void init_movie() {
	ObjectGui panel = class_cast("ObjectGui", engine.world.getNode(6001));
	Gui gui = panel.getGui();
	movie = new WidgetFlash(gui, "sample/movie.swf");
	gui.addChild(movie, GUI_ALIGN_EXPAND);
}

void plan_walk() {
	route.create2D(walker.getWorldPosition(), walk_ends[walk_goal]);
	walk_point = 0;
}

// Along the route's points at walking speed; at the goal the walker turns back.
void walk(float ifps) {
	if(route.isReady() == 0) return;
	if(route.isReached() == 0) {
		plan_walk();
		return;
	}
	vec3 position = walker.getWorldPosition();
	float step = WALK_SPEED * ifps;
	while(walk_point < route.getNumPoints()) {
		vec3 target = route.getPoint(walk_point);
		target.z = position.z;
		vec3 way = target - position;
		float distance = length(way);
		if(distance > step) {
			position += way * (step / distance);
			break;
		}
		position = target;
		step -= distance;
		walk_point++;
	}
	walker.setWorldPosition(position);
	hum.setWorldPosition(position + vec3(0.0f, 0.0f, 0.7f));
	if(walk_point >= route.getNumPoints()) {
		walk_goal = 1 - walk_goal;
		plan_walk();
	}
}

int camera_id = 1100;
void switch_camera() {
	camera_id = camera_id == 1100 ? 1101 : 1100;
	engine.game.setPlayer(class_cast("Player", engine.world.getNode(camera_id)));
}

void reset_pile() {
	forloop(int i = 0; pile.size()) {
		ObjectMesh box = class_cast("ObjectMesh", engine.world.getNode(pile[i]));
		BodyRigid body = class_cast("BodyRigid", box.getBody());
		body.setTransform(pile_start[i]);
		body.setLinearVelocity(vec3(0.0f));
		body.setAngularVelocity(vec3(0.0f));
		body.setFrozen(0);
	}
}

void sample_on_physics() {
	engine.physics.setEnabled(sample_physics.isToggled());
}

void sample_on_sound() {
	engine.sound.setEnabled(sample_sound.isToggled());
}

void sample_on_sepia() {
	engine.render.setPostMaterials(sample_sepia.isToggled() ? "sample_sepia" : "");
}

// A restored state holds the script's variables but not its widgets: the window and the movie
// are made again.
int save(Stream stream) {
	return 1;
}

int restore(Stream stream) {
	init_window();
	init_movie();
	return 1;
}

int update() {
	float ifps = engine.game.getIFps();
	walk(ifps);
	engine.controls.setMouseEnabled(engine.app.getMouseButtonState(APP_BUTTON_RIGHT) != 0);
	sample_fps.setText(format("%.0f fps", engine.app.getFps()));
	if(engine.app.clearKeyState(' ')) reset_pile();
	if(engine.app.clearKeyState('p')) switch_camera();
	if(engine.app.clearKeyState(APP_KEY_F5)) engine.console.run("state_save sample && state_restore sample");
	return 1;
}

int shutdown() {
	engine.gui.removeUserInterface(ui, "sample_");
	return 1;
}
