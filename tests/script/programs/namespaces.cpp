// Name spaces: declarations, nested and qualified names, using, definitions outside.
namespace math {
    int scale = 3;
    int twice(int x) { return x * 2; }
    namespace inner {
        int value = 7;
        int get();
    }
}

// The body sees value and scale without qualifiers, as if written inside inner: 7 * 3 = 21.
int math::inner::get() { return value * scale; }

namespace outer::deep {
    enum { ANSWER = 42 };
}

namespace user {
    using math;
    int use() { return twice(scale); }
}

int main() {
    printf("%d %d %d\n", math::twice(5), math::inner::get(), outer::deep::ANSWER);
    printf("%d %d\n", user::use(), math::inner::value);
    // The write reaches the variable that get reads, so the final result is 7 * 10 = 70.
    math::scale = 10;
    return math::inner::get();
}
