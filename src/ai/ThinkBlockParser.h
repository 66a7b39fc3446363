#pragma once

#include <QString>

namespace tanvo {

// Splits a streamed answer into the visible text and the reasoning between "<think>" and
// "</think>", whatever the chunk boundaries: a marker cut at the end of a chunk is held back
// (at most 7 characters) and examined again with the next chunk. One parser per stream.
struct ThinkBlockParser {
    QString visible;
    QString thinking;
    bool isInsideThinkBlock = false;
    bool didCloseThinkBlock = false;
    QString pendingSuffix;
    bool assumedStartInsideThinkBlock = false;

    // `startInsideThinkBlock`: the model's output begins inside a reasoning block (a thinking
    // model, `LMModel::supportsThinking`), even without its own "<think>".
    explicit ThinkBlockParser(bool startInsideThinkBlock = false)
        : isInsideThinkBlock(startInsideThinkBlock), assumedStartInsideThinkBlock(startInsideThinkBlock)
    {
    }

    void feed(const QString& chunk);
    // Ends the stream: a held-back tail joins the text of the current state.
    void flush();
    // The answer once the stream has ended; the reasoning when a thinking model never closed its
    // block and left no visible text.
    QString resolvedVisibleText() const;
};

}  // namespace tanvo
