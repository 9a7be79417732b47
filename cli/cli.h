#pragma once

#include <QString>
#include <QStringList>

#include <cstdio>
#include <optional>

namespace kestrava::cli {

// Exit codes, the same for every command (listed in the README).
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
// Wrong usage: an unknown command or option, a missing argument, no database at --db.
inline constexpr int kExitUsage = 2;
// The sales of a file were imported and committed; only their acknowledgement was not saved.
inline constexpr int kExitAckNotSaved = 3;

// What every command gets: the database path (from --db, or the application's own file) and
// the arguments after the command name, already checked against the command's usage line.
struct Context {
    QString dbPath;
    QStringList args;

    // Value of "--name VALUE" among args, removing both; none when absent.
    std::optional<QString> takeOption(const QString& name);
    // "--name" present among args, removing it.
    bool takeFlag(const QString& name);
};

// Standard output: every write is checked, and the run ends non-zero when any failed (a full
// disk, a closed pipe), however the command itself went.
void out(const QString& text);    // one line
void write(const QString& text);  // text as it is
void err(const QString& text);    // one line to standard error

using Run = int (*)(Context&);

// How a command uses the database. The set-up enforces it before the command runs, so that a
// mistyped --db never quietly creates a fresh shop.
enum class DatabaseUse {
    Existing,  // must exist
    Checked,   // must exist and pass the damage check: the command reports figures from it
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
