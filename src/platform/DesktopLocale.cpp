#include "platform/DesktopLocale.h"

namespace tanvo::DesktopLocale {

QLocale fromEnvironment(const std::function<QString(const char* name)>& variable)
{
    QString name;
    for (const char* key : {"LC_ALL", "LC_TIME", "LANG"}) {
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

void apply()
{
    QLocale::setDefault(fromEnvironment([](const char* name) { return qEnvironmentVariable(name); }));
}

}  // namespace tanvo::DesktopLocale
