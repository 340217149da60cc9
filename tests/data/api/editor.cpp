/* The editor script of the client's cases: a global the application sets and reads, and a
 * function it calls.
 */

int note = 5;

int init() {
	return 1;
}

int update() {
	return 1;
}

string describe(int a, int b) {
	return typeinfo(a) + "|" + typeinfo(b) + "|" + typeinfo(note);
}
