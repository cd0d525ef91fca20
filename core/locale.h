#pragma once
// The language of the run. It lives in memory only: every start of the app asks again.

#include <string>

#include "platform/engine/component.h"

enum class Locale { EN = 0, KM = 1 };

class KRO_Locale : public platform::Component {
  public:
    static KRO_Locale* Ins;
    Locale _locale = Locale::EN;

    void Awake() override;
    void OnDestroy() override;

    static void Set(Locale locale);
    static bool IsKm();
    static std::string LocaleString();
};
