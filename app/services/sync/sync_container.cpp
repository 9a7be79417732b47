#include "app/services/sync/sync_container.h"

#include <openssl/evp.h>

#include <QRegularExpression>
#include <QStringDecoder>

#include <memory>

namespace kestrava {

namespace {

// Encrypts or decrypts `data` where it lies (counter mode is the same both ways).
void aesCtrInPlace(QByteArray& data, const QByteArray& key) {
    if (key.size() != 32) throw std::invalid_argument("the sync key must be 32 bytes");
    const QByteArray iv = QByteArray::fromHex(kSyncIvHex);
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        &EVP_CIPHER_CTX_free);
    if (!ctx) throw std::runtime_error("cipher unavailable");
    auto u = [](const QByteArray& b) { return reinterpret_cast<const unsigned char*>(b.constData()); };
    // OpenSSL's counter mode increments the whole block as a 128-bit big-endian number.
    if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_ctr(), nullptr, u(key), u(iv)) != 1)
        throw std::runtime_error("cipher init failed");
    auto* p = reinterpret_cast<unsigned char*>(data.data());
    int len = 0;
    // EVP takes int lengths: feed large inputs in pieces.
    const qsizetype chunk = 1 << 30;
    for (qsizetype pos = 0; pos < data.size(); pos += chunk) {
        const int n = static_cast<int>(std::min(chunk, data.size() - pos));
        if (EVP_EncryptUpdate(ctx.get(), p + pos, &len, p + pos, n) != 1)
            throw std::runtime_error("cipher failed");
    }
    unsigned char tail[16];
    if (EVP_EncryptFinal_ex(ctx.get(), tail, &len) != 1) throw std::runtime_error("cipher failed");
}

}  // namespace

QByteArray sealPayload(QByteArray plain, const QByteArray& key) {
    // In place: a large payload is held once as text and once as Base64, never more.
    const int pad = 16 - static_cast<int>(plain.size() % 16);
    plain.append(pad, static_cast<char>(pad));
    aesCtrInPlace(plain, key);
    return plain.toBase64();
}

QByteArray openPayload(const QByteArray& base64, const QByteArray& key) {
    // A chat app may add a line break at the end; anything else must be Base64.
    const auto decoded =
        QByteArray::fromBase64Encoding(base64.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) throw SyncOpenError("not Base64");
    QByteArray plain = std::move(*decoded);
    if (plain.isEmpty() || plain.size() % 16 != 0) throw SyncOpenError("not whole blocks");
    aesCtrInPlace(plain, key);
    const int pad = static_cast<unsigned char>(plain.back());
    if (pad < 1 || pad > 16) throw SyncOpenError("bad padding");
    for (qsizetype i = plain.size() - pad; i < plain.size(); ++i)
        if (static_cast<unsigned char>(plain.at(i)) != pad) throw SyncOpenError("bad padding");
    plain.chop(pad);
    return plain;
}

QString strictUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) throw SyncReadException(QString::fromUtf8(kSyncNotSyncFile));
    return text;
}

QString friendlyFilename(const QString& kind, const QString& userName, const QDateTime& localTime) {
    const QDate d = localTime.date();
    const QTime t = localTime.time();
    QString name = QStringLiteral("Kestrava_%1_%2-%3-%4_%5%6")
                       .arg(kind)
                       .arg(d.year())
                       .arg(d.month(), 2, 10, QLatin1Char('0'))
                       .arg(d.day(), 2, 10, QLatin1Char('0'))
                       .arg(t.hour(), 2, 10, QLatin1Char('0'))
                       .arg(t.minute(), 2, 10, QLatin1Char('0'));
    const QString user = userName.trimmed();
    if (!user.isEmpty()) {
        static const QRegularExpression others(QStringLiteral("[^A-Za-z0-9]+"));
        name += QLatin1Char('_') + QString(user).replace(others, QStringLiteral("_"));
    }
    return name + QStringLiteral(".ksv");
}

}  // namespace kestrava
