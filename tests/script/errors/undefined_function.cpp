// A function declared and never defined.
int later(int a);
int main() { return later(1); }
