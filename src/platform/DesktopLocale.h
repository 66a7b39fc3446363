#pragma once

#include <QLocale>
#include <QString>

#include <functional>

namespace tanvo::DesktopLocale {

// The locale the desktop asks for dates and times, as the C library reads it: LC_ALL, else
// LC_TIME, else LANG ("de_DE.UTF-8" gives German, "en_GB" British English). The C and POSIX
// locales, and no setting at all, name no language: they give en_US, the formatters' own
// default, instead of Qt's C locale (24-hour times with seconds, "1 weeks" from ICU).
// `variable` reads one environment variable (empty when unset).
QLocale fromEnvironment(const std::function<QString(const char* name)>& variable);

// The paper that documents laid out in pages (PDF exports) are made for.
enum class Paper { a4, usLetter };
// The paper of the desktop's locale for printing, as the C library reads it: LC_ALL, else
// LC_PAPER, else LANG; its territory's custom decides (CLDR's paper data through ICU): US Letter
// in the United States, Canada, Mexico and the few others that keep it, A4 everywhere else. A
// locale naming no territory takes its language's likeliest one ("de" is Germany); the C and
// POSIX locales, and no setting at all, give en_US's Letter, like the date formats.
Paper paperFromEnvironment(const std::function<QString(const char* name)>& variable);
// The paper of this process's environment.
Paper paper();

// Makes the locale of this process's environment the default of every QLocale(), which the
// date, time and count formatters (Qt's and ICU's) take theirs from. Call once at start.
void apply();

}  // namespace tanvo::DesktopLocale
