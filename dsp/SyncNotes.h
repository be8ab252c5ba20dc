#pragma once

#include <array>
#include <cmath>

// The tempo-synced echo: note lengths and the rules that turn the raw DELAY_MODE
// and SYNC_NOTE values and a tempo into a delay time.
namespace SyncNotes
{
// Length in quarter-note beats of each SYNC_NOTE choice, "1/128" to "1 Bar";
// triplets are 2/3 and dotted values 3/2 of the straight value.
inline constexpr std::array<double, 20> beats {
    1.0 / 32.0, 1.0 / 24.0, 1.0 / 16.0, 3.0 / 32.0,
    1.0 / 12.0, 1.0 / 8.0,  3.0 / 16.0, 1.0 / 6.0,
    1.0 / 4.0,  3.0 / 8.0,  1.0 / 3.0,  1.0 / 2.0,
    3.0 / 4.0,  2.0 / 3.0,  1.0,        3.0 / 2.0,
    4.0 / 3.0,  2.0,        3.0,        4.0
};

// The delay mode counts as "Sync" from half-way up its raw range; anything
// else, not-a-number included, is the free delay time.
inline bool isSynced (float delayModeRaw) noexcept
{
    return delayModeRaw >= 0.5f;
}

// The note index is the raw choice value rounded in single precision, halves
// away from zero. A choice parameter only ever holds a whole index from 0 to 19;
// the limits merely keep the table read inside the table.
inline int noteIndex (float syncNoteRaw) noexcept
{
    const auto rounded = std::round (syncNoteRaw);

    if (! (rounded > 0.0f))
        return 0;

    return rounded < (float) (beats.size() - 1) ? (int) rounded : (int) beats.size() - 1;
}

// Delay time in ms of a note value at the given tempo. A tempo of 0 gives an
// infinite time, which the echo read clamps to its longest delay.
inline double noteDelayMs (float syncNoteRaw, double bpm) noexcept
{
    return (60.0 / bpm) * beats[(size_t) noteIndex (syncNoteRaw)] * 1000.0;
}

// The echo's delay time in ms: the note value at the tempo in sync mode,
// otherwise the free delay time.
template <typename ReadRaw>
double delayTimeMs (ReadRaw&& readRaw, double bpm)
{
    const auto delayMode = readRaw ("DELAY_MODE");
    const auto delayTime = readRaw ("DELAY_TIME");

    if (isSynced (delayMode))
        return noteDelayMs (readRaw ("SYNC_NOTE"), bpm);

    return (double) delayTime;
}
} // namespace SyncNotes
