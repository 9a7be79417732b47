#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QTemporaryFile;

namespace kestrava {

// The sale uuids an acknowledgement names, kept as the JSON text of its array's elements. Held
// in memory while small and spilled to a private temporary file beyond `memoryLimit` bytes, so
// an import of any size names all its sales in a flat amount of memory.
class AckList {
  public:
    explicit AckList(qsizetype memoryLimit = 1 << 20);
    ~AckList();
    AckList(const AckList&) = delete;
    AckList& operator=(const AckList&) = delete;

    // Throws std::runtime_error when the temporary file cannot be written.
    void append(const QString& uuid);
    qint64 size() const { return count_; }
    bool isEmpty() const { return count_ == 0; }

    // Hands the elements' text ("a","b") to `sink` a piece at a time; throws std::runtime_error
    // when the temporary file cannot be read back.
    void writeElements(const std::function<void(QByteArrayView)>& sink) const;
    // The uuids themselves, for a list small enough to hold.
    QStringList toList() const;

  private:
    void spill();

    qsizetype memoryLimit_;
    qint64 count_ = 0;
    QByteArray text_;  // elements not yet spilled
    std::unique_ptr<QTemporaryFile> file_;
};

}  // namespace kestrava
