#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "resources/resource.h"

namespace {

std::uint32_t le(std::span<const std::byte> bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value =
            value << 8 | std::to_integer<std::uint32_t>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

std::string tag(std::span<const std::byte> bytes, std::size_t at) {
    std::string text;
    for (std::size_t i = 0; i < 4; ++i) {
        text += static_cast<char>(bytes[at + i]);
    }
    return text;
}

struct Rgb {
    int red, green, blue;
};

// Pixel (x, y) of a 24-bit bottom-up BMP, y counted from the top.
Rgb bmpPixel(std::span<const std::byte> bmp, int x, int y) {
    std::size_t width = le(bmp, 18, 4);
    std::size_t height = le(bmp, 22, 4);
    std::size_t stride = (width * 3 + 3) / 4 * 4;
    std::size_t at = le(bmp, 10, 4) + (height - 1 - static_cast<std::size_t>(y)) * stride +
                     static_cast<std::size_t>(x) * 3;
    return {static_cast<int>(le(bmp, at + 2, 1)), static_cast<int>(le(bmp, at + 1, 1)),
            static_cast<int>(le(bmp, at, 1))};
}

bool isWhite(Rgb c) {
    return c.red == 255 && c.green == 255 && c.blue == 255;
}

TEST(CarriedFigure, IsA26By26UncompressedTrueColourBmp) {
    std::span<const std::byte> bmp = findResource(L"IMAGE", L"MARIO");
    ASSERT_GE(bmp.size(), 54u);
    EXPECT_EQ(tag(bmp, 0).substr(0, 2), "BM");
    EXPECT_EQ(le(bmp, 2, 4), bmp.size());
    EXPECT_EQ(le(bmp, 14, 4), 40u); // BITMAPINFOHEADER
    EXPECT_EQ(le(bmp, 18, 4), 26u);
    EXPECT_EQ(le(bmp, 22, 4), 26u); // positive: bottom-up
    EXPECT_EQ(le(bmp, 26, 2), 1u);
    EXPECT_EQ(le(bmp, 28, 2), 24u);
    EXPECT_EQ(le(bmp, 30, 4), 0u); // BI_RGB
    // Rows of 26 pixels padded from 78 to 80 bytes.
    EXPECT_EQ(bmp.size() - le(bmp, 10, 4), 80u * 26u);
}

// The figure is copied plainly onto white floor, so its ground must be exactly white: an
// off-white ground would show as a box around it.
TEST(CarriedFigure, StandsOnAPureWhiteGround) {
    std::span<const std::byte> bmp = findResource(L"IMAGE", L"MARIO");
    ASSERT_EQ(bmp.size(), 54u + 80u * 26u);
    for (auto [x, y] : {std::pair{0, 0}, {25, 0}, {0, 25}, {25, 25}}) {
        EXPECT_TRUE(isWhite(bmpPixel(bmp, x, y))) << x << "," << y;
    }
    int figure = 0;
    int nearWhite = 0;
    for (int y = 0; y < 26; ++y) {
        for (int x = 0; x < 26; ++x) {
            Rgb c = bmpPixel(bmp, x, y);
            figure += isWhite(c) ? 0 : 1;
            nearWhite += !isWhite(c) && c.red > 235 && c.green > 235 && c.blue > 235 ? 1 : 0;
        }
    }
    EXPECT_EQ(nearWhite, 0);
    // A figure, not a speck and not a filled square.
    EXPECT_GT(figure, 26 * 26 / 3);
    EXPECT_LT(figure, 26 * 26 * 3 / 4);
}

struct Wave {
    std::uint32_t format = 0, channels = 0, rate = 0, byteRate = 0, blockAlign = 0, bits = 0;
    std::span<const std::byte> data;
    bool chunksFit = true; // every chunk's size stays inside the file
};

// Walks the RIFF chunks, whatever their order.
Wave readWave(std::span<const std::byte> bytes) {
    Wave wave;
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        std::string id = tag(bytes, at);
        std::size_t size = le(bytes, at + 4, 4);
        if (size > bytes.size() - at - 8) {
            wave.chunksFit = false;
            break;
        }
        std::span<const std::byte> body = bytes.subspan(at + 8, size);
        if (id == "fmt " && size >= 16) {
            wave.format = le(body, 0, 2);
            wave.channels = le(body, 2, 2);
            wave.rate = le(body, 4, 4);
            wave.byteRate = le(body, 8, 4);
            wave.blockAlign = le(body, 12, 2);
            wave.bits = le(body, 14, 2);
        } else if (id == "data") {
            wave.data = body;
        }
        at += 8 + size + size % 2;
    }
    return wave;
}

// One channel of the music's samples.
std::vector<int> channel(const Wave& wave, std::size_t which) {
    std::vector<int> samples;
    for (std::size_t at = which * 2; at + 1 < wave.data.size(); at += 4) {
        samples.push_back(static_cast<std::int16_t>(le(wave.data, at, 2)));
    }
    return samples;
}

TEST(CarriedMusic, IsAStereo44100Hz16BitPcmWaveOfHalfAMinuteOrSo) {
    std::span<const std::byte> bytes = findResource(L"WAVE", L"102");
    ASSERT_GE(bytes.size(), 44u);
    EXPECT_EQ(tag(bytes, 0), "RIFF");
    EXPECT_EQ(le(bytes, 4, 4), bytes.size() - 8);
    EXPECT_EQ(tag(bytes, 8), "WAVE");
    Wave wave = readWave(bytes);
    EXPECT_TRUE(wave.chunksFit);
    EXPECT_EQ(wave.format, 1u); // PCM
    EXPECT_EQ(wave.channels, 2u);
    EXPECT_EQ(wave.rate, 44100u);
    EXPECT_EQ(wave.bits, 16u);
    EXPECT_EQ(wave.blockAlign, 4u);
    EXPECT_EQ(wave.byteRate, 44100u * 4u);
    EXPECT_EQ(wave.data.size() % 4, 0u);
    // The data runs to the end of the carried bytes: nothing cut off, nothing left over.
    EXPECT_EQ(wave.data.data() + wave.data.size(), bytes.data() + bytes.size());
    double seconds = static_cast<double>(wave.data.size()) / (44100.0 * 4);
    EXPECT_GE(seconds, 30.0);
    // The whole piece is held in memory while it plays; past a minute it would crowd the
    // program's memory budget.
    EXPECT_LE(seconds, 60.0);
}

TEST(CarriedMusic, UsesTheRangeWithoutClipping) {
    Wave wave = readWave(findResource(L"WAVE", L"102"));
    for (std::size_t which : {0u, 1u}) {
        std::vector<int> samples = channel(wave, which);
        ASSERT_FALSE(samples.empty());
        auto [low, high] = std::minmax_element(samples.begin(), samples.end());
        // A clipped mix sits on the rails.
        EXPECT_LT(*high, 32767) << "channel " << which;
        EXPECT_GT(*low, -32768) << "channel " << which;
        EXPECT_GT(std::max(*high, -*low), 32768 / 4) << "channel " << which << " is nearly silent";
    }
}

double rms(const std::vector<int>& samples, std::size_t from, std::size_t count) {
    double sum = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        sum += static_cast<double>(samples[i]) * samples[i];
    }
    return std::sqrt(sum / static_cast<double>(count));
}

// The music repeats from its first frame as soon as its last has played: the join must not
// click (a step far above its neighbours' steps) nor fall silent on either side.
TEST(CarriedMusic, LoopsWithoutAClickOrAGap) {
    Wave wave = readWave(findResource(L"WAVE", L"102"));
    for (std::size_t which : {0u, 1u}) {
        std::vector<int> samples = channel(wave, which);
        const std::size_t near = 64, edge = 44100 / 20; // 50 ms
        ASSERT_GT(samples.size(), 2 * edge);
        std::size_t n = samples.size();
        int largestNearby = 0;
        for (std::size_t i = 0; i < near; ++i) {
            largestNearby = std::max({largestNearby, std::abs(samples[i + 1] - samples[i]),
                                      std::abs(samples[n - 1 - i] - samples[n - 2 - i])});
        }
        int join = std::abs(samples[0] - samples[n - 1]);
        EXPECT_LE(join, 2 * largestNearby) << "channel " << which;
        double whole = rms(samples, 0, n);
        EXPECT_GT(rms(samples, 0, edge), whole / 4) << "channel " << which;
        EXPECT_GT(rms(samples, n - edge, edge), whole / 4) << "channel " << which;
    }
}

TEST(CarriedResources, UnknownNamesGiveNothing) {
    const std::pair<std::wstring_view, std::wstring_view> unknown[] = {
        {L"IMAGE", L"LUIGI"}, {L"WAVE", L"101"},     {L"IMAGE", L"102"},    {L"WAVE", L"MARIO"},
        {L"", L""},           {L"IMAGE", L"MARIO "}, {L"BITMAP", L"MARIO"},
    };
    for (auto [type, name] : unknown) {
        EXPECT_TRUE(findResource(type, name).empty())
            << std::string(type.begin(), type.end()) << "/"
            << std::string(name.begin(), name.end());
    }
}

} // namespace
