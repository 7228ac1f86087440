// The note file cipher: the published Blowfish vectors through nettle, the key folding, the
// chained mode and the enciphered block layout.
#include "database/BlockEncryption.h"
#include "database/BlowFish.h"
#include "database/EncryptedBlock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace dbcipher;

namespace {

// Takes two digits at a time, so \"F0E1\" gives F0 and E1; an odd digit at the end is dropped.
std::vector<uint8_t> Hex(const std::string& hex)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Upper case, because the results are compared as text with the vectors.
std::string ToHex(const uint8_t* p, size_t n)
{
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

// Enciphers a single block in place, so plainHex must hold at least 16 digits.
std::string Encipher(const CBlowFish& c, const std::string& plainHex)
{
    std::vector<uint8_t> block = Hex(plainHex);
    c.EncipherBlock(block.data());
    return ToHex(block.data(), 8);
}

// Goes through the key folding, as a password does; the raw keys in the tests pass `true` as a
// third argument instead.
CBlowFish FromText(const std::string& password)
{
    return CBlowFish(reinterpret_cast<const uint8_t*>(password.data()), password.size());
}

} // namespace

TEST(BlowFish, PublishedVectorsWithRawKeys)
{
    struct Case {
        const char* key;
        const char* plain;
        const char* cipher;
    } cases[] = {
        { "0000000000000000", "0000000000000000", "4EF997456198DD78" },
        { "FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A" },
        { "3000000000000000", "1000000000000001", "7D856F9A613063F2" },
        { "0123456789ABCDEF", "1111111111111111", "61F9C3802281B096" },
        // Keys of 1 to 5 bytes: the lengths a folded password has.
        { "F0", "FEDCBA9876543210", "F9AD597C49DB005E" },
        { "F0E1", "FEDCBA9876543210", "E91D21C1D961A6D6" },
        { "F0E1D2", "FEDCBA9876543210", "E9C2B70A1BC65CF3" },
        { "F0E1D2C3", "FEDCBA9876543210", "BE1E639408640F05" },
        { "F0E1D2C3B4", "FEDCBA9876543210", "B39E44481BDB1E6E" },
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> key = Hex(c.key);
        // Raw, since the eight-byte keys would otherwise be folded down to five bytes and miss the
        // published results.
        CBlowFish cipher(key.data(), key.size(), true);
        EXPECT_EQ(Encipher(cipher, c.plain), c.cipher) << c.key;
        std::vector<uint8_t> block = Hex(c.cipher);
        cipher.DecipherBlock(block.data());
        EXPECT_EQ(ToHex(block.data(), 8), c.plain) << c.key;
    }
}

TEST(BlowFish, PasswordsUpToFiveBytesAreTheKeyItself)
{
    std::vector<uint8_t> key = Hex("F0E1D2C3B4");
    CBlowFish folded(key.data(), key.size());
    // The result of the raw five-byte key in the vectors above, reached here through the folding
    // constructor: with no sixth byte there is nothing to fold in.
    EXPECT_EQ(Encipher(folded, "FEDCBA9876543210"), "B39E44481BDB1E6E");
    // One byte: every subkey is XORed with that byte four times over.
    CBlowFish one(key.data(), 1);
    // Blowfish repeats the key over its 32-bit subkeys, so F0 alone and F0F0F0F0 both put F0F0F0F0
    // into each of them.
    std::vector<uint8_t> repeated = Hex("F0F0F0F0");
    CBlowFish raw(repeated.data(), repeated.size(), true);
    EXPECT_EQ(one.GetKeyCheck(), raw.GetKeyCheck());
    EXPECT_EQ(Encipher(one, "FEDCBA9876543210"), "F9AD597C49DB005E");
}

// Recomputes the fold independently. For the first byte, 'a' is 0x61, 'f' (0x66) rotated by 3 is
// 0x33 and 'k' (0x6B) rotated by 6 is 0xDA; XORed together they give 0x88.
TEST(BlowFish, FoldingRotatesLaterBytesIntoTheFirstFive)
{
    auto rotl = [](uint8_t b, unsigned s) { return uint8_t(s ? (b << s) | (b >> (8 - s)) : b); };
    std::string password = "abcdefghijkl";
    uint8_t folded[5];
    EXPECT_EQ(FoldKey(reinterpret_cast<const uint8_t*>(password.data()), password.size(), folded), 5u);
    for (int i = 0; i < 5; ++i) {
        uint8_t expected = uint8_t(password[size_t(i)]);
        expected ^= rotl(uint8_t(password[size_t(i + 5)]), 3);
        // Twelve characters reach the third group of five only with 'k' and 'l', so just the first
        // two folded bytes get this step.
        if (i + 10 < int(password.size()))
            expected ^= rotl(uint8_t(password[size_t(i + 10)]), 6);
        EXPECT_EQ(folded[i], expected) << i;
    }
    // Bytes 6 to 72 still change the key; from the 73rd on they do not.
    std::string base(72, 'x');
    std::string changed71 = base;
    // Index 71 is the 72nd byte, the last one that counts; the text appended further down starts
    // at the 73rd.
    changed71[71] = 'y';
    EXPECT_NE(FromText(base).GetKeyCheck(), FromText(changed71).GetKeyCheck());
    EXPECT_EQ(FromText(base).GetKeyCheck(), FromText(base + "anything").GetKeyCheck());
    EXPECT_NE(FromText("abcde").GetKeyCheck(), FromText("abcdef").GetKeyCheck());
    // An empty key is refused with an exception, not folded to nothing.
    EXPECT_THROW(CBlowFish(folded, 0), std::invalid_argument);
}

TEST(BlowFish, BlockSizesAndRoundTrips)
{
    CBlowFish cipher = FromText("secret");
    // Lengths on both sides of the 8-byte boundary, the empty text, the longest name block and a
    // long text.
    for (size_t n : { size_t(0), size_t(1), size_t(7), size_t(8), size_t(9), size_t(232), size_t(5000) }) {
        std::string plain;
        for (size_t i = 0; i < n; ++i)
            plain += char(i * 7 + 3);
        // The buffer has the size of the finished block, but the plain text goes in at its start.
        // Enciphering works in place and deciphering puts the text back at the start, which is why
        // the result is read from there.
        std::vector<char> buffer(BlockSizeFor(n));
        std::memcpy(buffer.data(), plain.data(), n);
        EncryptBlockWith(cipher, buffer.data(), n);
        // A 16-byte header, then the text rounded up to whole 8-byte blocks: 9 bytes take 16 + 16
        // = 32, and an empty text takes the header alone.
        EXPECT_EQ(buffer.size(), 16 + (n + 7) / 8 * 8);
        ASSERT_TRUE(IsEncryptedBlock(buffer.data(), buffer.size())) << n;
        EXPECT_EQ(PlainLengthOf(buffer.data()), n);
        ASSERT_TRUE(DecryptBlockWith(cipher, buffer.data(), buffer.size()));
        EXPECT_EQ(std::string(buffer.data(), n), plain) << n;
    }
    // Enciphered names: the length byte and n bytes as one block.
    EXPECT_EQ(BlockSizeFor(231 + 1), 248u);
    // An empty name still has its length byte, which takes one whole block: 16 + 8 = 24.
    EXPECT_EQ(BlockSizeFor(0 + 1), 24u);
}

// Equal texts must not be recognisable by equal blocks, yet both have to decipher to the same text
// with the same key.
TEST(BlowFish, SamePlainTwiceGivesDifferentBlocks)
{
    CBlowFish cipher = FromText("pw");
    std::string plain = "the same sixteen";
    std::vector<char> a(BlockSizeFor(plain.size())), b(a.size());
    std::memcpy(a.data(), plain.data(), plain.size());
    std::memcpy(b.data(), plain.data(), plain.size());
    EncryptBlockWith(cipher, a.data(), plain.size());
    EncryptBlockWith(cipher, b.data(), plain.size());
    EXPECT_NE(a, b);
    ASSERT_TRUE(DecryptBlockWith(cipher, a.data(), a.size()));
    ASSERT_TRUE(DecryptBlockWith(cipher, b.data(), b.size()));
    EXPECT_EQ(std::string(a.data(), plain.size()), plain);
    EXPECT_EQ(std::string(b.data(), plain.size()), plain);
}

// Builds a block without EncryptBlockWith, so that an error shared by enciphering and deciphering
// cannot hide in a round trip.
TEST(BlowFish, BlockBuiltByHandIsRead)
{
    // chain = E(iv); each block c = E(p ^ chain), chain = c.
    CBlowFish cipher = FromText("hand");
    std::vector<uint8_t> iv = Hex("0102030405060708");
    std::string plain = "Hello, note file"; // two blocks
    std::vector<uint8_t> chain = iv;
    // The stored start value is enciphered before use; the first text block is XORed with the
    // result, not with the value in the header.
    cipher.EncipherBlock(chain.data());
    std::vector<uint8_t> data(plain.begin(), plain.end());
    for (size_t at = 0; at < data.size(); at += 8) {
        for (int i = 0; i < 8; ++i)
            data[at + size_t(i)] ^= chain[size_t(i)];
        cipher.EncipherBlock(&data[at]);
        std::memcpy(chain.data(), &data[at], 8);
    }
    // Four marker bytes, then the plain length with the high byte first: 0x10 is the 16 characters
    // of the text. The start value fills the other eight header bytes.
    std::vector<uint8_t> block = Hex("F73A00C200000010");
    block.insert(block.end(), iv.begin(), iv.end());
    block.insert(block.end(), data.begin(), data.end());
    std::vector<char> buffer(block.begin(), block.end());
    ASSERT_TRUE(DecryptBlockWith(cipher, buffer.data(), buffer.size()));
    EXPECT_EQ(std::string(buffer.data(), plain.size()), plain);
}

TEST(BlowFish, ThingsThatAreNotBlocksAreLeftAlone)
{
    CBlowFish cipher = FromText("pw");
    // States a plain length of 8, so only a total of 16 + 8 = 24 bytes fits it. The cases below
    // each break one such condition.
    std::vector<uint8_t> header = Hex("F73A00C200000008");
    header.resize(16, 0);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({ "15 bytes", std::vector<uint8_t>(header.begin(), header.begin() + 15) });
    std::vector<uint8_t> odd = header;
    odd.resize(16 + 9, 0);
    cases.push_back({ "not a multiple of 8", odd });
    std::vector<uint8_t> noMagic(24, 0);
    cases.push_back({ "no magic", noMagic });
    std::vector<uint8_t> tooLong = header;
    tooLong.resize(16 + 16, 0);
    cases.push_back({ "longer than its plain length needs", tooLong });
    // A stated length of 0x40 is 64 bytes, which would need 80 in all; there are 24.
    std::vector<uint8_t> tooShort = Hex("F73A00C200000040");
    tooShort.resize(24, 0);
    cases.push_back({ "plain length past the data", tooShort });
    for (Case& c : cases) {
        EXPECT_FALSE(IsEncryptedBlock(c.bytes.data(), c.bytes.size())) << c.what;
        std::vector<char> buffer(c.bytes.begin(), c.bytes.end());
        EXPECT_FALSE(DecryptBlockWith(cipher, buffer.data(), buffer.size())) << c.what;
        // A refusal must leave the buffer as it was, since the caller may go on using it as plain
        // text.
        EXPECT_EQ(buffer, std::vector<char>(c.bytes.begin(), c.bytes.end())) << c.what;
    }
}
