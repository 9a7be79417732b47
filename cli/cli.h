#pragma once

#include <QString>
#include <QStringList>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

class QIODevice;
class QTemporaryDir;

namespace kestrava::cli {

// Exit codes, the same for every command (listed in the README).
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
// Wrong usage: an unknown command or option, a missing argument, no database at --db (a folder
// there is none either).
inline constexpr int kExitUsage = 2;
// import-sales: the sales of a file were imported and committed; only their acknowledgement
// was not saved. import-products: some rows were left out, the rest written.
inline constexpr int kExitAckNotSaved = 3;
inline constexpr int kExitSomeLeftOut = 3;

// What every command gets: the database path (from --db, or the application's own file) and
// the arguments after the command name, already checked against the command's usage line
// (each option given once).
struct Context {
    QString command;  // the command's name, which starts its error lines
    QString dbPath;
    QStringList args;

    // Value of "--name VALUE" among args, removing both; none when absent.
    std::optional<QString> takeOption(const QString& name);
    // "--name" present among args, removing it.
    bool takeFlag(const QString& name);

    // "<command>: text" on standard error; answers the exit code of wrong usage.
    int usageError(const QString& text) const;
    // "<command>: text" on standard error; answers the exit code of a failure.
    int failure(const QString& text) const;

    // The database at the current version, to be read only: the file itself, or a private copy
    // of an older one brought up to date (removed when the run ends), so that reading never
    // writes the file. None after saying why it cannot be had (the run then fails: exit 1).
    std::optional<QString> currentVersionFile();

  private:
    std::shared_ptr<QTemporaryDir> scratch_;
};

// Standard output: every write is checked, and the run ends non-zero when any failed (a full
// disk, a closed pipe), however the command itself went.
void out(const QString& text);    // one line
void write(const QString& text);  // text as it is
void err(const QString& text);    // one line to standard error
// Hands standard output to `fill` as a device and flushes it; why it could not be written, or
// nothing.
std::optional<QString> streamOut(const std::function<void(QIODevice&)>& fill);

using Run = int (*)(Context&);

// How a command uses the database. The set-up enforces it before the command runs, so that a
// mistyped --db never quietly creates a fresh shop and a file meant to be left alone is never
// opened through the store.
enum class DatabaseUse {
    Existing,  // must exist; the store opens it (bringing an older file up to date) when used
    Checked,   // must exist and pass the damage check: the command reports figures from it
    Unopened,  // must exist; the store never opens it: the command works on the file itself
    Replaces,  // may be missing (a new computer); the store never opens it: the command puts a
               // file in its place
    Creates,   // may be created
    None,      // not opened
};

// Commands register themselves from their own source file:
//   static const kestrava::cli::Registration reg{"init", "init   create ...", &runInit};
// The usage line is the command's synopsis, then two or more spaces, then what it does. The
// synopsis declares the command's options ("[--dir DIR]" takes a value, "[--force]" does not)
// and its arguments ("FILE"); anything else on the command line is refused.
struct Registration {
    Registration(const char* name, const char* usage, Run run,
                 DatabaseUse use = DatabaseUse::Existing, const char* details = nullptr);
};

}  // namespace kestrava::cli
