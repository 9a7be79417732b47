#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringDecoder>

#include <memory>
#include <streambuf>

class QIODevice;

namespace kestrava {

// The plain text of a sealed file, read from a device a piece at a time, so that a sales file
// of any size is opened in a few hundred kilobytes.
//
// The constructor reads the whole file once and checks everything that can be checked without
// the JSON: strict UTF-8, the Base64 text, whole cipher blocks and the padding (it sits in the
// last block, which counter mode can decrypt on its own). So a file is refused with the same
// message as when it is opened whole, and before any of its text is handed out. The text is
// then decoded leniently: malformed UTF-8 becomes U+FFFD.
class SealedReader : public std::streambuf {
  public:
    // Throws SyncReadException when the file is not UTF-8, SyncOpenError when it is not Base64,
    // not whole blocks or its padding does not check.
    SealedReader(QIODevice& source, const QByteArray& key);
    ~SealedReader() override;
    SealedReader(const SealedReader&) = delete;
    SealedReader& operator=(const SealedReader&) = delete;

    // Bytes of plain text (before the lenient UTF-8 decoding).
    qint64 plainSize() const { return plainSize_; }

  protected:
    int_type underflow() override;

  private:
    bool fill();

    QIODevice& source_;
    QByteArray key_;
    qint64 dataStart_ = 0;  // offset of the first Base64 character
    qint64 dataChars_ = 0;  // Base64 characters before any "=" padding
    qint64 charsRead_ = 0;
    qint64 plainSize_ = 0;
    qint64 plainGiven_ = 0;
    quint32 bits_ = 0;
    int bitCount_ = 0;
    struct Cipher;
    std::unique_ptr<Cipher> cipher_;
    QStringDecoder utf8_{QStringDecoder::Utf8};
    QByteArray in_;
    QByteArray plain_;
    QByteArray out_;
};

// The sealed form of a text written to a device a piece at a time: the same bytes as
// `sealPayload` of the whole text, without holding it. Once a write to the device fails,
// later writes do nothing and `finish` answers false; the device says why.
class SealedWriter {
  public:
    SealedWriter(QIODevice& sink, const QByteArray& key);
    ~SealedWriter();
    SealedWriter(const SealedWriter&) = delete;
    SealedWriter& operator=(const SealedWriter&) = delete;

    void write(QByteArrayView plain);
    // Adds the padding and the last Base64 characters; true when every byte was written.
    bool finish();

  private:
    void writeBase64(bool all);

    QIODevice& sink_;
    struct Cipher;
    std::unique_ptr<Cipher> cipher_;
    QByteArray sealed_;  // cipher bytes not yet written as Base64
    qint64 plainSize_ = 0;
    bool ok_ = true;
};

}  // namespace kestrava
