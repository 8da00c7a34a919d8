// Writes large map datasets for benchmarks and for trying the host at scale (not committed):
//   make-large-map ROWS OUT [--spectral N] [--stage]
// ROWS rows on a square grid (x, y integral, row by row), a numeric intensity, a text class and
// N spectral columns (default 4). With --stage the positions are written as stage coordinates in
// micrometres (1.25 um step, jitter up to 5 % of it) in x_um and y_um, for `--grid auto`.

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: make-large-map ROWS OUT [--spectral N] [--stage]\n");
    return 2;
}

// Fixed-point text with `decimals` digits, faster than printf for hundreds of millions of cells.
char* writeFixed(char* p, double value, int decimals)
{
    static const long long scales[] = {1, 10, 100, 1000, 10000, 100000};
    const long long scale = scales[decimals];
    long long n = std::llround(value * double(scale));
    if (n < 0) {
        *p++ = '-';
        n = -n;
    }
    p = std::to_chars(p, p + 24, n / scale).ptr;
    if (decimals > 0) {
        *p++ = '.';
        long long frac = n % scale;
        for (int d = decimals - 1; d >= 0; --d) {
            p[d] = char('0' + frac % 10);
            frac /= 10;
        }
        p += decimals;
    }
    return p;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 3)
        return usage();
    char* end = nullptr;
    const long long rows = std::strtoll(argv[1], &end, 10);
    if (*end != '\0' || rows < 1)
        return usage();
    int spectral = 4;
    bool stage = false;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--spectral") == 0 && i + 1 < argc)
            spectral = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--stage") == 0)
            stage = true;
        else
            return usage();
    }
    if (spectral < 0 || spectral > 1000)
        return usage();

    FILE* out = std::fopen(argv[2], "w");
    if (!out) {
        std::perror(argv[2]);
        return 1;
    }
    const long long width = static_cast<long long>(std::ceil(std::sqrt(double(rows))));
    std::string header = stage ? "x_um,y_um,intensity,class" : "x,y,intensity,class";
    for (int k = 0; k < spectral; ++k)
        header += "," + std::to_string(1000 + 50 * k);
    header += "\n";
    std::fputs(header.c_str(), out);

    const char* classes[] = {"matrix", "crystal", "grain"};
    std::vector<char> buffer(1 << 20);
    size_t used = 0;
    unsigned state = 12345u;
    const auto noise = [&state] { // a small linear congruential generator: fast and reproducible
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1u << 24) - 0.5; // [-0.5, 0.5)
    };
    for (long long i = 0; i < rows; ++i) {
        if (buffer.size() - used < 64 + size_t(spectral) * 16) {
            std::fwrite(buffer.data(), 1, used, out);
            used = 0;
        }
        char* p = buffer.data() + used;
        const long long x = i % width;
        const long long y = i / width;
        if (stage) {
            const double step = 1.25;
            p = writeFixed(p, step * (double(x) + 0.1 * noise()), 4);
            *p++ = ',';
            p = writeFixed(p, step * (double(y) + 0.1 * noise()), 4);
        } else {
            p = std::to_chars(p, p + 24, x).ptr;
            *p++ = ',';
            p = std::to_chars(p, p + 24, y).ptr;
        }
        *p++ = ',';
        const double u = double(x) / double(width);
        const double v = double(y) / double(width);
        const double intensity = 100.0 * std::exp(-((u - 0.3) * (u - 0.3) + (v - 0.4) * (v - 0.4)) * 20.0) + 10.0 * u;
        p = writeFixed(p, intensity, 3);
        *p++ = ',';
        const char* kind = classes[intensity > 60.0 ? 1 : (intensity > 30.0 ? 2 : 0)];
        const size_t length = std::strlen(kind);
        std::memcpy(p, kind, length);
        p += length;
        for (int k = 0; k < spectral; ++k) {
            *p++ = ',';
            p = writeFixed(p, 0.01 * intensity * (k + 1) + 0.1 * noise(), 4);
        }
        *p++ = '\n';
        used = size_t(p - buffer.data());
    }
    std::fwrite(buffer.data(), 1, used, out);
    if (std::fclose(out) != 0) {
        std::perror(argv[2]);
        return 1;
    }
    return 0;
}
