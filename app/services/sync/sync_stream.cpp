/*
 * Decrypts and encrypts sync files as streams: AES-256 in counter mode, with PKCS#7 padding,
 * carried as a Base64 body. SealedReader first reads the whole device to check UTF-8, the Base64
 * layout and the last block's padding. It then seeks back to the first Base64 character, and
 * underflow and fill decode, decrypt and UTF-8-decode one chunk at a time into the streambuf's get
 * area. SealedWriter encrypts each piece written to it, buffers the cipher bytes and emits Base64
 * in multiples of three bytes, so the chunks join into one unbroken line. finish adds the padding
 * and the last characters, and both classes start from counterAt(0).
 */
#include "app/services/sync/sync_stream.h"

#include "app/services/sync/sync_container.h"

#include <openssl/evp.h>

#include <QIODevice>

#include <array>
#include <cstring>

namespace kestrava {

namespace {

// The unit of work for both classes: 256 KiB of file bytes per read, or of cipher bytes buffered
// before a Base64 write.
constexpr qint64 kChunk = 256 * 1024;

// Base64 value of a character; -1 for anything outside the standard alphabet.
constexpr std::array<signed char, 256> makeBase64Table() {
    // Every byte starts invalid and only the 64 alphabet characters get a value; '=' stays -1, so
    // the constructor handles padding on its own.
    std::array<signed char, 256> t{};
    for (auto& v : t) v = -1;
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i)
        t[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
    return t;
}
constexpr auto kBase64 = makeBase64Table();

// Blanks may surround the Base64 body; one inside it makes the layout fail.
bool isBlank(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF), one byte at a time.
class Utf8Check {
  public:
    // need_ counts the continuation bytes still due, and lo_ and hi_ bound the next one; once bad_
    // is set, every later byte is ignored.
    void feed(unsigned char c) {
        if (bad_) return;
        if (need_ == 0) {
            if (c < 0x80) return;
            // C0 and C1 could only start overlong two-byte forms, so two-byte leads begin at C2.
            if (c >= 0xC2 && c <= 0xDF) {
                need_ = 1;
            } else if (c >= 0xE0 && c <= 0xEF) {
                need_ = 2;
                // After E0 the next byte must be A0..BF, since lower values are overlong; after ED
                // it must be 80..9F, since higher values would encode a surrogate.
                lo_ = c == 0xE0 ? 0xA0 : 0x80;
                hi_ = c == 0xED ? 0x9F : 0xBF;
                return;
            } else if (c >= 0xF0 && c <= 0xF4) {
                need_ = 3;
                // F0 needs 90..BF to avoid overlong forms, and F4 needs 80..8F to stay at or below
                // U+10FFFF; F5 and above fall to the else branch.
                lo_ = c == 0xF0 ? 0x90 : 0x80;
                hi_ = c == 0xF4 ? 0x8F : 0xBF;
                return;
            } else {
                bad_ = true;
                return;
            }
            lo_ = 0x80;
            hi_ = 0xBF;
            return;
        }
        // Only the first continuation byte has a narrowed range, and after it the range goes back
        // to 80..BF.
        if (c < lo_ || c > hi_) {
            bad_ = true;
            return;
        }
        lo_ = 0x80;
        hi_ = 0xBF;
        --need_;
    }
    // Also false for a text that ends inside a sequence, such as a lone C3 as the last byte.
    bool ok() const { return !bad_ && need_ == 0; }

  private:
    int need_ = 0;
    unsigned char lo_ = 0x80;
    unsigned char hi_ = 0xBF;
    bool bad_ = false;
};

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherCtx startCtr(const QByteArray& key, const QByteArray& counter) {
    // EVP reads 32 key bytes through a bare pointer, so the length is checked here.
    if (key.size() != 32) throw std::invalid_argument("the sync key must be 32 bytes");
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx ||
        EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_ctr(), nullptr,
                           reinterpret_cast<const unsigned char*>(key.constData()),
                           reinterpret_cast<const unsigned char*>(counter.constData())) != 1)
        throw std::runtime_error("cipher init failed");
    return ctx;
}

// Encrypts in place, which in counter mode is also decryption. The context keeps its keystream
// position between calls, so data fed in pieces gives the same bytes as a single call.
void ctrUpdate(EVP_CIPHER_CTX* ctx, QByteArray& data) {
    int len = 0;
    auto* p = reinterpret_cast<unsigned char*>(data.data());
    if (EVP_EncryptUpdate(ctx, p, &len, p, static_cast<int>(data.size())) != 1)
        throw std::runtime_error("cipher failed");
}

// The counter block of cipher block `index`: the first block plus index, as a 128-bit
// big-endian number.
QByteArray counterAt(qint64 index) {
    QByteArray block = QByteArray::fromHex(kSyncIvHex);
    quint64 carry = static_cast<quint64>(index);
    // Adds index from the last byte upward and stops once no carry is left; index 1 on a block
    // ending in FF gives 00 there and carries 1 into the byte before.
    for (int i = 15; i >= 0 && carry; --i) {
        const quint64 sum = static_cast<unsigned char>(block[i]) + (carry & 0xFF);
        block[i] = static_cast<char>(sum & 0xFF);
        carry = (carry >> 8) + (sum >> 8);
    }
    return block;
}

}  // namespace

struct SealedReader::Cipher {
    CipherCtx ctx{nullptr, &EVP_CIPHER_CTX_free};
};

SealedReader::SealedReader(QIODevice& source, const QByteArray& key)
    : source_(source), key_(key), cipher_(std::make_unique<Cipher>()) {
    // First pass: the layout of the text and the checks that need all of it.
    if (!source_.seek(0)) throw SyncOpenError("cannot read");
    Utf8Check utf8;
    // The accepted order is leading blanks, Base64 characters, at most two '=', then trailing
    // blanks; anything else clears base64.
    enum { Leading, Data, Padding, Trailing } phase = Leading;
    bool base64 = true;
    int padding = 0;
    qint64 offset = 0;
    QByteArray chunk;
    while (true) {
        chunk = source_.read(kChunk);
        if (chunk.isEmpty()) break;
        for (const char ch : chunk) {
            const auto c = static_cast<unsigned char>(ch);
            utf8.feed(c);
            // After the layout fails only the UTF-8 check goes on, so a non-UTF-8 file gets that
            // message rather than the Base64 one.
            if (!base64) continue;
            if (isBlank(c)) {
                if (phase != Leading) phase = Trailing;
            } else if (kBase64[c] >= 0) {
                if (phase == Leading) {
                    phase = Data;
                    dataStart_ = offset;
                }
                if (phase != Data) base64 = false;
                ++dataChars_;
            } else if (c == '=' && (phase == Data || phase == Padding) && padding < 2) {
                phase = Padding;
                ++padding;
            } else {
                base64 = false;
            }
            ++offset;
        }
    }
    if (!utf8.ok()) throw SyncReadException(QString::fromUtf8(kSyncNotSyncFile));
    // A count of 4k+1 characters cannot carry whole bytes; with '=' present, the characters and
    // the padding together must fill groups of four.
    if (!base64 || dataChars_ % 4 == 1 || (padding > 0 && (dataChars_ + padding) % 4 != 0))
        throw SyncOpenError("not Base64");
    // Six bits per character, with leftover bits dropped: 43 characters give 258 bits, which is 32
    // bytes.
    const qint64 cipherSize = dataChars_ * 6 / 8;
    if (cipherSize == 0 || cipherSize % 16 != 0) throw SyncOpenError("not whole blocks");

    // The last block alone: its counter is known, so it decrypts without the rest.
    const qint64 lastBlock = cipherSize - 16;
    // Skips the 4*group characters of the whole three-byte groups before the last block. For 32
    // cipher bytes group is 5, so reading starts at character 20, which decodes from byte 15, and
    // the block begins at offset 1 of the tail.
    const qint64 group = lastBlock / 3;
    if (!source_.seek(dataStart_ + group * 4)) throw SyncOpenError("cannot read");
    const QByteArray tail = source_.read(dataChars_ - group * 4);
    QByteArray decoded;
    quint32 bits = 0;
    int count = 0;
    for (const char ch : tail) {
        // A byte is emitted whenever eight bits are available; bits above those in use shift out
        // of the 32-bit word and are never read.
        bits = (bits << 6) | static_cast<quint32>(kBase64[static_cast<unsigned char>(ch)]);
        count += 6;
        if (count >= 8) {
            count -= 8;
            decoded.append(static_cast<char>((bits >> count) & 0xFF));
        }
    }
    QByteArray last = decoded.mid(lastBlock - group * 3, 16);
    if (last.size() != 16) throw SyncOpenError("cannot read");
    auto lastCtx = startCtr(key_, counterAt(cipherSize / 16 - 1));
    ctrUpdate(lastCtx.get(), last);
    // The last byte gives the padding length 1..16, and each padding byte must equal it.
    const int pad = static_cast<unsigned char>(last.back());
    if (pad < 1 || pad > 16) throw SyncOpenError("bad padding");
    for (int i = 16 - pad; i < 16; ++i)
        if (static_cast<unsigned char>(last.at(i)) != pad) throw SyncOpenError("bad padding");
    plainSize_ = cipherSize - pad;

    // Second pass, on demand: from the first Base64 character.
    if (!source_.seek(dataStart_)) throw SyncOpenError("cannot read");
    // A fresh context at counter 0 for the streaming pass; the one used for the last block is
    // dropped.
    cipher_->ctx = startCtr(key_, counterAt(0));
}

SealedReader::~SealedReader() = default;

// Loops because a chunk can yield no text: it may be all padding, or end inside a UTF-8 sequence
// that the decoder holds back. Returns false only when every character has been read and nothing
// is left.
bool SealedReader::fill() {
    while (out_.isEmpty()) {
        if (charsRead_ >= dataChars_ && plain_.isEmpty()) return false;
        if (charsRead_ < dataChars_) {
            // Never reads past dataChars_, so '=' and trailing blanks are not decoded; an empty
            // read means the device no longer matches the first pass.
            in_ = source_.read(std::min(kChunk, dataChars_ - charsRead_));
            if (in_.isEmpty()) throw SyncOpenError("the file changed while it was read");
            charsRead_ += in_.size();
            plain_.resize(0);
            plain_.reserve(in_.size() * 3 / 4 + 3);
            // bits_ and bitCount_ persist across chunks, so a chunk border inside a four-character
            // group loses no bits.
            for (const char ch : in_) {
                bits_ =
                    (bits_ << 6) | static_cast<quint32>(kBase64[static_cast<unsigned char>(ch)]);
                bitCount_ += 6;
                if (bitCount_ >= 8) {
                    bitCount_ -= 8;
                    plain_.append(static_cast<char>((bits_ >> bitCount_) & 0xFF));
                }
            }
            ctrUpdate(cipher_->ctx.get(), plain_);
        }
        // The padding is not text.
        const qint64 keep = std::min<qint64>(plain_.size(), plainSize_ - plainGiven_);
        plain_.truncate(std::max<qint64>(keep, 0));
        plainGiven_ += plain_.size();
        // The stateful decoder turns malformed UTF-8 into U+FFFD and keeps a split sequence for
        // the next chunk.
        out_ = QString(utf8_.decode(plain_)).toUtf8();
        plain_.clear();
    }
    return true;
}

SealedReader::int_type SealedReader::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    out_.clear();
    if (!fill()) return traits_type::eof();
    // The get area points into out_, which stays untouched until the next underflow clears it.
    setg(out_.data(), out_.data(), out_.data() + out_.size());
    return traits_type::to_int_type(*gptr());
}

struct SealedWriter::Cipher {
    CipherCtx ctx{nullptr, &EVP_CIPHER_CTX_free};
};

SealedWriter::SealedWriter(QIODevice& sink, const QByteArray& key)
    : sink_(sink), cipher_(std::make_unique<Cipher>()) {
    cipher_->ctx = startCtr(key, counterAt(0));
}

SealedWriter::~SealedWriter() = default;

void SealedWriter::write(QByteArrayView plain) {
    // A piece at a time, so a large text is never copied whole.
    while (ok_ && !plain.isEmpty()) {
        // Copies at most kChunk bytes and encrypts them in place before they join sealed_.
        QByteArray piece = plain.first(std::min<qsizetype>(plain.size(), kChunk)).toByteArray();
        plain = plain.sliced(piece.size());
        ctrUpdate(cipher_->ctx.get(), piece);
        plainSize_ += piece.size();
        sealed_ += piece;
        // writeBase64 leaves behind the bytes beyond a multiple of three, for a later call.
        if (sealed_.size() >= kChunk) writeBase64(false);
    }
}

bool SealedWriter::finish() {
    // PKCS#7: always at least one byte, a whole block when the text already fills its blocks.
    const int pad = 16 - static_cast<int>(plainSize_ % 16);
    // Goes through write so the padding is encrypted in sequence with the text.
    write(QByteArray(pad, static_cast<char>(pad)));
    writeBase64(true);
    return ok_;
}

void SealedWriter::writeBase64(bool all) {
    if (!ok_) return;
    // Base64 in whole groups of three bytes, so the pieces join into one line.
    const qsizetype n = all ? sealed_.size() : sealed_.size() / 3 * 3;
    if (n == 0) return;
    const QByteArray text = sealed_.first(n).toBase64();
    // A short or failed device write sets ok_ false, which stops every later write and makes
    // finish return false.
    ok_ = sink_.write(text) == text.size();
    sealed_.remove(0, n);
}

}  // namespace kestrava
