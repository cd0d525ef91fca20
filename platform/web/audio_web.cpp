/*
 * Sound events change a list of voices in memory, and once a frame Pump compares that list with a
 * mirror of what the page was last told, sending only the differences as starts, stops and volume
 * changes. Clips cross over on first use and are known by number afterwards. When the page has no
 * audio, the voices and the mirror are still kept up, but no starts, stops or volumes are sent.
 */
#include "platform/web/audio_web.h"

#include <emscripten.h>

#include <algorithm>
#include <string>

#include "platform/engine/debug.h"

// The page's side (audio_web.js).
extern "C" {
int velunor_audio_open(char* line, int lineSize);
void velunor_audio_close();
void velunor_audio_trace(int on);
void velunor_audio_clip(int key, const char* name, const float* samples, int count, int rate);
void velunor_audio_start(std::uint32_t id, int key, float volume, int loop, int oneShot);
void velunor_audio_stop(std::uint32_t id);
void velunor_audio_volume(std::uint32_t id, float volume);
void velunor_audio_pause(int paused);
}

namespace {

// The page writes its trace lines here and then asks for them to be logged, so they join the
// developer log in order with everything else.
char traceLine[512];

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void velunor_audio_log() {
    // Ends the string inside the buffer even if the page filled all 512 bytes.
    traceLine[sizeof traceLine - 1] = 0;
    platform::Debug::Log(std::string("audio: ") + traceLine);
}

namespace platform {

WebAudio::WebAudio() {
    available_ = velunor_audio_open(traceLine, static_cast<int>(sizeof traceLine)) != 0;
    if (!available_) Debug::Log("sound: this browser has no Web Audio; the game runs muted");
}

WebAudio::~WebAudio() {
    Detach();
    velunor_audio_close();
}

void WebAudio::Attach(Engine& engine) {
    // The listener captures this object, so an engine attached earlier must let go of it first.
    Detach();
    engine_ = &engine;
    engine.soundListener = [this](const SoundEvent& e) { Handle(e); };
    engine.AddFrameService(this);
}

void WebAudio::Detach() {
    if (!engine_) return;
    engine_->soundListener = nullptr;
    engine_->RemoveFrameService(this);
    engine_ = nullptr;
}

void WebAudio::OnEngineShutdown() {
    // The engine goes first: its sounds go with it.
    Detach();
    // With the voices gone, Pump finds every mirrored one missing and stops it in the page.
    voices_.EraseIf([](const SoundVoice&) { return true; });
    Pump();
}

void WebAudio::SetTrace(bool trace) {
    velunor_audio_trace(trace ? 1 : 0);
}

void WebAudio::SetPaused(bool paused) {
    velunor_audio_pause(paused ? 1 : 0);
}

void WebAudio::Handle(const SoundEvent& event) {
    voices_.Handle(event);
}

int WebAudio::ClipKey(const AudioClipRef& clip) {
    auto found = clipKeys_.find(clip.get());
    if (found != clipKeys_.end()) return found->second;
    // The key is the clip's index in uploaded_: the first clip gets 0, the next 1. Entries are not
    // removed, so a key is not reused.
    int key = static_cast<int>(uploaded_.size());
    velunor_audio_clip(key, clip->name.c_str(), clip->samples.data(),
                       static_cast<int>(clip->samples.size()),
                       clip->sampleRate > 0 ? clip->sampleRate : 22050);
    clipKeys_.emplace(clip.get(), key);
    uploaded_.push_back(clip);
    return key;
}

void WebAudio::EndFinished(double now) {
    // A clip that is not looped has ended in the page by itself when its length has gone by;
    // the voice goes here too, without a word to the page.
    auto over = [now](const SoundVoice& v) {
        // A 2-second clip started at 10 is over once the time reaches 12.
        return !v.loop && now - v.startedAt >= v.clip->length();
    };
    bool any = false;
    for (const SoundVoice& v : voices_.voices())
        if (over(v)) {
            // Forgotten in the mirror first, or Pump would take the voice for one cut short and
            // send a stop.
            std::erase_if(mirrored_, [&](const Mirrored& m) { return m.id == v.id; });
            any = true;
        }
    if (any) voices_.EraseIf(over);
}

void WebAudio::Pump() {
    if (voices_.empty() && mirrored_.empty()) return;
    if (engine_) EndFinished(engine_->unscaledTime());
    if (voices_.changes() == mirroredChanges_) return;
    // Read after EndFinished, so that voices it removed are covered by this pass.
    mirroredChanges_ = voices_.changes();
    const std::vector<SoundVoice>& now = voices_.voices();
    std::erase_if(mirrored_, [&](const Mirrored& m) {
        bool gone =
            std::none_of(now.begin(), now.end(), [&](const SoundVoice& v) { return v.id == m.id; });
        if (gone && available_) velunor_audio_stop(m.id);
        return gone;
    });
    for (const SoundVoice& v : now) {
        auto m = std::find_if(mirrored_.begin(), mirrored_.end(),
                              [&](const Mirrored& x) { return x.id == v.id; });
        if (m == mirrored_.end()) {
            if (available_)
                velunor_audio_start(v.id, ClipKey(v.clip), v.volume, v.loop ? 1 : 0,
                                    v.oneShot ? 1 : 0);
            // Recorded even when muted, so the voice counts as new only once.
            mirrored_.push_back({v.id, v.volume});
        } else if (m->volume != v.volume) {
            if (available_) velunor_audio_volume(v.id, v.volume);
            m->volume = v.volume;
        }
    }
}

}  // namespace platform
