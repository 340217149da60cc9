// Control flow: if chains, the loops with break and continue, and switch with fall-through.
string classify(int a, int b) {
    string r;
    if (a) r = "a"; else if (b) r = "b"; else r = "none";
    return r;
}

string cases(float value) {
    string r = "";
    switch (value) {
        // This case has no break and runs on into the next body, so cases(1) gives "one two ".
        case 1: r += "one ";
        case 2.7: r += "two ";
            break;
        case 'a': r += "letter ";
            break;
        // default need not come last: an unmatched 3 enters here and falls through to give "other
        // five", while 5 jumps past it.
        default: r += "other ";
        case 5: r += "five";
    }
    return r;
}

int main() {
    printf("%s %s %s\n", classify(1, 1), classify(0, 1), classify(0, 0));
    int s = 0;
    forloop(int i = 0; 10) s += i;
    printf("forloop %d\n", s);
    s = 0;
    int n = 9;
    // The third part is the step: 0 + 2 + 4 + 6 + 8 = 20.
    forloop(int j = 0; n; 2) { s += j; }
    printf("forloop step %d\n", s);
    forloop(int k = 10; 5) printf("never\n");
    s = 0;
    for (int i = 0; i < 10; i++) {
        // The sum leaves out 3 and stops before 7: 0 + 1 + 2 + 4 + 5 + 6 = 18.
        if (i == 3) continue;
        if (i == 7) break;
        s += i;
    }
    printf("for %d\n", s);
    int w = 0;
    while (w < 100) { w = w * 2 + 1; }
    printf("while %d\n", w);
    int d = 0;
    // continue in a do loop goes to the condition, so d still counts up to 5.
    do { d++; if (d == 2) continue; } while (d < 5);
    printf("do %d\n", d);
    int forever = 0;
    for (;;) { if (++forever > 4) break; }
    printf("for(;;) %d\n", forever);
    printf("switch [%s] [%s] [%s] [%s] [%s]\n", cases(1), cases(2), cases(97), cases(5), cases(3));
    int loops = 0;
    for (int i = 0; i < 3; i++) {
        switch (i) {
            // continue applies to the for loop and skips loops++, while break leaves only the
            // switch. The count is therefore 2.
            case 1: continue;
            default: break;
        }
        loops++;
    }
    printf("switch in loop %d\n", loops);
    int counted = 0;
    // keep has no initializer, so counted tells whether its value carries over between passes: 3
    // if it does, 1 if each pass starts from zero.
    for (int i = 0; i < 3; i++) { int keep; keep++; counted = keep; }
    printf("kept %d\n", counted);
    return 0;
}
