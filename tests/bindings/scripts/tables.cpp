// The world module's class tables seen from the world script of tables.world (one editor node
// of each of the nineteen constructible kinds, ids 101 to 119, in the order of their classes;
// a parent 120 with its child 121; a root 123). Each case runs on its own through
// engine.world.call, so a script error ends only its case; the system script (system.cpp) holds
// handles to the world's nodes from the start and when the world quits.

int live(Node node) { return is_base_class("Node", node); }

// Every kind the script makes belongs to it; the node is also a Node.
int constructed() {
	NodeDummy d = new NodeDummy();
	log.message("constructed: %s, also %s\n", typeof(d), typeof(class_cast("Node", d)));
	WorldTransformBone bone = new WorldTransformBone();
	log.message("constructed without the bone name: %s\n", typeof(bone));
	return 1;
}

// A node of the world reached as a Node stays the engine's: delete is refused.
int referenced() {
	Node n = engine.world.getNode(107);
	log.message("referenced: %s %d\n", typeof(n), live(n));
	delete n;
	return 1;
}

int referencedStays() {
	log.message("the referenced node is still there: %d\n", live(engine.world.getNode(107)));
	return 1;
}

// Values of a deleted node read as no object, also when a new node takes its id.
int deleted() {
	NodeDummy a = new NodeDummy();
	NodeDummy b = a;
	delete a;
	log.message("deleted: %d %d\n", live(a), live(b));
	NodeDummy c = new NodeDummy();
	log.message("reused id: old %d, new %d\n", live(b), live(c));
	return 1;
}

// Deleting runs in the table of the value: through Node the node was not constructed.
NodeDummy made;
Node madeAsNode;

int deleteThroughNode() {
	made = new NodeDummy();
	madeAsNode = class_cast("Node", made);
	delete madeAsNode;
	return 1;
}

int deleteThroughOwnClass() {
	log.message("through Node it stays: %d\n", live(made));
	delete made;
	log.message("through its own class it goes: %d %d\n", live(made), live(madeAsNode));
	return 1;
}

// class_cast: the node's own class, a base, a class the node is not, a null value.
int castOwn() { log.message("cast own: %s\n", typeof(class_cast("WorldSector", engine.world.getNode(107)))); return 1; }
int castBase() { log.message("cast base: %s\n", typeof(class_cast("Node", class_cast("WorldSector", engine.world.getNode(107))))); return 1; }
int castWrong() { class_cast("WorldPortal", engine.world.getNode(107)); return 1; }
int castNull() {
	NodeDummy d = new NodeDummy();
	delete d;
	Node n = class_cast("WorldPortal", d);
	log.message("cast null: %s %d\n", typeof(n), live(n));
	return 1;
}

// class_append: a root of the editor's list and a child of a hierarchy become the script's,
// which may delete them; the parent stays.
int appendRoot() {
	Node root = class_append(engine.world.getNode(123));
	delete root;
	log.message("appended root deleted: %d\n", live(root));
	return 1;
}

int appendChild() {
	NodeDummy child = class_append(class_cast("NodeDummy", engine.world.getNode(121)));
	delete child;
	log.message("appended child deleted: %d, parent %d\n", live(child), live(engine.world.getNode(120)));
	return 1;
}

int init() {
	log.message("handles held by the system script: %d\n", engine.system.call("grab"));
	string cases[] = ("constructed", "referenced", "referencedStays", "deleted",
		"deleteThroughNode", "deleteThroughOwnClass", "castOwn", "castBase", "castWrong",
		"castNull", "appendRoot", "appendChild");
	foreach(string name; cases) engine.world.call(name);
	NodeDummy lent = new NodeDummy();
	log.message("the system script holds the world script's node: %d\n", engine.system.call("hold", lent));
	delete lent;
	log.message("after the world script deleted it: %d\n", engine.system.call("held"));
	return 1;
}

int shutdown() {
	log.message("world shutdown\n");
	return 1;
}
