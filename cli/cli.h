#pragma once

#include <QString>
#include <QStringList>

#include <cstdio>
#include <optional>

namespace kestrava::cli {

// What every command gets: the database path (from --db, or the application's own file) and
// the arguments after the command name. Output goes to stdout, errors to stderr.
struct Context {
    QString dbPath;
    QStringList args;

    // Value of "--name VALUE" among args, removing both; none when absent.
    std::optional<QString> takeOption(const QString& name);
    // "--name" present among args, removing it.
    bool takeFlag(const QString& name);
};

void out(const QString& text);  // one line to stdout
void err(const QString& text);  // one line to stderr

using Run = int (*)(Context&);

// Commands register themselves from their own source file:
//   static const kestrava::cli::Registration reg{"init", "init", &runInit};
struct Registration {
    Registration(const char* name, const char* usage, Run run);
};

}  // namespace kestrava::cli
