/* The system script of the client's value cases: globals the client stores values in, and the
 * arrays it reaches by id.
 */

int value;
int other;
int numbers[0];
int names[];
int words[];

int init() {
	numbers.append(10);
	numbers.append(20);
	numbers.append(30);
	names[3] = "three";
	names[1] = "one";
	names[10] = "ten";
	names[-4] = "minus four";
	names[2] = "two";
	words["b"] = "bee";
	words["ab"] = "ay bee";
	words["a"] = "ay";
	return 1;
}

string valueName() {
	Xml xml = value;
	return xml.getName();
}

int valueState(int state) {
	Controls controls = value;
	return controls.getState(state);
}

string describe(int v) {
	return typeinfo(v);
}

string otherInfo() {
	return typeinfo(other);
}

int add(int a, int b) {
	return a + b;
}
