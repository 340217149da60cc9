// Declarations, scopes, vector arrays and their elements, foreach and foreachkey.
int global = 5;

int main() {
    int a = 1, b, c = a + 1;
    printf("decl %d %d %d\n", a, b, c);
    {
        int global = global + 1;
        printf("shadow %d\n", global);
    }
    printf("global %d\n", global);
    int d[4];
    d[0] = 5;
    d[1]++;
    d[2] += 3;
    d[3] = d[0] * d[2];
    // The index d[1] is 1 here, so the element lowered to 0 is d[1] itself; d is then 5, 0, 3, 15,
    // with sum 23.
    d[d[1]]--;
    int sum = 0;
    foreach(int v; d) sum += v;
    printf("vector %d %d %d %d sum %d\n", d[0], d[1], d[2], d[3], sum);
    string keys = "";
    foreachkey(int k; d) keys += k;
    int values = 0;
    foreach(int v; d) { if (v == 3) continue; values += v; }
    printf("keys %s values %d\n", keys, values);
    int i = 1;
    // d[1] climbs from 0 to 2, so old takes 2 and the element ends at 3.
    d[i]++;
    d[i] += 1;
    int old = d[i]++;
    printf("elements %d %d\n", old, d[i]);
    return d[3];
}
