/*
 * Turns a grabbed picture into the bytes of a PNG file and writes them to disk. The pixels become
 * palette indexes or RGB triples, each row gets a filter byte in front, zlib packs the rows, and
 * the result is wrapped in length-and-checksum chunks. A failure travels as an empty string, which
 * writePng turns into false.
 */
#include "png.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <vector>
#include <zlib.h>

namespace e2e {

namespace {

// PNG stores integers with the highest byte first: 1400 is 0x578 and goes out as 00 00 05 78. The
// shift binds tighter than `&`, so each step masks the byte already shifted down.
void appendBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>(value >> shift & 0xFF));
    }
}

// The length counts the data alone, while the checksum covers the type and the data, which is why
// the two are joined in `body` first. `type` must have four characters.
void appendChunk(std::string& out, const char* type, const std::string& data) {
    appendBigEndian(out, static_cast<std::uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    out += body;
    appendBigEndian(out, static_cast<std::uint32_t>(
                             crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

// PNG's fifth predictor: whichever neighbour is nearest to left + up - upLeft. With 10, 20 and 12
// the estimate is 18, the distances are 8, 2 and 6, and `up` wins. Ties go to left, then up; a
// decoder breaks them the same way, so the order must not change.
int paeth(int left, int up, int upLeft) {
    const int p = left + up - upLeft;
    const int pa = std::abs(p - left);
    const int pb = std::abs(p - up);
    const int pc = std::abs(p - upLeft);
    return pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
}

// Each row with the filter whose bytes are smallest as signed values, the usual heuristic;
// `step` is the bytes per pixel. A palette picture keeps filter 0, which suits indexes best.
std::string filtered(const std::vector<std::uint8_t>& rows, int rowBytes, int step, bool adapt) {
    // Each row comes out as its filter number and then `rowBytes` bytes, so 2 rows of 9 bytes give
    // 20.
    std::string out;
    const int height = static_cast<int>(rows.size()) / rowBytes;
    std::vector<std::uint8_t> candidate(static_cast<std::size_t>(rowBytes));
    std::vector<std::uint8_t> best(static_cast<std::size_t>(rowBytes));
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = rows.data() + static_cast<std::size_t>(y) * rowBytes;
        const std::uint8_t* above = y > 0 ? row - rowBytes : nullptr;
        // -1 means no filter has been tried, so filter 0 is accepted first and `best` is filled
        // for every row. The strict comparison below keeps the lower number on a tie.
        long bestCost = -1;
        int bestFilter = 0;
        for (int filter = 0; filter < (adapt ? 5 : 1); ++filter) {
            long cost = 0;
            for (int i = 0; i < rowBytes; ++i) {
                const int left = i >= step ? row[i - step] : 0;
                const int up = above ? above[i] : 0;
                const int upLeft = above && i >= step ? above[i - step] : 0;
                // The positions are PNG's filter numbers, written out as they are. Neighbours
                // outside the picture count as 0, and all of them are unfiltered bytes, which the
                // decoder has recovered by then.
                const int predicted[5] = {0, left, up, (left + up) / 2, paeth(left, up, upLeft)};
                candidate[i] = static_cast<std::uint8_t>(row[i] - predicted[filter]);
                // The difference wraps at 256: 3 - 5 is stored as 254, read as -2, and costs 2.
                cost += std::abs(static_cast<int>(static_cast<std::int8_t>(candidate[i])));
            }
            if (bestCost < 0 || cost < bestCost) {
                bestCost = cost;
                bestFilter = filter;
                // The swap leaves old bytes in `candidate`; the next filter overwrites all of
                // them.
                best.swap(candidate);
            }
        }
        out.push_back(static_cast<char>(bestFilter));
        out.append(best.begin(), best.end());
    }
    return out;
}

} // namespace

std::string encodePng(const Picture& picture) {
    // A PNG has no empty picture, and a grab of a window that is gone reads as one.
    if (picture.width <= 0 || picture.height <= 0) {
        return {};
    }
    std::map<Color, int> palette;
    for (Color c : picture.pixels) {
        // One colour beyond 256 settles the question, so the map stops at 257 entries and the
        // remaining pixels need no look.
        if (palette.size() > 256) {
            break;
        }
        palette.emplace(c, 0);
    }
    const bool indexed = palette.size() <= 256;
    std::string colours;
    std::vector<std::uint8_t> rows;
    int rowBytes = picture.width * 3;
    if (indexed) {
        int index = 0;
        // The map is walked in ascending order of colour, and each index is given out as its
        // colour is appended, so index n is the nth palette entry.
        for (auto& [color, slot] : palette) {
            slot = index++;
            // The lowest byte of a colour goes first and is therefore its red.
            colours.push_back(static_cast<char>(color & 0xFF));
            colours.push_back(static_cast<char>(color >> 8 & 0xFF));
            colours.push_back(static_cast<char>(color >> 16 & 0xFF));
        }
        rowBytes = picture.width;
        for (Color c : picture.pixels) {
            rows.push_back(static_cast<std::uint8_t>(palette[c]));
        }
    } else {
        for (Color c : picture.pixels) {
            rows.push_back(static_cast<std::uint8_t>(c & 0xFF));
            rows.push_back(static_cast<std::uint8_t>(c >> 8 & 0xFF));
            rows.push_back(static_cast<std::uint8_t>(c >> 16 & 0xFF));
        }
    }
    const std::string raw = filtered(rows, rowBytes, indexed ? 1 : 3, !indexed);
    // zlib reads this as the room available and writes back the size used, hence the resize
    // afterwards.
    uLongf packedSize = compressBound(raw.size());
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                  reinterpret_cast<const Bytef*>(raw.data()), raw.size(),
                  Z_BEST_COMPRESSION) != Z_OK) {
        return {};
    }
    packed.resize(packedSize);

    std::string header;
    appendBigEndian(header, static_cast<std::uint32_t>(picture.width));
    appendBigEndian(header, static_cast<std::uint32_t>(picture.height));
    header.push_back(8);                     // bits per sample or index
    header.push_back(indexed ? 3 : 2);       // palette or RGB
    header.append(std::string("\0\0\0", 3)); // deflate, adaptive filters, no interlace
    // The signature holds no zero byte, so a plain literal is enough; the three zeros above needed
    // an explicit length.
    std::string file = "\x89PNG\r\n\x1a\n";
    appendChunk(file, "IHDR", header);
    if (indexed) {
        // The format requires the palette before the image data.
        appendChunk(file, "PLTE", colours);
    }
    appendChunk(file, "IDAT", packed);
    appendChunk(file, "IEND", "");
    return file;
}

bool writePng(const Picture& picture, const std::filesystem::path& path) {
    const std::string file = encodePng(picture);
    // Returns before the file is opened, so an existing one is not emptied.
    if (file.empty()) {
        return false;
    }
    std::ofstream out(path, std::ios::binary);
    out << file;
    // Flushing here brings out a late write error while it can still be returned; the destructor
    // would drop it.
    return static_cast<bool>(out.flush());
}

} // namespace e2e
