/*
 * Computes SHA-256 digests through OpenSSL's one-shot EVP_Digest, as raw bytes or as hex text.
 */
#include "app/utils/crypto.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace kestrava {

QByteArray sha256(const QByteArray& data) {
    QByteArray digest(32, Qt::Uninitialized);
    unsigned int len = 0;
    // Any OpenSSL failure throws rather than returning the uninitialised 32-byte buffer.
    if (EVP_Digest(data.constData(), static_cast<size_t>(data.size()),
                   reinterpret_cast<unsigned char*>(digest.data()), &len, EVP_sha256(),
                   nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    return digest;
}

QString sha256Hex(const QByteArray& data) { return QString::fromLatin1(sha256(data).toHex()); }

}  // namespace kestrava
