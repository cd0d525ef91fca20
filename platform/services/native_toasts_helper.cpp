#include "platform/services/native_toasts_helper.h"

#include <memory>

#include "platform/services/toast.h"

namespace {

// Made on first use: the facility is only asked for a connection when a toast is really shown.
platform::ToastProvider& Provider() {
    static std::unique_ptr<platform::ToastProvider> provider =
        platform::ToastPlugin::CreateProvider();
    return *provider;
}

}  // namespace

void NativeToastsHelper::ShowShortToast(std::string_view toastText) {
    Provider().ShowShortToast(toastText);
}
void NativeToastsHelper::ShowLongToast(std::string_view toastText) {
    Provider().ShowLongToast(toastText);
}
