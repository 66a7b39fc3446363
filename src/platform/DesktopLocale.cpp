#include "platform/DesktopLocale.h"

#include <unicode/ulocdata.h>

namespace tanvo::DesktopLocale {

namespace {

// The locale named by the first set variable of `category` (LC_ALL, the category's own, LANG).
QLocale fromVariables(const std::function<QString(const char* name)>& variable, const char* category)
{
    QString name;
    for (const char* key : {"LC_ALL", category, "LANG"}) {
        name = variable(key).trimmed();
        if (!name.isEmpty())
            break;
    }
    // "de_DE.UTF-8@euro": the codeset and the modifier say nothing of the formats.
    name = name.section(u'.', 0, 0).section(u'@', 0, 0);
    const QLocale locale(name);
    if (name.isEmpty() || locale.language() == QLocale::C)
        return QLocale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

}  // namespace

QLocale fromEnvironment(const std::function<QString(const char* name)>& variable)
{
    return fromVariables(variable, "LC_TIME");
}

Paper paperFromEnvironment(const std::function<QString(const char* name)>& variable)
{
    // QLocale fills in the likeliest territory of a bare language, so ICU always sees one.
    const QLocale locale = fromVariables(variable, "LC_PAPER");
    UErrorCode status = U_ZERO_ERROR;
    int32_t heightMillimetres = 0;
    int32_t widthMillimetres = 0;
    ulocdata_getPaperSize(locale.name().toLatin1().constData(), &heightMillimetres, &widthMillimetres, &status);
    if (U_FAILURE(status))
        return locale.territory() == QLocale::UnitedStates ? Paper::usLetter : Paper::a4;
    // Letter is 279 × 216 mm, A4 297 × 210 mm.
    return heightMillimetres < 290 ? Paper::usLetter : Paper::a4;
}

Paper paper()
{
    return paperFromEnvironment([](const char* name) { return qEnvironmentVariable(name); });
}

void apply()
{
    QLocale::setDefault(fromEnvironment([](const char* name) { return qEnvironmentVariable(name); }));
}

}  // namespace tanvo::DesktopLocale
