// Labels, forward and backward goto, computed goto by a label's name.
int main() {
    int i = 0;
    string path = "";
again:
    i++;
    if (i < 3) goto again;
    goto skip;
    path += "never ";
skip:
    path += "skipped ";
    string target = "second";
    goto target;
first:
    path += "first ";
    goto done;
second:
    path += "second ";
    target = "fir" + "st";
    goto target;
done:
    printf("%d %s\n", i, path);
    return 0;
}
