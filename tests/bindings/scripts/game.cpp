// The world script of game.world: every function of engine.game and engine.properties and every
// method of Property and of the path-finding classes, called on the world's nodes and on objects
// the script makes. Each case runs on its own through engine.world.call, so a script error ends
// only its case. A setter is checked through its getter, clamps included: a value that differs
// is logged, and the count of checks that held ends the log. The routes come first, before any
// case changes the world: each logs its start, goal and radius and then its points, which the
// test compares with the engine's own routes on the same world.

int checks = 0;
int held = 0;

void check(string what, int got, int expected) {
	checks++;
	if(typeinfo(got) == typeinfo(expected)) held++;
	else log.message("%s: %s, not %s\n", what, typeinfo(got), typeinfo(expected));
}

int live(Node node) { return is_base_class("Node", node); }

Node world(string kind, int id) { return class_cast(kind, engine.world.getNode(id)); }

/******************************************************************************\
*
* Routes
*
\******************************************************************************/

void logRoute(string kind, PathRoute route, vec3 start, vec3 goal) {
	string points = "";
	for(int i = 0; i < route.getNumPoints(); i++) {
		if(i) points += " | ";
		points += "" + route.getPoint(i);
	}
	log.message("route %s %s > %s radius %s: reached %d, %d points: %s\n", kind, "" + start,
		"" + goal, "" + route.getRadius(), route.isReached(), route.getNumPoints(), points);
}

void route2D(float radius, vec3 start, vec3 goal) {
	PathRoute route = new PathRoute(radius);
	route.create2D(start, goal);
	logRoute("2D", route, start, goal);
	delete route;
}

void route3D(float radius, vec3 start, vec3 goal) {
	PathRoute route = new PathRoute(radius);
	route.create3D(start, goal);
	logRoute("3D", route, start, goal);
	delete route;
}

// Round the box in the first grid, round the ball in the second, from one grid to the other
// (no route), round the capsule in the U of the mesh, and through the first grid in space.
int routes() {
	route2D(0.25f, vec3(-1.0f, 1.75f, 0.0f), vec3(8.0f, 1.75f, 0.0f));
	route2D(0.0f, vec3(-1.5f, -1.5f, 0.0f), vec3(8.5f, 5.0f, 0.0f));
	route2D(0.2f, vec3(19.0f, 0.0f, 0.0f), vec3(23.5f, 0.0f, 0.0f));
	route2D(0.2f, vec3(0.0f, 0.0f, 0.0f), vec3(20.0f, 0.0f, 0.0f));
	route2D(0.1f, vec3(30.5f, 0.5f, 0.0f), vec3(30.5f, 2.5f, 0.0f));
	route3D(0.25f, vec3(-1.0f, 1.75f, 0.5f), vec3(8.0f, 1.75f, 1.5f));
	return 1;
}

/******************************************************************************\
*
* engine.game
*
\******************************************************************************/

int game() {
	int enabled = engine.game.isEnabled();
	engine.game.setEnabled(0);
	check("isEnabled", engine.game.isEnabled(), 0);
	engine.game.setEnabled(enabled);
	int frame = engine.game.getFrame();
	engine.game.setFrame(frame + 100);
	check("getFrame", engine.game.getFrame() - frame, 100);
	engine.game.setFrame(frame);
	// A fixed frame time is what both frame times read; -1 leaves none set again.
	engine.game.setIFps(0.02f);
	check("getIFps", engine.game.getIFps(), 0.02f);
	check("getFTime with a fixed frame time", engine.game.getFTime(), 0.02f);
	engine.game.setIFps(-1.0f);
	engine.game.setFTime(0.5f);
	engine.game.setFTime(-1.0f);
	float scale = engine.game.getScale();
	engine.game.setScale(100.0f);
	check("getScale above the top", engine.game.getScale(), 32.0f);
	engine.game.setScale(-1.0f);
	check("getScale below 0", engine.game.getScale(), 0.0f);
	engine.game.setScale(scale);
	float time = engine.game.getTime();
	engine.game.setTime(5.5f);
	check("getTime", engine.game.getTime(), 5.5f);
	engine.game.setTime(time);

	// The same seed gives the same draws; ints fall in their range.
	engine.game.setSeed(77);
	check("getSeed", engine.game.getSeed(), 77);
	string first = "" + engine.game.getRandom(0, 10) + " " + engine.game.getRandom(0.0f, 1.0f) +
		" " + engine.game.getRandom(vec3(0.0f), vec3(1.0f));
	engine.game.setSeed(77);
	string second = "" + engine.game.getRandom(0, 10) + " " + engine.game.getRandom(0.0f, 1.0f) +
		" " + engine.game.getRandom(vec3(0.0f), vec3(1.0f));
	check("draws after the seed", first, second);
	int inside = 1;
	for(int i = 0; i < 100; i++) {
		int r = engine.game.getRandom(3, 6);
		inside = inside && r >= 3 && r < 6;
	}
	check("getRandom(3, 6) in [3, 6)", inside, 1);
	float a = engine.game.getNoise(0.3f, 4.0f, 4);
	float b = engine.game.getNoise(vec3(0.3f, 1.7f, 2.2f), vec3(4.0f), 4);
	check("getNoise repeats", engine.game.getNoise(0.3f, 4.0f, 4), a);
	check("getNoise of vec3 repeats", engine.game.getNoise(vec3(0.3f, 1.7f, 2.2f), vec3(4.0f), 4), b);

	// The box stands across the line; excluded, nothing does.
	int ret[0];
	Obstacle hit = engine.game.getIntersection(vec3(3.5f, -1.0f, 0.5f), vec3(3.5f, 4.0f, 0.5f), 0.1f, 1, ret);
	log.message("getIntersection: %s %d at %s\n", typeof(hit), hit.getID(), "" + ret[0]);
	int skip[0];
	skip.append(hit);
	Obstacle none = engine.game.getIntersection(vec3(3.5f, -1.0f, 0.5f), vec3(3.5f, 4.0f, 0.5f), 0.1f, 1, skip, ret);
	check("getIntersection excluding the box", live(none) * 10 + ret.size(), 0);

	Player player = engine.game.getPlayer();
	Player spectator = world("Player", 340);
	engine.game.setPlayer(spectator);
	Player now = engine.game.getPlayer();
	check("getPlayer", now.getID(), 340);
	engine.game.setPlayer(player);
	return 1;
}

/******************************************************************************\
*
* engine.properties and Property
*
\******************************************************************************/

int library() {
	string name = "bindings/objects.prop";
	int num = engine.properties.findLibrary(name);
	check("isLibrary", engine.properties.isLibrary(name), 1);
	check("getLibraryName", engine.properties.getLibraryName(num), name);
	check("isLibraryEditable", engine.properties.isLibraryEditable(num), 1);
	check("getNumProperties", engine.properties.getNumProperties(num), 3);
	check("getPropertyName", engine.properties.getPropertyName(num, 1), "objects_wall");
	Property wall = engine.properties.getProperty(num, 1);
	check("getProperty", wall.getName(), "objects_wall");
	check("isProperty", engine.properties.isProperty("objects_base"), 1);
	check("findPropertyLibrary", engine.properties.findPropertyLibrary("objects_plain"), num);
	check("findLibraryProperty", engine.properties.findLibraryProperty(num, "objects_plain"), 2);
	Property found = engine.properties.findProperty("objects_plain");
	check("findProperty", found.getName(), "objects_plain");
	int libraries = engine.properties.getNumLibraries();
	check("the world's library", engine.properties.getNumWorldLibraries() > 0, 1);
	check("getWorldLibraryName", engine.properties.getWorldLibraryName(0), name);

	// A copy, a child and a moved one in a library of their own, which is saved, cleared and
	// loaded again, then leaves the world.
	string extra = "bindings/extra.prop";
	check("addWorldLibrary", engine.properties.addWorldLibrary(extra), 1);
	check("a new library", engine.properties.getNumLibraries(), libraries + 1);
	check("cloneProperty", engine.properties.cloneProperty("objects_wall", extra, "extra_copy"), 1);
	check("inheritProperty", engine.properties.inheritProperty("objects_base", extra, "extra_child"), 1);
	check("moveProperty", engine.properties.moveProperty("extra_copy", name, "extra_moved"), 1);
	check("moved into the library", engine.properties.findPropertyLibrary("extra_moved"), num);
	check("removeProperty", engine.properties.removeProperty("extra_moved"), 1);
	check("save", engine.properties.save(extra), 1);
	check("clear", engine.properties.clear(extra), 1);
	check("cleared", engine.properties.isProperty("extra_child"), 0);
	check("load", engine.properties.load(extra), 1);
	check("loaded", engine.properties.isProperty("extra_child"), 1);
	check("removeWorldLibrary", engine.properties.removeWorldLibrary(extra), 1);
	check("clear again", engine.properties.clear(extra), 1);
	check("libraries", engine.properties.getNumLibraries(), libraries);
	return 1;
}

void typed(Property p, string name, int type) {
	check("the type of " + name, p.getParameterType(p.findParameter(name)), type);
}

int property() {
	Property wall = engine.properties.findProperty("objects_wall");
	Property base = wall.getParent();
	check("getParent", base.getName(), "objects_base");
	check("getNumChilds", base.getNumChilds(), 1);
	Property child = base.getChild(0);
	check("getChild", child.getName(), "objects_wall");
	check("isHidden", wall.isHidden(), 0);
	check("isEditable", wall.isEditable(), 1);
	wall.setIntersection(1);
	check("getIntersection", wall.getIntersection(), 1);
	wall.setCollision(0);
	check("getCollision", wall.getCollision(), 0);

	check("getNumStates", wall.getNumStates(), 3);
	int mode = wall.findState("mode");
	check("getStateName", wall.getStateName(mode), "mode");
	check("getStateType", wall.getStateType(mode), PROPERTY_STATE_SWITCH);
	check("getStateType of a toggle", wall.getStateType(wall.findState("lit")), PROPERTY_STATE_TOGGLE);
	check("isStateHidden", wall.isStateHidden(mode), 0);
	check("getStateSwitchNumItems", wall.getStateSwitchNumItems(mode), 3);
	check("getStateSwitchItem", wall.getStateSwitchItem(mode, 2), "high");
	wall.setState("mode", 2);
	check("getState by name", wall.getState("mode"), 2);
	wall.setState(mode, 7);
	check("setState keeps a switch past its items", wall.getState(mode), 7);

	check("getNumParameters", wall.getNumParameters(), 12);
	int count = wall.findParameter("count");
	check("getParameterName", wall.getParameterName(count), "count");
	check("getParameterType", wall.getParameterType(count), PROPERTY_PARAMETER_INT);
	check("isParameterHidden", wall.isParameterHidden(wall.findParameter("rough")), 1);
	wall.setParameterInt(count, 99);
	check("setParameterInt keeps a value past the slider", wall.getParameterInt(count), 99);
	check("getParameterIntMinValue", wall.getParameterIntMinValue(count), -5);
	check("getParameterIntMaxValue", wall.getParameterIntMaxValue(count), 10);
	wall.setParameter("count", -2);
	check("setParameter of an int", wall.getParameter("count"), -2);
	check("getParameter with a default", wall.getParameter("nothing", 4.5f), 4.5f);

	typed(wall, "friction", PROPERTY_PARAMETER_FLOAT);
	typed(wall, "mass", PROPERTY_PARAMETER_DOUBLE);
	typed(wall, "visible", PROPERTY_PARAMETER_TOGGLE);
	typed(wall, "shape", PROPERTY_PARAMETER_SWITCH);
	typed(wall, "texture", PROPERTY_PARAMETER_STRING);
	typed(wall, "tint", PROPERTY_PARAMETER_COLOR);
	typed(wall, "offset", PROPERTY_PARAMETER_VEC3);
	typed(wall, "plane", PROPERTY_PARAMETER_VEC4);

	int friction = wall.findParameter("friction");
	wall.setParameterFloat(friction, 0.25f);
	check("getParameterFloat", wall.getParameterFloat(friction), 0.25f);
	check("getParameterFloatMinValue", wall.getParameterFloatMinValue(friction), 0.0f);
	check("getParameterFloatMaxValue", wall.getParameterFloatMaxValue(friction), 1.0f);
	check("getParameterSliderLog10", wall.getParameterSliderLog10(friction), 0);
	check("getParameterSliderMinExpand", wall.getParameterSliderMinExpand(friction), 0);
	check("getParameterSliderMaxExpand", wall.getParameterSliderMaxExpand(friction), 0);
	int mass = wall.findParameter("mass");
	wall.setParameterDouble(mass, 3.25);
	check("getParameterDouble", wall.getParameterDouble(mass), 3.25);
	check("getParameterDoubleMinValue", wall.getParameterDoubleMinValue(mass), 0.0);
	check("getParameterDoubleMaxValue", wall.getParameterDoubleMaxValue(mass), 1.0);
	int visible = wall.findParameter("visible");
	wall.setParameterToggle(visible, 0);
	check("getParameterToggle", wall.getParameterToggle(visible), 0);
	int shape = wall.findParameter("shape");
	wall.setParameterSwitch(shape, 0);
	check("getParameterSwitch", wall.getParameterSwitch(shape), 0);
	check("getParameterSwitchNumItems", wall.getParameterSwitchNumItems(shape), 2);
	check("getParameterSwitchItem", wall.getParameterSwitchItem(shape, 1), "sphere");
	int texture = wall.findParameter("texture");
	wall.setParameterString(texture, "moss.png");
	check("getParameterString", wall.getParameterString(texture), "moss.png");
	check("getParameterStringFile", wall.getParameterStringFile(texture), 1);
	int tint = wall.findParameter("tint");
	wall.setParameterColor(tint, vec4(0.5f, 0.25f, 1.0f, 0.75f));
	check("getParameterColor", wall.getParameterColor(tint), vec4(0.5f, 0.25f, 1.0f, 0.75f));
	int offset = wall.findParameter("offset");
	wall.setParameterVec3(offset, vec3(4.0f, 5.0f, 6.0f));
	check("getParameterVec3", wall.getParameterVec3(offset), vec3(4.0f, 5.0f, 6.0f));
	int plane = wall.findParameter("plane");
	wall.setParameterVec4(plane, vec4(1.0f, 0.0f, 0.0f, 3.0f));
	check("getParameterVec4", wall.getParameterVec4(plane), vec4(1.0f, 0.0f, 0.0f, 3.0f));
	wall.setParameter("tint", vec4(1.0f));
	check("setParameter of a colour", wall.getParameter(tint), vec4(1.0f));

	// The property's own states and numbers round trip through a buffer.
	Buffer buffer = new Buffer();
	check("saveState", wall.saveState(buffer), 1);
	wall.setParameterFloat(friction, 0.875f);
	wall.setState(mode, 1);
	buffer.seekSet(0);
	check("restoreState", wall.restoreState(buffer), 1);
	check("restored", "" + wall.getParameterFloat(friction) + " " + wall.getState(mode), "0.25 7");
	delete buffer;
	return 1;
}

/******************************************************************************\
*
* Navigation
*
\******************************************************************************/

int navigation() {
	NavigationSector sector = world("NavigationSector", 301);
	sector.setNavigationMask(5);
	check("getNavigationMask", sector.getNavigationMask(), 5);
	sector.setVelocity(-1.0f);
	check("setVelocity below the least", sector.getVelocity(), 0.000001f);
	sector.setVelocity(3.0f);
	check("getVelocity", sector.getVelocity(), 3.0f);
	sector.setDangerous(-2.0f);
	check("setDangerous below 0", sector.getDangerous(), 0.0f);
	sector.setDangerous(0.5f);
	check("getDangerous", sector.getDangerous(), 0.5f);
	check("getNumNavigations of a corner", sector.getNumNavigations(), 2);
	Navigation next = sector.getNavigation(0);
	log.message("the corner's first neighbour: %s %d\n", typeof(next), next.getID());
	check("inside2D", sector.inside2D(vec3(1.9f, 0.0f, 0.0f), 0.0f), 1);
	check("inside2D of a sector ignores the radius", sector.inside2D(vec3(1.9f, 0.0f, 0.0f), 0.2f), 1);
	check("inside3D", sector.inside3D(vec3(0.0f, 0.0f, 2.5f), 0.0f), 0);
	check("getSize", sector.getSize(), vec3(4.0f, 4.0f, 2.0f));
	NavigationSector made = new NavigationSector(vec3(1.0f));
	made.setSize(vec3(2.0f, 3.0f, 4.0f));
	check("setSize", made.getSize(), vec3(2.0f, 3.0f, 4.0f));
	NavigationSector copy = class_append(made.clone());
	check("clone of a sector", typeof(copy) + copy.getSize(), "NavigationSector2 3 4");
	Navigation copied = class_cast("Navigation", made);
	Navigation again = class_append(copied.clone());
	check("clone through Navigation", typeof(class_cast("NavigationSector", again)), "NavigationSector");
	delete made;
	delete copy;
	delete again;

	// The mesh saved to a file and loaded into a new mesh keeps its polygons.
	NavigationMesh mesh = world("NavigationMesh", 320);
	check("getHeight", mesh.getHeight(), 1.0f);
	mesh.setHeight(-1.0f);
	check("setHeight below 0", mesh.getHeight(), 0.0f);
	mesh.setHeight(1.5f);
	check("inside2D of the mesh", mesh.inside2D(vec3(30.5f, 1.5f, 0.0f), 0.0f), 0);
	check("save", mesh.save("bindings/floor.mesh"), 1);
	NavigationMesh loaded = new NavigationMesh("bindings/floor.mesh");
	check("the loaded mesh", loaded.inside2D(vec3(3.5f, 1.5f, 0.0f), 0.0f), 1);
	NavigationMesh empty = new NavigationMesh();
	check("load", empty.load("bindings/floor.mesh"), 1);
	check("load of a missing file", empty.load("bindings/missing.mesh"), 0);
	NavigationMesh twin = class_append(loaded.clone());
	check("clone of a mesh", twin.inside2D(vec3(0.5f, 2.5f, 0.0f), 0.0f), 1);
	delete loaded;
	delete empty;
	delete twin;
	return 1;
}

int obstacles() {
	ObstacleBox box = world("ObstacleBox", 331);
	box.setObstacleMask(6);
	check("getObstacleMask", box.getObstacleMask(), 6);
	box.setSize(vec3(-1.0f, 2.0f, 0.5f));
	check("setSize below 0", box.getSize(), vec3(0.0f, 2.0f, 0.5f));
	ObstacleSphere ball = world("ObstacleSphere", 332);
	ball.setRadius(0.75f);
	check("getRadius of the ball", ball.getRadius(), 0.75f);
	ObstacleCapsule post = world("ObstacleCapsule", 333);
	post.setRadius(0.3f);
	post.setHeight(-2.0f);
	check("getRadius of the capsule", post.getRadius(), 0.3f);
	check("setHeight below 0", post.getHeight(), 0.0f);
	ObstacleBox newBox = new ObstacleBox(vec3(1.0f, 2.0f, 3.0f));
	ObstacleSphere newBall = new ObstacleSphere(0.5f);
	ObstacleCapsule newPost = new ObstacleCapsule(0.25f, 1.5f);
	ObstacleBox boxCopy = class_append(newBox.clone());
	ObstacleSphere ballCopy = class_append(newBall.clone());
	ObstacleCapsule postCopy = class_append(newPost.clone());
	check("the clones", "" + boxCopy.getSize() + " " + ballCopy.getRadius() + " " +
		postCopy.getRadius() + " " + postCopy.getHeight(), "1 2 3 0.5 0.25 1.5");
	Obstacle asObstacle = class_cast("Obstacle", newBall);
	Obstacle cloned = class_append(asObstacle.clone());
	check("clone through Obstacle", typeof(class_cast("ObstacleSphere", cloned)), "ObstacleSphere");
	delete newBox;
	delete newBall;
	delete newPost;
	delete boxCopy;
	delete ballCopy;
	delete postCopy;
	delete cloned;
	return 1;
}

/******************************************************************************\
*
* PathRoute
*
\******************************************************************************/

PathRoute delayed;

int route() {
	PathRoute r = new PathRoute(0.5f);
	r.setNavigationMask(3);
	check("getNavigationMask", r.getNavigationMask(), 3);
	r.setObstacleMask(12);
	check("getObstacleMask", r.getObstacleMask(), 12);
	r.setRadius(-1.0f);
	check("setRadius below 0", r.getRadius(), 0.0f);
	r.setHeight(1.25f);
	check("getHeight", r.getHeight(), 1.25f);
	r.setVelocity(0.0f);
	check("setVelocity below the least", r.getVelocity(), 0.000001f);
	r.setMaxTime(-3.0f);
	check("setMaxTime below 0", r.getMaxTime(), 0.0f);
	r.setMaxAngle(0.5f);
	check("getMaxAngle", r.getMaxAngle(), 0.5f);
	r.setMaxHeight(0.75f);
	check("getMaxHeight", r.getMaxHeight(), 0.75f);
	r.setMaxDangerous(2.0f);
	check("getMaxDangerous", r.getMaxDangerous(), 2.0f);

	int list[0];
	int navigations[0];
	navigations.append(engine.world.getNode(302));
	navigations.append(engine.world.getNode(303));
	r.setExcludeNavigations(navigations);
	r.addExcludeNavigation(engine.world.getNode(304));
	r.removeExcludeNavigation(engine.world.getNode(302));
	r.getExcludeNavigations(list);
	Node a = list[0];
	Node b = list[1];
	check("the excluded navigations", "" + list.size() + " " + a.getID() + " " + b.getID(), "2 303 304");
	int obstacles[0];
	obstacles.append(engine.world.getNode(331));
	r.setExcludeObstacles(obstacles);
	r.addExcludeObstacle(engine.world.getNode(332));
	r.removeExcludeObstacle(engine.world.getNode(331));
	r.getExcludeObstacles(list);
	Node c = list[0];
	check("the excluded obstacles", "" + list.size() + " " + c.getID(), "1 332");
	delete r;

	// A route through the first grid, with the ball put on its way afterwards.
	PathRoute way = new PathRoute(0.1f);
	way.create2D(vec3(-1.0f, -1.0f, 0.0f), vec3(8.0f, -1.0f, 0.0f));
	check("isReady", way.isReady(), 1);
	check("isQueued", way.isQueued(), 0);
	check("isReached", way.isReached(), 1);
	int last = way.getNumPoints() - 1;
	log.message("the straight route's points: %d\n", last + 1);
	check("getDistance", way.getDistance(), 9.0f);
	check("getTime", way.getTime(), 9.0f);
	check("getDangerous", way.getDangerous(), 0.0f);
	check("getPoint", way.getPoint(last), vec3(8.0f, -1.0f, 0.0f));
	Navigation first = way.getNavigation(0);
	check("getNavigation", first.getID(), 301);
	check("getObstacle", live(way.getObstacle(0)), 0);
	ObstacleSphere ball = world("ObstacleSphere", 332);
	ball.setWorldPosition(vec3(4.0f, -1.0f, 0.5f));
	engine.world.updateSpatial();
	way.setObstacleMask(1);
	Obstacle hit = way.getIntersection(list);
	log.message("the route's intersection: %d, segment %d, at %s\n", hit.getID(), list[1], "" + list[0]);
	ball.setWorldPosition(vec3(20.0f, 0.0f, 0.5f));
	engine.world.updateSpatial();
	way.renderVisualizer(vec4(1.0f, 0.0f, 0.0f, 1.0f));
	delete way;

	// Asked with a delay, the route waits in the queue for the frames to come.
	delayed = new PathRoute(0.1f);
	delayed.create2D(vec3(19.0f, -1.0f, 0.0f), vec3(23.5f, 3.5f, 0.0f), 1);
	check("isQueued with a delay", delayed.isQueued(), 1);
	check("isReady with a delay", delayed.isReady(), 0);
	return 1;
}

/******************************************************************************\
*
* Errors
*
\******************************************************************************/

PathRoute empty_route;

int badPoint() { return empty_route.getPoint(5); }
int badFloat() { empty_route.setRadius(as_float(2143289344)); return 1; }
int badState() { Property wall = engine.properties.findProperty("objects_wall"); wall.setState("none", 1); return 1; }
int badParameter() { Property wall = engine.properties.findProperty("objects_wall"); wall.setParameter("friction", 2); return 1; }
int badRandom() { return engine.game.getRandom("a", "b"); }
int badList() { int list[0]; list.append(1.5f); empty_route.setExcludeObstacles(list); return 1; }

/******************************************************************************\
*
* The world
*
\******************************************************************************/

int init() {
	empty_route = new PathRoute(0.1f);
	string cases[] = ("routes", "route", "game", "library", "property", "navigation", "obstacles",
		"badPoint", "badFloat", "badState", "badParameter", "badRandom", "badList");
	foreach(string name; cases) engine.world.call(name);
	return 1;
}

int frame = 0;

int update() {
	frame++;
	if(frame != 3) return 1;
	check("the delayed route is ready", delayed.isReady() * 10 + delayed.isReached(), 11);
	log.message("round trips: %d of %d held\n", held, checks);
	return 1;
}

int shutdown() {
	delete delayed;
	delete empty_route;
	return 1;
}
