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

// Three voices the speaker embedding was not fitted on (espeak-ng variants at their own pitches),
// each speaking at changing speeds; the user's last turn is two sentences in one breath.
inline const std::vector<MeetingTurn>& unfamiliarVoicesScript()
{
    static const std::vector<MeetingTurn> turns = [] {
        const auto voices = heldOutVoices();
        const std::string user = voices[4], first = voices[7], second = voices[8];
        return std::vector<MeetingTurn>{
            {Channel::microphone, atSpeed(user, 170), "Thanks for joining, let us go through the launch plan.", 0.5},
            {Channel::system, atSpeed(first, 150), "The design review is done and the team signed off yesterday.", 0.7},
            {Channel::system, atSpeed(second, 185), "I am worried about the testing schedule for the mobile app.", 0.8},
            {Channel::system, atSpeed(first, 200), "We found three bugs in the payment screen last week.", 0.9},
            {Channel::microphone, atSpeed(user, 160), "Can you share the numbers from the customer survey?", 0.6},
            {Channel::system, atSpeed(second, 175), "Most customers liked the new layout. Some asked for a dark theme.", 0.7},
            {Channel::microphone, atSpeed(user, 190), "Good. Then we meet again next Tuesday at ten.", 0.8},
        };
    }();
    return turns;
}

}  // namespace tanvo::test
