// An array larger than the machine can give is refused when its declaration runs.
int main() {
    int a[2000000000];
    return a.size();
}
