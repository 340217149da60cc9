// A second world for the saved-state test: a restored state replaces its program and values.

int score = 0;

int init() {
	score = 1000;
	return 1;
}
