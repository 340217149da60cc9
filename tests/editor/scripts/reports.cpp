// An editor script for the reports: a function or two to list.

int calls = 0;

int twice(int x) {
	calls++;
	return x * 2;
}

int update() {
	return twice(calls) >= 0;
}
