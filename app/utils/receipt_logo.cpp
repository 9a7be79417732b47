/*
 * Turns a file the user picked into the stored receipt logo. logoExtension derives a short
 * lower-case extension from the picked name. copyReceiptLogo reads the file once into memory and
 * refuses it if it is too large, unreadable or does not decode as an image. It then writes those
 * same bytes through a QSaveFile to folder/business_logo.<ext>. Each failure returns a LogoCopy
 * with no path and a message.
 */
#include "app/utils/receipt_logo.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>

namespace kestrava {

QString logoExtension(const QString& pickedPath) {
    const QString name = QFileInfo(pickedPath).fileName();
    // Only the file name is searched, so a dot in a folder name is ignored. "logo.tar.gz" gives
    // "gz", and "logo." gives an empty extension, which becomes "png".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot < 0 ? QString() : name.mid(dot + 1).toLower();
    // For example, "photo.JPEG" gives "jpeg", while "scan.tiff22" (six characters) falls back to
    // "png".
    if (ext.isEmpty() || ext.size() > 5) return QStringLiteral("png");
    for (QChar c : ext)
        if (!((c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
              (c >= QLatin1Char('0') && c <= QLatin1Char('9'))))
            return QStringLiteral("png");
    return ext;
}

LogoCopy copyReceiptLogo(const QString& pickedPath, const QString& folder) {
    const QString target = folder + QStringLiteral("/business_logo.") + logoExtension(pickedPath);
    QFile source(pickedPath);
    if (!source.open(QIODevice::ReadOnly))
        return {std::nullopt, QStringLiteral("Could not read ") + pickedPath +
                                  QStringLiteral(": ") + source.errorString()};
    // This is a cheap refusal based on the reported size. The size can change before the read, so
    // the check below repeats it on the bytes actually read.
    if (source.size() > kMaxLogoBytes)
        return {std::nullopt, pickedPath + QStringLiteral(" is too large for a logo.")};
    // Read once: the bytes checked are the bytes copied.
    QByteArray bytes = source.read(kMaxLogoBytes + 1);
    if (source.error() != QFileDevice::NoError)
        return {std::nullopt, QStringLiteral("Could not read ") + pickedPath +
                                  QStringLiteral(": ") + source.errorString()};
    // Reading at most one byte past the limit is enough to tell that the file is over the limit.
    if (bytes.size() > kMaxLogoBytes)
        return {std::nullopt, pickedPath + QStringLiteral(" is too large for a logo.")};
    source.close();
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        // The image is decoded by its content, so a PNG saved under a ".jpg" name is still
        // accepted.
        reader.setDecideFormatFromContent(true);
        if (reader.read().isNull())
            return {std::nullopt, pickedPath + QStringLiteral(" is not a picture that can be read.")};
    }

    const QFileInfo picked(pickedPath);
    const QFileInfo stored(target);
    // If the user picks the stored copy again, its path is returned without rewriting it. The
    // exists() test keeps a missing target from comparing its empty canonical path.
    if (stored.exists() && picked.canonicalFilePath() == stored.canonicalFilePath())
        return {target, {}};
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        return {std::nullopt, QStringLiteral("Could not create the folder ") + folder};
    QSaveFile copy(target);
    if (!copy.open(QIODevice::WriteOnly))
        return {std::nullopt, QStringLiteral("Could not write ") + target + QStringLiteral(": ") +
                                  copy.errorString()};
    // On a short write, the error text is taken before cancelWriting discards the temporary file,
    // so the earlier logo stays as it was.
    if (copy.write(bytes) != bytes.size()) {
        const QString why = copy.errorString();
        copy.cancelWriting();
        return {std::nullopt, QStringLiteral("Could not write ") + target + QStringLiteral(": ") + why};
    }
    // Only commit replaces the earlier logo, so a failure here also leaves it untouched.
    if (!copy.commit())
        return {std::nullopt, QStringLiteral("Could not write ") + target + QStringLiteral(": ") +
                                  copy.errorString()};
    return {target, {}};
}

}  // namespace kestrava
