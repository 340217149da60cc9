// The nodes that the scripts of the world module's cases hold: handles[0] is world node 101 as
// a Node and handles[1 + i] node 101 + i as its own class (tables.world holds one node of each
// constructible kind, in the order of kinds); made[i] a node of kind i that the script makes.

string kinds[] = ("NodeDummy", "NodePivot", "NodeLayer", "NodeSector", "NodeTrigger",
	"NodeReference", "WorldSector", "WorldPortal", "WorldSpacer", "WorldTrigger", "WorldCluster",
	"WorldClutter", "WorldSwitcher", "WorldOccluder", "WorldOccluderMesh", "WorldOccluderTerrain",
	"WorldTransform", "WorldTransformBone", "WorldExpression");
int handles[0];
int made[0];

int live(Node node) { return is_base_class("Node", node); }

int countLive(int list[]) {
	int count = 0;
	foreach(int value; list) count += live(value);
	return count;
}

int grab() {
	handles.append(engine.world.getNode(101));
	for(int i = 0; i < 19; i++) handles.append(class_cast(kinds[i], engine.world.getNode(101 + i)));
	return countLive(handles);
}

int make() {
	made.append(new NodeDummy());
	made.append(new NodePivot());
	made.append(new NodeLayer("bindings/layer.node"));
	made.append(new NodeSector());
	made.append(new NodeTrigger());
	made.append(new NodeReference("bindings/pair.node"));
	made.append(new WorldSector(vec3(1.0f, 2.0f, 3.0f)));
	made.append(new WorldPortal(2.0f, 3.0f));
	made.append(new WorldSpacer(vec3(1.0f)));
	made.append(new WorldTrigger(vec3(2.0f)));
	made.append(new WorldCluster());
	made.append(new WorldClutter());
	made.append(new WorldSwitcher(vec3(3.0f)));
	made.append(new WorldOccluder(vec3(4.0f)));
	made.append(new WorldOccluderMesh());
	made.append(new WorldOccluderTerrain(vec3(5.0f)));
	made.append(new WorldTransform("bindings/path.spline"));
	made.append(new WorldTransformBone());
	made.append(new WorldExpression(vec3(6.0f)));
	return made.size();
}
