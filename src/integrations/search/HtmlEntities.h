#pragma once

// The HTML standard's named character references ("&eacute;", "&rarr;", "&NotEqualTilde;"…),
// all 2,125 of those written with a closing ";".

#include <QString>
#include <QStringView>

namespace tanvo::HtmlEntities {

// The longest name, "CounterClockwiseContourIntegral".
inline constexpr int maximumNameLength = 31;

// The character (or the two) that `name` (between "&" and ";", case-sensitive) stands for;
// empty when the standard has no reference of that name.
QString decodeNamed(QStringView name);

}  // namespace tanvo::HtmlEntities
