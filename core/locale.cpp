#include "core/locale.h"

#include "platform/engine/debug.h"
#include "platform/engine/game_object.h"

KRO_Locale* KRO_Locale::Ins = nullptr;

void KRO_Locale::Awake() {
    Ins = this;
    platform::GameObject::DontDestroyOnLoad(gameObject());
}

void KRO_Locale::OnDestroy() {
    if (Ins == this) Ins = nullptr;
}

void KRO_Locale::Set(Locale locale) {
    if (!Ins) {
        // The first scene carries the holder; if a scene without it asks, make one rather than
        // lose the choice.
        platform::Debug::Log("KRO_Locale: no language holder in the scene; creating one");
        platform::GameObject::Create("KRO_Locale")->AddComponent<KRO_Locale>();
    }
    if (Ins) Ins->_locale = locale;
}

bool KRO_Locale::IsKm() {
    return Ins && Ins->_locale == Locale::KM;
}

std::string KRO_Locale::LocaleString() {
    return IsKm() ? "KM" : "EN";
}
