#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace kestrava {

// The extension the stored copy of a picked logo gets: what follows the last "." of the file's
// own name, lower-cased, when it is one to five letters or digits; "png" otherwise.
QString logoExtension(const QString& pickedPath);

struct LogoCopy {
    std::optional<QString> path;  // the copy, when it was made (or was the picked file itself)
    QString error;                // why not, otherwise
};

// A logo larger than this is refused before it is read.
inline constexpr qint64 kMaxLogoBytes = 32 * 1024 * 1024;

// Copies the picked picture into `folder` as "business_logo.<ext>", through a temporary file
// that replaces the earlier copy only once it is complete. A file that does not decode as a
// picture (whatever its name says) is refused before anything is written. Picking the stored
// copy itself copies nothing. On failure the earlier copy is left as it was.
LogoCopy copyReceiptLogo(const QString& pickedPath, const QString& folder);

}  // namespace kestrava
