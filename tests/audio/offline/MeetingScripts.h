#pragma once

#include "OfflineMeeting.h"

#include "audio/speech/SynthesizedSpeech.h"

namespace tanvo::test {

using Channel = MeetingTurn::Channel;

// The user (slt, microphone) and one remote voice (kal, system), with pauses between turns.
inline const std::vector<MeetingTurn>& twoSpeakerScript()
{
    static const std::vector<MeetingTurn> turns = {
        {Channel::microphone, sltVoice, "Good morning, thanks for joining the call today.", 0.4},
        {Channel::system, kalVoice, "Morning. The server migration went well over the weekend.", 0.8},
        {Channel::microphone, sltVoice, "That is great news. Did anybody notice any downtime?", 0.8},
        {Channel::system, kalVoice, "Nobody noticed anything. I will send the report on Friday.", 0.8},
    };
    return turns;
}

// The user (slt) and two remote voices (kal, ked) on the system channel.
inline const std::vector<MeetingTurn>& threeSpeakerScript()
{
    static const std::vector<MeetingTurn> turns = {
        {Channel::microphone, sltVoice, "Let us start with the budget for the next quarter.", 0.4},
        {Channel::system, kalVoice, "The budget is ready and the numbers look good.", 0.8},
        {Channel::system, kedVoice, "I still need to review the travel expenses.", 0.9},
        {Channel::microphone, sltVoice, "Please finish the review before Thursday.", 0.8},
        {Channel::system, kalVoice, "I can help with the review this afternoon.", 0.8},
        {Channel::system, kedVoice, "Thank you, that would help a lot.", 0.9},
    };
    return turns;
}

}  // namespace tanvo::test
