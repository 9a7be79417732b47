/*
 * Collects sale uuids as comma-separated JSON strings, held in memory until the buffer passes
 * memoryLimit bytes and then spilled to a temporary file. writeElements replays the file and then
 * the buffer in append order. toList wraps those pieces in brackets and parses them back into
 * strings.
 */
#include "app/services/sync/ack_list.h"

#include "app/utils/json_text.h"

#include <QDir>
#include <QTemporaryFile>

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace kestrava {

namespace {

constexpr qint64 kReadPiece = 256 * 1024;

[[noreturn]] void fail(const char* what, const QTemporaryFile& file) {
    throw std::runtime_error(
        QStringLiteral("Could not %1 the temporary list of acknowledged sales in %2: %3")
            .arg(QString::fromUtf8(what), QDir::toNativeSeparators(QDir::tempPath()),
                 file.errorString())
            .toStdString());
}

}  // namespace

AckList::AckList(qsizetype memoryLimit) : memoryLimit_(memoryLimit) {}

AckList::~AckList() = default;

// A comma precedes every element except the first, with count_ running across spills, so the file
// and the buffer join into one valid list. Because the spill happens after the append, the buffer
// may exceed the limit by one element.
void AckList::append(const QString& uuid) {
    if (count_ > 0) text_ += ',';
    appendJsonString(text_, uuid);
    ++count_;
    if (text_.size() > memoryLimit_) spill();
}

void AckList::spill() {
    if (!file_) {
        // QTemporaryFile is created readable by this user only.
        file_ = std::make_unique<QTemporaryFile>(
            QDir(QDir::tempPath()).filePath("kestrava-ack-XXXXXX"));
        if (!file_->open()) fail("create", *file_);
    }
    // On a short write, fail throws before the buffer is cleared, so the unwritten text stays in
    // memory.
    if (file_->write(text_) != text_.size()) fail("write", *file_);
    text_.clear();
}

void AckList::writeElements(const std::function<void(QByteArrayView)>& sink) const {
    if (file_) {
        // Flushing makes buffered writes count in the size, and seek(0) reads from the start.
        // Reading to the end leaves the position there, so later spills append.
        if (!file_->flush() || !file_->seek(0)) fail("read", *file_);
        for (qint64 left = file_->size(); left > 0;) {
            const QByteArray piece = file_->read(std::min(left, kReadPiece));
            // An empty read before the expected size throws rather than looping forever.
            if (piece.isEmpty()) fail("read", *file_);
            left -= piece.size();
            sink(piece);
        }
    }
    if (!text_.isEmpty()) sink(text_);
}

QStringList AckList::toList() const {
    QByteArray array = "[";
    writeElements([&array](QByteArrayView piece) { array += piece; });
    array += ']';
    QStringList uuids;
    // Malformed text makes parse throw, and each element must be a string.
    for (const auto& e : nlohmann::json::parse(array.cbegin(), array.cend()))
        uuids.append(QString::fromStdString(e.get<std::string>()));
    return uuids;
}

}  // namespace kestrava
