#include "models/HorizontalSpace.h"

namespace tanvo {

namespace {

bool isHorizontalSpace(QChar character)
{
    // No space separator lies outside the basic plane, so UTF-16 units suffice.
    return character == u'\t' || character.category() == QChar::Separator_Space;
}

}  // namespace

QString trimmedOfHorizontalSpace(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isHorizontalSpace(text[begin]))
        ++begin;
    while (end > begin && isHorizontalSpace(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin).toString();
}

}  // namespace tanvo
