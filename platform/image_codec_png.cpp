/*
 * Writes and reads PNG files in memory, with zlib for the compression and the checksums. encodePng
 * lays the pixels out as rows of bytes in one of three colour types, filters and compresses them,
 * and wraps the result in chunks. decodePng runs the path backwards: it checks and gathers the
 * chunks, inflates the data, undoes the filters and looks indexed pixels up in the palette. Both
 * directions share predicted, which makes unfilter the inverse of filtered, and the caller's
 * picture is assigned after the last check has passed.
 */
#include "platform/image_codec.h"

#include <cstdlib>
#include <map>
#include <string_view>
#include <zlib.h>

namespace {

constexpr std::string_view SIGNATURE = "\x89PNG\r\n\x1a\n";
constexpr int RGB = 2;
constexpr int INDEXED = 3;
constexpr int RGBA = 6;
constexpr int FILTERS = 5;

void appendBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>(value >> shift & 0xFF));
    }
}

std::uint32_t checksum(std::string_view bytes) {
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// The length counts the data alone, while the checksum covers the type and the data; type must
// have at least four characters.
void appendChunk(std::string& out, const char* type, const std::string& data) {
    appendBigEndian(out, static_cast<std::uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    out += body;
    appendBigEndian(out, checksum(body));
}

// Picks the neighbour nearest to left + up - upLeft, ties going to left, then up: for 10, 20 and
// 12 the sum is 18, the distances are 8, 2 and 6, and up wins. A decoder must break ties the same
// way.
int paeth(int left, int up, int upLeft) {
    const int p = left + up - upLeft;
    const int pa = std::abs(p - left);
    const int pb = std::abs(p - up);
    const int pc = std::abs(p - upLeft);
    return pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
}

// What `filter` predicts for byte i of a row, from the bytes before it and above it (null for
// the first row); `step` is the bytes per pixel.
int predicted(int filter, const std::uint8_t* row, const std::uint8_t* above, int i, int step) {
    // Neighbours outside the picture count as 0. The left one is a whole pixel back, not a byte,
    // so red is predicted from red.
    const int left = i >= step ? row[i - step] : 0;
    const int up = above != nullptr ? above[i] : 0;
    const int upLeft = above != nullptr && i >= step ? above[i - step] : 0;
    switch (filter) {
    case 1:
        return left;
    case 2:
        return up;
    case 3:
        return (left + up) / 2;
    case 4:
        return paeth(left, up, upLeft);
    default:
        return 0;
    }
}

// Each row with the filter whose bytes are smallest as signed values, the usual heuristic, or
// with none at all where `adapt` is false (indexes suit no prediction).
std::string filtered(const std::vector<std::uint8_t>& rows, int rowBytes, int step, bool adapt) {
    std::string out;
    const int height = static_cast<int>(rows.size() / static_cast<std::size_t>(rowBytes));
    std::vector<std::uint8_t> candidate(static_cast<std::size_t>(rowBytes));
    std::vector<std::uint8_t> best(static_cast<std::size_t>(rowBytes));
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = rows.data() + static_cast<std::size_t>(y) * rowBytes;
        const std::uint8_t* above = y > 0 ? row - rowBytes : nullptr;
        long bestCost = -1;
        int bestFilter = 0;
        for (int filter = 0; filter < (adapt ? FILTERS : 1); ++filter) {
            long cost = 0;
            for (int i = 0; i < rowBytes; ++i) {
                // Differences wrap modulo 256: 5 predicted as 10 is stored as 251, which reads as
                // -5 when signed and costs 5.
                candidate[i] =
                    static_cast<std::uint8_t>(row[i] - predicted(filter, row, above, i, step));
                cost += std::abs(static_cast<int>(static_cast<std::int8_t>(candidate[i])));
            }
            // The first filter is taken whatever its cost, since bestCost starts at -1; after that
            // a tie keeps the lower number.
            if (bestCost < 0 || cost < bestCost) {
                bestCost = cost;
                bestFilter = filter;
                best.swap(candidate);
            }
        }
        out.push_back(static_cast<char>(bestFilter));
        out.append(best.begin(), best.end());
    }
    return out;
}

// The rows' bytes of `pixels` in the file's colour type, and the palette where it is indexed.
int layOut(std::span<const std::uint32_t> pixels, PngForm form, std::vector<std::uint8_t>& rows,
           std::string& palette) {
    if (form == PngForm::RGBA) {
        for (std::uint32_t c : pixels) {
            for (int shift = 0; shift < 32; shift += 8) {
                rows.push_back(static_cast<std::uint8_t>(c >> shift & 0xFF));
            }
        }
        return RGBA;
    }
    std::map<std::uint32_t, int> indexes;
    for (std::uint32_t c : pixels) {
        // 257 distinct colours settle that no palette fits, so the count need not go on.
        if (indexes.size() > 256) {
            break;
        }
        indexes.emplace(c & 0xFFFFFF, 0);
    }
    if (indexes.size() > 256) {
        for (std::uint32_t c : pixels) {
            for (int shift = 0; shift < 24; shift += 8) {
                rows.push_back(static_cast<std::uint8_t>(c >> shift & 0xFF));
            }
        }
        return RGB;
    }
    int index = 0;
    for (auto& [color, slot] : indexes) {
        // The map is walked in ascending colour order, so the same set of colours gives the same
        // palette; slots reach 255 at most and fit a byte.
        slot = index++;
        for (int shift = 0; shift < 24; shift += 8) {
            palette.push_back(static_cast<char>(color >> shift & 0xFF));
        }
    }
    for (std::uint32_t c : pixels) {
        rows.push_back(static_cast<std::uint8_t>(indexes[c & 0xFFFFFF]));
    }
    return INDEXED;
}

int bytesPerPixel(int colourType) {
    return colourType == RGBA ? 4 : colourType == RGB ? 3 : 1;
}

std::uint32_t bigEndian(std::span<const std::byte> bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value = value << 8 | std::to_integer<std::uint32_t>(bytes[at + i]);
    }
    return value;
}

std::string_view text(std::span<const std::byte> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

struct Header {
    int width = 0;
    int height = 0;
    int colourType = 0;
};

// The header's fields, where they are of a kind read here.
bool readHeader(std::string_view body, Header& header) {
    if (body.size() != 13) {
        return false;
    }
    const auto bytes = std::as_bytes(std::span(body.data(), body.size()));
    const std::uint32_t width = bigEndian(bytes, 0);
    const std::uint32_t height = bigEndian(bytes, 4);
    const int colourType = static_cast<unsigned char>(body[9]);
    // Byte 8 is the bit depth and byte 9 the colour type; the last three, compression, filter
    // method and interlacing, must all be 0. The explicit length of 3 keeps those zeros in the
    // comparison, as a plain literal would end at the first.
    if (width == 0 || width > LARGEST_PICTURE_SIDE || height == 0 ||
        height > LARGEST_PICTURE_SIDE || body[8] != 8 ||
        (colourType != RGB && colourType != INDEXED && colourType != RGBA) ||
        body.substr(10) != std::string_view("\0\0\0", 3)) {
        return false;
    }
    header = {static_cast<int>(width), static_cast<int>(height), colourType};
    return true;
}

// The rows of `raw` unfiltered into `rows`, each row's filter byte dropped; false for an unknown
// filter.
bool unfilter(const std::string& raw, int rowBytes, int step, std::vector<std::uint8_t>& rows) {
    const std::size_t stride = static_cast<std::size_t>(rowBytes) + 1;
    const std::size_t height = raw.size() / stride;
    // Sized once before the loop, since row and above point into it.
    rows.resize(height * static_cast<std::size_t>(rowBytes));
    for (std::size_t y = 0; y < height; ++y) {
        const int filter = static_cast<unsigned char>(raw[y * stride]);
        if (filter >= FILTERS) {
            return false;
        }
        std::uint8_t* row = rows.data() + y * static_cast<std::size_t>(rowBytes);
        const std::uint8_t* above = y > 0 ? row - rowBytes : nullptr;
        // Left to right and top to bottom is the required order: predicted reads neighbours that
        // must already be restored.
        for (int i = 0; i < rowBytes; ++i) {
            const int stored = static_cast<unsigned char>(raw[y * stride + 1 + i]);
            // Wraps as the encoder did: a stored 251 plus a predicted 10 is 261, which becomes 5.
            row[i] = static_cast<std::uint8_t>(stored + predicted(filter, row, above, i, step));
        }
    }
    return true;
}

} // namespace

std::string encodePng(int width, int height, std::span<const std::uint32_t> pixels, PngForm form) {
    // A PNG has no empty picture, and a grab of a window that is gone reads as one.
    if (width <= 0 || height <= 0 || width > LARGEST_PICTURE_SIDE ||
        height > LARGEST_PICTURE_SIDE ||
        pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        return {};
    }
    std::vector<std::uint8_t> rows;
    std::string palette;
    const int colourType = layOut(pixels, form, rows, palette);
    const int step = bytesPerPixel(colourType);
    // Filters are tried for RGB alone; the other two types go out with filter 0 on each row.
    const std::string raw = filtered(rows, width * step, step, colourType == RGB);
    // compressBound gives zlib's worst case, so the buffer is large enough; packedSize comes back
    // as the true length, to which the string is then cut.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                  reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                  Z_BEST_COMPRESSION) != Z_OK) {
        return {};
    }
    packed.resize(packedSize);

    std::string header;
    appendBigEndian(header, static_cast<std::uint32_t>(width));
    appendBigEndian(header, static_cast<std::uint32_t>(height));
    header.push_back(8); // bits per sample or index
    header.push_back(static_cast<char>(colourType));
    header.append(std::string("\0\0\0", 3)); // deflate, adaptive filters, no interlace
    std::string file(SIGNATURE);
    // The format wants this order: header first, palette before the pixel data, IEND last.
    appendChunk(file, "IHDR", header);
    if (colourType == INDEXED) {
        appendChunk(file, "PLTE", palette);
    }
    appendChunk(file, "IDAT", packed);
    appendChunk(file, "IEND", "");
    return file;
}

bool decodePng(std::span<const std::byte> bytes, RgbaPicture& picture) {
    if (!text(bytes).starts_with(SIGNATURE)) {
        return false;
    }
    Header header;
    std::string palette;
    std::string packed;
    bool ended = false;
    // Each turn checks one chunk and moves past it, up to IEND. Types not named here need a
    // matching checksum too but are otherwise skipped, and bytes after IEND are not looked at.
    for (std::size_t at = SIGNATURE.size(); !ended;) {
        // A chunk takes 12 bytes besides its data: length, type and checksum, 4 each. Comparing by
        // subtraction avoids a sum that could overflow and keeps at within the bytes for the next
        // turn; a file that stops before IEND fails here.
        if (bytes.size() - at < 12 || bigEndian(bytes, at) > bytes.size() - at - 12) {
            return false;
        }
        const std::size_t length = bigEndian(bytes, at);
        const std::string_view body = text(bytes.subspan(at + 4, length + 4));
        if (bigEndian(bytes, at + 8 + length) != checksum(body)) {
            return false;
        }
        const std::string_view type = body.substr(0, 4);
        const std::string_view data = body.substr(4);
        // The header comes first, and only once.
        if ((type == "IHDR") != (at == SIGNATURE.size())) {
            return false;
        }
        if (type == "IHDR" && !readHeader(data, header)) {
            return false;
        }
        if (type == "PLTE") {
            palette = data;
        } else if (type == "IDAT") {
            // One compressed stream may be split over several IDAT chunks, so they are joined
            // before inflating.
            packed += data;
        }
        ended = type == "IEND";
        at += 12 + length;
    }
    const int step = bytesPerPixel(header.colourType);
    const int rowBytes = header.width * step;
    const std::size_t pixelCount = static_cast<std::size_t>(header.width) * header.height;
    // Deflate packs at most 1032 bytes into one: a header that claims more is not believed, and
    // no room is made for it.
    constexpr std::size_t MOST_PACKED = 1032;
    // A 100 x 100 RGB picture needs 301 * 100 = 30100 bytes, so at least 30 packed ones; with no
    // IDAT at all the limit is 0 and the file is refused.
    if ((static_cast<std::size_t>(rowBytes) + 1) * header.height > packed.size() * MOST_PACKED) {
        return false;
    }
    // Bytes beyond the rows leave zlib without room, and it says so.
    std::string raw((static_cast<std::size_t>(rowBytes) + 1) * header.height, '\0');
    uLongf rawSize = static_cast<uLongf>(raw.size());
    // rawSize goes in as the room and comes back as the bytes written, so data that ends early is
    // caught by the comparison.
    if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &rawSize,
                   reinterpret_cast<const Bytef*>(packed.data()),
                   static_cast<uLong>(packed.size())) != Z_OK ||
        rawSize != raw.size()) {
        return false;
    }
    std::vector<std::uint8_t> rows;
    if (!unfilter(raw, rowBytes, step, rows)) {
        return false;
    }
    std::vector<std::uint32_t> pixels(pixelCount);
    for (std::size_t i = 0; i < pixelCount; ++i) {
        const std::uint8_t* p = rows.data() + i * static_cast<std::size_t>(step);
        if (header.colourType == INDEXED) {
            // Index 5 needs 5 * 3 + 3 = 18 palette bytes; where no PLTE came the palette is empty
            // and any index fails.
            if (static_cast<std::size_t>(p[0]) * 3 + 3 > palette.size()) {
                return false;
            }
            // Pointing p at the palette entry lets the lines below treat indexed and RGB pixels
            // alike.
            p = reinterpret_cast<const std::uint8_t*>(palette.data()) + p[0] * 3;
        }
        const std::uint32_t alpha =
            header.colourType == RGBA ? std::uint32_t{p[3]} << 24 : OPAQUE_ALPHA;
        pixels[i] = p[0] | p[1] << 8 | std::uint32_t{p[2]} << 16 | alpha;
    }
    picture = {header.width, header.height, std::move(pixels)};
    return true;
}
