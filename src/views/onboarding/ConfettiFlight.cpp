/*
 * Draws the random flight of one confetti piece in the constructor and keeps it fixed from then
 * on. Only the index, and the colour derived from it, can change later.
 */
#include "views/onboarding/ConfettiFlight.h"

#include "views/shared/Theme.h"

#include <QRandomGenerator>

#include <cmath>

namespace tanvo {

namespace {

// A uniform draw from the closed range [low, high].
double uniform(double low, double high)
{
    // bounded() never returns its upper end; one more step makes the end reachable.
    const quint64 steps = 1'000'000;
    return low + (high - low) * double(QRandomGenerator::system()->bounded(steps + 1)) / double(steps);
}

}  // namespace

ConfettiFlight::ConfettiFlight(QObject* parent) : QObject(parent)
{
    m_end = endPoint(uniform(0, 360), uniform(80, 160));
    m_durationMs = int(std::lround(uniform(1, 2) * 1000));
    m_rotation = uniform(-360, 360);
}

QPointF ConfettiFlight::endPoint(double angleDegrees, double distance)
{
    const double radians = angleDegrees * M_PI / 180.0;
    // y grows downward, so subtracting 40 lifts the end point: 90° and 100 points give about (0,
    // 60), 270° about (0, −140).
    return {std::cos(radians) * distance, std::sin(radians) * distance - 40.0};
}

QColor ConfettiFlight::colorFor(int index)
{
    static const QColor colors[] = {Theme::systemRed(),    Theme::systemBlue(),   Theme::systemGreen(), Theme::systemYellow(),
                                    Theme::systemPurple(), Theme::systemOrange(), Theme::systemPink()};
    const int count = int(std::size(colors));
    // A C++ remainder takes the sign of the dividend. For −1 the first remainder is −1; adding 7
    // and taking it again gives 6, pink, instead of an index before the array.
    return colors[((index % count) + count) % count];
}

void ConfettiFlight::setIndex(int index)
{
    if (index == m_index)
        return;
    m_index = index;
    // The colour property notifies through this signal too.
    emit indexChanged();
}

}  // namespace tanvo
