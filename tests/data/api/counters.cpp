/* The world script of the client's state cases: objects of the application's Counter class,
 * made by the script (one freed again, leaving a free slot) and one handed over by the
 * application.
 */

Counter kept;
Counter other;
int managed;

int init() {
	kept = new Counter(1, 2);
	other = new Counter(10, 20);
	delete other;
	other = new Counter(4, 6);
	return 1;
}

int values() {
	Counter m = managed;
	return kept.get() * 10000 + other.get() * 100 + m.get();
}

int change() {
	kept.add(50);
	other.add(50);
	return 1;
}
