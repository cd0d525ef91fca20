// Sound controls: the volume toggle, the click sound and the background music kept across
// scenes.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menu_test_support.h"
#include "platform/store/player_prefs.h"
#include "platform/ui/audio.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "scenes/menu_widgets.h"
#include "screens/sound.h"
#include "test_support.h"

using namespace platform;
using namespace menu_tests;
using Velunor::VLNGlobalMusic;
using Velunor::VLNPlaySound;
using Velunor::Types::VLNToggleSound;

namespace {

// Checks sound through what the headless host records and through the volume held by the audio
// source and the stored preferences. Scenes are built by registered functions, so a component
// meets the objects and settings that exist when its scene loads, and a preference has to be
// stored before that. One-shot sounds are read as a list of clip names, music as play events, and
// both lists run from the start of the host. The stored volume carries over from case to case
// unless the data folder is emptied.
class SoundTest : public ::testing::Test {
  protected:
    testing_support::TempDataFolder data;
};

AudioClipRef Clip(const std::string& name) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = name;
    return clip;
}

// Counts starts of a playing clip; events of another kind are ignored even when the clip's name
// matches.
int PlaysOf(const HeadlessHost& host, const std::string& clip) {
    int n = 0;
    for (const SoundEvent& e : host.Sounds())
        n += e.kind == SoundEvent::Kind::Play && e.clip == clip;
    return n;
}

// Looks through the engine's whole object list, so music kept from an earlier scene is counted
// too. An object already destroyed but still listed does not count.
int MusicObjects(HeadlessHost& host) {
    int n = 0;
    for (GameObject* o : host.engine().AllObjects()) n += o->tag() == "Music" && !o->isDestroyed();
    return n;
}

// A press moves between 0 and 1, and any volume below full goes to 1 first: 0.3 becomes 1 and then
// 0. With nothing stored, the source's own 0.8 is taken over and stored.
TEST_F(SoundTest, ToggleAppliesTheStoredVolumeAndSwitchesBetweenItsLevels) {
    struct Case {
        const char* name;
        std::optional<float> stored;
        // Differs from the stored value where there is one, so the check shows that the stored
        // value wins over the source's own.
        float sourceVolume;
        float startVolume;
        float afterPress;
    };
    const Case cases[] = {
        {"stored off", 0.0f, 1.0f, 0.0f, 1.0f},
        {"stored between the levels", 0.3f, 1.0f, 0.3f, 1.0f},
        {"nothing stored", std::nullopt, 0.8f, 0.8f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDataFolder fresh;  // same folder as the fixture's, emptied per case
        HeadlessHost host;
        // Must come before the scene loads, because the toggle applies the stored volume while the
        // scene is being set up.
        if (c.stored) PlayerPrefs::SetFloat("SoundVolume", *c.stored);
        VLNToggleSound* toggle = nullptr;
        host.engine().RegisterScene("Menu", [&](Scene&) {
            GameObject* sound = GameObject::Create("Effects");
            sound->SetTag("Sound");
            sound->AddComponent<AudioSource>()->SetVolume(c.sourceVolume);
            GameObject* button = GameObject::Create("SoundToggle");
            button->AddComponent<Image>()->color = {0.2f, 0.4f, 0.6f, 1};
            toggle = button->AddComponent<VLNToggleSound>();
        });
        host.engine().LoadSceneNow("Menu");
        AudioSource* source = GameObject::Find("Effects")->GetComponent<AudioSource>();
        Image* image = toggle->gameObject()->GetComponent<Image>();

        // No frame has run since the load, so the volume and the colour must already be in place
        // when LoadSceneNow returns.
        EXPECT_FLOAT_EQ(toggle->currentState, c.startVolume);
        EXPECT_FLOAT_EQ(source->volume(), c.startVolume);
        // The fallback -1 is a volume that no case uses, so a missing entry fails the check.
        EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("SoundVolume", -1), c.startVolume);  // stored at once
        // The image started with alpha 1. It is dimmed for each starting volume here, 0.3 and 0.8
        // included; full alpha belongs to volume 1 alone.
        EXPECT_FLOAT_EQ(image->color.a, 0.5f);
        EXPECT_FLOAT_EQ(image->color.b, 0.6f);  // the colour itself stays

        toggle->ToggleSound();
        EXPECT_FLOAT_EQ(source->volume(), c.afterPress);
        EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("SoundVolume", -1), c.afterPress);
        EXPECT_FLOAT_EQ(image->color.a, 1.0f);

        toggle->ToggleSound();
        EXPECT_FLOAT_EQ(source->volume(), 0.0f);
        EXPECT_FLOAT_EQ(image->color.a, 0.5f);
    }
}

// One component plays when its object is shown, one when its button is pressed, and one must stay
// silent both ways. The order of the recorded clips tells them apart.
TEST_F(SoundTest, PlaySoundOnPressAndEachTimeItIsShown) {
    HeadlessHost host;
    VLNPlaySound* onShow = nullptr;
    VLNPlaySound* silent = nullptr;
    host.engine().RegisterScene("Menu", [&](Scene&) {
        GameObject* source = GameObject::Create("Sound");
        source->AddComponent<AudioSource>();
        GameObject* shown = GameObject::Create("Shown");
        onShow = shown->AddComponent<VLNPlaySound>();
        onShow->sound = Clip("Appear");
        onShow->soundSource = source;
        onShow->playOnStart = true;

        GameObject* button = GameObject::Create("Button");
        button->transform().size = {200, 100};
        button->AddComponent<Image>();
        button->AddComponent<Button>();
        auto* click = button->AddComponent<VLNPlaySound>();
        click->sound = Clip("Click");
        click->soundSource = source;

        GameObject* mute = GameObject::Create("Mute");
        // Set 400 away from the other button, each being 100 high, so that a tap can only hit the
        // one it is meant for.
        mute->transform().localPosition = {0, 400, 0};
        mute->transform().size = {200, 100};
        mute->AddComponent<Image>();
        mute->AddComponent<Button>();
        // It has a clip, a source and playOnStart just like the others, yet "Never" must not turn
        // up in the list.
        silent = mute->AddComponent<VLNPlaySound>();
        silent->sound = Clip("Never");
        silent->soundSource = source;
        silent->soundSourceTag = "";
        silent->playOnStart = true;
    });
    host.engine().LoadSceneNow("Menu");
    host.RunFrames(1);
    EXPECT_EQ(host.OneShotClips(), std::vector<std::string>{"Appear"});

    // Hiding and showing again plays the clip once more, which gives the second "Appear".
    onShow->gameObject()->SetActive(false);
    onShow->gameObject()->SetActive(true);
    ASSERT_TRUE(host.Tap("Button"));
    // The tap must arrive; otherwise the silence would only mean that the button was missed.
    ASSERT_TRUE(host.Tap("Mute"));
    silent->gameObject()->SetActive(false);
    silent->gameObject()->SetActive(true);
    EXPECT_EQ(host.OneShotClips(), (std::vector<std::string>{"Appear", "Appear", "Click"}));
}

// The music object of the first scene outlives scene changes, and one that a later scene brings
// along gives way to it. The same object, still playing and started once, must be there after each
// load.
TEST_F(SoundTest, MusicOfTheFirstSceneKeepsPlayingAcrossScenes) {
    HeadlessHost host;
    host.engine().RegisterScene("A", [](Scene&) { menus::MusicObject(); });
    host.engine().RegisterScene("B", [](Scene&) { menus::MusicObject(); });
    host.engine().RegisterScene("Empty", [](Scene&) {});
    host.engine().LoadSceneNow("A");
    host.RunFrames(2);
    GameObject* music = GameObject::FindWithTag("Music");
    ASSERT_NE(music, nullptr);
    const std::string tune = music->GetComponent<AudioSource>()->clip->name;
    EXPECT_EQ(PlaysOf(host, tune), 1);

    // B and the second A each build a music object of their own, which has to go. Empty builds
    // none, so there the first one must survive without help from the scene.
    for (const char* next : {"B", "Empty", "A"}) {
        SCOPED_TRACE(next);
        host.engine().LoadSceneNow(next);
        host.RunFrames(2);
        EXPECT_EQ(MusicObjects(host), 1);
        EXPECT_EQ(GameObject::FindWithTag("Music"), music);
        EXPECT_TRUE(music->GetComponent<AudioSource>()->isPlaying());
        EXPECT_EQ(PlaysOf(host, tune), 1);  // never restarted
    }
}

// Each of the two finds the other and goes, so none is left and nothing is ever played. A scene
// must therefore create no more than one music object.
TEST_F(SoundTest, TwoMusicObjectsInOneSceneRemoveEachOther) {
    HeadlessHost host;
    host.engine().RegisterScene("A", [](Scene&) {
        menus::MusicObject();
        menus::MusicObject();
    });
    host.engine().LoadSceneNow("A");
    host.RunFrames(2);
    EXPECT_EQ(MusicObjects(host), 0);
    EXPECT_TRUE(host.Sounds().empty());
}

}  // namespace
