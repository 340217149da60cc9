// Arrays of objects cannot be interpolated.
class P { int x; };
int main() {
    P a[] = (new P());
    P b[] = (new P());
    P c[] = (new P());
    c.lerp(a, b, 0.5);
    return 0;
}
