// The world of the saved-state test (see states.cpp).

int score = 0;

int init() {
	score = 7;
	return 1;
}

int update() {
	score++;
	return 1;
}
