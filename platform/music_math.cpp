// The synthesiser's own sine and exponential, and the digest of a performance: arithmetic only,
// so that every edition's compiler and library give the same samples.
#include <cmath>
#include <memory>

#include "platform/music_synth.h"

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double TWO_PI = 2 * PI;
constexpr double LN2 = 0.69314718055994530942;

// Taylor series to well past the last bit, on an argument already brought near zero.
double sineSeries(double x) {
    double sum = 1;
    for (int k = 11; k >= 1; --k) {
        sum = 1 - x * x * sum / ((2 * k) * (2 * k + 1));
    }
    return x * sum;
}

double exponentSeries(double x) {
    double sum = 1;
    for (int k = 16; k >= 1; --k) {
        sum = 1 + x * sum / k;
    }
    return sum;
}

} // namespace

double sineOf(double x) {
    double r = x - std::floor(x / TWO_PI + 0.5) * TWO_PI;
    if (r > PI / 2) {
        r = PI - r;
    } else if (r < -PI / 2) {
        r = -PI - r;
    }
    return sineSeries(r);
}

double cosineOf(double x) {
    return sineOf(x + PI / 2);
}

double exponentOf(double x) {
    if (x < -700) {
        return 0;
    }
    const double k = std::floor(x / LN2 + 0.5);
    return std::ldexp(exponentSeries(x - k * LN2), static_cast<int>(k));
}

std::uint64_t pieceDigest(const Piece& piece, std::uint64_t frames) {
    // On the heap: a performance holds the notes that sound, too many for a small stack.
    const auto held = std::make_unique<Performance>();
    Performance& performance = *held;
    startPerformance(performance, piece);
    std::uint64_t hash = 0xcbf29ce484222325u;
    std::int16_t block[2 * 2048];
    for (std::uint64_t done = 0; done < frames;) {
        const std::size_t now =
            static_cast<std::size_t>(std::min<std::uint64_t>(2048, frames - done));
        perform(performance, {block, 2 * now});
        for (std::size_t i = 0; i < 2 * now; ++i) {
            const auto sample = static_cast<std::uint16_t>(block[i]);
            for (int byte : {sample & 0xFF, sample >> 8}) {
                hash = (hash ^ static_cast<std::uint64_t>(byte)) * 0x100000001b3u;
            }
        }
        done += now;
    }
    return hash;
}
