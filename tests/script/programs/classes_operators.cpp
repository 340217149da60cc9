// Operator functions of script classes: the eleven operators, operators inherited from a base
// class, the element functions __get__ and __set__, and operators whose left operand is not an
// object of the class.
class Money {
    int cents;
    Money(int c) { cents = c; }
    Money operator+(Money a, Money b) { return new Money(a.cents + b.cents); }
    Money operator-(Money a, Money b) { return new Money(a.cents - b.cents); }
    Money operator*(Money a, int k) { return new Money(a.cents * k); }
    Money operator/(Money a, int k) { return new Money(a.cents / k); }
    int operator%(Money a, int k) { return a.cents % k; }
    int operator==(Money a, Money b) { return a.cents == b.cents; }
    int operator!=(Money a, Money b) { return a.cents != b.cents; }
    int operator<(Money a, Money b) { return a.cents < b.cents; }
    int operator>(Money a, Money b) { return a.cents > b.cents; }
    int operator<=(Money a, Money b) { return a.cents <= b.cents; }
    int operator>=(Money a, Money b) { return a.cents >= b.cents; }
    string text() { return "" + cents + "c"; }
};

// Inherits every operator of Money and defines its own +.
class Tip : Money {
    Tip(int c) : Money(c) {}
    Money operator+(Money a, Money b) { return new Money(a.cents + b.cents + 1); }
};

class Grid {
    int cells[4];
    int __get__(Grid g, int i) { return g.cells[i] * 10; }
    int __set__(Grid g, int i, int v) { g.cells[i] = v + 1; return 0; }
};

int main() {
    Money a = new Money(1250);
    Money b = new Money(250);
    printf("+ %s - %s * %s / %s %% %d\n", Money(a + b).text(), Money(a - b).text(),
           Money(a * 3).text(), Money(a / 5).text(), a % 7);
    printf("== %d %d != %d\n", a == b, a == new Money(1250), a != b);
    printf("< %d > %d <= %d >= %d\n", a < b, a > b, b <= b, b >= a);
    Money sum = a;
    sum += b;
    printf("+= %s\n", sum.text());
    Tip t = new Tip(100);
    printf("tip + %s, inherited - %s, inherited < %d\n", Money(t + b).text(), Money(t - b).text(),
           t < b);
    Grid g = new Grid();
    g[2] = 4;
    printf("grid %d %d\n", g[2], g.cells[2]);
    return 0;
}
