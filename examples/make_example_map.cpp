// Writes the example map dataset: a 40 x 30 grid of integer x and y positions with a numeric
// intensity, a temperature, a text class and eight spectral columns (wavenumbers as headers).
// Usage: make-example-map [output file]; without one it writes to standard output.

#include <cmath>
#include <cstdio>

int main(int argc, char* argv[])
{
    FILE* out = argc > 1 ? std::fopen(argv[1], "w") : stdout;
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    const int width = 40;
    const int height = 30;
    const double wavenumbers[] = {1001.5, 1050.0, 1100.25, 1200.0, 1350.5, 1500.0, 1600.0, 1750.75};

    std::fprintf(out, "x,y,intensity,temperature,class");
    for (double w : wavenumbers)
        std::fprintf(out, ",%g", w);
    std::fprintf(out, "\n");

    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Two overlapping round features on a sloped background.
            const double a = std::exp(-((x - 12) * (x - 12) + (y - 10) * (y - 10)) / 40.0);
            const double b = std::exp(-((x - 28) * (x - 28) + (y - 20) * (y - 20)) / 60.0);
            const double intensity = 100.0 * a + 60.0 * b + 0.5 * x + 0.25 * y;
            const double temperature = 20.0 + 0.1 * x - 0.05 * y;
            const char* kind = a > 0.3 ? "crystal" : (b > 0.3 ? "\"grain, coarse\"" : "matrix");
            std::fprintf(out, "%d,%d,%.3f,%.2f,%s", x, y, intensity, temperature, kind);
            for (int k = 0; k < 8; ++k) {
                const double peak = k == 2 ? a : (k == 5 ? b : 0.0);
                std::fprintf(out, ",%.4f", 0.01 * k + 10.0 * peak + 0.001 * ((x * 7 + y * 13 + k) % 17));
            }
            std::fprintf(out, "\n");
        }
    }
    if (out != stdout)
        std::fclose(out);
    return 0;
}
