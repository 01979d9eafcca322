// Makes the kitchen monitor's chime, assets/sounds/ping.wav: two soft bell
// strokes (a fifth apart, E6 then A6) with a few overtones, each struck with
// a short attack and an exponential decay; 16-bit mono PCM at 44.1 kHz,
// about 0.6 seconds.
//
// Build and run (from the repository root):
//   g++ -std=c++20 -O2 tools/gen/make_ping_sound.cpp -o /tmp/make_ping_sound
//   /tmp/make_ping_sound assets/sounds/ping.wav
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kSeconds = 0.62;

struct Stroke {
    double start;      // seconds
    double frequency;  // Hz of the fundamental
    double level;      // 0..1
};

// One bell stroke at time t (seconds since the stroke).
double bell(double t, double frequency)
{
    if (t < 0)
        return 0;
    // Overtones of a small bell: partial ratio, relative level, decay rate (1/s).
    struct Partial {
        double ratio, level, decay;
    };
    static constexpr Partial partials[] = {{1.0, 1.0, 6.0}, {2.0, 0.35, 9.0}, {2.76, 0.18, 13.0}, {5.4, 0.06, 20.0}};
    const double attack = std::min(1.0, t / 0.004);  // 4 ms: no click at the start
    double v = 0;
    for (const Partial& p : partials)
        v += p.level * std::exp(-p.decay * t) * std::sin(2 * std::numbers::pi * frequency * p.ratio * t);
    return attack * v / 1.59;  // the partials' levels add up to 1.59
}

void put16(std::FILE* f, std::uint16_t v) { std::fputc(v & 0xFF, f), std::fputc(v >> 8, f); }
void put32(std::FILE* f, std::uint32_t v) { put16(f, std::uint16_t(v & 0xFFFF)), put16(f, std::uint16_t(v >> 16)); }

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <out.wav>\n", argv[0]);
        return 2;
    }
    const Stroke strokes[] = {{0.0, 1318.5, 0.55}, {0.13, 1760.0, 0.5}};
    const int frames = int(kRate * kSeconds);
    std::vector<std::int16_t> samples(std::size_t(frames), 0);
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / kRate;
        double v = 0;
        for (const Stroke& s : strokes)
            v += s.level * bell(t - s.start, s.frequency);
        // The last 30 ms fade to silence.
        const double tail = (kSeconds - t) / 0.03;
        v *= std::min(1.0, tail);
        samples[std::size_t(i)] = std::int16_t(std::lround(std::clamp(v, -1.0, 1.0) * 32767 * 0.8));
    }

    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    const std::uint32_t dataBytes = std::uint32_t(samples.size() * sizeof(std::int16_t));
    std::fwrite("RIFF", 1, 4, f);
    put32(f, 36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    put32(f, 16);            // size of the format block
    put16(f, 1);             // PCM
    put16(f, 1);             // mono
    put32(f, kRate);
    put32(f, kRate * 2);     // bytes per second
    put16(f, 2);             // bytes per frame
    put16(f, 16);            // bits per sample
    std::fwrite("data", 1, 4, f);
    put32(f, dataBytes);
    for (std::int16_t s : samples)
        put16(f, std::uint16_t(s));
    const bool ok = std::fclose(f) == 0;
    return ok ? 0 : 1;
}
