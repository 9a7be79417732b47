#include "app/utils/receipt_logo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace kestrava {

QString logoExtension(const QString& pickedPath) {
    const QString name = QFileInfo(pickedPath).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot < 0 ? QString() : name.mid(dot + 1).toLower();
    if (ext.isEmpty() || ext.size() > 5) return QStringLiteral("png");
    for (QChar c : ext)
        if (!((c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
              (c >= QLatin1Char('0') && c <= QLatin1Char('9'))))
            return QStringLiteral("png");
    return ext;
}

LogoCopy copyReceiptLogo(const QString& pickedPath, const QString& folder) {
    const QString target = folder + QStringLiteral("/business_logo.") + logoExtension(pickedPath);
    const QFileInfo picked(pickedPath);
    const QFileInfo stored(target);
    if (stored.exists() && picked.exists() &&
        picked.canonicalFilePath() == stored.canonicalFilePath())
        return {target, {}};

    QFile source(pickedPath);
    if (!source.open(QIODevice::ReadOnly))
        return {std::nullopt, QStringLiteral("Could not read ") + pickedPath +
                                  QStringLiteral(": ") + source.errorString()};
    if (!QDir().mkpath(folder))
        return {std::nullopt, QStringLiteral("Could not create the folder ") + folder};
    QSaveFile copy(target);
    if (!copy.open(QIODevice::WriteOnly))
        return {std::nullopt, QStringLiteral("Could not write ") + target + QStringLiteral(": ") +
                                  copy.errorString()};
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(1 << 16);
        if (chunk.isEmpty() && source.error() != QFileDevice::NoError) {
            copy.cancelWriting();
            return {std::nullopt, QStringLiteral("Could not read ") + pickedPath +
                                      QStringLiteral(": ") + source.errorString()};
        }
        if (copy.write(chunk) != chunk.size()) {
            const QString why = copy.errorString();
            copy.cancelWriting();
            return {std::nullopt,
                    QStringLiteral("Could not write ") + target + QStringLiteral(": ") + why};
        }
    }
    if (!copy.commit())
        return {std::nullopt, QStringLiteral("Could not write ") + target + QStringLiteral(": ") +
                                  copy.errorString()};
    return {target, {}};
}

}  // namespace kestrava
