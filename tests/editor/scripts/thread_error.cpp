// An editor script whose update starts a script thread that fails: the thread's error is
// logged each frame, but it is the thread's own and fails neither the load nor the frame.

int zero = 0;

void later() {
	log.message("editor thread runs\n");
	int quotient = 1 / zero;
	log.message("not reached %d\n", quotient);
}

int update() {
	thread("later");
	return 1;
}
