#pragma once

#include <QString>
#include <QStringView>

namespace tanvo {

// Trims spaces and tabs at both ends: the Unicode space separators (category Zs) and the
// horizontal tab. Line breaks are kept, as tag lists want them.
QString trimmedOfHorizontalSpace(QStringView text);

}  // namespace tanvo
