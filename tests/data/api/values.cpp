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

// The application's own functions, variables, define and library.
int defined() {
#ifdef CLIENT_DEFINE
	return 1;
#else
	return 0;
#endif
}

int callSum0() {
	return app_sum();
}

int callSum1(int a) {
	return app_sum(a);
}

int callSum2(int a, int b) {
	return app_sum(a, b);
}

int callSum8() {
	return app_sum(1, 2, 3, 4, 5, 6, 7, 8);
}

int callDefaults(int a) {
	return app_defaults(a);
}

int callDefaultsTwo(int a, int b) {
	return app_defaults(a, b);
}

int callThrow() {
	return app_throw();
}

string callLibrary(string s) {
	return client.twice(s);
}

float vectorY() {
	return client_vector.y;
}

float vectorZ() {
	return client_vector[2];
}

string vectorInfo() {
	return typeinfo(client_vector);
}

// The application's class Counter (on base Named): constructors chosen by count, then by
// defaults; own and inherited methods.
int counterValue(int how) {
	Counter c;
	if (how == 0) c = new Counter();
	if (how == 1) c = new Counter(7);
	if (how == 2) c = new Counter(1, 2);
	c.add(5);
	int result = c.get();
	delete c;
	return result;
}

string counterInherited() {
	Counter c = new Counter();
	string result = c.getName() + ":" + c.getIndex();
	delete c;
	return result;
}

int deleteValue() {
	Counter c = value;
	delete c;
	return 1;
}

int valueCount() {
	Counter c = value;
	return c.get();
}

// Failures inside the application's classes: each is a script error the engine logs.
void namedNewWithoutConstructor() {
	new("Named");
}

// The method is looked up before the (deleted) object is: nothing is left alive.
void counterCallWithTooMany() {
	Counter c = new Counter();
	Counter d = c;
	delete c;
	d.call("add", 1, 2, 3);
}

void counterAfterDelete() {
	Counter c = new Counter();
	Counter d = c;
	delete c;
	d.get();
}

string classesInfo() {
	return extern_info();
}
