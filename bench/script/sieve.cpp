// Sieve of Eratosthenes: the primes up to n, in a vector array.
int flags[1];
int bench(int n) {
    flags.resize(n + 1);
    for (int i = 0; i <= n; i++) flags[i] = 1;
    int count = 0;
    for (int i = 2; i <= n; i++) {
        if (flags[i]) {
            count++;
            for (int j = i + i; j <= n; j += i) flags[j] = 0;
        }
    }
    return count;
}
