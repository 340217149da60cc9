// A run-time error in main fails the run.
int divide(int a, int b) { return a / b; }
int main() {
    printf("before\n");
    return divide(1, 0);
}
