#pragma once
// Short and long platform toasts for the screens and the round.

#include <string_view>

class NativeToastsHelper {
  public:
    static void ShowShortToast(std::string_view toastText);
    static void ShowLongToast(std::string_view toastText);
};
