// The system script of bench_api's call rows: a function the application calls, and a loop that
// calls the application's function.

int add(int a, int b) {
	return a + b;
}

int callApp(int n) {
	int sum = 0;
	for (int i = 0; i < n; i++) {
		sum += app_add(i, 1);
	}
	return sum;
}
