// Included by include_error.cpp: the statement on line 4 does not compile.
int helper() {
    int a = 1;
    a = a +;
    return a;
}
