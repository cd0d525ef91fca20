// The rule from the engine's sound events to the voices every sound backend plays: which voice a
// Play replaces, what Stop and Volume reach, what a one-shot leaves alone, and when a voice is
// none at all.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/audio_mix.h"

namespace {

using platform::SoundEvent;
using Kind = SoundEvent::Kind;

// With a count of 0 the clip exists and has a name but holds no samples, which is the case of a
// sound with nothing to play.
platform::AudioClipRef Clip(const std::string& name, std::size_t samples = 100) {
    auto clip = std::make_shared<platform::AudioClip>();
    clip->name = name;
    clip->samples.assign(samples, 0.5f);
    return clip;
}

// A null clip gives an event with an empty name and null samples, so a test can send a Play that
// has nothing to start.
SoundEvent Event(Kind kind, const std::string& source, const platform::AudioClipRef& clip,
                 float volume = 1, bool loop = false) {
    SoundEvent e;
    e.kind = kind;
    e.clip = clip ? clip->name : "";
    e.source = source;
    e.volume = volume;
    e.samples = clip;
    e.loop = loop;
    return e;
}

// "clip@source:volume" for each voice, oldest first; one-shots marked with a "*".
std::vector<std::string> Playing(const platform::SoundVoices& mix) {
    std::vector<std::string> out;
    // Volumes are shown as whole percents, and the cast cuts off fractions. The tests use 0.25,
    // 0.5 and 0.75, which a float holds exactly, so 0.25 reads 25 and never 24.
    for (const platform::SoundVoice& v : mix.voices())
        out.push_back((v.oneShot ? "*" : "") + v.clip->name + "@" + v.source + ":" +
                      std::to_string(static_cast<int>(v.volume * 100)));
    return out;
}

TEST(SoundVoices, ASourcesOwnClipIsOneVoiceThatPlayStopAndVolumeReachOneShotsAreNot) {
    const auto tune = Clip("tune"), other = Clip("other"), pop = Clip("pop");
    struct Case {
        const char* what;
        std::vector<SoundEvent> events;
        std::vector<std::string> playing;
    };
    // The order of the expected voices matters. A replacing Play goes to the end of the list, so
    // in the second case the older one-shot comes before "other". The muted cases differ because a
    // source's volume can be raised later, while Volume does not reach a one-shot.
    const Case cases[] = {
        {"play, then one-shots on the same source beside it",
         {Event(Kind::Play, "Music", tune, 0.5f, true), Event(Kind::OneShot, "Music", pop, 0.25f),
          Event(Kind::OneShot, "Music", pop, 1)},
         {"tune@Music:50", "*pop@Music:25", "*pop@Music:100"}},
        {"a second play replaces the source's voice and keeps its one-shots",
         {Event(Kind::Play, "Music", tune), Event(Kind::OneShot, "Music", pop),
          Event(Kind::Play, "Music", other, 0.75f)},
         {"*pop@Music:100", "other@Music:75"}},
        {"stop ends the source's voice only",
         {Event(Kind::Play, "Music", tune), Event(Kind::Play, "Menu/Sound", other),
          Event(Kind::OneShot, "Music", pop), Event(Kind::Stop, "Music", tune)},
         {"other@Menu/Sound:100", "*pop@Music:100"}},
        {"volume reaches the source's own voice, not its one-shots nor other sources",
         {Event(Kind::Play, "Music", tune), Event(Kind::Play, "Sound", other),
          Event(Kind::OneShot, "Music", pop, 0.5f), Event(Kind::Volume, "Music", tune, 0)},
         {"tune@Music:0", "other@Sound:100", "*pop@Music:50"}},
        {"a muted one-shot is no voice, a muted source's clip is (a toggle can raise it)",
         {Event(Kind::OneShot, "Sound", pop, 0), Event(Kind::Play, "Music", tune, 0, true)},
         {"tune@Music:0"}},
        {"a play without samples still ends what the source played",
         {Event(Kind::Play, "Music", tune), Event(Kind::Play, "Music", nullptr),
          Event(Kind::OneShot, "Sound", Clip("silence", 0))},
         {}},
    };
    for (const Case& c : cases) {
        // A new mixer for each case, so no voice carries over from the one before.
        platform::SoundVoices mix;
        for (const SoundEvent& e : c.events) mix.Handle(e);
        EXPECT_EQ(Playing(mix), c.playing) << c.what;
    }
}

TEST(SoundVoices, ABurstOfOneShotsPushesOutTheOldestOneShotNeverTheMusic) {
    platform::SoundVoices mix;
    mix.Handle(Event(Kind::Play, "Music", Clip("tune"), 1, true));
    // The loop runs to the limit inclusive and so sends one one-shot too many: with a limit of 32
    // these are pop0 to pop32, and pop0 has to go.
    for (std::size_t i = 0; i <= platform::SoundVoices::MAX_ONE_SHOTS; ++i)
        mix.Handle(Event(Kind::OneShot, "Sound", Clip("pop" + std::to_string(i))));
    std::vector<std::string> playing = Playing(mix);
    ASSERT_EQ(playing.size(), platform::SoundVoices::MAX_ONE_SHOTS + 1);
    // The tune is older than every one-shot, so dropping simply the oldest voice would have
    // silenced it.
    EXPECT_EQ(playing.front(), "tune@Music:100");
    EXPECT_EQ(playing[1], "*pop1@Sound:100");
    EXPECT_EQ(playing.back(), "*pop32@Sound:100");
}

// A backend that mirrors the voices elsewhere (the browser's audio graph) acts on changes only
// and tells voices apart by id: a replaced voice is a new one even with the same clip.
TEST(SoundVoices, ChangesCountOnlyWhatAltersTheVoicesAndIdsAreNeverReused) {
    const auto tune = Clip("tune");
    platform::SoundVoices mix;
    mix.Handle(Event(Kind::Play, "Music", tune, 1, true));
    const std::uint32_t first = mix.voices().at(0).id;
    // The counter is compared only with earlier readings of itself, so the test does not depend on
    // how much a change adds.
    const std::uint64_t started = mix.changes();

    // None of the next five calls alters a voice: the volume is the same, the source "Sound" plays
    // nothing, the one-shot is muted, and the filter matches no voice because the only one loops.
    // A counter that moved here would make a mirroring backend work for nothing.
    mix.Handle(Event(Kind::Volume, "Music", tune, 1));  // the same volume
    mix.Handle(Event(Kind::Stop, "Sound", tune));       // nothing of that source plays
    mix.Handle(Event(Kind::Volume, "Sound", tune, 0));
    mix.Handle(Event(Kind::OneShot, "Sound", tune, 0));
    mix.EraseIf([](const platform::SoundVoice& v) { return !v.loop; });
    EXPECT_EQ(mix.changes(), started);

    mix.Handle(Event(Kind::Volume, "Music", tune, 0.5f));
    EXPECT_GT(mix.changes(), started);
    const std::uint64_t quieter = mix.changes();
    // Same source, clip and volume as the voice already playing, yet it must count as a change and
    // get a new id, or a mirroring backend would not start the clip over.
    mix.Handle(Event(Kind::Play, "Music", tune, 0.5f, true));
    EXPECT_GT(mix.changes(), quieter);
    // One voice, so the second Play replaced the first instead of joining it.
    ASSERT_EQ(mix.size(), 1u);
    EXPECT_NE(mix.voices()[0].id, first);
    const std::uint64_t replaced = mix.changes();
    // Removing voices through the filter has to count as well, since a backend would otherwise go
    // on playing a voice that is gone.
    mix.EraseIf([](const platform::SoundVoice& v) { return v.loop; });
    EXPECT_TRUE(mix.empty());
    EXPECT_GT(mix.changes(), replaced);
}

}  // namespace
