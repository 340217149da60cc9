// Literals, enumerations, named constants and swizzles.
enum { A, B = 10, C, D = 2.5, E };
enum { NEG = -5, CH = 'a', HEX = 0x1F };
enum { TYPE_STRING = typeid(string), TYPE_QUAT = typeid( quat ) };

void show(vec4 v) {
    printf("%g %g %g %g\n", v.x, v.y, v.z, v.w);
}

int main() {
    printf("enum %d %d %d %g %g\n", A, B, C, D, E);
    // An entry without a value is one more than the entry before it, fractions included: D is 2.5
    // and E is 3.5, so their sum is 6.
    printf("enum %d %d %d %d\n", NEG, CH, HEX, D + E == 6);
    printf("chars %d %d %d %d\n", 'A', '\n', '\\', '\0');
    printf("hex %d %d %d\n", 0x10, 0xff, 0xFFFFFFFF);
    long big = 4000000000L;
    printf("long %ld %ld\n", big, big * 3);
    float f = 1.5f;
    double d = 2.25;
    printf("float %g %g %g %g\n", f, d, 1e3 + .5, 2.5e-1f);
    printf("strings %s|%s|%s|%s\n", "adjacent " "literals", "tab\tend", "quote\"d", "pct%%");
    printf("typeid %d %d\n", TYPE_STRING, TYPE_QUAT);
    vec4 v;
    v.x = 1; v.y = 2; v.z = 3; v.w = 4;
    show(v.wzyx);
    // A swizzle may mix in the constants 0 and 1, so this gives 1 0 1 3.
    show(v.x01z);
    // The three components shift down and w stays, so v becomes 2 3 4 4.
    v.xyz = v.yzw;
    show(v);
    v.x += 10;
    v.w++;
    show(v);
    v[2] = 7;
    v[1] *= 3;
    v[0]++;
    show(v);
    mat4 m;
    m.m21 = 5;
    // Column 3 takes the whole of v, now 13 9 7 5, so m23 is 7 and m33 is 5.
    m.col3 = v;
    printf("matrix %g %g %g\n", m[6], m.m23, m.m33);
    return __FUNC__;
}
