/*
 * Checks the particle motion at three levels: the spawning rules, the arithmetic of one frame, and
 * the background item inside a real window. The first two call FloatingParticleSystem directly and
 * need no event loop. The window and release tests let the event loop run, since queued frames are
 * delivered through it.
 */
#include "app/FloatingParticleSystem.h"
#include "support/TestEnvironment.h"

#include <QQuickWindow>

#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace tanvo;

TEST(FloatingParticleSystem, SpawnsSixtyToEightyInsideSevenTenthsOfTheRadius)
{
    FloatingParticleSystem system;
    system.spawnParticles();
    EXPECT_TRUE(system.particles().isEmpty()) << "a 0 × 0 container spawns nothing";
    system.setContainerSize(QSizeF(400, 200));
    // Staying at or below 80 over five runs also shows that a spawn replaces the previous
    // particles: two sets added together would make at least 120.
    for (int run = 0; run < 5; ++run) {
        system.spawnParticles();
        const auto& particles = system.particles();
        EXPECT_GE(particles.size(), 60);
        EXPECT_LE(particles.size(), 80);
        EXPECT_EQ(system.noiseOffsets().size(), particles.size());
        for (const auto& particle : particles) {
            EXPECT_LE(std::hypot(particle.position.x() - 200, particle.position.y() - 100), 0.7 * 100 + 1e-9);
            EXPECT_DOUBLE_EQ(particle.currentOpacity, 0.3);
            EXPECT_DOUBLE_EQ(particle.currentSize, 5);
        }
    }
    // With no width the radius is half of 0, so each particle sits on the centre (0, 50).
    system.setContainerSize(QSizeF(0, 100));
    system.spawnParticles();
    for (const auto& particle : system.particles())
        EXPECT_EQ(particle.position, QPointF(0, 50));
}

TEST(FloatingParticleSystem, AStrayParticleIsPulledBackAndBreathes)
{
    FloatingParticleSystem system;
    FloatingParticle particle;
    particle.position = QPointF(110, 0);  // 10 beyond R = 100 on the x axis, before drift
    particle.size = 10;
    particle.opacity = 0.5;
    // One breathSpeed step brings the phase to 3π/2, where the sine is -1: the low point of the
    // breath, with opacity 0.3 × 0.5 = 0.15 and size 0.85 × 10 = 8.5.
    particle.phase = 3 * std::numbers::pi / 2 - 0.1;
    particle.breathSpeed = 0.1;
    // A time and offset whose drift is zero on both axes keeps the arithmetic exact.
    system.setParticlesForTesting({particle}, {0});
    system.applyFrame(0, 0, 100, [] { return 0.0; });
    const auto& moved = system.particles().front();
    const double driftX = 0.8 * (std::sin(0.0) + 0.5 * std::sin(1.7) + 0.25 * std::sin(3.14)) / 1.75;
    const double expectedX = 110 + driftX;
    const double dist = std::hypot(expectedX, moved.position.y() - 0);
    // The x drift is about 0.23, so the pull is 0.04 × 10.23 + 0.08 ≈ 0.49 and x ends near 109.74.
    EXPECT_NEAR(moved.position.x(), expectedX - (0.04 * (dist - 100) + 0.08), 0.05);
    EXPECT_NEAR(moved.currentOpacity, 0.3 * 0.5, 1e-9);
    EXPECT_NEAR(moved.currentSize, 0.85 * 10, 1e-9);
}

// The background moves its particles only while its window is on screen.
TEST(FloatingParticleBackground, MovesOnlyWhileItsWindowIsOnScreen)
{
    QQuickWindow window;
    window.resize(400, 300);
    FloatingParticleBackground background(window.contentItem());
    background.setSize(QSizeF(400, 300));
    // Setting the size is enough to spawn, before the window shows. positionOfFirst relies on
    // this, as front() needs a non-empty list.
    ASSERT_GE(background.system().particles().size(), 60);
    EXPECT_FALSE(background.isAnimating());
    const auto positionOfFirst = [&] { return background.system().particles().front().position; };
    window.show();
    ASSERT_TRUE(tanvo::test::waitUntil([&] { return background.isAnimating(); }));
    const QPointF start = positionOfFirst();
    ASSERT_TRUE(tanvo::test::waitUntil([&] { return positionOfFirst() != start; }));

    window.hide();
    ASSERT_TRUE(tanvo::test::waitUntil([&] { return !background.isAnimating(); }));
    const QPointF frozen = positionOfFirst();
    QTest::qWait(150);
    EXPECT_EQ(positionOfFirst(), frozen);
    window.show();
    EXPECT_TRUE(tanvo::test::waitUntil([&] { return positionOfFirst() != frozen; }));
}

TEST(FloatingParticleSystem, QueuedFramesOfAReleasedSystemDoNothing)
{
    auto* system = new FloatingParticleSystem;
    system->setContainerSize(QSizeF(100, 100));
    system->spawnParticles();
    // The frame queued here is still pending at the delete, because no event loop runs in between.
    system->step();
    delete system;
    QTest::qWait(20);  // the queued frame finds no system and must not crash
    SUCCEED();
}
