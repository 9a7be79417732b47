// Large fixtures (a million sale lines) take longer to seed than the cases that read them.
// Side-by-side runs start the benchmark binaries many times, so when KESTRAVA_BENCH_FIXTURES
// names a folder, a fixture is seeded there once and each run works on a copy of it.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <functional>
#include <stdexcept>

namespace kestrava::bench {

// Puts the fixture `key` at `target` (a database file that does not exist yet). `seed` fills a
// database at the path it is given and closes it before returning, so the file is whole
// without its write-ahead log. Change `key` whenever what `seed` writes changes.
inline void keptFixture(const QString& target, const QString& key,
                        const std::function<void(const QString& path)>& seed) {
    const QString folder = qEnvironmentVariable("KESTRAVA_BENCH_FIXTURES");
    if (folder.isEmpty()) {
        seed(target);
        return;
    }
    if (!QDir().mkpath(folder)) throw std::runtime_error("cannot make the fixtures folder");
    const QString kept = QDir(folder).filePath(key + QStringLiteral(".db"));
    if (!QFile::exists(kept)) {
        // Seeded under another name and renamed, so an interrupted seed is never taken as whole.
        const QString part = kept + QStringLiteral(".part");
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            QFile::remove(part + QLatin1String(suffix));
        seed(part);
        if (QFile::exists(part + QStringLiteral("-wal")) || !QFile::rename(part, kept))
            throw std::runtime_error("cannot keep the fixture " + key.toStdString());
    }
    if (!QFile::copy(kept, target))
        throw std::runtime_error("cannot copy the fixture " + key.toStdString());
}

}  // namespace kestrava::bench
