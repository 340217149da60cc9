// Mandelbrot set: the points of an n x n grid whose orbit stays bounded for 50 steps, in doubles.
int bench(int n) {
    int count = 0;
    for (int y = 0; y < n; y++) {
        double ci = 2.0 * y / n - 1.0;
        for (int x = 0; x < n; x++) {
            double cr = 2.0 * x / n - 1.5;
            double zr = 0.0;
            double zi = 0.0;
            int i = 0;
            while (i < 50 && zr * zr + zi * zi < 4.0) {
                double t = zr * zr - zi * zi + cr;
                zi = 2.0 * zr * zi + ci;
                zr = t;
                i++;
            }
            if (i == 50) count++;
        }
    }
    return count;
}
