// The Huffman-only deflate coder's code lengths: deflate allows at most 15 bits a code, and byte
// counts that grow like the Fibonacci numbers make a plain Huffman code deeper than that. Each
// block the coder writes is read back here bit by bit, by a reader of its own, so the lengths it
// sends are seen as sent; zlib then inflates the whole stream as any PNG reader would.
#include "platform/png/png_huffman.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// ---- A reader for the blocks the coder writes: dynamic codes of literals, empty stored blocks --

class Bits {
public:
    explicit Bits(const std::vector<std::uint8_t>& bytes)
        : bytes_(bytes) {}
    // Least significant bit first, as deflate packs its fields; nullopt past the end.
    std::optional<unsigned> take(int count) {
        unsigned value = 0;
        for (int i = 0; i < count; ++i) {
            if (at_ >= bytes_.size() * 8)
                return std::nullopt;
            value |= unsigned((bytes_[at_ / 8] >> (at_ % 8)) & 1) << i;
            ++at_;
        }
        return value;
    }
    void toByte() { at_ = (at_ + 7) / 8 * 8; }

private:
    const std::vector<std::uint8_t>& bytes_;
    std::size_t at_ = 0;
};

// A canonical code from its lengths, decoded a bit at a time from the top bit of each code down.
// Refuses lengths that are not a complete code of at most 15 bits.
class Code {
public:
    static std::optional<Code> fromLengths(const std::vector<int>& lengths) {
        Code c;
        for (int l : lengths) {
            if (l < 0 || l > 15)
                return std::nullopt;
            ++c.count_[std::size_t(l)];
        }
        c.count_[0] = 0;
        long left = 1; // codes of the current length not yet used
        for (int l = 1; l <= 15; ++l) {
            left = 2 * left - c.count_[std::size_t(l)];
            if (left < 0)
                return std::nullopt; // over-subscribed
        }
        const int used =
            int(std::count_if(lengths.begin(), lengths.end(), [](int l) { return l; }));
        if (left != 0 && used > 1)
            return std::nullopt; // incomplete
        for (int l = 1; l <= 15; ++l)
            for (std::size_t s = 0; s < lengths.size(); ++s)
                if (lengths[s] == l)
                    c.symbols_.push_back(int(s));
        return c;
    }

    std::optional<int> read(Bits& bits) const {
        int code = 0, first = 0, index = 0;
        for (int l = 1; l <= 15; ++l) {
            const auto bit = bits.take(1);
            if (!bit)
                return std::nullopt;
            code |= int(*bit);
            const int n = count_[std::size_t(l)];
            if (code - n < first)
                return symbols_[std::size_t(index + code - first)];
            index += n;
            first = (first + n) << 1;
            code <<= 1;
        }
        return std::nullopt;
    }

private:
    int count_[16] = {};
    std::vector<int> symbols_;
};

struct Block {
    int longestLiteralCode = 0; // of the bytes and the end of block, in bits
};

struct Stream {
    std::vector<Block> codedBlocks;
    std::vector<std::uint8_t> bytes;
    bool ended = false; // a final block was read
};

constexpr int kLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Reads one dynamic block's header and data into `s`; false with `why` set on anything else.
bool readDynamicBlock(Bits& bits, Stream& s, std::string& why) {
    const auto hlit = bits.take(5), hdist = bits.take(5), hclen = bits.take(4);
    if (!hclen)
        return why = "header cut short", false;
    std::vector<int> lengthCodeLengths(19, 0);
    for (unsigned i = 0; i < *hclen + 4; ++i) {
        const auto l = bits.take(3);
        if (!l)
            return why = "code length code cut short", false;
        lengthCodeLengths[std::size_t(kLengthOrder[i])] = int(*l);
    }
    const auto lengthCode = Code::fromLengths(lengthCodeLengths);
    if (!lengthCode)
        return why = "the code length code is not a code", false;
    const std::size_t total = *hlit + 257 + *hdist + 1;
    std::vector<int> lengths;
    while (lengths.size() < total) {
        const auto symbol = lengthCode->read(bits);
        if (!symbol)
            return why = "code lengths cut short", false;
        if (*symbol < 16) {
            lengths.push_back(*symbol);
            continue;
        }
        int repeat = 0, value = 0;
        if (*symbol == 16) {
            if (lengths.empty())
                return why = "a repeat with nothing before it", false;
            value = lengths.back();
            repeat = 3 + int(bits.take(2).value_or(0));
        } else if (*symbol == 17) {
            repeat = 3 + int(bits.take(3).value_or(0));
        } else {
            repeat = 11 + int(bits.take(7).value_or(0));
        }
        lengths.insert(lengths.end(), std::size_t(repeat), value);
    }
    if (lengths.size() != total)
        return why = "code lengths run past their count", false;
    const std::vector<int> literal(lengths.begin(), lengths.begin() + *hlit + 257);
    const auto literalCode = Code::fromLengths(literal);
    if (!literalCode)
        return why = "the literal code is not a complete code of at most 15 bits", false;
    s.codedBlocks.push_back({*std::max_element(literal.begin(), literal.end())});
    for (;;) {
        const auto symbol = literalCode->read(bits);
        if (!symbol)
            return why = "data cut short", false;
        if (*symbol == 256)
            return true;
        if (*symbol > 256)
            return why = "a match, which this coder never writes", false;
        s.bytes.push_back(std::uint8_t(*symbol));
    }
}

std::optional<Stream> readStream(const std::vector<std::uint8_t>& deflate, std::string& why) {
    Bits bits(deflate);
    Stream s;
    while (!s.ended) {
        const auto final = bits.take(1), type = bits.take(2);
        if (!type) {
            why = "the stream stops before a final block";
            return std::nullopt;
        }
        s.ended = *final == 1;
        if (*type == 0) { // stored: only the empty one of a sync flush is expected
            bits.toByte();
            const auto length = bits.take(16), inverse = bits.take(16);
            if (!inverse || *length != 0 || *inverse != 0xffff) {
                why = "a stored block that is not an empty one";
                return std::nullopt;
            }
            continue;
        }
        if (*type != 2) {
            why = "a block type this coder never writes";
            return std::nullopt;
        }
        if (!readDynamicBlock(bits, s, why))
            return std::nullopt;
    }
    return s;
}

bool zlibInflates(const std::vector<std::uint8_t>& deflate, const std::vector<std::uint8_t>& to) {
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK)
        return false;
    std::vector<std::uint8_t> out(to.size() + 64);
    z.next_in = const_cast<Bytef*>(deflate.data());
    z.avail_in = uInt(deflate.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    const int rc = inflate(&z, Z_FINISH);
    out.resize(z.total_out);
    inflateEnd(&z);
    return rc == Z_STREAM_END && out == to;
}

// ---- The cases -------------------------------------------------------------------------------

// `symbols` byte values, the k-th (k from 1) repeated F(k + 1) times: 1, 2, 3, 5, 8, ... times.
// With the end-of-block code's count of 1 these are weights 1, 1, 2, 3, 5, ..., for which Huffman
// merges the two lightest into a chain: the code is as deep as there are byte values (`symbols`
// bits for the two rarest). The rarest come first, so the longest codes follow each other.
std::vector<std::uint8_t> fibonacciBytes(int symbols) {
    std::vector<std::uint8_t> bytes;
    std::size_t a = 1, b = 2;
    for (int k = 0; k < symbols; ++k) {
        bytes.insert(bytes.end(), a, std::uint8_t(37 + 7 * k));
        const std::size_t next = a + b;
        a = b;
        b = next;
    }
    return bytes;
}

struct DeepCase {
    int symbols;  // the depth of the unlimited code
    int segments; // joined as the encoder joins its bands
};

void PrintTo(const DeepCase& c, std::ostream* os) {
    *os << c.symbols << " values in " << c.segments << " segments";
}

class HuffmanLimit : public ::testing::TestWithParam<DeepCase> {};

TEST_P(HuffmanLimit, CodesStayWithinFifteenBitsAndInflate) {
    const DeepCase c = GetParam();
    std::vector<std::uint8_t> data;
    for (int s = 0; s < c.segments; ++s) {
        const std::vector<std::uint8_t> one = fibonacciBytes(c.symbols);
        data.insert(data.end(), one.begin(), one.end());
    }
    std::vector<std::uint8_t> stream;
    const std::size_t each = data.size() / std::size_t(c.segments);
    for (int s = 0; s < c.segments; ++s) {
        std::vector<std::uint8_t> segment;
        veltrane::png::huffmanOnlySegment(data.data() + std::size_t(s) * each, each,
                                          s + 1 == c.segments, segment);
        stream.insert(stream.end(), segment.begin(), segment.end());
    }

    std::string why;
    const auto read = readStream(stream, why);
    ASSERT_TRUE(read) << why;
    EXPECT_TRUE(read->ended);
    ASSERT_EQ(read->codedBlocks.size(), std::size_t(c.segments)); // each segment fits one block
    for (const Block& b : read->codedBlocks)
        EXPECT_LE(b.longestLiteralCode, 15);
    EXPECT_TRUE(read->bytes == data);
    EXPECT_TRUE(zlibInflates(stream, data));
}

INSTANTIATE_TEST_SUITE_P(Depths, HuffmanLimit,
                         ::testing::Values(DeepCase{15, 1}, DeepCase{16, 1}, DeepCase{17, 1},
                                           DeepCase{20, 1}, DeepCase{16, 2}, DeepCase{21, 3}),
                         [](const auto& info) {
                             return "Depth" + std::to_string(info.param.symbols) + "In" +
                                    std::to_string(info.param.segments) + "Segments";
                         });

// The fixture is what it claims: F(k + 1) repeats of the k-th value, 4179 bytes for 16 values.
TEST(HuffmanLimit, FixtureCountsFollowTheFibonacciNumbers) {
    const std::vector<std::uint8_t> bytes = fibonacciBytes(16);
    EXPECT_EQ(bytes.size(), 4179u); // F(2) + ... + F(17) = F(19) - 2
    const std::size_t expected[] = {1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233, 377, 610, 987};
    for (int k = 0; k < 15; ++k)
        EXPECT_EQ(std::size_t(std::count(bytes.begin(), bytes.end(), std::uint8_t(37 + 7 * k))),
                  expected[k])
            << k;
}

} // namespace
